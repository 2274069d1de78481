#include "persist/pool_file.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "state/refusals.h"
#include "state/tournament_state.h"
#include "tuning/value_pool.h"

namespace {

[[noreturn]] void refuseValueFile(const char* why, const char* name) {
    screenPrint("\nErrore: il file di memoria %s %s\n", name, why);
    endProgram(255);
}

// A save writes every value on a line of its own.
bool endsWithLineEnd(const std::string& name) {
    std::unique_ptr<File> in = File::open(name, "rb");
    if (in == nullptr) return false;
    const int64_t length = in->length();
    return length > 0 && in->seek(length - 1) && in->getByte() == '\n';
}

void loadValues(File& in, const char* name) {
    std::string word;
    std::set<std::string> distinct;
    while (in.readWord(word)) {
        // A NUL byte would end the slot's text early (a UTF-16 file, say):
        // the value drawn would not be the one written. Told before the
        // length, which a run of them may pass as well.
        if (word.find('\0') != std::string::npos) refuseValueFile("contiene un carattere nullo", name);
        if (word.size() > poolSlotChars - 1) refuseValueFile("contiene un valore di piu' di 20 caratteri", name);
        // The preprocessor's line would end at a Ctrl-Z, or split the value at
        // a comma or a quote: the robot would be built with another value.
        if (word.find_first_of(",\"\x1a") != std::string::npos)
            refuseValueFile("contiene un valore con un carattere non ammesso (virgola, virgolette o Ctrl-Z)", name);
        if (state.poolCount >= poolSlots) refuseValueFile("contiene piu' di 19000 valori", name);
        // The preprocessor's line would take these as redirections or paths.
        if (word.find_first_of("<>|\\") != std::string::npos) {
            screenPrint("\nErrore: il file di memoria %s contiene il valore %s, con un carattere non ammesso (< > | \\)\n", name, word.c_str());
            endProgram(255);
        }
        distinct.insert(word);
        // The standings have a row for at most 40 values.
        if (distinct.size() > static_cast<std::size_t>(maxDistinctValues))
            refuseValueFile("contiene piu' di 40 valori diversi", name);
        std::memcpy(poolSlot(state.poolCount), word.c_str(), word.size() + 1);
        ++state.poolCount;
    }
    // An empty pool leaves the draw nothing to choose from.
    if (state.poolCount == 0) refuseValueFile("non contiene nessun valore", name);
}

}  // namespace

void loadValueFile(bool resume) {
    state.scratchPath.set(state.tournamentName.view());
    state.scratchPath.append(resume ? ".mes" : ".mem");
    if (fileKind(state.scratchPath.view()) == FileKind::other) refuseNotRegular(state.scratchPath.c_str());
    std::unique_ptr<File> in = File::open(state.scratchPath.view(), "r");
    if (in == nullptr) {
        screenPrint("Manca il file di memoria %s\n", state.scratchPath.c_str());
        endProgram(255);
    }
    std::string name(state.scratchPath.view());
    loadValues(*in, name.c_str());
    if (resume && !endsWithLineEnd(name)) refuseValueFile("e' troncato: la sua ultima riga non finisce", name.c_str());
}

bool writeValueLines(const char* path) {
    sortValues();
    std::unique_ptr<File> out = File::open(path, "w");
    if (out == nullptr) return false;
    bool written = true;
    for (int32_t k = 0; k < state.poolCount && written; ++k) written = out->print("%s\n", poolSlot(k));
    return out->commit() && out->close() && written;
}
