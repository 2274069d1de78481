// Save writing and the tail of save reading. A save goes to temporary files
// that are put in place as one through a commit record: a program killed
// while saving leaves the complete new save or the old one.
#include "persist/save_file.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "persist/match_log.h"
#include "persist/option_lines.h"
#include "persist/pool_file.h"
#include "persist/run_table.h"
#include "persist/save_commit.h"
#include "persist/tournament_head.h"
#include "platform/console.h"
#include "platform/files.h"
#include "persist/side_file.h"
#include "state/arith.h"
#include "state/match_list_data.h"
#include "state/program_stop.h"
#include "state/tournament_state.h"
#include "tuning/value_pool.h"

namespace {

// Rows 13 to 16: the options that differ from a new tournament's.
void writeOptionRows(File& out) {
    if (state.reportInterval != 100) out.print("M=%d\n", state.reportInterval);
    if (state.logMode != 0) out.print("T\n");
    if (!state.counterCommand.empty()) out.print("C=%s\n", state.counterCommand.c_str());
    if (state.outputNameSet) out.print("D=%s\n", state.reportFileName.c_str());
}

// Row 12, which the side file repeats: the entries done, and one more for
// an interleaved save. Such a save lists every entry as still to play (its
// runs per entry are in the side file; matchIndex is -1), and counts the
// schedule under way as one entry begun, so that a save has always at least
// one entry done. The resume takes that one off again.
int32_t entriesDoneRow() {
    const int32_t entriesDone = add32(add32(state.matchesBefore, state.matchIndex), 1);  // matchIndex: the last one done
    const int32_t scheduleBegun = state.entryRunsDone.empty() ? 0 : 1;
    return add32(entriesDone, scheduleBegun);
}

int16_t matchesPerEntry() {
    if (state.matchesOverrideSet) return state.matchesOverride;
    return state.repeatsPerEntry == 1 ? state.matchesPerRun : state.repeatsPerEntry;
}

void writeRows(File& out, int32_t entryCount) {
    out.print("%d\n", saveFileMark);
    out.print("%d\n", static_cast<int16_t>(state.twoPhase * 2 + state.faceToFace));
    if (state.twoPhase) out.print("%d\n%s\n%d\n", state.phaseOneMatches, state.commandFileName.c_str(), state.leaderCount);
    out.print("%d\n%d\n", state.robotCount, matchesPerEntry());
    for (int slot = 0; slot < state.robotCount; ++slot) out.print("%s\n", state.robotEntries[slot].c_str());
    if (state.twoPhase) out.print("%d\n", state.extraFirstRobot);
    int32_t remaining = sub32(sub32(entryCount, state.matchIndex), 1);
    out.print("%ld\n", static_cast<long>(remaining));
    int seats = seatsPerEntry(state.faceToFace);
    for (int32_t e = add32(state.matchIndex, 1); e < entryCount; ++e)
        for (int s = 0; s < seats; ++s) out.print("%d\n", static_cast<int8_t>(seatOf(e, s)));
    out.print("%ld\n", static_cast<long>(entriesDoneRow()));
    writeOptionRows(out);
}

bool writeSaveRows(const std::string& path, int32_t entryCount) {
    std::unique_ptr<File> out = File::open(path, "wt");
    if (out == nullptr) return false;
    writeRows(*out, entryCount);
    return out->commit() && out->close();
}

[[noreturn]] void saveFailed() {
    screenPrint("Errore nel salvataggio!\n");
    fatalStop();
}

std::string startDirBase() { return "..\\" + std::string(state.tournamentName.view()); }

// The log and the per-run table as a save that counts every run applied.
void keepWholeFiles() {
    state.keptLogBytes = matchLogLength();
    state.keptTableBytes = runTableLength();
}

int64_t keptLength(int64_t start, const std::vector<ByteSpan>& spans) {
    for (const ByteSpan& span : spans) start += span.end - span.begin;
    return start;
}

// The bytes kept are the file's first ones: a resume can cut it back to
// them, with no copy written now.
bool keptFromTheStart(int64_t start, const std::vector<ByteSpan>& spans) {
    return spans.empty() || (spans.size() == 1 && spans[0].begin == start);
}

// The log taken back to `rollback`, beside its name. Every report counted
// is on the disk (each was pushed once written), even when the failing
// run's could not be: with no room for the copy, a log whose kept reports
// are its first bytes is left for the resume to cut back.
bool rollLogBack(const SaveRollback& rollback, std::vector<std::string>& written) {
    if (state.logMode == 0 || state.logStream == nullptr) return true;
    const std::string log = startDirBase() + ".log";
    state.logStream->flush();
    state.keptLogBytes = keptLength(rollback.logStart, rollback.log);
    if (writeKeptBytes(log, log + ".tmp", rollback.logStart, rollback.log)) {
        written.push_back(".log");
        return true;
    }
    return keptFromTheStart(rollback.logStart, rollback.log);
}

// The per-run table taken back to `rollback`, its rows numbered anew; left
// for the resume to cut back as the log is.
bool rollTableBack(const SaveRollback& rollback, std::vector<std::string>& written) {
    if (!runTableOpen()) return true;
    const std::string table = startDirBase() + runTableExtension;
    state.runsInTable = rollback.rowsStart + rollback.runsKept;
    state.keptTableBytes = keptLength(rollback.tableStart, rollback.table);
    int64_t rows = 0, bytes = 0;
    if (runTableWritable() &&
        writeKeptRows(table, table + ".tmp", rollback.tableStart, rollback.table, rollback.rowsStart + 1, rows, bytes)) {
        // Numbered anew, a row may be longer or shorter than it was.
        state.keptTableBytes = bytes;
        written.push_back(runTableExtension);
        return true;
    }
    return keptFromTheStart(rollback.tableStart, rollback.table);
}

}  // namespace

// Enough for the largest save files: a full pool's values (19000 of up to
// 20 characters) and the seats of a full schedule, with room to spare.
constexpr std::size_t saveRoomBytes = 1 << 20;

void keepSaveRoom(std::string_view path) {
    std::unique_ptr<File> room = File::open(path, "wb");
    if (room == nullptr) return;
    const std::string zeros(64 * 1024, '\0');
    bool made = true;
    for (std::size_t n = 0; n < saveRoomBytes && made; n += zeros.size()) made = room->write(zeros);
    if (!room->flush() || !room->close() || !made) deleteFile(path);
}

void writeSaveFile(int32_t entryCount, const SaveRollback* rollback) {
    const std::string base = startDirBase();
    deleteFile(saveRoomFile);
    std::vector<std::string> extensions;
    if (rollback == nullptr) keepWholeFiles();
    else if (!rollLogBack(*rollback, extensions) || !rollTableBack(*rollback, extensions)) {
        removeUncommittedSave(base);
        saveFailed();
    }
    bool written = writeSaveRows(base + ".dat.tmp", entryCount) && writeValueLines((base + ".mes.tmp").c_str()) &&
                   writeSideFile(base + sideFileExtension + ".tmp", entriesDoneRow());
    if (!written) {
        removeUncommittedSave(base);
        saveFailed();
    }
    // The save file last: it is what a start looks for.
    extensions.insert(extensions.begin(), {sideFileExtension, ".mes"});
    extensions.push_back(".dat");
    if (!commitSaveFiles(base, extensions)) saveFailed();
    if (!state.quiet) screenPrint("\n\n Situazione salvata nel file  %s.dat\n", state.tournamentName.c_str());
}

namespace {

// The head has already created and staged the WorkDir: a refused save must
// not leave it behind, or the next start would take it for a running
// tournament. The save itself stays for the user to look at.
[[noreturn]] void damagedSave() {
    screenPrint("\nErrore nel file .dat\n");
    refusedFileStop();
}

int32_t readSaveNumber(File& save) {
    int32_t v = 0;
    if (save.readInt(v) != File::Scan::Number) damagedSave();
    return v;
}

// The remaining entries become entries 0 onward; every seat must name a
// robot of this tournament and the list must fit the block.
int32_t readRemainingEntries(File& save) {
    int32_t remaining = readSaveNumber(save);
    if (remaining < 0 || remaining > matchListCapacity()) damagedSave();
    int seats = seatsPerEntry(state.faceToFace);
    for (int32_t e = 0; e < remaining; ++e)
        for (int s = 0; s < seats; ++s) {
            int32_t robot = readSaveNumber(save);
            if (robot < 0 || robot >= state.robotCount) damagedSave();
            // The program never seats one robot twice in an entry.
            for (int t = 0; t < s; ++t)
                if (seatOf(e, t) == robot) damagedSave();
            seatOf(e, s) = static_cast<uint8_t>(robot);
        }
    return remaining;
}

// A save is always taken once an entry is complete, so at least one entry
// is done, and the whole schedule still has a 32-bit count. Only a 4vs4
// schedule may be saved before its first entry, when it is the second phase
// of a two-phase run (whose save may read as a plain 4vs4 one): an error
// stop there keeps the Face2Face phase's pool.
void readEntriesDone(File& save, int32_t remaining) {
    int32_t done = readSaveNumber(save);
    const int32_t least = state.faceToFace ? 1 : 0;
    if (done < least || done > INT32_MAX - remaining) damagedSave();
    state.matchesBefore = done;
}

bool isBlankLine(const std::string& line) { return line.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

// A counting program read back keeps its line break, as from the command
// file; only a command of the full 99 characters gives the break up, since
// a command line ends at it anyway.
void setSavedCounter(const char* value) {
    std::string command = value;
    if (command.size() > NameText::capacity) command = command.substr(0, command.find_last_not_of("\r\n") + 1);
    if (!state.counterCommand.set(command)) damagedSave();
}

// After the counts only option rows may stand: any other line is a seat or
// a counter the counts did not announce.
void applySaveOption(const std::string& line) {
    char first = optionLetter(line);
    std::size_t at = line.find('=');
    const char* value = at == std::string::npos ? nullptr : line.c_str() + at + 1;
    if (first == 'M') {
        if (value == nullptr) return;
        state.reportInterval = intervalOf(line);
    } else if (first == 'D') {
        if (value == nullptr) return;
        std::string name = reportNameOf(value);
        if (name.empty()) return;  // as in the command file: no name, no change
        if (!state.reportFileName.set(name)) damagedSave();
        state.outputNameSet = 1;
    } else if (first == 'T') {
        state.logMode = 2;
    } else if (first == 'C') {
        if (value != nullptr && state.counterCommand.empty()) setSavedCounter(value);
    } else if (!isBlankLine(line)) {
        damagedSave();
    }
}

// The most of one option row that is kept: far more than any row the
// program writes, and a bound on what a damaged save can make it hold.
constexpr std::size_t optionRowKeep = 4096;

// Lines come in pieces of at most 79 characters; the pieces of a longer
// line (a long counting program) are put together again before the line is
// looked at, so no piece passes for a row of its own. A row past
// optionRowKeep is cut there, its line end kept.
void readSaveOptions(File& save) {
    state.reportInterval = 100;
    char piece[80];
    std::string line;
    while (save.readLine(piece, sizeof piece)) {
        const std::string_view part(piece);
        const bool ends = !part.empty() && part.back() == '\n';
        if (line.size() < optionRowKeep) line += part.substr(0, optionRowKeep - line.size());
        if (!ends) continue;
        if (line.back() != '\n') line += '\n';
        applySaveOption(line);
        line.clear();
    }
    if (!line.empty()) applySaveOption(line);
}

void requireContinuedLog() {
    if (state.logMode != 2) return;
    std::string name = std::string(state.tournamentName.view()) + ".log";
    if (File::open(name, "rt") == nullptr) {
        screenPrint("File di log non trovato\n");
        cannotMakeFileStop();
    }
}

}  // namespace

int32_t readSaveTail(File& save) {
    // Row 9, read by the head, is a flag.
    if (state.extraFirstRobot != 0 && state.extraFirstRobot != 1) damagedSave();
    int32_t entryCount = readRemainingEntries(save);
    readEntriesDone(save, entryCount);
    readSaveOptions(save);
    requireContinuedLog();
    readSideFile(state.matchesBefore, entryCount);
    // The interleaved schedule begun, which row 12 counts as one entry, is not one done.
    if (!state.entryRunsDone.empty()) state.matchesBefore = sub32(state.matchesBefore, 1);
    return entryCount;
}

void deleteSaveFiles() {
    deleteFile(std::string(state.tournamentName.view()) + ".dat");
    deleteFile(std::string(state.tournamentName.view()) + ".mes");
    deleteSideFile();
}
