// The tournament driver: set-up, schedule, log, then every entry as one or
// more game runs, with the control look between runs and the end sequence.
#pragma once

// Plays a new tournament (or phase) when `fresh`, else resumes the saved one.
// True when every entry was played, false when a save or quit stopped it or
// the stop of -x named the best value (no second phase follows either).
// `usageScreens` (the shell's) are shown for a command file that cannot be
// opened, and end the program.
bool runTournament(bool fresh, void (*usageScreens)());
