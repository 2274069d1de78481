// Tool staging. The patch records are applied in one pass over the game, so
// their positions must rise: a record already passed is never applied.
#include "setup/tools.h"

#include <string>

#include "platform/command_runner.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "state/tournament_state.h"

namespace {

[[noreturn]] void stopTools(const char* message) {
    screenPrint("%s", message);
    endProgram(255);
}

void stagePreprocessor() {
    if (File::open("ppc.exe", "rb") == nullptr) stopTools("Il file PPC.EXE deve essere nella directory corrente!\n");
    std::string line = "copy >nul ppc.exe " + std::string(state.tournamentName.view());
    if (runCommand(line) != 0) {
        screenPrint("Errore nella copia del file ppc.exe\n%s\n", line.c_str());
        endProgram(255);
    }
}

// The next record's position, little-endian; false when no whole one is left.
bool readPatchPosition(File& patch, uint32_t& position) {
    uint32_t p = 0;
    for (int i = 0; i < 4; ++i) {
        int b = patch.getByte();
        if (b < 0) return false;
        p |= static_cast<uint32_t>(b) << (8 * i);
    }
    position = p;
    return true;
}

// The game is patched whole in memory: record after record while their
// positions rise inside it, as one pass over its bytes would meet them.
void copyGame(File& game, File& copy, File& patch) {
    std::string bytes;
    game.readRest(bytes);
    uint32_t pending = 0;
    readPatchPosition(patch, pending);
    if (!state.unpatchedCrobots) {
        while (pending < bytes.size()) {
            int replacement = patch.getByte();
            if (replacement >= 0) bytes[pending] = static_cast<char>(replacement);
            // After the last record the position stays one already passed.
            const uint32_t passed = pending;
            readPatchPosition(patch, pending);
            if (pending <= passed) break;
        }
    }
    copy.write(bytes);
}

}  // namespace

void stageTools() {
    stagePreprocessor();
    std::unique_ptr<File> game = File::open("crobots.exe", "rb");
    if (game == nullptr) stopTools("Il file CROBOTS.EXE deve essere nella directory corrente!\n");
    if (game->length() != patchableGameLength) state.unpatchedCrobots = 1;
    std::string copyName = std::string(state.tournamentName.view()) + "\\crobots.exe";
    std::unique_ptr<File> copy = File::open(copyName, "wb");
    if (copy == nullptr) stopTools("Errore in scrittura!\n");
    std::unique_ptr<File> patch = File::open("patch.dat", "rb");
    if (patch == nullptr) stopTools("Il file PATCH.DAT deve essere nella directory corrente!\n");
    if (patch->length() != patchFileLength) stopTools("E' necesaria la nuova versione del file PATCH.DAT\n");
    if (state.unpatchedCrobots) state.crobotsExtraArgs.set("-g ");
    copyGame(*game, *copy, *patch);
    game.reset();
    // A copy cut short by a full disk would fail at every run: stop now instead.
    if (!copy->close()) stopTools("Errore in scrittura!\n");
    copy.reset();
    patch.reset();
    copyFileMode("crobots.exe", copyName);
}
