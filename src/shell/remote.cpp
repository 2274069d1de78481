// Remote command sending. The running tournament and this invocation share
// nothing but the file, written in one go.
#include "shell/remote.h"

#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "setup/workdir.h"
#include "shell/banner.h"
#include "state/refusals.h"
#include "state/tournament_state.h"

namespace {

[[noreturn]] void refuseNoTournament(const char* directory) {
    screenPrint("Errore\nFile %s non creato\nNessun torneo in corso nella directory %s\n", state.scratchPath.c_str(), directory);
    endProgram(255);
}

// A tournament runs there while its program holds the lock of the mark: a
// mark nobody holds was left by one that no longer runs.
bool tournamentRuns(const std::string& markPath) { return FileLock::test(markPath) == LockHolder::other; }

// The "cmnd" file inside the named WorkDir, or in the current directory.
// An empty name names no tournament (it would otherwise give "/cmnd").
// Gives the named WorkDir's mark, "" when the command goes to the current
// directory.
std::string composeCommandPath(const char* word, int argc, char** argv) {
    if (argc < 3 || argv[2][0] == '\0') {
        if (std::strcmp(word, "aggiorna") == 0) {
            screenPrint("Errore\nSpecificare il nome del torneo\n");
            endProgram(255);
        }
        state.scratchPath.set("cmnd");
        return "";
    }
    std::string path = argv[2];
    if (path.empty() || path.back() != '/') path += '/';
    const std::string markPath = path + workDirMark;
    path += "cmnd";
    if (!state.scratchPath.set(path)) refuseLongText("il percorso del torneo", path.c_str(), static_cast<int>(ScratchText::capacity));
    // Only a directory marked by a running tournament gets the file: any
    // other directory may hold a file of that name of its own.
    if (!tournamentRuns(markPath)) refuseNoTournament(argv[2]);
    return markPath;
}

// Written beside the final name and renamed into place, so that a running
// tournament never reads a half-written file and deletes it unread.
bool writeCommandFile(const char* word) {
    std::string temporary = std::string(state.scratchPath.view()) + ".tmp";
    std::unique_ptr<File> file = File::open(temporary, "wt");
    if (file == nullptr) return false;
    bool written = file->print("%s\n", word);
    if (!file->close() || !written || !renameFile(temporary, state.scratchPath.view())) {
        deleteFile(temporary);
        return false;
    }
    return true;
}

}  // namespace

void sendRemoteCommand(const char* word, int argc, char** argv) {
    showFirstBanner();
    const std::string markPath = composeCommandPath(word, argc, argv);
    if (!writeCommandFile(word)) {
        screenPrint("Errore\nFile %s non creato\n", state.scratchPath.c_str());
        endProgram(255);
    }
    // The tournament's clean-up takes the mark away before it removes what
    // is left: a command that landed once the mark had gone might be left
    // behind, and so takes itself back.
    if (!markPath.empty() && !tournamentRuns(markPath)) {
        deleteFile(state.scratchPath.view());
        refuseNoTournament(argv[2]);
    }
    screenPrint("Inviato comando %s\n", word);
    endProgram(0);
}
