// Starting a program on Windows without a shell, shared by the runner that
// waits for it and by the one that lets several run at once. Windows only.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/clock_inject_win32.h"
#include "platform/command_line.h"
#include "platform/command_runner.h"
#include "platform/running_programs.h"

// Handles are multiples of 4: the table of running programs keeps two marks
// in the low bits of what it is given.
inline constexpr ProgramId processNotJob = 2;  // a process to end alone, in no job of ours
inline constexpr ProgramId wholeRunMark = 1;   // a whole run, which the first interrupt ends

// A program started: its process, and the job that holds it and every
// process it starts (closing the job ends them all).
struct StartedProgram {
    HANDLE process = nullptr;
    HANDLE job = nullptr;  // nullptr when the system put it in no job of ours
};

// The program's file as DOS would find it, named as seen from here (nullopt
// when there is none).
std::optional<std::string> lookUpProgram(const CommandLine& command, const RunOptions& options);
// A program created and not yet running: its clock still to load, its main
// thread to resume. Its handles are its own.
struct ProgramToResume {
    HANDLE process = nullptr;
    HANDLE thread = nullptr;
    ClockLoad clock;
};

// Starts the program of `command` from the file `path` with `options`, noted
// among the running programs before its first instruction runs; false when
// it cannot be started.
bool startProgram(const std::string& path, const CommandLine& command, const RunOptions& options,
                  StartedProgram& started);
// The same in two steps: the program is created, in its jobs and noted, and
// then its clock loaded and its main thread resumed, which may be done on
// another thread (the load waits for the new process's start-up).
bool createProgram(const std::string& path, const CommandLine& command, const RunOptions& options,
                   StartedProgram& started, ProgramToResume& resume);
void resumeProgram(ProgramToResume& resume);
// The result of a program that has ended, forgotten by the table of running
// programs and its handles closed: its exit code.
int endOfProgram(StartedProgram& started);
// Ends the program and every process of its job at once; its end still
// comes to whoever waits for it.
void killProgram(const StartedProgram& started);
