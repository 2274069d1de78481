// Switch reading and name derivation on arbitrary command lines: the
// input's NUL bytes separate the arguments.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "shell/switches.h"
#include "state/tournament_state.h"

namespace {

void checkNames() {
    std::string_view name = state.tournamentName.view();
    if (name.find_first_of("\\/.") != std::string_view::npos) fuzz::fail("tournament name holds a directory or a dot");
    if (state.commandFileName.find('.') == std::string_view::npos) fuzz::fail("command file name has no extension");
    if (state.reportFileName.empty()) fuzz::fail("no report file name");
}

// -h, -? and --help show the usage screens and end the program normally.
bool asksForHelp(const std::vector<std::string>& args) {
    // Starts at 1 because args[0] is the program's own name.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Only the character after the dash counts, so "-hello" is a help switch too, while a lone
        // "-" is not.
        if (a == "--help" || (a.size() > 1 && a[0] == '-' && (a[1] == 'h' || a[1] == 'H' || a[1] == '?'))) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"tornix"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        // Two NULs in a row give an empty argument: "-q", NUL, NUL, "x" becomes "-q", "" and "x".
        if (data[i] == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    // The last argument needs no NUL after it.
    if (!current.empty()) args.push_back(current);
    // The program name counts, so an input may bring 63 arguments; -1 keeps a longer one out of
    // libFuzzer's corpus.
    if (args.size() > 64) return -1;
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must not grow or be reassigned from here
    // on.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    fuzz::resetState();
    int code = fuzz::exitCodeOf([&] {
        readSwitches(static_cast<int>(args.size()), argv.data());
        deriveNames();
    });
    // A help switch allows code 0 but does not demand it, so 255 passes with or without one.
    if (code == -1) checkNames();
    else if (code == 0 && !asksForHelp(args)) fuzz::fail("switch reading ended normally without a help switch");
    else if (code != 0 && code != 255) fuzz::fail("switch reading ended with a code other than 0 or 255");
    return 0;
}
