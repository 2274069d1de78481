#include "persist/pool_file.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "persist/parameters_file.h"
#include "state/refusals.h"
#include "state/tournament_state.h"
#include "tuning/draw_policy.h"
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

// A saved pool of a grid holds the grid's cells and nothing else.
void requireCell(const std::string& word, const char* name) {
    if (state.parameterGrid.cellOf(word) >= 0) return;
    screenPrint("\nErrore: il file di memoria %s contiene %s, che non e' una cella della griglia di %s.par\n", name, word.c_str(),
                state.tournamentName.c_str());
    endProgram(255);
}

void loadValues(File& in, const char* name) {
    const bool grid = state.parameterGrid.active();
    std::string word;
    std::set<std::string> distinct;
    while (in.readWord(word)) {
        // A NUL byte would end the slot's text early (a UTF-16 file, say):
        // the value drawn would not be the one written. Told before the
        // length, which a run of them may pass as well.
        if (word.find('\0') != std::string::npos) refuseValueFile("contiene un carattere nullo", name);
        if (grid) {
            requireCell(word, name);
        } else {
            if (word.size() > parameterValueChars) refuseValueFile("contiene un valore di piu' di 20 caratteri", name);
            // The preprocessor's line would end at a Ctrl-Z, or split the value at
            // a comma or a quote: the robot would be built with another value.
            if (word.find_first_of(",\"\x1a") != std::string::npos)
                refuseValueFile("contiene un valore con un carattere non ammesso (virgola, virgolette o Ctrl-Z)", name);
        }
        if (state.poolCount >= poolSlots) refuseValueFile("contiene piu' di 19000 valori", name);
        // The preprocessor's line would take these as redirections or paths.
        if (word.find_first_of("<>|\\") != std::string::npos) {
            screenPrint("\nErrore: il file di memoria %s contiene il valore %s, con un carattere non ammesso (< > | \\)\n", name, word.c_str());
            endProgram(255);
        }
        distinct.insert(word);
        // The standings have a row for at most 40 values.
        if (!grid && distinct.size() > static_cast<std::size_t>(maxDistinctValues))
            refuseValueFile("contiene piu' di 40 valori diversi", name);
        std::memcpy(poolSlot(state.poolCount), word.c_str(), word.size() + 1);
        ++state.poolCount;
    }
    // An empty pool leaves the draw nothing to choose from.
    if (state.poolCount == 0) refuseValueFile("non contiene nessun valore", name);
}

std::string memFileName() { return std::string(state.tournamentName.view()) + ".mem"; }

// A new tournament of a .par file: every cell of its grid one copy in the pool.
void loadGrid() {
    if (fileKind(memFileName()) != FileKind::missing) {
        screenPrint("\nErrore: ci sono sia %s.par sia %s: ne serve uno solo\n", state.tournamentName.c_str(), memFileName().c_str());
        endProgram(255);
    }
    loadParametersFile(state.drawPolicy == poolDraw);
    const ParameterGrid& grid = state.parameterGrid;
    for (int64_t cell = 0; cell < grid.cellCount(); ++cell) {
        const std::string text = grid.cellText(cell);
        std::memcpy(poolSlot(state.poolCount), text.c_str(), text.size() + 1);
        ++state.poolCount;
    }
}

}  // namespace

void loadValueFile(bool resume) {
    state.parameterGrid = ParameterGrid{};
    if (parametersFilePresent()) {
        if (!resume) return loadGrid();
        // The saved pool's cells are read against the grid they came from; a
        // grid of more than 40 cells began under -s=bayes, and -s=pool given
        // on the resume cannot play it.
        loadParametersFile(state.drawPolicySet && state.drawPolicy == poolDraw);
    }
    const std::string name = std::string(state.tournamentName.view()) + (resume ? ".mes" : ".mem");
    if (fileKind(name) == FileKind::other) refuseNotRegular(name.c_str());
    std::unique_ptr<File> in = File::open(name, "r");
    if (in == nullptr) {
        screenPrint("Manca il file di memoria %s\n", name.c_str());
        endProgram(255);
    }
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
