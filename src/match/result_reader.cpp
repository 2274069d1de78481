// The result reader keeps only the last words of the report in a fixed ring,
// whatever its length; positions are counted from the end of the report.
#include "match/result_reader.h"

#include <cstring>
#include <string>

#include "match/match_list.h"
#include "platform/console.h"
#include "platform/files.h"
#include "setup/error_file.h"
#include "state/number_text.h"
#include "state/program_stop.h"
#include "state/tournament_state.h"
#include "tuning/outcome_rule.h"

namespace {

constexpr int finalLineWords = 3;  // "Match play finished."
constexpr int ringSlots = 17 + finalLineWords;  // 16 words of four groups, the name test's margin, a final line
constexpr int wordChars = 80;     // a word holds at most 79 characters

// How a word stands on its line: what the white space before it was.
enum class Gap { lineStart, oneBlank, other };

struct ResultRing {
    char words[ringSlots][wordChars];
    Gap gaps[ringSlots];
    int slots;          // 10 in Face2Face, 17 in 4vs4, each with room for a final line
    long count = 0;     // words read so far

    // The word `fromEnd` places from the end (1 = the last word).
    const char* fromEnd(int fromEnd) const { return words[(count - fromEnd + 1) % slots]; }
    Gap gapBefore(int fromEnd) const { return gaps[(count - fromEnd + 1) % slots]; }
};

[[noreturn]] void stopRun(const char* message) {
    screenPrint("%s", message);
    fatalStop();
}

// A robot the game did not compile: its own words on why come under ours.
[[noreturn]] void stopOnGameError(const char* message, const PlayedRun& run) {
    screenPrint("%s", message);
    showErrorTail(run.errorFile);
    fatalStop();
}

// A report that does not end with the robots' score groups: nothing of it
// is counted. Where the disk is full, the game could not write it whole.
[[noreturn]] void stopOnBadReport(const PlayedRun& run) {
    const std::string report = std::string(state.tournamentName.view()) + "\\" + run.reportFile;
    screenPrint("\n\nErrore: il rapporto %s di crobots.exe non contiene i punteggi dei robot\n", report.c_str());
    if (diskIsFull(run.reportFile)) screenPrint("Il disco e' pieno: il rapporto non e' stato scritto per intero\n");
    showErrorTail(run.errorFile);
    fatalStop();
}

void copyReportToLog(const PlayedRun& run) {
    std::unique_ptr<File> report = File::open(run.reportFile, "rb");
    if (report == nullptr) stopRun("Errore nel caricamento di L\n");
    char buffer[4096];
    std::size_t n = 0;
    for (int c = report->getByte(); c >= 0; c = report->getByte()) {
        buffer[n++] = static_cast<char>(c);
        if (n == sizeof buffer) {
            if (!state.logStream->write(std::string_view(buffer, n))) stopRun("Errore nella scrittura del log\n");
            n = 0;
        }
    }
    if (!state.logStream->write(std::string_view(buffer, n)) || !state.logStream->flush())
        stopRun("Errore nella scrittura del log\n");
}

bool isGapByte(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads the white space up to the next word or the end, leaving the word.
Gap skipGap(File& report, bool& endsLine) {
    int c = report.getByte();
    Gap gap = c == ' ' ? Gap::oneBlank : Gap::other;
    endsLine = c == '\n' || c < 0;
    int last = c;
    for (int n = 0; c >= 0 && isGapByte(c); ++n, last = c, c = report.getByte())
        if (n > 0) gap = Gap::other;
    if (last == '\n') gap = Gap::lineStart;
    if (c >= 0) report.ungetByte(c);
    return gap;
}

// Build 1.2 of the game ends its report with the line "Match play finished."
// after the score groups: that exact line, standing last, is no group's.
bool endsWithFinishedLine(const ResultRing& ring, bool lastLineEnds) {
    return lastLineEnds && ring.count >= finalLineWords && std::strcmp(ring.fromEnd(3), "Match") == 0 &&
           std::strcmp(ring.fromEnd(2), "play") == 0 && std::strcmp(ring.fromEnd(1), "finished.") == 0 &&
           ring.gapBefore(3) == Gap::lineStart && ring.gapBefore(2) == Gap::oneBlank &&
           ring.gapBefore(1) == Gap::oneBlank;
}

void readWords(ResultRing& ring, const PlayedRun& run) {
    std::unique_ptr<File> report = File::open(run.reportFile, "rt");
    if (report == nullptr) stopRun("Errore nel caricamento di L\n");
    std::string word;
    bool endsLine = false;
    Gap gap = skipGap(*report, endsLine);
    // A longer word is cut as it is read: only its start is ever looked at.
    while (report->readWord(word, wordChars - 1)) {
        ++ring.count;
        char* slot = ring.words[ring.count % ring.slots];
        std::memcpy(slot, word.data(), word.size());
        slot[word.size()] = '\0';
        ring.gaps[ring.count % ring.slots] = gap;
        gap = skipGap(*report, endsLine);
    }
    if (endsWithFinishedLine(ring, endsLine)) ring.count -= finalLineWords;
}

// "wins=" or "ties=" followed by a count, and nothing else.
bool isCount(const char* word, const char* name) {
    const std::size_t n = std::strlen(name);
    if (std::strncmp(word, name, n) != 0 || word[n] == '\0') return false;
    for (const char* c = word + n; *c != '\0'; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

// Where a seat's score group stands, counted from the end of the report.
struct GroupPlace {
    int wins = 0, ties = 0, name = 0;
};

// "(N)" and a name the game runs together when the name is long: "(2)long.r:".
bool holdsItsNumber(const char* name) {
    const char* close = name[0] == '(' ? std::strchr(name, ')') : nullptr;
    return close != nullptr && close[1] != '\0';
}

bool isSeatNumber(const char* word) {
    const std::size_t length = std::strlen(word);
    return length >= 2 && word[0] == '(' && word[length - 1] == ')';
}

// Every seat's group, from the last one back: "(N)", a name ending in ":"
// (the two run together for a long name), its wins, its ties. False when
// the report does not end so.
bool findScoreGroups(const ResultRing& ring, int seats, GroupPlace* places) {
    int at = 1;
    for (int seat = seats - 1; seat >= 0; --seat) {
        if (at + 2 > ring.count) return false;
        GroupPlace& place = places[seat];
        place = {at + 1, at, at + 2};
        const char* name = ring.fromEnd(place.name);
        const std::size_t length = std::strlen(name);
        if (length == 0 || name[length - 1] != ':') return false;
        if (!isCount(ring.fromEnd(place.wins), "wins=") || !isCount(ring.fromEnd(place.ties), "ties=")) return false;
        if (holdsItsNumber(name)) {
            at += 3;
            continue;
        }
        if (at + 3 > ring.count || !isSeatNumber(ring.fromEnd(at + 3))) return false;
        at += 4;
    }
    return true;
}

SeatOutcome judgeSeat(const ResultRing& ring, const GroupPlace& place, const PlayedRun& run, int32_t& slot) {
    int16_t wins = static_cast<int16_t>(numberAfterEquals(ring.fromEnd(place.wins)));
    int16_t ties = static_cast<int16_t>(numberAfterEquals(ring.fromEnd(place.ties)));
    SeatOutcome outcome = wins != 0 ? SeatOutcome::win : ties != 0 ? SeatOutcome::tie : SeatOutcome::loss;
    applySeatOutcome(run.entry, slot, outcome);
    return outcome;
}

// The last group's name word must be made of the characters of the name the
// last seat's robot has on the game line, for as many characters.
bool lastNameMatches(const ResultRing& ring, const PlayedRun& run) {
    const RobotArgText& name = state.robotArgs[run.seats[3]];
    const char* word = ring.fromEnd(3);
    if (holdsItsNumber(word)) word = std::strchr(word, ')') + 1;
    std::size_t k = 0;
    while (word[k] != '\0' && name.contains(word[k])) ++k;
    return k == name.size() - 1;
}

}  // namespace

RunOutcomes applyRunResult(const PlayedRun& run, int32_t& slot) {
    if (state.logMode != 0) copyReportToLog(run);
    int seats = seatsPerEntry(state.faceToFace);
    ResultRing ring;
    ring.slots = (state.faceToFace ? 10 : 17) + finalLineWords;
    readWords(ring, run);
    // Judged whole before anything is counted.
    GroupPlace places[4];
    if (!findScoreGroups(ring, seats, places)) stopOnBadReport(run);
    // Groups in place whose last name is not the last robot's: a robot did not compile.
    if (!state.faceToFace && !lastNameMatches(ring, run)) stopOnGameError("\n\nErrore a runtime nella compilazione di un robot!\n", run);
    RunOutcomes outcomes;
    for (int seat = 0; seat < seats; ++seat)
        if (run.seats[seat] == 0) outcomes.seats[outcomes.count++] = judgeSeat(ring, places[seat], run, slot);
    return outcomes;
}
