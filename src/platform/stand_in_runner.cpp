// The stand-in programs' runner: the program looked for, the directory
// entered and left, the redirections opened as a shell opens them, and what
// the stand-in printed added to its files.
#include "platform/stand_in_runner.h"

#include <memory>

#include "platform/command_line.h"
#include "platform/command_runner.h"
#include "platform/files.h"

namespace {

std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// "ppc" for "ppc", "./PPC.EXE" or "tools/ppc.exe".
std::string programName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    std::string name = lowerCase(slash == std::string::npos ? path : path.substr(slash + 1));
    if (name.ends_with(".exe")) name.resize(name.size() - 4);
    return name;
}

}  // namespace

void StandInRunner::add(const std::string& name, Program program) { programs_[lowerCase(name)] = std::move(program); }

// NAME, then NAME.exe, in the directory the program runs in ("" = here);
// no search path: the programs of a memory file system are its stand-ins.
std::optional<std::string> StandInRunner::programPath(const std::string& name, const std::string& directory) {
    const std::string base = name.starts_with('/') || directory.empty() ? name : directory + "/" + name;
    for (const char* suffix : {"", ".exe"}) {
        if (files_.isRunnable(base + suffix)) return base + suffix;
    }
    return std::nullopt;
}

// Only to a file that is there: a stand-in that removed its output leaves
// it removed. A directory takes nothing, the null device keeps nothing.
void StandInRunner::appendTo(const std::string& path, std::string_view bytes) {
    if (!files_.pathExists(path)) return;
    if (std::unique_ptr<FileStream> file = files_.open(path, 'a')) file->put(bytes);
}

int StandInRunner::run(const CommandLine& command, const RunOptions& options) {
    const std::string directory = hostPath(options.directory);
    const std::optional<std::string> path = programPath(command.program, directory);
    if (!path) return programNotStarted;
    const auto program = programs_.find(programName(*path));
    if (program == programs_.end()) return programNotStarted;
    const std::string here = files_.currentDirectory();
    if (!directory.empty() && !files_.changeDirectory(directory)) return programNotStarted;
    std::string out, err;
    int result = programNotStarted;
    const bool redirected = (command.input.empty() || files_.canOpenForReading(command.input)) &&
                            (command.output.empty() || files_.emptyFile(command.output));
    if (redirected) {
        result = program->second(files_, command.args, out, err);
        if (!command.output.empty()) appendTo(command.output, out);
    }
    files_.changeDirectory(here);
    if (!options.errorFile.empty()) appendTo(hostPath(options.errorFile), err);
    return result;
}
