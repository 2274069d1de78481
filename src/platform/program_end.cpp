// The program's single exit path: main catches ProgramExit and returns its code.
#include "platform/program_end.h"

void endProgram(int code) { throw ProgramExit{code}; }

void endProgramByInterrupt(Interrupt interrupt) { throw ProgramExit{interruptExitCode(interrupt), interrupt}; }
