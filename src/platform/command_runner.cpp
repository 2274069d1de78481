// The interpreter's part that every system shares: the line read, the
// built-in copy, and the program handed to the current program runner.
#include "platform/command_runner.h"

#include <optional>
#include <string>

#include "platform/command_line.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/host_programs.h"

namespace {

constexpr int copyFailed = 1;

ProgramRunner* currentRunner = nullptr;  // nullptr: the host's

// Copy prints nothing, but like any command it opens its redirections first,
// and fails when one cannot be opened.
bool openRedirections(const CommandLine& command) {
    if (!command.input.empty() && !fileSystem().canOpenForReading(command.input)) return false;
    return command.output.empty() || fileSystem().emptyFile(command.output);
}

// Into DEST under SRC's own name when DEST is a directory, else to DEST.
std::string copyTarget(const std::string& source, const std::string& dest) {
    if (!fileSystem().isDirectory(dest)) return dest;
    const std::size_t slash = source.rfind('/');
    const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
    return dest.ends_with('/') ? dest + name : dest + "/" + name;
}

int copyFile(const CommandLine& command) {
    if (command.args.size() != 2 || !openRedirections(command)) return copyFailed;
    return fileSystem().copyFile(command.args[0], copyTarget(command.args[0], command.args[1])) ? 0 : copyFailed;
}

}  // namespace

ProgramRunner& programRunner() { return currentRunner != nullptr ? *currentRunner : hostPrograms(); }

ProgramRunner* useProgramRunner(ProgramRunner* replacement) {
    ProgramRunner* before = &programRunner();
    currentRunner = replacement;
    return before;
}

int runCommand(std::string_view line) { return runCommand(line, RunOptions{}); }

bool clearErrorFile(const RunOptions& options) {
    return options.errorFile.empty() || fileSystem().emptyFile(hostPath(options.errorFile));
}

int runCommand(std::string_view line, const RunOptions& options) {
    if (!clearErrorFile(options)) return programNotStarted;
    const std::optional<CommandLine> command = parseCommandLine(line);
    if (!command) return lineNotRun;
    return isBuiltinCopy(*command) ? copyFile(*command) : programRunner().run(*command, options);
}
