// Refusals of outside input: text that does not fit the record (the program
// never cuts such a value silently, it names it and stops before creating
// anything), and a name that is not a regular file.
#pragma once

#include <string_view>

// Prints "\nErrore: <what> troppo lungo (max <limit> caratteri)\n" followed
// by the value, and ends the program with exit code 255.
[[noreturn]] void refuseLongText(const char* what, const char* value, int limit);

// "\nErrore: <name> non e' un file regolare\n", exit code 255.
[[noreturn]] void refuseNotRegular(const char* name);
// Refuses `name` when it exists and is not a regular file (a directory, a
// FIFO, a device); a link to a regular file is one.
void requireRegularIfPresent(std::string_view name);
