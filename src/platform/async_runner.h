// Several outside programs at once: each command line is started without
// waiting, and the caller waits for whichever of them ends first. The lines
// are read and their programs looked up as by runCommand (the built-in copy
// excepted). An interrupt noted meanwhile (see deferInterrupts) wakes the wait.
#pragma once

#include <string_view>

#include "platform/command_runner.h"

// Starts `line` with `options`. Gives a number (> 0) that names the running
// command, or 0 with `failure` set to what runCommand would have given.
int startCommand(std::string_view line, const RunOptions& options, int& failure);

struct CommandEnd {
    int command;  // the command that ended; 0 when an interrupt came first or none runs
    int result;   // its result, as runCommand gives it
};

// Waits until one of the started commands has ended, or an interrupt is pending.
CommandEnd waitForFirstEnd();
// Commands started and not yet seen ending.
int commandsRunning();
// Kills every command still running and waits for each one's end.
void endAllCommands();
// Lets every command still running end; one interrupt meanwhile ends them all.
void waitForAllCommands();

// Processors this process may run on (at least 1).
int usableProcessors();
