// Where runCommand's outside programs run: as processes of the host by
// default. Tests and fuzz targets put stand-ins in their place
// (platform/stand_in_runner.h), so that a run of the set-up starts no
// process.
#pragma once

struct CommandLine;
struct RunOptions;

class ProgramRunner {
public:
    virtual ~ProgramRunner() = default;
    // Runs `command`'s program (never the built-in copy) with `options` and
    // waits for it; gives its result as runCommand gives it.
    virtual int run(const CommandLine& command, const RunOptions& options) = 0;
};

// The runner every runCommand goes to.
ProgramRunner& programRunner();
// Makes `replacement` current (nullptr: the host's); gives the one before.
ProgramRunner* useProgramRunner(ProgramRunner* replacement);
