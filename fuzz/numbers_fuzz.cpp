// numberAfterEquals, the number reader of switches, option lines and the
// game's result words, against a model of its contract; and the option
// lines of a command file one by one, as the line reader delivers them.
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "setup/command_file.h"
#include "shell/switches.h"
#include "state/number_text.h"
#include "state/tournament_state.h"

namespace {

int32_t modelNumber(std::string_view text) {
    size_t at = text.find('=');
    if (at == std::string_view::npos) return 0;
    size_t i = at + 1;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    uint64_t n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') n = (n * 10 + (text[i++] - '0')) & 0xffffffffu;
    if (negative) n = (0x100000000ull - n) & 0xffffffffu;
    return static_cast<int32_t>(static_cast<uint32_t>(n));
}

// Pieces of at most 79 characters, each ending at a line feed when one fits.
void applyPieces(std::string_view text) {
    while (!text.empty()) {
        size_t n = text.find('\n');
        n = n == std::string_view::npos ? text.size() : n + 1;
        if (n > 79) n = 79;
        char line[80];
        std::memcpy(line, text.data(), n);
        line[n] = '\0';
        applyOptionLine(line);
        // The line reader's buffer ends at its first NUL for the option reader too.
        bool intervalLine = (line[0] == 'M' || line[0] == 'm') && std::strchr(line, '=') != nullptr;
        if (intervalLine && state.reportInterval == 0) fuzz::fail("an M= line left the report interval at 0");
        text.remove_prefix(n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (numberAfterEquals(text) != modelNumber(text)) fuzz::fail("numberAfterEquals differs from the model");
    fuzz::resetState();
    int code = fuzz::exitCodeOf([&] { applyPieces(text); });
    if (code != -1 && code != 255) fuzz::fail("an option line ended with a code other than 255");
    return 0;
}
