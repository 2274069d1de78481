// The two stops every room may take once a tournament runs (an error, an
// interrupt in mid-run) and the ending they share. The clean-up they run is
// the WorkDir's, registered by the set-up that makes it, so that a room low
// in the program can stop without knowing the set-up.
#pragma once

// The clean-up both stops run once the programs under way have ended:
// closes the log and removes the WorkDir. nullptr for none.
void setStopCleanUp(void (*cleanUp)());
// The action fatalStop takes once before its clean-up, while the WorkDir is
// still current: the match loop's error save. nullptr for none.
void setErrorStopAction(void (*action)());

// Runs the error stop action (see setErrorStopAction), then the clean-up,
// and ends with exit code 255.
[[noreturn]] void fatalStop();
// An interrupt in mid-run: ends the programs under way, runs the clean-up
// and ends the program by the signal.
[[noreturn]] void interruptStop(int sig);
// Ends the program with `code`, or by the interrupt that is pending.
[[noreturn]] void endStop(int code);
