// The result reader keeps only the last words of the report in a fixed ring,
// whatever its length; positions are counted from the end of the report.
#include "match/result_reader.h"

#include <cstring>
#include <string>

#include "match/match_list.h"
#include "platform/console.h"
#include "platform/files.h"
#include "setup/workdir.h"
#include "shell/switches.h"
#include "state/tournament_state.h"
#include "tuning/value_pool.h"
#include "tuning/value_tallies.h"

namespace {

constexpr int ringSlots = 17;     // 16 words of four groups and the name test's margin
constexpr int wordChars = 80;     // a word holds at most 79 characters

struct ResultRing {
    char words[ringSlots][wordChars];
    int slots;          // 10 in Face2Face, 17 in 4vs4
    long count = 0;     // words read so far

    // The word `fromEnd` places from the end (1 = the last word).
    const char* fromEnd(int fromEnd) const { return words[(count - fromEnd + 1) % slots]; }
};

[[noreturn]] void stopRun(const char* message) {
    screenPrint("%s", message);
    fatalStop();
}

void copyReportToLog() {
    std::unique_ptr<File> report = File::open("L", "rb");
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

void readWords(ResultRing& ring) {
    std::unique_ptr<File> report = File::open("L", "rt");
    if (report == nullptr) stopRun("Errore nel caricamento di L\n");
    std::string word;
    while (report->readWord(word)) {
        ++ring.count;
        // A longer word is cut: only its start is ever looked at.
        char* slot = ring.words[ring.count % ring.slots];
        std::size_t n = word.size() < wordChars - 1 ? word.size() : wordChars - 1;
        std::memcpy(slot, word.data(), n);
        slot[n] = '\0';
    }
}

void judgeSeat(const ResultRing& ring, int seat, int seats) {
    int group = 4 * seats - 4 * seat;
    int16_t wins = static_cast<int16_t>(numberAfterEquals(ring.fromEnd(group - 2)));
    int16_t ties = static_cast<int16_t>(numberAfterEquals(ring.fromEnd(group - 3)));
    SeatOutcome outcome = wins != 0 ? SeatOutcome::win : ties != 0 ? SeatOutcome::tie : SeatOutcome::loss;
    tallySeat(poolSlot(state.pickIndex), outcome);
    if (outcome == SeatOutcome::win) rewardValue(state.winReward);
    else if (outcome == SeatOutcome::tie) rewardValue(state.drawReward);
    else penaliseValue(state.lossPenalty);
}

// The last group's name word must be made of the characters of the name the
// last seat's robot has on the game line, for as many characters.
bool lastNameMatches(const ResultRing& ring) {
    const RobotArgText& name = state.robotArgs[seatOf(state.matchIndex, 3)];
    const char* word = ring.fromEnd(3);
    std::size_t k = 0;
    while (word[k] != '\0' && name.contains(word[k])) ++k;
    return k == name.size() - 1;
}

}  // namespace

void readMatchResult() {
    if (state.logMode != 0) copyReportToLog();
    int seats = seatsPerEntry(state.faceToFace);
    ResultRing ring;
    ring.slots = state.faceToFace ? 10 : 17;
    readWords(ring);
    // A report without a complete group per seat means a robot did not compile.
    if (ring.count < 4 * seats) stopRun("\n\nErrore nella compilazione di un robot!\n");
    for (int seat = 0; seat < seats; ++seat)
        if (seatOf(state.matchIndex, seat) == 0) judgeSeat(ring, seat, seats);
    if (!state.faceToFace && !lastNameMatches(ring)) stopRun("\n\nErrore a runtime nella compilazione di un robot!\n");
}
