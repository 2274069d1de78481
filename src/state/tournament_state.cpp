// The definition of the one tournament record.
#include "state/tournament_state.h"

TournamentState state;

int64_t interleavedRunsDone() {
    int64_t done = 0;
    for (int32_t runs : state.entryRunsDone) done += runs;
    return done;
}
