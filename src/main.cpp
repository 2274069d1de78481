// The program's entry: runs start-up and turns the exit routine's unwinding
// into the process exit code.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "platform/interrupts.h"
#include "platform/program_arguments.h"
#include "platform/program_end.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    int code = 0;
    ignoreBrokenWrites();
    std::vector<std::string> arguments = programArguments(argc, argv);
    std::vector<char*> args;
    for (std::string& argument : arguments) args.push_back(argument.data());
    args.push_back(nullptr);
    try {
        code = tornixMain(static_cast<int>(arguments.size()), args.data());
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
