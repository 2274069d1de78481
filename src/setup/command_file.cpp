// The set-up in its fixed order. The files' rows are read by persist: the
// head (persist/tournament_head) and a command file's option lines
// (persist/option_lines).
#include "setup/command_file.h"

#include "persist/option_lines.h"
#include "persist/pool_file.h"
#include "persist/tournament_head.h"
#include "setup/input_checks.h"
#include "setup/tools.h"
#include "setup/workdir.h"
#include "state/tournament_state.h"

void setUpTournament(File& stream, int source) {
    // The 4vs4 phase after a Face2Face phase goes on with the pool it left.
    if (!(state.twoPhase && !state.faceToFace)) loadValueFile(source == fromSaveFile);
    readTournamentHead(stream, source);
    // Options are read before anything is created, so that a value the
    // record cannot hold is refused with nothing left behind.
    if (source == fromCommandFile) readOptionLines(stream);
    checkTournamentInputs(source);
    createWorkDir();
    stageTools();
    stageRobots();
    if (source == fromSaveFile) {
        readSaveHeadEnd(stream);
        return;
    }
    if (state.leaderCount == 0 || state.leaderCount > state.robotCount) state.leaderCount = state.robotCount;
}
