// The arguments as the system gives them: bytes, whatever their code page.
#include "platform/program_arguments.h"

std::vector<std::string> programArguments(int argc, char** argv) { return {argv, argv + argc}; }
