// Starting a program without a shell, shared by the runner that waits for
// it and by the one that lets several run at once. POSIX only.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

#include "platform/command_line.h"
#include "platform/command_runner.h"

// Empties the run's error file before it starts, so that it never shows an
// earlier run's text; false when it cannot be created.
bool clearErrorFile(const RunOptions& options);
// Starts the program of `command` with `options`. Gives its process id, or
// -1 when it is not found or cannot be started.
pid_t startProgram(const CommandLine& command, const RunOptions& options);
// The two halves of that: the program's file as DOS would find it (nullopt
// when there is none), then its start from that file. The lookup keeps what
// it found and is for one thread only; the start may run on any thread.
std::optional<std::string> lookUpProgram(const CommandLine& command, const RunOptions& options);
pid_t spawnProgram(const std::string& path, const CommandLine& command, const RunOptions& options);
// Called once `pid` has ended and before it is reaped (its number is still
// its own, so no other group can have taken it): when it leads a group of
// its own and failed, whatever is left of that group is killed, as every
// stop ends a run whole. A run that ends well is left as it was.
void endGroupOfFailed(pid_t pid, bool ownGroup);
// A wait status as the runner gives it: the exit status, or 128 + the signal.
int resultOfStatus(int status);
