// The file layer's scanners (word, number, line) in text and raw mode,
// checked step by step against a plain model of their contracts. The
// remote "cmnd" reader and every token reader rest on them.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/files.h"

namespace {

FUZZ_CHECK bool isBlank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
FUZZ_CHECK bool isDigit(int c) { return c >= '0' && c <= '9'; }

// The bytes a reader sees: text mode reads CR LF as LF, raw mode every byte.
FUZZ_CHECK std::string seenBytes(std::string_view file, bool text) {
    if (!text) return std::string(file);
    std::string out;
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n') continue;
        out.push_back(file[i]);
    }
    return out;
}

struct Model {
    std::string bytes;
    size_t at = 0;

    FUZZ_CHECK void skipBlanks() {
        while (at < bytes.size() && isBlank(static_cast<unsigned char>(bytes[at]))) ++at;
    }
    FUZZ_CHECK int peek(size_t ahead = 0) const { return at + ahead < bytes.size() ? static_cast<unsigned char>(bytes[at + ahead]) : -1; }

    FUZZ_CHECK bool word(std::string& w) {
        skipBlanks();
        w.clear();
        if (at == bytes.size()) return false;
        while (at < bytes.size() && !isBlank(static_cast<unsigned char>(bytes[at]))) w.push_back(bytes[at++]);
        return true;
    }
    FUZZ_CHECK File::Scan number(int32_t& value) {
        skipBlanks();
        if (at == bytes.size()) return File::Scan::End;
        size_t i = at;
        bool negative = false;
        if (peek() == '+' || peek() == '-') {
            if (!isDigit(peek(1))) return File::Scan::NotNumber;
            negative = peek() == '-';
            ++i;
        }
        if (!isDigit(i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : -1)) return File::Scan::NotNumber;
        uint64_t n = 0;
        for (; i < bytes.size() && isDigit(static_cast<unsigned char>(bytes[i])); ++i) n = (n * 10 + (bytes[i] - '0')) % (1ull << 32);
        at = i;
        value = static_cast<int32_t>(static_cast<uint32_t>(negative ? (1ull << 32) - n : n));
        return File::Scan::Number;
    }
    FUZZ_CHECK std::string line(int size) {
        std::string out;
        while (static_cast<int>(out.size()) < size - 1 && at < bytes.size()) {
            out.push_back(bytes[at++]);
            if (out.back() == '\n') break;
        }
        return out;
    }
};

// Word after word to the end: the whole file in one mode.
void wordsOnly(std::string_view file, bool text) {
    std::unique_ptr<File> f = File::open("fz.txt", text ? "rt" : "rb");
    Model model{seenBytes(file, text)};
    std::string got, want;
    for (;;) {
        bool more = f->readWord(got);
        if (more != model.word(want) || got != want) fuzz::fail("readWord differs from the model");
        if (!more) break;
    }
}

// A mix of the three scanners, driven by the input's first bytes.
void mixed(std::string_view file, bool text, std::string_view ops) {
    std::unique_ptr<File> f = File::open("fz.txt", text ? "rt" : "rb");
    Model model{seenBytes(file, text)};
    char buffer[256];
    // Every round consumes at least one byte or meets the end, except a
    // number that is not there; the bound covers that case.
    size_t rounds = 4 * (file.size() + 4);
    for (size_t r = 0; r < rounds; ++r) {
        uint8_t op = ops.empty() ? 0 : static_cast<uint8_t>(ops[r % ops.size()]);
        switch (op % 3) {
        case 0: {
            std::string got, want;
            bool more = f->readWord(got);
            if (more != model.word(want) || got != want) fuzz::fail("readWord differs from the model");
            break;
        }
        case 1: {
            int32_t got = 0, want = 0;
            File::Scan a = f->readInt(got), b = model.number(want);
            if (a != b || (a == File::Scan::Number && got != want)) fuzz::fail("readInt differs from the model");
            break;
        }
        default: {
            int size = 1 + (op / 3) % 90;
            std::memset(buffer, 'X', sizeof buffer);
            bool got = f->readLine(buffer, size);
            std::string want = model.line(size);
            if (got != !want.empty()) fuzz::fail("readLine's result differs from the model");
            if (std::memcmp(buffer, want.data(), want.size()) != 0 || buffer[want.size()] != '\0')
                fuzz::fail("readLine's bytes differ from the model");
            break;
        }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return -1;
    fuzz::home();
    size_t opCount = data[0] % 16;
    if (size < 1 + opCount) return -1;
    bool text = data[0] & 16;
    std::string_view ops(reinterpret_cast<const char*>(data + 1), opCount);
    std::string_view file(reinterpret_cast<const char*>(data + 1 + opCount), size - 1 - opCount);
    fuzz::writeFile("fz.txt", file);
    wordsOnly(file, text);
    mixed(file, text, ops);
    return 0;
}
