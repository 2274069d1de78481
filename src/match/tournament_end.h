// The end of one call of runTournament, whether the schedule was played to
// its end, a save or quit stopped it, or the stop of -x named the best value.
#pragma once

#include "match/loop_record.h"

// Closes the log and the per-run table, writes the final report, spends the
// save resumed (unless a new save was asked for) and removes the WorkDir.
// True when the tournament ended normally, so that a second phase may follow.
bool endTournament(Loop& loop, bool fresh);
