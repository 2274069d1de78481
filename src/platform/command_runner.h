// The command interpreter: runs one DOS command line without any shell.
// The line ends at its first CR or LF. Words are separated by blanks and
// tabs; "<" and ">" start a redirection wherever they stand, also inside a
// word ("crobots<nul>L" is the program crobots, input from the null device,
// output replacing the file L); "nul" in any case is the null device.
// Nothing else is special: no pipes, ";", "&", quotes, variables or wildcards.
// The built-in "copy SRC DEST" copies SRC into the directory DEST under its
// own name (or to the file DEST), keeping its permission bits. A program named
// without a directory is looked for in the current directory first, as NAME
// and NAME.exe, then in each directory of PATH likewise; one named with a
// directory only there. Only regular executable files count. Backslashes are
// directory separators. No shell ever sees the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Longest line the interpreter runs.
constexpr int maxCommandLine = 123;

// The results that are the runner's own, not a program's (see runCommand).
constexpr int lineNotRun = 255;         // the line is not run
constexpr int programNotStarted = 127;  // its program is not found or cannot be started

// Runs `line` and waits for it. Gives the program's exit status, or copy's
// 0 on success and 1 on any failure; otherwise non-zero: lineNotRun (255)
// when the line is not run (too long, no program, a "<" or ">" without a
// file), programNotStarted (127) when the program is not found or cannot be started or a redirection cannot be
// opened; when the program is ended from outside (a crash, a kill), a code
// above 128 of the system's own (on POSIX 128 + the signal number).
int runCommand(std::string_view line);

// What one run adds to the plain line, for that program alone.
struct RunOptions {
    std::string errorFile;                 // its standard error replaces this file; "" keeps ours
    std::vector<std::string> environment;  // "NAME=value" entries added to ours, replacing a same NAME
    std::string directory = {};            // it runs there, seen from here ("" = here); the line's names
                                           // are seen from there, the error file from here
    std::string preload = {};              // a library of ours loaded into it before it runs ("" none)
    bool overlapping = false;              // others run meanwhile: start it without waiting until it is loaded
    bool wholeRun = false;                 // it and every process it starts are one run, which every stop
                                           // ends whole and our interrupts reach
};

// Runs `line` as above, its program's standard error replacing
// `options.errorFile` (a backslash read as "/"; emptied at every call,
// whatever runs) and
// `options.environment` added to its environment; gives programNotStarted
// when the error file cannot be opened.
int runCommand(std::string_view line, const RunOptions& options);
