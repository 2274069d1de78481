// The words of an option line, read alike in a command file and in the
// option rows of a save file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The option a line names: its first character, in upper case.
char optionLetter(std::string_view line);
// The refresh interval of an "M=" line: the number after "=", 0 meaning 100.
int16_t intervalOf(std::string_view line);
// A "D=" value up to its first carriage return, then its first line feed.
std::string reportNameOf(std::string_view value);
