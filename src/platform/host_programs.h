// What the command runner asks of the system it runs on: the host's own
// program runner, one for each system.
#pragma once

#include "platform/command_runner.h"
#include "platform/program_runner.h"

// Starts a program as a process of the host and waits for it.
ProgramRunner& hostPrograms();

// Empties the run's error file before it starts, so that it never shows an
// earlier run's text; false when it cannot be created.
bool clearErrorFile(const RunOptions& options);
