// Save writing and the tail of save reading. A save goes to temporary files
// that are renamed into place, the pool file first and the save file last:
// a program killed while saving leaves the complete new save or none.
#include "persist/save_file.h"

#include <cstdint>
#include <string>

#include "match/match_list.h"
#include "platform/console.h"
#include "platform/files.h"
#include "persist/tally_file.h"
#include "platform/program_end.h"
#include "setup/command_file.h"
#include "setup/workdir.h"
#include "state/arith.h"
#include "state/tournament_state.h"
#include "tuning/value_pool.h"

namespace {

std::string startDirName(const char* extension) { return "..\\" + std::string(state.tournamentName.view()) + extension; }

// Rows 13 to 16: the options that differ from a new tournament's.
void writeOptionRows(File& out) {
    if (state.reportInterval != 100) out.print("M=%d\n", state.reportInterval);
    if (state.logMode != 0) out.print("T\n");
    if (!state.counterCommand.empty()) out.print("C=%s\n", state.counterCommand.c_str());
    if (state.outputNameSet) out.print("D=%s\n", state.reportFileName.c_str());
}

// Row 12, which the tally file repeats. An interleaved save lists every
// entry as still to play (its runs per entry are in the tally file), and
// counts the schedule under way as one entry begun: a save has always at
// least one entry done. The resume takes it off again.
int32_t entriesDone() {
    int32_t interleaved = state.entryRunsDone.empty() ? 0 : 1;
    return add32(add32(add32(state.matchesBefore, state.matchIndex), 1), interleaved);
}

int16_t matchesPerEntry() {
    if (state.matchesOverrideSet) return state.matchesOverride;
    return state.repeatsPerEntry == 1 ? state.matchesPerRun : state.repeatsPerEntry;
}

void writeRows(File& out, int32_t entryCount) {
    out.print("9\n");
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
    out.print("%ld\n", static_cast<long>(entriesDone()));
    writeOptionRows(out);
}

bool writeSaveRows(const std::string& path, int32_t entryCount) {
    std::unique_ptr<File> out = File::open(path, "wt");
    if (out == nullptr) return false;
    writeRows(*out, entryCount);
    return out->commit() && out->close();
}

[[noreturn]] void saveFailed(const std::string& saveTemp, const std::string& poolTemp) {
    deleteFile(saveTemp);
    deleteFile(poolTemp);
    deleteFile(startDirName(tallyFileExtension) + ".tmp");
    screenPrint("Errore nel salvataggio!\n");
    fatalStop();
}

}  // namespace

void writeSaveFile(int32_t entryCount) {
    std::string save = startDirName(".dat"), pool = startDirName(".mes");
    std::string saveTemp = save + ".tmp", poolTemp = pool + ".tmp";
    if (!writeSaveRows(saveTemp, entryCount)) saveFailed(saveTemp, poolTemp);
    if (!writeValueLines(poolTemp.c_str())) saveFailed(saveTemp, poolTemp);
    // The tally file goes into place first, the save file last.
    std::string tallies = startDirName(tallyFileExtension);
    if (!writeTallyFile(tallies + ".tmp", entriesDone())) saveFailed(saveTemp, poolTemp);
    if (!renameFile(tallies + ".tmp", tallies)) saveFailed(saveTemp, poolTemp);
    if (!renameFile(poolTemp, pool)) {
        deleteFile(tallies);
        saveFailed(saveTemp, poolTemp);
    }
    if (!renameFile(saveTemp, save)) {
        // The files just put in place belong to a save that is not there:
        // they go too.
        deleteFile(pool);
        deleteFile(tallies);
        saveFailed(saveTemp, poolTemp);
    }
    if (!state.quiet) screenPrint("\n\n Situazione salvata nel file  %s.dat\n", state.tournamentName.c_str());
}

namespace {

// The head has already created and staged the WorkDir: a refused save must
// not leave it behind, or the next start would take it for a running
// tournament. The save itself stays for the user to look at.
[[noreturn]] void damagedSave() {
    screenPrint("\nErrore nel file .dat\n");
    cleanUpWorkDir();
    endProgram(255);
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

// Lines come in pieces of at most 79 characters; the pieces of a longer
// line (a long counting program) are put together again before the line is
// looked at, so no piece passes for a row of its own.
void readSaveOptions(File& save) {
    state.reportInterval = 100;
    char piece[80];
    std::string line;
    while (save.readLine(piece, sizeof piece)) {
        line += piece;
        if (line.empty() || line.back() != '\n') continue;
        applySaveOption(line);
        line.clear();
    }
    if (!line.empty()) applySaveOption(line);
}

void requireContinuedLog() {
    if (state.logMode != 2) return;
    std::string name = std::string(state.tournamentName.view()) + ".log";
    if (File::open(name, "rt") == nullptr) {
        deleteStagedTools();
        screenPrint("File di log non trovato\n");
        endProgram(255);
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
    readTallyFile(state.matchesBefore, entryCount);
    if (!state.entryRunsDone.empty()) state.matchesBefore = sub32(state.matchesBefore, 1);
    return entryCount;
}

void deleteSaveFiles() {
    deleteFile(std::string(state.tournamentName.view()) + ".dat");
    deleteFile(std::string(state.tournamentName.view()) + ".mes");
    deleteSaveTallies();
}
