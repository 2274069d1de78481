// The game's clock on Windows, with the stand-in games: what their headers
// tell, the DLL loaded into a suspended game directly (32 bits) and through
// the starter (64 bits), the battles that one clock second and ten seconds
// give, the mark, and a game that takes no time() from a DLL.
//
//   clock_win32_test CROBOTS.EXE CROBOTS_STATIC.EXE CROBOTS64.EXE [GAME...]
//
// Each GAME prints what its time, _time32 and _time64 give (clock_game.c,
// built against one C runtime DLL or another).
// The clock DLLs and the starter lie beside this program. Each check that
// fails prints a line; the exit code is the number of failed checks.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/clock_inject_win32.h"

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
    if (ok) return;
    std::printf("FAILED: %s\n", what.c_str());
    ++failures;
}

std::wstring wide(const std::string& text) {
    std::wstring out(text.size() * 2 + 1, L'\0');
    out.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()))));
    return out;
}

// A build tree's path as wine gives it to a Windows program: a Unix path
// lies on drive Z:.
std::string hostPath(std::string path) { return !path.empty() && path[0] == '/' ? "Z:" + path : path; }

std::string readFile(const std::string& path) {
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

void writeFile(const std::string& path, const std::string& bytes) {
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

bool exists(const std::string& path) { return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

struct Run {
    DWORD exitCode = 0;
    std::string output;  // the game's standard output
    std::string failure;  // empty: started and ended
};

// Starts `game` suspended as the Win32 runner does, by `route`, with its
// standard output into `outputPath`, and waits for it.
Run runGame(const GameClockRoute& route, const std::string& game, const std::string& arguments,
            const std::string& outputPath) {
    Run run;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE output = CreateFileW(wide(outputPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE input = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = input;  // the build modes' compile lines stay off the test's output
    const std::string gameLine = "crobots " + arguments;
    const std::string program = route.starter.empty() ? game : route.starter;
    std::wstring line = wide(route.starter.empty() ? gameLine : starter64CommandLine(route.starter, game, gameLine));
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(wide(program).c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &started)) {
        run.failure = "CreateProcessW " + std::to_string(GetLastError());
    } else {
        if (!route.dll.empty() && route.starter.empty()) run.failure = loadClockDll(started.hProcess, route.dll);
        if (run.failure.empty()) {
            ResumeThread(started.hThread);
            WaitForSingleObject(started.hProcess, INFINITE);
            GetExitCodeProcess(started.hProcess, &run.exitCode);
        } else {
            TerminateProcess(started.hProcess, 1);
        }
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    }
    CloseHandle(input);
    CloseHandle(output);
    run.output = readFile(outputPath);
    return run;
}

void setClock(long long offset, long long start, const std::string& mark) {
    SetEnvironmentVariableW(L"TORNIX_CLOCK_OFFSET", std::to_wstring(offset).c_str());
    SetEnvironmentVariableW(L"TORNIX_CLOCK_START", std::to_wstring(start).c_str());
    SetEnvironmentVariableW(L"TORNIX_CLOCK_MARK", mark.empty() ? nullptr : wide(mark).c_str());
}

// The report without its first line, the clock second: the battle alone.
std::string battle(const std::string& report) {
    const std::size_t end = report.find('\n');
    return end == std::string::npos ? std::string() : report.substr(end + 1);
}

std::string firstLine(const std::string& report) { return report.substr(0, report.find('\n')); }

// `runs` runs of `game`, the i-th given the clock second base + i / perSecond;
// how many distinct battles they fought. Every run leaves its mark.
std::size_t battlesOf(const std::string& label, const GameClockRoute& route, const std::string& game,
                      const std::string& dir, int runs, int perSecond) {
    const long long base = 1500000000;
    std::set<std::string> battles;
    for (int i = 0; i < runs; ++i) {
        const std::string mark = dir + "\\mark" + std::to_string(i);
        const long long second = base + i / perSecond;
        DeleteFileW(wide(mark).c_str());
        // The offset and the launch second together: the first time() gives
        // second + 7, whatever the real clock says.
        setClock(7, second, mark);
        const Run run = runGame(route, game, "-m20 a.r b.r", dir + "\\L");
        check(run.failure.empty(), label + ": run " + std::to_string(i) + " started: " + run.failure);
        check(run.exitCode == 0, label + ": run " + std::to_string(i) + " exit code " + std::to_string(run.exitCode));
        check(firstLine(run.output) == "Clock second: " + std::to_string(second + 7),
              label + ": run " + std::to_string(i) + " saw " + firstLine(run.output));
        check(exists(mark), label + ": run " + std::to_string(i) + " left its mark");
        check(run.output.find("Match     20:") != std::string::npos, label + ": run " + std::to_string(i) + " played 20 matches");
        battles.insert(battle(run.output));
    }
    return battles.size();
}

void testHeaders(const std::string& crobots, const std::string& crobotsStatic, const std::string& crobots64,
                 const std::string& dir) {
    check(gameClock(crobots) == GameClock::takes32, "crobots.exe: a 32-bit game taking time() from a DLL");
    check(gameClock(crobots64) == GameClock::takes64, "crobots64.exe: a 64-bit game taking time() from a DLL");
    check(gameClock(crobotsStatic) == GameClock::importsNoTime, "crobots_static.exe imports no time()");
    const std::optional<std::string> dll = besideThisProgram(clockDll32Name);
    check(dll.has_value(), "tornix_clock32.dll beside the test");
    if (dll) check(gameClock(*dll) == GameClock::importsNoTime, "the clock DLL itself imports no time()");
    writeFile(dir + "\\script.exe", "#!/bin/sh\nexec crobots \"$@\"\n");
    check(gameClock(dir + "\\script.exe") == GameClock::notAProgram, "a script is not a Windows program");
    writeFile(dir + "\\dos.exe", std::string("MZ") + std::string(200, '\0'));
    check(gameClock(dir + "\\dos.exe") == GameClock::notAProgram, "a DOS program is not a Windows program");
    check(gameClock(dir + "\\missing.exe") == GameClock::notAProgram, "a missing game is no program");
    // A header cut short reads as no program, not as one that takes the DLL.
    const std::string bytes = readFile(crobots);
    writeFile(dir + "\\cut.exe", bytes.substr(0, 0x200));
    check(gameClock(dir + "\\cut.exe") != GameClock::takes32, "a game cut after its headers takes no DLL");
}

void testRoutes(const std::string& crobots, const std::string& crobotsStatic, const std::string& crobots64) {
    const GameClockRoute direct = gameClockRoute(crobots);
    check(!direct.dll.empty() && direct.starter.empty() && direct.notice == nullptr,
          "a 32-bit game gets tornix_clock32.dll directly");
    check(direct.dll.find("tornix_clock32.dll") != std::string::npos, "the route names tornix_clock32.dll");
    const GameClockRoute started = gameClockRoute(crobots64);
    check(started.dll.find("tornix_clock64.dll") != std::string::npos &&
              started.starter.find("tornix_start64.exe") != std::string::npos,
          "a 64-bit game gets tornix_clock64.dll through tornix_start64.exe");
    const GameClockRoute none = gameClockRoute(crobotsStatic);
    check(none.dll.empty() && none.starter.empty() && none.notice == gameImportsNoTimeNotice,
          "a game that imports no time() gets no DLL and its notice");
}

void testClockSeconds(const std::string& crobots, const std::string& crobots64, const std::string& dir) {
    SetEnvironmentVariableW(L"CROBOTS_BUILD", L"3.4");
    const GameClockRoute direct = gameClockRoute(crobots);
    const std::size_t oneSecond = battlesOf("32 bit, one second", direct, crobots, dir, 10, 10);
    check(oneSecond == 1, "ten runs given one second fight one battle, not " + std::to_string(oneSecond));
    const std::size_t tenSeconds = battlesOf("32 bit, ten seconds", direct, crobots, dir, 10, 1);
    check(tenSeconds == 10, "ten runs given ten seconds fight ten battles, not " + std::to_string(tenSeconds));
    const GameClockRoute started = gameClockRoute(crobots64);
    const std::size_t oneSecond64 = battlesOf("64 bit, one second", started, crobots64, dir, 5, 5);
    check(oneSecond64 == 1, "five 64-bit runs given one second fight one battle, not " + std::to_string(oneSecond64));
    const std::size_t fiveSeconds64 = battlesOf("64 bit, five seconds", started, crobots64, dir, 5, 1);
    check(fiveSeconds64 == 5, "five 64-bit runs given five seconds fight five, not " + std::to_string(fiveSeconds64));
    SetEnvironmentVariableW(L"CROBOTS_BUILD", nullptr);
}

// No offset at all, as on Linux, for a setting that is not a whole number;
// an offset without a launch second moves the real clock.
void testSettings(const std::string& crobots, const std::string& dir) {
    const GameClockRoute direct = gameClockRoute(crobots);
    SetEnvironmentVariableW(L"CROBOTS_BUILD", L"3.4");
    setClock(0, 0, "");
    SetEnvironmentVariableW(L"TORNIX_CLOCK_OFFSET", L"12x");
    SetEnvironmentVariableW(L"TORNIX_CLOCK_START", L"5");
    const Run garbled = runGame(direct, crobots, "a.r b.r", dir + "\\L");
    const long long shown = std::atoll(firstLine(garbled.output).substr(14).c_str());
    check(shown > 1700000000, "an offset that is no number leaves the real clock: " + firstLine(garbled.output));
    SetEnvironmentVariableW(L"TORNIX_CLOCK_OFFSET", L" -1000000000");
    SetEnvironmentVariableW(L"TORNIX_CLOCK_START", nullptr);
    const Run moved = runGame(direct, crobots, "a.r b.r", dir + "\\L");
    const long long back = std::atoll(firstLine(moved.output).substr(14).c_str());
    check(back > 700000000 && back < shown, "an offset alone moves the real clock: " + firstLine(moved.output));
    SetEnvironmentVariableW(L"CROBOTS_BUILD", nullptr);
}

// The game's exit code comes back through the starter, and a game that
// reads the clock from the system leaves no mark even with the DLL in it.
void testExitAndMark(const std::string& crobots64, const std::string& crobotsStatic, const std::string& dir) {
    const std::string mark = dir + "\\mark";
    DeleteFileW(wide(mark).c_str());
    setClock(1, 1, mark);
    SetEnvironmentVariableW(L"CROBOTS_EXIT", L"7");
    const Run failing = runGame(gameClockRoute(crobots64), crobots64, "a.r b.r", dir + "\\L");
    check(failing.failure.empty() && failing.exitCode == 7, "the starter gives back the game's exit code 7, not " +
                                                                std::to_string(failing.exitCode));
    SetEnvironmentVariableW(L"CROBOTS_EXIT", nullptr);
    DeleteFileW(wide(mark).c_str());
    GameClockRoute forced;
    forced.dll = besideThisProgram(clockDll32Name).value_or("");
    const Run unmarked = runGame(forced, crobotsStatic, "a.r b.r", dir + "\\L");
    check(unmarked.failure.empty() && unmarked.exitCode == 0, "the game of its own clock plays with the DLL in it");
    check(!exists(mark), "a game of its own clock leaves no mark");
    const Run plain = runGame(gameClockRoute(crobotsStatic), crobotsStatic, "a.r b.r", dir + "\\L");
    check(plain.exitCode == 0 && !exists(mark), "a game without the DLL leaves no mark");
}

// A game of each C runtime DLL: every one of its clocks gives the second
// of the settings, and it leaves the mark.
void testRuntimes(const std::vector<std::string>& games, const std::string& dir) {
    for (const std::string& game : games) {
        const GameClockRoute route = gameClockRoute(game);
        check(!route.dll.empty() && route.starter.empty(), game + " gets tornix_clock32.dll");
        const std::string mark = dir + "\\mark";
        DeleteFileW(wide(mark).c_str());
        setClock(7, 1500000000, mark);
        const Run run = runGame(route, game, "", dir + "\\L");
        // The line as the game's C runtime writes it, in text mode.
        check(run.output == "1500000007 1500000007 1500000007\r\n", game + ": time _time32 _time64 gave " + run.output);
        check(exists(mark), game + " left its mark");
    }
}

std::string ownPath() {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
    std::string text(length * 3 + 1, '\0');
    text.resize(static_cast<std::size_t>(
        WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(length), text.data(), static_cast<int>(text.size()), nullptr, nullptr)));
    return text;
}

// A copy of this program run in `dir` with `arguments`; its exit code.
DWORD runCopy(const std::string& dir, const std::string& arguments) {
    CreateDirectoryW(wide(dir).c_str(), nullptr);
    const std::string copy = dir + "\\clock_win32_test.exe";
    CopyFileW(wide(ownPath()).c_str(), wide(copy).c_str(), FALSE);
    std::wstring line = wide("clock_win32_test " + arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(wide(copy).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return 1000;
    DWORD code = 1000;
    WaitForSingleObject(started.hProcess, INFINITE);
    GetExitCodeProcess(started.hProcess, &code);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return code;
}

// Run from a directory that holds `present` of the DLLs and the starter:
// the notices of the routes that find what they need missing, and a starter
// without its DLL.
int checkMissing(const std::string& present, const std::string& crobots, const std::string& crobots64) {
    const GameClockRoute direct = gameClockRoute(crobots);
    const GameClockRoute started = gameClockRoute(crobots64);
    if (present == "none") {
        check(direct.dll.empty() && direct.notice == clockDllMissingNotice32, "no tornix_clock32.dll: its notice");
        check(started.dll.empty() && started.starter.empty() && started.notice == clockStarterMissingNotice,
              "no tornix_start64.exe: its notice");
    } else {
        check(started.dll.empty() && started.starter.empty() && started.notice == clockDllMissingNotice64,
              "a starter without tornix_clock64.dll: its notice");
        GameClockRoute forced;
        forced.starter = besideThisProgram(clockStarter64Name).value_or("");
        const Run run = runGame(forced, crobots64, "a.r b.r", "L");
        check(run.exitCode == 255, "a starter without its DLL fails with 255, not " + std::to_string(run.exitCode));
        check(run.output.empty(), "a starter without its DLL starts no game");
    }
    return failures;
}

void testMissingFiles(const std::string& crobots, const std::string& crobots64, const std::string& dir) {
    const std::string games = "\"" + crobots + "\" \"" + crobots64 + "\"";
    check(runCopy(dir + "\\alone", "--missing none " + games) == 0, "the notices of missing DLLs");
    const std::string withStarter = dir + "\\starter";
    CreateDirectoryW(wide(withStarter).c_str(), nullptr);
    CopyFileW(wide(besideThisProgram(clockStarter64Name).value_or("")).c_str(), wide(withStarter + "\\tornix_start64.exe").c_str(), FALSE);
    check(runCopy(withStarter, "--missing starter " + games) == 0, "a starter without its DLL");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--missing") return checkMissing(argv[2], argv[3], argv[4]);
    if (argc < 4) {
        std::fprintf(stderr, "uso: clock_win32_test CROBOTS.EXE CROBOTS_STATIC.EXE CROBOTS64.EXE [GIOCO...]\n");
        return 100;
    }
    const std::string crobots = hostPath(argv[1]), crobotsStatic = hostPath(argv[2]), crobots64 = hostPath(argv[3]);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string dir = std::string(temp) + "tornix_clock_test_" + std::to_string(GetCurrentProcessId());
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    CreateDirectoryA(dir.c_str(), nullptr);
    SetCurrentDirectoryA(dir.c_str());
    writeFile(dir + "\\a.r", "/* strength: 50 */\n");
    writeFile(dir + "\\b.r", "/* strength: 40 */\n");
    testHeaders(crobots, crobotsStatic, crobots64, dir);
    testRoutes(crobots, crobotsStatic, crobots64);
    testClockSeconds(crobots, crobots64, dir);
    testSettings(crobots, dir);
    testExitAndMark(crobots64, crobotsStatic, dir);
    testMissingFiles(crobots, crobots64, dir);
    std::vector<std::string> runtimeGames;
    for (int i = 4; i < argc; ++i) runtimeGames.push_back(hostPath(argv[i]));
    testRuntimes(runtimeGames, dir);
    SetCurrentDirectoryA(temp);
    std::filesystem::remove_all(dir, ignored);
    std::printf("%s: %d failed\n", failures == 0 ? "ok" : "FAILED", failures);
    return failures;
}
