// The arguments from the UTF-16 command line, as UTF-8: the C runtime's
// `argv` holds them in the system's code page, which loses every character
// outside it.
#include "platform/program_arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/text_win32.h"

std::vector<std::string> programArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr || count != argc) {
        if (wide != nullptr) LocalFree(wide);
        return {argv, argv + argc};
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(narrowText(wide[i]));
    LocalFree(wide);
    return arguments;
}
