// Starting a program without a shell, shared by the runner that waits for
// it and by the one that lets several run at once. POSIX only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

#include "platform/command_line.h"
#include "platform/command_runner.h"
#include "platform/host_programs.h"

// Starts the program of `command` with `options`. Gives its process id, or
// -1 when it is not found or cannot be started.
pid_t startProgram(const CommandLine& command, const RunOptions& options);
// The two halves of that: the program's file as DOS would find it (nullopt
// when there is none), then its start from that file. The lookup keeps what
// it found and is for one thread only; the start may run on any thread.
std::optional<std::string> lookUpProgram(const CommandLine& command, const RunOptions& options);
pid_t spawnProgram(const std::string& path, const CommandLine& command, const RunOptions& options);
// Waits for the end of the started program `pid` and gives its result (the
// exit status, or 128 + the signal). `forget` runs once it has ended and
// before it is reaped: until then no other process can take its number, so
// a kill that meets the number in a table still meets this program. With
// `wholeRun` (it leads a process group of its own), whatever is left of its
// group is killed before it is reaped, while no other group can have taken
// its number, and reaped before the result is given: every run ends whole,
// and nothing of it can write into a later run's files.
int waitForProgram(pid_t pid, bool wholeRun, const std::function<void()>& forget);
