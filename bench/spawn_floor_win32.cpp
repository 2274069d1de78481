// The floor of the lanes on Windows: starts the preprocessor and the game
// the way a tournament does for every run, with the same redirections, from
// LANES threads side by side, and nothing else (no clock DLL, no job, no
// pool, no result reading): the most that starting the same programs side
// by side can give on this system.
//
//   spawn_floor_win32 -j LANES RUNS PPC GAME SOURCE ROBOT OPPONENT...
//
// Run i rebuilds ROBOT from SOURCE ("PPC SOURCE -v=mem:45", standard input
// and output on NUL), then plays "GAME -l200000 -m0001 -g ROBOT OPP" (the
// line of a game copied unpatched) with standard input and error on NUL and
// standard output replacing the file L. Each lane
// plays in a directory of its own (l1 ... lLANES under the current one, made
// by the caller), where PPC and GAME are found as given.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

HANDLE inheritable(const wchar_t* path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

int spawnAndWait(const std::vector<std::string>& args, const wchar_t* output, const std::wstring& dir) {
    std::wstring line;
    for (const std::string& arg : args) line += (line.empty() ? L"" : L" ") + wide(arg);
    const std::wstring program = dir + L"\\" + wide(args[0]);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    const std::wstring out = output[0] == L'N' ? std::wstring(output) : dir + L"\\" + output;
    startup.hStdOutput = inheritable(out.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = inheritable(L"NUL", GENERIC_WRITE, OPEN_EXISTING);
    PROCESS_INFORMATION created = {};
    const BOOL ok = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(),
                                   &startup, &created);
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    if (!ok) return 127;
    WaitForSingleObject(created.hProcess, INFINITE);
    DWORD code = 127;
    GetExitCodeProcess(created.hProcess, &code);
    CloseHandle(created.hThread);
    CloseHandle(created.hProcess);
    return static_cast<int>(code);
}

struct Runs {
    long count;                           // runs to play in all
    std::string ppc, game, source, robot;  // as seen from the lane's directory
    std::vector<std::string> opponents;   // each takes one block of runs
};

bool playRuns(const Runs& runs, std::atomic<long>& next, const std::wstring& dir) {
    const long opponents = static_cast<long>(runs.opponents.size());
    const long block = (runs.count + opponents - 1) / opponents;
    for (long run = next++; run < runs.count; run = next++) {
        const std::string& opponent = runs.opponents[static_cast<size_t>(run / block)];
        if (spawnAndWait({runs.ppc, runs.source, "-v=mem:45"}, L"NUL", dir) != 0 ||
            spawnAndWait({runs.game, "-l200000", "-m0001", "-g", runs.robot, opponent}, L"L", dir) != 0) {
            std::fprintf(stderr, "spawn_floor_win32: run %ld failed\n", run);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 9 || std::strcmp(argv[1], "-j") != 0 || std::atol(argv[2]) < 1) {
        std::fprintf(stderr, "uso: spawn_floor_win32 -j LANES RUNS PPC GAME SOURCE ROBOT OPPONENT...\n");
        return 2;
    }
    const long lanes = std::atol(argv[2]);
    const Runs runs{std::atol(argv[3]), argv[4], argv[5], argv[6], argv[7], {argv + 8, argv + argc}};
    wchar_t here[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, here);
    std::atomic<long> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (long lane = 1; lane <= lanes; ++lane)
        threads.emplace_back([&, lane] {
            if (!playRuns(runs, next, std::wstring(here) + L"\\l" + std::to_wstring(lane))) failed = true;
        });
    for (std::thread& thread : threads) thread.join();
    return failed ? 1 : 0;
}
