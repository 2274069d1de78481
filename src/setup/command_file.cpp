// The command file reader. The head is read as tokens by a formatted scanner,
// the option lines line by line in pieces of at most 79 characters, each
// option recognised by its first character alone.
#include "setup/command_file.h"

#include <cstring>
#include <string>

#include "persist/pool_file.h"
#include "platform/console.h"
#include "platform/program_end.h"
#include "setup/input_checks.h"
#include "setup/tools.h"
#include "setup/workdir.h"
#include "state/arith.h"
#include "state/refusals.h"
#include "state/tournament_state.h"
#include "tuning/value_pool.h"

namespace {

constexpr int optionPiece = 80;  // the line reader's buffer: 79 characters and the terminator

// "%d" into a 16-bit field: a token that is no number is left in place and
// the field keeps its value.
void readCount(File& in, int16_t& field) {
    int32_t v;
    if (in.readInt(v) == File::Scan::Number) field = low16(v);
}

void readSaveMark(File& in) {
    int32_t mark = 0;
    if (in.readInt(mark) != File::Scan::Number || mark != 9) {
        screenPrint("Errore: questo non e' un salvataggio di %s\n", state.programTitle.c_str());
        endProgram(255);
    }
}

// The mode row and, for a two-phase tournament, its three rows.
void readSaveMode(File& in) {
    state.matchesOverrideSet = 0;
    state.extraFirstRobot = 0;
    state.repeatsPerEntry = 0;
    state.logMode = 0;
    state.faceToFace = 0;
    state.twoPhase = 0;
    int16_t mode = 0;
    readCount(in, mode);
    if (mode > 1) {
        state.twoPhase = 1;
        mode = static_cast<int16_t>(mode - 2);
    }
    if (mode > 0) state.faceToFace = 1;
    if (!state.twoPhase) return;
    readCount(in, state.phaseOneMatches);
    std::string name;
    if (!in.readWord(name) || !state.commandFileName.set(name)) setupError(saveFileError);
    readCount(in, state.leaderCount);
    // The program never saves fewer than one leading robot.
    if (state.leaderCount < 1) setupError(saveFileError);
}

void readRobotCount(File& in, int source) {
    readCount(in, state.robotCount);
    // No count, or a negative one, names no robot at all.
    if (state.robotCount <= 0) setupError(source);
    int limit = source == fromCommandFile ? robotsFromFile : robotSlots;
    if (state.robotCount > limit) {
        if (source != fromCommandFile) setupError(source);
        screenPrint("\nErrore nel file .rob\nTroppi robot: %d (max %d)\n", state.robotCount, robotsFromFile);
        endProgram(255);
    }
}

void readMatchCount(File& in, int source) {
    readCount(in, state.matchesPerRun);
    if (state.phaseOneMatches != 0 && state.faceToFace) {
        if (!state.matchesOverrideSet) {
            state.matchesOverride = state.matchesPerRun;
            state.matchesOverrideSet = 1;
        }
        state.matchesPerRun = state.phaseOneMatches;
    } else if (state.matchesOverrideSet) {
        state.matchesPerRun = state.matchesOverride;
    }
    // A negative count plays no run and would be written as garbage digits.
    if (state.matchesPerRun <= 0) setupError(source);
}

void readRobotEntries(File& in, int source) {
    state.robotCount = static_cast<int16_t>(state.robotCount + state.extraFirstRobot);
    std::string entry;
    for (int slot = state.extraFirstRobot; slot < state.robotCount; ++slot) {
        if (!in.readWord(entry)) setupError(source);
        if (!state.robotEntries[slot].set(entry)) {
            if (source != fromCommandFile) setupError(source);
            refuseLongText("il nome del robot", entry.c_str(), static_cast<int>(ShortText::capacity));
        }
    }
}

void readOptionLines(File& in) {
    char line[optionPiece];
    while (in.readLine(line, optionPiece)) applyOptionLine(line);
}

// The text after the first "=", or nullptr when there is none.
const char* afterEquals(const char* line) {
    const char* at = std::strchr(line, '=');
    return at == nullptr ? nullptr : at + 1;
}

void setReportName(const char* line) {
    const char* value = afterEquals(line);
    if (value == nullptr) return;
    std::string name = reportNameOf(value);
    // "D=" alone names no file: the report keeps its name instead of
    // failing to be written at the end of the tournament.
    if (name.empty()) return;
    if (!state.reportFileName.set(name))
        refuseLongText("il nome del file dei risultati", name.c_str(), static_cast<int>(ShortText::capacity));
    state.outputNameSet = 1;
}

void setCounterCommand(const char* line) {
    const char* value = afterEquals(line);
    if (value == nullptr || !state.counterCommand.empty()) return;
    // A piece of at most 79 characters always fits.
    state.counterCommand.set(value);
}

}  // namespace

void applyOptionLine(const char* line) {
    char first = optionLetter(line);
    if (first == 'M' && std::strchr(line, '=') != nullptr) {
        state.reportInterval = intervalOf(line);
    } else if (first == 'D') {
        setReportName(line);
    } else if (first == 'T') {
        state.logMode = 1;
    } else if (first == 'O') {
        state.keepOrder = 1;
    } else if (first == 'C') {
        setCounterCommand(line);
    }
}

void setUpTournament(File& stream, int source) {
    // The 4vs4 phase after a Face2Face phase goes on with the pool it left.
    if (!(state.twoPhase && !state.faceToFace)) loadValueFile(source == fromSaveFile);
    if (source == fromSaveFile) {
        readSaveMark(stream);
        readSaveMode(stream);
    }
    readRobotCount(stream, source);
    readMatchCount(stream, source);
    readRobotEntries(stream, source);
    // Options are read before anything is created, so that a value the
    // record cannot hold is refused with nothing left behind.
    if (source == fromCommandFile) readOptionLines(stream);
    checkTournamentInputs(source);
    createWorkDir();
    stageTools();
    stageRobots();
    if (source == fromSaveFile) {
        if (state.twoPhase) readCount(stream, state.extraFirstRobot);
        return;
    }
    if (state.leaderCount == 0 || state.leaderCount > state.robotCount) state.leaderCount = state.robotCount;
}
