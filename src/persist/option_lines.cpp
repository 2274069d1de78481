#include "persist/option_lines.h"

#include <cstring>

#include "state/arith.h"
#include "state/number_text.h"
#include "state/refusals.h"
#include "state/tournament_state.h"

namespace {

constexpr int optionPiece = 80;  // the line reader's buffer: 79 characters and the terminator

// The text after the first "=", or nullptr when there is none.
const char* afterEquals(const char* line) {
    const char* at = std::strchr(line, '=');
    return at == nullptr ? nullptr : at + 1;
}

void setReportName(const char* line) {
    const char* value = afterEquals(line);
    if (value == nullptr) return;
    std::string name = reportNameOf(value);
    // "D=" alone names no file: the report keeps its name instead of
    // failing to be written at the end of the tournament.
    if (name.empty()) return;
    if (!state.reportFileName.set(name))
        refuseLongText("il nome del file dei risultati", name.c_str(), static_cast<int>(ShortText::capacity));
    state.outputNameSet = 1;
}

void setCounterCommand(const char* line) {
    const char* value = afterEquals(line);
    if (value == nullptr || !state.counterCommand.empty()) return;
    // A piece of at most 79 characters always fits.
    state.counterCommand.set(value);
}

}  // namespace

char optionLetter(std::string_view line) {
    char c = line.empty() ? '\0' : line[0];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

int16_t intervalOf(std::string_view line) {
    int16_t interval = low16(numberAfterEquals(line));
    return interval == 0 ? 100 : interval;
}

std::string reportNameOf(std::string_view value) {
    value = value.substr(0, value.find('\r'));
    return std::string(value.substr(0, value.find('\n')));
}

void applyOptionLine(const char* line) {
    char first = optionLetter(line);
    if (first == 'M' && std::strchr(line, '=') != nullptr) {
        state.reportInterval = intervalOf(line);
    } else if (first == 'D') {
        setReportName(line);
    } else if (first == 'T') {
        state.logMode = 1;
    } else if (first == 'O') {
        state.keepOrder = 1;
    } else if (first == 'C') {
        setCounterCommand(line);
    }
}

void readOptionLines(File& in) {
    char line[optionPiece];
    while (in.readLine(line, optionPiece)) applyOptionLine(line);
}
