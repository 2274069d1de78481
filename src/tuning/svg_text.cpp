#include "tuning/svg_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not the
// shortest form of a character that XML allows: overlong forms, surrogates,
// code points past U+10FFFF and U+FFFE, U+FFFF would make the document one
// that no XML reader accepts.
std::size_t utf8Length(const std::string& s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    }
    if (n == 0 || i + n > s.size()) return 0;
    unsigned char second = static_cast<unsigned char>(s[i + 1]);
    if (second < low || second > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    if (c == 0xEF && second == 0xBF && static_cast<unsigned char>(s[i + 2]) >= 0xBE) return 0;
    return n;
}

}  // namespace

std::string svgNumber(double v) {
    long long tenths = std::llround(v * 10);
    long long whole = std::llabs(tenths) / 10, tenth = std::llabs(tenths) % 10;
    char text[32];
    if (tenth == 0) std::snprintf(text, sizeof text, "%s%lld", tenths < 0 ? "-" : "", whole);
    else std::snprintf(text, sizeof text, "%s%lld.%lld", tenths < 0 ? "-" : "", whole, tenth);
    return text;
}

std::string xmlText(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else if (c == '\'') out += "&apos;";
        else if (c < 0x20) out += "\xEF\xBF\xBD";  // not allowed in XML at all
        else if (c < 0x80) out += static_cast<char>(c);
        else if (std::size_t n = utf8Length(s, i)) {
            out += s.substr(i, n);
            i += n - 1;
        } else {
            char ref[16];
            std::snprintf(ref, sizeof ref, "&#x%X;", c);
            out += ref;
        }
    }
    return out;
}
