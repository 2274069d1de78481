// The game's clock on Windows, through tornix.exe: every run sees a second
// of its own with the 32-bit game (its DLL loaded directly) and the 64-bit
// one (through the starter), in lanes too, and the start screen's line for a
// game that imports no time() and for a DLL that is not there.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

const std::string noTimeNotice = "\nAvviso: crobots.exe non importa time(): partite dello stesso secondo uguali\n";
const std::string missingNotice = "\nAvviso: tornix_clock32.dll non trovata: partite dello stesso secondo uguali\n";

long realClockSecond() {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// The clock seconds the stand-in's reports in the log name, in run order.
std::vector<long> secondsInLog(const std::string& log) {
    std::vector<long> seconds;
    const std::regex line("Clock second: ([0-9]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        seconds.push_back(std::stol((*it)[1]));
    return seconds;
}

// The standard small tournament with `game` as crobots.exe (unpatched: -g).
void layOutWithGame(const TempDir& dir, const std::string& game, const std::string& options = "T\n") {
    layOutTournament(dir, 3, 4, "40\n", options);
    writeFile(dir / "crobots.exe", readFile(game));
}

std::string besideTornix(const std::string& name) { return (fs::path(TORNIX_BIN).parent_path() / name).string(); }

void expectASecondOfItsOwnEachRun(const std::vector<long>& seconds, std::size_t runs) {
    ASSERT_EQ(seconds.size(), runs);
    for (std::size_t i = 1; i < seconds.size(); ++i) EXPECT_GT(seconds[i], seconds[i - 1]) << "run " << i;
}

void expectTheRealClock(const std::vector<long>& seconds, std::size_t runs) {
    ASSERT_EQ(seconds.size(), runs);
    const long now = realClockSecond();
    for (long second : seconds) EXPECT_LE(second, now);
}

struct GameCase {
    const char* name;
    const char* game;  // beside tornix.exe, or the stand-in itself when empty
    std::vector<std::string> args;
};

class WindowsClockRuns : public testing::TestWithParam<GameCase> {};

TEST_P(WindowsClockRuns, EveryRunSeesASecondOfItsOwn) {
    const GameCase& c = GetParam();
    TempDir dir;
    layOutWithGame(dir, *c.game ? besideTornix(c.game) : std::string(CROBOTS_BIN));
    RunResult r = tornix(dir.path(), c.args, {.input = "x", .env = {{"CROBOTS_BUILD", "3.4"}}});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("Avviso"), std::string::npos) << r.out;
    const std::vector<long> seconds = secondsInLog(readFile(dir / "torneo.log"));
    if (std::find(c.args.begin(), c.args.end(), "-j=4") == c.args.end()) {
        expectASecondOfItsOwnEachRun(seconds, 12);
    } else {
        // Runs side by side end in any order; each still saw a second of its own.
        EXPECT_EQ(seconds.size(), 12u);
        EXPECT_EQ(std::set<long>(seconds.begin(), seconds.end()).size(), 12u);
    }
    EXPECT_FALSE(exists(dir / "torneo"));
}

INSTANTIATE_TEST_SUITE_P(WindowsClock, WindowsClockRuns,
                         testing::Values(GameCase{"Game32", "", {"-f"}}, GameCase{"Game32InLanes", "", {"-f", "-j=4"}},
                                         GameCase{"Game64ThroughTheStarter", "crobots64.exe", {"-f"}},
                                         GameCase{"Game64InLanes", "crobots64.exe", {"-f", "-j=4"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A game that takes no time() from a C runtime DLL gets no DLL: the runs see
// the real clock, and the start screen says so once (nothing under -q).
TEST(WindowsClock, GameThatImportsNoTimeIsReported) {
    TempDir dir;
    layOutWithGame(dir, CROBOTS_STATIC_BIN + std::string(".exe"));
    RunResult r = tornix(dir.path(), {"-f"}, {.input = "x", .env = {{"CROBOTS_BUILD", "3.4"}}});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(occurrences(r.out, noTimeNotice), 1) << r.out;
    EXPECT_EQ(occurrences(r.out, "Avviso"), 1) << r.out;
    expectTheRealClock(secondsInLog(readFile(dir / "torneo.log")), 12);

    RunResult quiet = tornix(dir.path(), {"-f", "-q"}, {.env = {{"CROBOTS_BUILD", "3.4"}}});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.out;
    EXPECT_EQ(quiet.out.find("Avviso"), std::string::npos) << quiet.out;
}

// A tornix.exe without its DLL beside it plays with the real clock and says so.
TEST(WindowsClock, MissingDllIsReported) {
    TempDir dir;
    layOutWithGame(dir, CROBOTS_BIN);
    fs::create_directories(dir / "bin");
    fs::copy_file(TORNIX_BIN, dir / "bin/tornix.exe");
    RunResult r = run(dir.path(), dir / "bin/tornix.exe", {"-f"}, {.input = "x", .env = {{"CROBOTS_BUILD", "3.4"}}});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(occurrences(r.out, missingNotice), 1) << r.out;
    expectTheRealClock(secondsInLog(readFile(dir / "torneo.log")), 12);
}

// The DLL found and loaded, yet the runs do not reach it: a game that starts
// the real one tells, by the mark it does not leave, and the notice comes
// once while the runs go on and again among the closing lines (not under -q).
TEST(WindowsClock, AGameTheDllDoesNotReachIsNoticedFromItsFirstRun) {
    const std::string notice =
        "\nAvviso: il gioco non ha usato tornix_clock32.dll: le partite possono avere lo\n"
        "stesso secondo (crobots.exe avvia un altro programma, o legge l'ora altrove)\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int notices;
    };
    const Case cases[] = {{"one run at a time", {"-f"}, 2}, {"in lanes", {"-f", "-j=3"}, 2}, {"quiet", {"-f", "-q"}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        layOutWithGame(dir, besideTornix("wrapper_game.exe"));
        RunResult r = tornix(dir.path(), c.args,
                             {.input = "xxxx", .env = {{"CROBOTS_BUILD", "3.4"}, {"CROBOTS_WRAPPED", CROBOTS_BIN}}});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(occurrences(r.out, notice), c.notices) << r.out;
        EXPECT_EQ(occurrences(r.out, "Avviso"), c.notices) << r.out;
        if (c.notices > 0) {
            EXPECT_EQ(r.out.substr(r.out.size() - notice.size()), notice) << "the last of the closing lines";
        }
        expectTheRealClock(secondsInLog(readFile(dir / "torneo.log")), 12);
    }
}

// The finer points, in a program of its own beside the DLLs
// (tests/windows/clock_win32_test.cpp): the headers of games and of what is
// no game, the settings read as on Linux, the game's exit code through the
// starter, a starter without its DLL, and games of three C runtimes.
TEST(WindowsClock, DllsAndStarterWithEveryRuntime) {
    TempDir dir;
    std::vector<std::string> args = {CROBOTS_BIN, CROBOTS_STATIC_BIN + std::string(".exe"), besideTornix("crobots64.exe")};
    for (const char* runtime : {"msvcrt", "msvcr100", "ucrt"})
        args.push_back(besideTornix("clock_game_" + std::string(runtime) + ".exe"));
    RunResult r = run(dir.path(), besideTornix("clock_win32_test.exe"), args);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("ok: 0 failed"), std::string::npos) << r.out;
}

}  // namespace

#endif  // _WIN32
