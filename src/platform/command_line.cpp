// Splits a command line into program, arguments and redirections. Every
// character other than blank, tab, "<" and ">" is plain text here: nothing in
// the line can name a second command.
#include "platform/command_line.h"

#include "platform/command_runner.h"
#include "platform/files.h"

#include <utility>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool endsWord(char c) { return isBlank(c) || c == '<' || c == '>'; }

std::size_t skipBlanks(std::string_view line, std::size_t at) {
    while (at < line.size() && isBlank(line[at])) ++at;
    return at;
}

std::size_t wordEnd(std::string_view line, std::size_t at) {
    while (at < line.size() && !endsWord(line[at])) ++at;
    return at;
}

// Compares with a lower-case ASCII word, taking the text's letters in any case.
bool equalsFolded(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i]) return false;
    }
    return true;
}

std::string redirectionTarget(std::string_view word) {
    return equalsFolded(word, "nul") ? std::string(nullDevice) : hostPath(word);
}

// A caller that builds its line in a C buffer ends it there; a DOS line also
// ends at its first CR or LF.
std::string_view firstLine(std::string_view line) {
    constexpr std::string_view ends("\r\n\0", 3);
    return line.substr(0, line.find_first_of(ends));
}

}  // namespace

std::optional<CommandLine> parseCommandLine(std::string_view line) {
    line = firstLine(line);
    if (line.size() > static_cast<std::size_t>(maxCommandLine)) return std::nullopt;
    CommandLine command;
    std::vector<std::string> words;
    std::size_t at = skipBlanks(line, 0);
    while (at < line.size()) {
        const char c = line[at];
        const std::size_t start = (c == '<' || c == '>') ? skipBlanks(line, at + 1) : at;
        const std::size_t end = wordEnd(line, start);
        const std::string_view word = line.substr(start, end - start);
        if (c == '<' || c == '>') {
            if (word.empty()) return std::nullopt;
            (c == '<' ? command.input : command.output) = redirectionTarget(word);
        } else {
            words.push_back(hostPath(word));
        }
        at = skipBlanks(line, end);
    }
    if (words.empty()) return std::nullopt;
    command.program = std::move(words.front());
    command.args.assign(words.begin() + 1, words.end());
    return command;
}

bool isBuiltinCopy(const CommandLine& command) { return equalsFolded(command.program, "copy"); }
