// Refusal of outside text that does not fit the record: the program never
// cuts such a value silently, it names it and stops before creating anything.
#pragma once

// Prints "\nErrore: <what> troppo lungo (max <limit> caratteri)\n" followed
// by the value, and ends the program with exit code 255.
[[noreturn]] void refuseLongText(const char* what, const char* value, int limit);
