// The one way the program ends before main returns: endProgram unwinds the
// stack to main, so open files are closed on the way and a test can catch the
// exit code.
#pragma once

#include "platform/interrupts.h"

struct ProgramExit {
    int code;                 // the process exit code main returns
    Interrupt interrupt = {};  // when set, the process ends by this interrupt instead
};

// Ends the program with `code` by throwing ProgramExit to main.
[[noreturn]] void endProgram(int code);

// Ends the program by `interrupt` once the stack has unwound to main.
[[noreturn]] void endProgramByInterrupt(Interrupt interrupt);
