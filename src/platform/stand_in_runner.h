// Stand-in programs for unit tests and fuzz targets: runCommand runs them on
// a memory file system (platform/files_memory.h) in place of the host's
// processes, so that a run of the set-up starts none. A stand-in is found as
// a program is: a runnable file of its name in the directory the run names.
// The runner's overlapping starts (async_runner.h) start host programs only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files_memory.h"
#include "platform/program_runner.h"

class StandInRunner final : public ProgramRunner {
public:
    // A program stand-in: its arguments in, its exit status out. What it
    // prints goes to `out` and `err`, which the runner sends where the line
    // and the run's options say. It runs in its own directory.
    using Program = std::function<int(MemoryFileSystem& files, const std::vector<std::string>& args,
                                      std::string& out, std::string& err)>;

    explicit StandInRunner(MemoryFileSystem& files) : files_(files) {}

    // `name` without directory or ".exe", in any case, runs `program`.
    void add(const std::string& name, Program program);

    int run(const CommandLine& command, const RunOptions& options) override;

private:
    std::optional<std::string> programPath(const std::string& name, const std::string& directory);
    void appendTo(const std::string& path, std::string_view bytes);

    MemoryFileSystem& files_;
    std::map<std::string, Program> programs_;
};

// Makes a program runner current for as long as it lives, then the one before.
class ProgramRunnerSwap {
public:
    explicit ProgramRunnerSwap(ProgramRunner& replacement) : before_(useProgramRunner(&replacement)) {}
    ~ProgramRunnerSwap() { useProgramRunner(before_); }
    ProgramRunnerSwap(const ProgramRunnerSwap&) = delete;
    ProgramRunnerSwap& operator=(const ProgramRunnerSwap&) = delete;

private:
    ProgramRunner* before_;
};
