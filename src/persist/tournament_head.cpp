#include "persist/tournament_head.h"

#include <string>

#include "platform/console.h"
#include "platform/program_end.h"
#include "state/arith.h"
#include "state/program_stop.h"
#include "state/refusals.h"
#include "state/tournament_state.h"

namespace {

// "%d" into a 16-bit field: a token that is no number is left in place and
// the field keeps its value.
void readCount(File& in, int16_t& field) {
    int32_t v;
    if (in.readInt(v) == File::Scan::Number) field = low16(v);
}

void readSaveMark(File& in) {
    int32_t mark = 0;
    if (in.readInt(mark) != File::Scan::Number || mark != saveFileMark) {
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

}  // namespace

void readTournamentHead(File& stream, int source) {
    if (source == fromSaveFile) {
        readSaveMark(stream);
        readSaveMode(stream);
    }
    readRobotCount(stream, source);
    readMatchCount(stream, source);
    readRobotEntries(stream, source);
}

void readSaveHeadEnd(File& stream) {
    if (state.twoPhase) readCount(stream, state.extraFirstRobot);
}
