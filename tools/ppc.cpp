// The robot preprocessor installed with Tornix (ppc(1)), also the tests'
// stand-in: copies a robot source to its compiled name (file name up to the
// first "." plus ".r", same directory), replacing whole-word names given
// with -v=NAME:VALUE (tools/README.md).
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "file_bytes.h"

namespace {

bool isIdentifierChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool isIdentifier(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!isIdentifierChar(c)) return false;
    return true;
}

#ifdef _WIN32
constexpr const char* directorySeparators = "/\\:";
#else
constexpr const char* directorySeparators = "/";
#endif

// Only the file name's dots count: "torneo.d/my.bot.pr" gives "torneo.d/my.r"
// (and "torneo.d\my.bot.pr" gives "torneo.d\my.r" on Windows).
std::string compiledName(const std::string& source) {
    size_t nameStart = source.find_last_of(directorySeparators);
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t dot = source.find('.', nameStart);
    return source.substr(0, dot == std::string::npos ? source.size() : dot) + ".r";
}

// One pass over the text: a replacement is never scanned again, so VALUE may
// itself contain a defined NAME.
std::string substitute(std::string_view text, const std::map<std::string, std::string, std::less<>>& values) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (!isIdentifierChar(text[i])) {
            out += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.size() && isIdentifierChar(text[end])) ++end;
        std::string_view word = text.substr(i, end - i);
        auto found = values.find(word);
        out += found == values.end() ? word : std::string_view(found->second);
        i = end;
    }
    return out;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "ppc: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stderr), _O_BINARY);  // its messages' bytes as on Linux
#endif
    std::map<std::string, std::string, std::less<>> values;
    std::string source;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.substr(0, 3) == "-v=") {
            std::string_view definition = arg.substr(3);
            size_t colon = definition.find(':');
            if (colon == std::string_view::npos || !isIdentifier(definition.substr(0, colon)))
                return fail("definizione errata " + std::string(arg) + " (serve -v=NOME:VALORE)");
            // A later definition of the same name wins, as on most command lines.
            values[std::string(definition.substr(0, colon))] = std::string(definition.substr(colon + 1));
        } else if (!arg.empty() && arg[0] == '-') {
            continue;  // other options are not ours to judge
        } else if (!arg.empty()) {
            if (!source.empty()) return fail("piu' di un file sorgente");
            source = arg;
        }
    }
    if (source.empty()) return fail("uso: ppc [-v=NOME:VALORE ...] sorgente");

    std::string text;
    if (!readWhole(source, text)) return fail("non riesco a leggere " + source);

    std::string target = compiledName(source);
    std::string compiled = substitute(text, values);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) return fail("non riesco a scrivere " + target);
    out.write(compiled.data(), static_cast<std::streamsize>(compiled.size()));
    out.close();
    if (!out) {
        std::remove(target.c_str());
        return fail("non riesco a scrivere " + target);
    }
    return 0;
}
