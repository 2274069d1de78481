// The real game's 32-bit Windows build, where ../shared/realgame holds it:
// a short tournament in four lanes plays every run, each battle its own but
// for one repeated by chance (the clock DLL reaches the game), and leaves
// nothing; and tornix.exe killed mid-run twenty times leaves no process of
// its tree, each next start removing the dead WorkDir and playing on.
#ifdef _WIN32

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"
#include "support/process_tree_win32.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

const std::string realGame = std::string(REAL_GAME_DIR) + "/windows/crobots.exe";
const std::string realRobots = std::string(REAL_GAME_DIR) + "/robots";

bool haveRealGame() { return fs::exists(realGame) && fs::exists(realRobots + "/rook.r"); }

// The stand-in preprocessor, the real game (unpatched: -g) and its robots:
// rook as the robot under test, three opponents. Not target.r, which never
// moves or fires: its battle is one number, rook's time to kill it, and
// with it a battle came again by chance in about 2 tournaments of 100.
void layOutRealTournament(const TempDir& dir, int matches) {
    layOutTools(dir.path());
    writeFile(dir / "crobots.exe", readFile(realGame));
    writeFile(dir / "tuned.pr", readFile(realRobots + "/rook.r"));
    for (const char* robot : {"counter.r", "rabbit.r", "ksnipper.r"})
        writeFile(dir / robot, readFile(realRobots + "/" + robot));
    writeFile(dir / "torneo.rob", "4\n" + std::to_string(matches) + "\ntuned.pr\ncounter.r\nrabbit.r\nksnipper.r\n");
    writeFile(dir / "torneo.mem", "40\n");
}

int rowsOf(const std::string& table) {
    int lines = 0;
    for (char c : table) lines += c == '\n';
    return lines > 0 ? lines - 1 : 0;  // less the head
}

// A tornix.exe of our own, its screen in `screen`, to kill as the task
// manager does; killed when the object goes.
class Started {
public:
    Started(const std::string& dir, const std::wstring& args, const std::string& screen) {
        std::wstring line = L"tornix.exe " + args;
        const std::wstring program = fs::path(TORNIX_BIN).wstring();
        const std::wstring where = fs::path(dir).wstring();
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        const HANDLE none = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                        OPEN_EXISTING, 0, nullptr);
        const HANDLE out = CreateFileW(fs::path(screen).wstring().c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
                                       0, nullptr);
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = none;
        startup.hStdOutput = startup.hStdError = out;
        PROCESS_INFORMATION created = {};
        if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, where.c_str(), &startup,
                           &created)) {
            CloseHandle(created.hThread);
            process_ = created.hProcess;
            pid_ = created.dwProcessId;
        }
        CloseHandle(none);
        CloseHandle(out);
    }
    ~Started() { kill(); }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    bool started() const { return process_ != nullptr; }
    DWORD pid() const { return pid_; }
    void kill() {
        if (process_ == nullptr) return;
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, INFINITE);
        CloseHandle(process_);
        process_ = nullptr;
    }

private:
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
};

TEST(RealGameWindows, ShortTournamentInFourLanesPlaysEveryRunEachBattleItsOwn) {
    if (!haveRealGame()) GTEST_SKIP() << "no real game at " << realGame;
    TempDir dir;
    layOutRealTournament(dir, 8);
    RunResult r = tornix(dir.path(), {"-f", "-t", "-j=4"}, {.input = "x"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("Avviso"), std::string::npos) << r.out;
    EXPECT_EQ(rowsOf(readFile(dir / "torneo.partite.csv")), 24);
    const std::vector<std::string> battles = battlesInLog(readFile(dir / "torneo.log"));
    EXPECT_EQ(battles.size(), 24u);
    EXPECT_LE(repeatedBattles(battles), 1) << readFile(dir / "torneo.log");
    EXPECT_FALSE(exists(dir / "torneo"));
}

TEST(RealGameWindows, KilledMidRunTwentyTimesLeavesNoProcessAndEachNextStartPlaysOn) {
    if (!haveRealGame()) GTEST_SKIP() << "no real game at " << realGame;
    TempDir dir;
    layOutRealTournament(dir, 200);
    int survivors = 0;
    for (int kill = 0; kill < 20; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill + 1));
        std::error_code ignored;
        fs::remove(dir / "torneo.partite.csv", ignored);
        Started tornix(dir.path(), L"-q -f -j=4", dir / "screen.txt");
        ASSERT_TRUE(tornix.started());
        // Mid-run: a result applied, the lanes busy with the next ones.
        ASSERT_TRUE(waitUntil([&] { return rowsOf(readFile(dir / "torneo.partite.csv")) >= 2; }))
            << "the start did not play on:\n" << readFile(dir / "screen.txt");
        std::vector<TreeProcess> tree = openDescendantsOf(tornix.pid());
        tornix.kill();
        for (const TreeProcess& p : tree) {
            // A guard, not a timing check: a process in Tornix's job ends with it at once.
            if (WaitForSingleObject(p.handle, 20000) != WAIT_OBJECT_0) {
                ++survivors;
                ADD_FAILURE() << "a survivor: " << fs::path(p.program).string();
            }
        }
        closeAll(tree);
    }
    EXPECT_EQ(survivors, 0);
    // The last dead WorkDir goes with the next start's removal too.
    RunResult last = tornix(dir.path(), {"-q", "-f", "-j=4", "-m=1"});
    EXPECT_EQ(last.exitCode, 0) << last.out;
    EXPECT_FALSE(exists(dir / "torneo"));
}

}  // namespace

#endif
