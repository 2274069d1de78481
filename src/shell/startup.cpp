// Start-up in its fixed order: remote command or switches, banners, storage,
// names, the new-or-resume decision, the tournament and its second phase.
#include "shell/startup.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "match/match_loop.h"
#include "persist/save_commit.h"
#include "persist/save_file.h"
#include "persist/side_file.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "setup/input_checks.h"
#include "setup/workdir.h"
#include "shell/banner.h"
#include "shell/remote.h"
#include "shell/switches.h"
#include "shell/usage.h"
#include "state/refusals.h"
#include "state/tournament_state.h"

namespace {

void dispatchRemoteCommand(int argc, char** argv) {
    if (argc < 2) return;
    if (std::strcmp(argv[1], "save") == 0) sendRemoteCommand("save", argc, argv);
    if (std::strcmp(argv[1], "quit") == 0) sendRemoteCommand("quit", argc, argv);
    if (std::strcmp(argv[1], "agg") == 0) sendRemoteCommand("aggiorna", argc, argv);
}

// The 4vs4 phase after a completed Face2Face phase, on the pool it left.
void runSecondPhase() {
    state.faceToFace = 0;
    state.matchIndex = 0;
    state.matchesBefore = 0;
    if (state.repeatsPerEntry != 1) state.repeatsPerEntry = 0;
    if (state.logMode != 0) state.logMode = 1;
    clearScreen();
    runTournament(true, showUsage);
}

}  // namespace

namespace {

// The block, made `bytes` long the first time; false when there is no memory for it.
template <class Byte>
bool madeOnce(std::vector<Byte>& block, int bytes) {
    if (!block.empty()) return true;
    try {
        block.assign(static_cast<std::size_t>(bytes), Byte{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

void allocateStorage() {
    // A second call (tests) reuses the blocks.
    if (!madeOnce(state.matchList, matchListBytes)) {
        screenPrint("Memoria non allocata\n");
        endProgram(255);
    }
    if (!madeOnce(state.valuePool, valuePoolBytes)) {
        screenPrint("Memoria non allocata\n");
        endProgram(255);
    }
    std::fill(state.matchList.begin(), state.matchList.end(), uint8_t{0});
    std::fill(state.valuePool.begin(), state.valuePool.end(), '\0');
}

bool decideNewOrResume() {
    // What a tournament that no longer runs left behind blocks nothing, and
    // its save, finished below, resumes as always.
    removeDeadWorkDir();
    // A tournament whose WorkDir is still there is running, or not ours:
    // nothing of its save is ours to finish, resume or delete.
    const bool live = pathExists(state.tournamentName.view());
    if (!live) finishInterruptedSave(std::string(state.tournamentName.view()));
    requireRegularIfPresent(std::string(state.tournamentName.view()) + sideFileExtension);
    const std::string saveName = std::string(state.tournamentName.view()) + ".dat";
    requireRegularIfPresent(saveName);
    std::unique_ptr<File> save = File::open(saveName, "rt");
    if (save == nullptr) return true;
    if (live) refuseLiveWorkDir();
    if (state.quiet) return false;
    screenPrint("\nHo trovato un salvataggio precedente !\n");
    screenPrint("Digitare N se si vuole iniziare un nuovo torneo (i vecchi dati saranno persi)\n");
    int key = readKey();
    if (key != 'N' && key != 'n') return false;
    save.reset();
    deleteSaveFiles();
    return true;
}

int tornixMain(int argc, char** argv) {
    dispatchRemoteCommand(argc, argv);
    readSwitches(argc, argv);
    deleteFile("cmnd");
    if (!state.quiet) showFirstBanner();
    allocateStorage();
    deriveNames();
    refuseToolFileNames();
    if (state.twoPhase) state.faceToFace = 1;
    if (!state.quiet) showSecondScreen();
    bool fresh = decideNewOrResume();
    if (runTournament(fresh, showUsage) && state.twoPhase && state.faceToFace) runSecondPhase();
    return 0;
}
