// The start of one call of runTournament: a new tournament from its command
// file or the saved one resumed, the schedule built or restored, the log and
// the per-run table opened.
#pragma once

#include "match/loop_record.h"

// Sets up the tournament (new when `fresh`, else the saved one) and notes
// the entries to play in `loop`. Every stop of the set-up after the WorkDir
// was made takes away what this run created. A command file that cannot be
// opened shows `usageScreens` (the shell's), which end the program; without
// them (nullptr) it ends with exit code 255 all the same.
void setUpOrAbandon(Loop& loop, bool fresh, void (*usageScreens)());
// The loop's two adjustments, made by setUpOrAbandon before the log's header
// counts the matches: a refresh at least every entry, and runs per entry not
// yet decided taken from the match count, each run then playing one match.
void settleRunsPerEntry();
