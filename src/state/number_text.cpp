/*
 * Reads the number in one pass with unsigned arithmetic, so too many digits wrap without undefined
 * behaviour, and stops at the first character that is not a digit.
 */
#include "state/number_text.h"

int32_t numberAfterEquals(std::string_view text) {
    std::size_t at = text.find('=');
    if (at == std::string_view::npos) return 0;
    std::size_t i = at + 1;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10u + static_cast<uint32_t>(text[i] - '0');
    // For "=-5", 0u - 5 is 4294967291, which the cast turns into -5.
    return static_cast<int32_t>(negative ? 0u - n : n);
}
