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

// The longest path of a "cmnd" file this sender writes.
constexpr int longestCommandPath = 127;

// Where the command goes: the "cmnd" file, and the mark of the WorkDir that
// holds it ("" when it goes to the current directory).
struct CommandPaths {
    std::string file;
    std::string mark;
};

[[noreturn]] void refuseNoTournament(const std::string& file, const char* directory) {
    screenPrint("Errore\nFile %s non creato\nNessun torneo in corso nella directory %s\n", file.c_str(), directory);
    endProgram(255);
}

// A tournament runs there while its program holds the lock of the mark: a
// mark nobody holds was left by one that no longer runs.
bool tournamentRuns(const std::string& markPath) { return FileLock::test(markPath) == LockHolder::other; }

// The "cmnd" file inside the named WorkDir, or in the current directory.
// An empty name names no tournament (it would otherwise give "/cmnd").
CommandPaths composeCommandPaths(const char* word, int argc, char** argv) {
    if (argc < 3 || argv[2][0] == '\0') {
        if (std::strcmp(word, "aggiorna") == 0) {
            screenPrint("Errore\nSpecificare il nome del torneo\n");
            endProgram(255);
        }
        return {"cmnd", ""};
    }
    std::string path = argv[2];
    if (path.empty() || path.back() != '/') path += '/';
    CommandPaths paths{path + "cmnd", path + workDirMark};
    if (paths.file.size() > static_cast<std::size_t>(longestCommandPath)) refuseLongText("il percorso del torneo", paths.file.c_str(), longestCommandPath);
    // Only a directory marked by a running tournament gets the file: any
    // other directory may hold a file of that name of its own.
    if (!tournamentRuns(paths.mark)) refuseNoTournament(paths.file, argv[2]);
    return paths;
}

// Written beside the final name and renamed into place, so that a running
// tournament never reads a half-written file and deletes it unread.
bool writeCommandFile(const std::string& path, const char* word) {
    std::string temporary = path + ".tmp";
    std::unique_ptr<File> file = File::open(temporary, "wt");
    if (file == nullptr) return false;
    bool written = file->print("%s\n", word);
    if (!file->close() || !written || !renameFile(temporary, path)) {
        deleteFile(temporary);
        return false;
    }
    return true;
}

}  // namespace

void sendRemoteCommand(const char* word, int argc, char** argv) {
    showFirstBanner();
    const CommandPaths paths = composeCommandPaths(word, argc, argv);
    if (!writeCommandFile(paths.file, word)) {
        screenPrint("Errore\nFile %s non creato\n", paths.file.c_str());
        endProgram(255);
    }
    // The tournament's clean-up takes the mark away before it removes what
    // is left: a command that landed once the mark had gone might be left
    // behind, and so takes itself back.
    if (!paths.mark.empty() && !tournamentRuns(paths.mark)) {
        deleteFile(paths.file);
        refuseNoTournament(paths.file, argv[2]);
    }
    screenPrint("Inviato comando %s\n", word);
    endProgram(0);
}
