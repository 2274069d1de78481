// The program's entry: runs start-up and turns the exit routine's unwinding
// into the process exit code.
#include <cstdio>

#include "platform/program_end.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    int code = 0;
    try {
        code = tornixMain(argc, argv);
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    std::fflush(nullptr);
    return code;
}
