#include "persist/option_lines.h"

#include "state/arith.h"
#include "state/number_text.h"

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
