// The stops every room may take once a tournament's WorkDir is made (an
// error, an interrupt in mid-run, a file refused or not made) and the ending
// they share. The clean-ups they run are the WorkDir's, registered by the
// set-up that makes it, so that a room low in the program can stop without
// knowing the set-up.
#pragma once

#include <functional>

#include "platform/interrupts.h"

// What the stops undo; each nullptr for nothing.
struct StopCleanUps {
    void (*whole)() = nullptr;        // closes the log, removes the staged files and the WorkDir
    void (*workDir)() = nullptr;      // removes the staged files and the WorkDir, StartDir current afterwards
    void (*stagedTools)() = nullptr;  // deletes the staged game and preprocessor, seen from StartDir
    void (*intoWorkDir)() = nullptr;  // makes the WorkDir current, from StartDir
};
void setStopCleanUps(const StopCleanUps& cleanUps);
// The action fatalStop takes once before its clean-up, while the WorkDir is
// still current: the match loop's error save. nullptr for none.
void setErrorStopAction(std::function<void()> action);

// Runs the error stop action (see setErrorStopAction), then the whole
// clean-up, and ends with exit code 255.
[[noreturn]] void fatalStop();
// The same from StartDir: the WorkDir is made current first, where the
// error stop action expects to run.
[[noreturn]] void fatalStopFromStartDir();
// An interrupt in mid-run: ends the programs under way, runs the whole
// clean-up and ends the program by the interrupt.
[[noreturn]] void interruptStop(Interrupt interrupt);
// Ends the program with `code`, or by the interrupt that is pending.
[[noreturn]] void endStop(int code);

// Set-up failure kinds: the command file, the save file, a robot.
enum SetupErrorKind { commandFileError = 0, saveFileError = 1, compileError = 2 };
// Prints the kind's message and ends with exit code 255; the WorkDir stays,
// without the tools this run staged in it.
[[noreturn]] void setupError(int kind);

// A file read at the start is refused, its message printed: the staged
// files and the WorkDir go (the file itself stays for the user to look at),
// and the program ends with exit code 255.
[[noreturn]] void refusedFileStop();
// A file the tournament writes cannot be made, its message printed: the
// staged tools go, the WorkDir stays for the set-up's own clean-up, and the
// program ends with exit code 255.
[[noreturn]] void cannotMakeFileStop();
