// The one way the program ends before main returns: endProgram unwinds the
// stack to main, so open files are closed on the way and a test can catch the
// exit code.
#pragma once

struct ProgramExit {
    int code;        // the process exit code main returns
    int signal = 0;  // non-zero: the process ends by this signal instead
};

// Ends the program with `code` by throwing ProgramExit to main.
[[noreturn]] void endProgram(int code);

// Ends the program by the interrupt `sig` once the stack has unwound to main.
[[noreturn]] void endProgramBySignal(int sig);
