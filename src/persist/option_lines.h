// The option lines of a command file (M=, D=, T, O, C=) and their words,
// read alike in a command file and in the option rows of a save file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

// The option a line names: its first character, in upper case.
char optionLetter(std::string_view line);
// The refresh interval of an "M=" line: the number after "=", 0 meaning 100.
int16_t intervalOf(std::string_view line);
// A "D=" value up to its first carriage return, then its first line feed.
std::string reportNameOf(std::string_view value);

// Acts on one option line of a command file as delivered by the line reader.
void applyOptionLine(const char* line);
// Reads the option lines after a command file's head, line by line in pieces
// of at most 79 characters, each option recognised by its first character alone.
void readOptionLines(File& in);
