// The game's clock on Windows: no loader takes a preload, so the clock DLL
// is loaded into the game between its creation, suspended, and its start
// (platform/clock_inject_win32.h). The route chosen for the game at the
// start of a tournament holds for its every run.
#include "platform/preload.h"
#include "platform/preload_win32.h"

#include "platform/text_win32.h"

#include "platform/clock_inject_win32.h"

namespace {

GameClockRoute chosen;  // the route of the tournament's game, once chosen

}  // namespace

std::optional<std::string> clockLibraryFor(std::string_view game, std::string& notice) {
    chosen = gameClockRoute(game);
    if (chosen.dll.empty()) {
        notice = chosen.notice != nullptr ? chosen.notice : clockDllMissingNotice32;
        return std::nullopt;
    }
    return chosen.dll;
}

std::string clockUnusedNotice() {
    return chosen.dll.ends_with(clockDll64Name) ? clockDllUnusedNotice64 : clockDllUnusedNotice32;
}

ClockLoad clockLoadFor(const std::string& preload, const std::string& path, std::wstring& application,
                       std::wstring& line) {
    if (preload.empty()) return {};
    if (chosen.starter.empty() || preload != chosen.dll) return {preload};
    line = wideText(starter64CommandLine(chosen.starter, path, narrowText(line)));
    application = widePath(chosen.starter);
    return {};
}

void loadClock(const ClockLoad& load, HANDLE process) {
    if (!load.dll.empty()) loadClockDll(process, load.dll);
}
