// The program's entry: runs start-up and turns the exit routine's unwinding
// into the process exit code.
#include <cstdio>
#include <new>

#include "platform/interrupts.h"
#include "platform/program_end.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    int code = 0;
    ignoreBrokenWrites();
    try {
        code = tornixMain(argc, argv);
    } catch (const ProgramExit& e) {
        if (e.interrupt) endProcessByInterrupt(e.interrupt);
        code = e.code;
    } catch (const std::bad_alloc&) {
        // Memory ran out outside the two blocks: an error stop like theirs.
        std::printf("Memoria non allocata\n");
        code = 255;
    }
    std::fflush(nullptr);
    return code;
}
