// tornix_start64.exe: starts a 64-bit game with the 64-bit clock DLL loaded,
// for Tornix, a 32-bit program, whose own LoadLibraryW is the 32-bit one.
//
//   tornix_start64.exe "GAME PATH" GAME'S COMMAND LINE
//
// The game gets its command line unchanged, this program's standard handles,
// environment and current directory, and every handle this program inherited
// (Tornix lets it inherit only the run's redirections); it runs in this
// program's job, so whatever ends the run's job ends it too. The exit code
// is the game's. When the game cannot be started or the DLL not loaded, a
// line on standard error and the exit code 255.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/clock_inject_win32.h"
#include "platform/text_win32.h"

namespace {

constexpr DWORD failed = 255;

// The interrupts reach the game through the console; the starter waits to
// give back the game's own exit code. (A handler, unlike ignoring Ctrl-C
// outright, is not passed on to the game.)
BOOL WINAPI outlastInterrupts(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

// The rest of `line` after its first word, read as the C runtime reads a
// program's own name: up to the closing quote when it starts with one,
// otherwise up to the first blank; then the blanks after it.
const wchar_t* afterFirstWord(const wchar_t* line) {
    if (*line == L'"') {
        ++line;
        while (*line != L'\0' && *line != L'"') ++line;
        if (*line == L'"') ++line;
    } else {
        while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    return line;
}

DWORD refuse(const std::string& why) {
    std::fprintf(stderr, "tornix_start64: %s\n", why.c_str());
    return failed;
}

DWORD startGame(const std::wstring& game, std::wstring commandLine, const std::string& dll) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(game.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &started))
        return refuse(narrowText(game) + " non avviato, errore di sistema " + std::to_string(GetLastError()));
    const std::string failure = loadClockDll(started.hProcess, dll);
    DWORD code = failed;
    if (!failure.empty()) {
        TerminateProcess(started.hProcess, failed);
        refuse(failure);
    } else {
        ResumeThread(started.hThread);
        WaitForSingleObject(started.hProcess, INFINITE);
        if (!GetExitCodeProcess(started.hProcess, &code)) code = failed;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return code;
}

}  // namespace

int main() {
    SetConsoleCtrlHandler(outlastInterrupts, TRUE);
    const wchar_t* rest = afterFirstWord(GetCommandLineW());
    if (*rest != L'"') return static_cast<int>(refuse("uso: tornix_start64 \"GIOCO\" RIGA DI COMANDO DEL GIOCO"));
    const wchar_t* gameEnd = wcschr(rest + 1, L'"');
    if (gameEnd == nullptr) return static_cast<int>(refuse("il percorso del gioco non ha le virgolette di chiusura"));
    const std::wstring game(rest + 1, gameEnd);
    const wchar_t* commandLine = gameEnd + 1;
    if (*commandLine == L' ') ++commandLine;
    const std::optional<std::string> dll = besideThisProgram(clockDll64Name);
    if (!dll) return static_cast<int>(refuse(std::string(clockDll64Name) + " non trovata accanto a tornix_start64.exe"));
    return static_cast<int>(startGame(game, commandLine, *dll));
}
