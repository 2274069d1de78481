// The words of one DOS command line: the program, its arguments and its two
// redirections. Reading a line runs nothing, so the rules of the line can be
// checked on their own before the runner starts anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The null device, which "nul" names in any case, as the file systems below
// name it (the host's maps it to its own device where that has another name).
inline constexpr std::string_view nullDevice = "/dev/null";

struct CommandLine {
    std::string program;            // first word, a backslash read as "/"
    std::vector<std::string> args;  // the other words, likewise
    std::string input;              // file after "<", "" when none
    std::string output;             // file after ">", replaced; "" when none

    bool operator==(const CommandLine&) const = default;
};

// Reads `line` up to its first CR, LF or zero byte. Words are separated by
// blanks and tabs; "<" and ">" start a redirection wherever they stand, blanks
// may follow them, and the file name runs to the next blank, tab, "<" or ">";
// of several redirections of one kind the last counts. Gives nullopt when the
// line is longer than maxCommandLine, names no program, or has a "<" or ">"
// with no file name after it.
std::optional<CommandLine> parseCommandLine(std::string_view line);

// True when the program word is the built-in "copy", in any case.
bool isBuiltinCopy(const CommandLine& command);
