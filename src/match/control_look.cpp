#include "match/control_look.h"

#include <memory>
#include <string>

#include "match/report_refresh.h"
#include "match/run_failures.h"
#include "platform/console.h"
#include "platform/files.h"
#include "state/tournament_state.h"

namespace {

// The first word of a command file, or "" for an empty one.
std::string readCommandWord(File& file) {
    std::string word;
    file.readWord(word);
    return word;
}

// A "cmnd" file in the WorkDir (deleted once read), else the shared one in
// StartDir (left for every tournament to see). Gives whether one was read.
bool lookForCommandFile(Loop& loop, std::string& word) {
    std::unique_ptr<File> file = File::open("cmnd", "rt");
    bool own = file != nullptr;
    if (!own) file = File::open("..\\cmnd", "rt");
    if (file == nullptr) return false;
    refreshReport(loop.entryCount);
    word = readCommandWord(*file);
    file.reset();
    if (own) deleteFile("cmnd");
    return true;
}

}  // namespace

void controlLook(Loop& loop) {
    stopIfInterrupted();
    std::string word;
    if (lookForCommandFile(loop, word)) {
        if (word == "save") loop.stopRequest = StopRequest::save;
        if (word == "quit" && loop.stopRequest == StopRequest::none) {
            loop.stopRequest = StopRequest::quit;
            return;
        }
    }
    if (!keyPending()) return;
    refreshReport(loop.entryCount);
    int key = readKey();
    if (key == 'S' || key == 's') loop.stopRequest = StopRequest::save;
    if ((key == 'Q' || key == 'q') && loop.stopRequest == StopRequest::none) loop.stopRequest = StopRequest::quit;
}
