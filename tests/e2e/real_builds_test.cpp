// The public Linux builds of the real game, played by the stand-in in their
// modes: their standard error kept off the screen and shown under an error
// stop, a clock second of its own for every run through the clock library
// (and the notice when it cannot be had), and build 1.2's reports.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e/on_terminal.h"
#include "support/e2e.h"
#include "support/e2e_fixtures.h"

extern char** environ;

using namespace e2e;
namespace fs = std::filesystem;

namespace {

// The second of the clock that the library reads (time() itself may lag it
// by a tick near a second's turn).
long realClockSecond() {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

const std::string missingNotice = "\nAvviso: libtornix_clock.so non trovata: partite dello stesso secondo uguali\n";
const std::string staticNotice = "\nAvviso: crobots.exe e' statico: partite dello stesso secondo uguali\n";

// ---- What the runs saw ----

// The clock seconds the stand-in's reports in the log name, in run order.
std::vector<long> secondsInLog(const std::string& log) {
    std::vector<long> seconds;
    const std::regex line("Clock second: ([0-9]+)\n");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        seconds.push_back(std::stol((*it)[1]));
    return seconds;
}

void expectASecondOfItsOwnEachRun(const std::vector<long>& seconds, std::size_t runs) {
    ASSERT_EQ(seconds.size(), runs);
    for (std::size_t i = 1; i < seconds.size(); ++i) EXPECT_GT(seconds[i], seconds[i - 1]) << "run " << i;
}

// Runs the program saw the real clock: no second ahead of the time now.
void expectTheRealClock(const std::vector<long>& seconds, std::size_t runs) {
    ASSERT_EQ(seconds.size(), runs);
    const long now = realClockSecond();
    for (long second : seconds) EXPECT_LE(second, now);
}

// A copy of tornix at `exe`, with the clock library at `library` or nowhere.
void installCopy(const std::string& exe, const std::string& library = "") {
    fs::create_directories(fs::path(exe).parent_path());
    fs::copy_file(TORNIX_BIN, exe);
    if (library.empty()) return;
    fs::create_directories(fs::path(library).parent_path());
    fs::copy_file(fs::path(TORNIX_BIN).parent_path() / "libtornix_clock.so", library);
}

// ---- The screen ----

const char* const gameWords[] = {"CROBOTS - version", "Press <enter>", "Compiling robot source", "compiled without",
                                 "Match play", "Clock second", "invalid option", "Avviso"};

TEST(RealBuilds, TerminalShowsTheStandingsAndNoneOfTheGamesWords) {
    TempDir dir;
    layOutTournament(dir, 3, 2, "40\n");
    TerminalRun r = onTerminal(dir.path(), TORNIX_BIN, {"-f"}, {{"CROBOTS_BUILD", "1.1"}});
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.screen;
    EXPECT_NE(r.screen.find(" Migliori valori dopo 3 incontri su 3 (100 %):"), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("I risultati sono stati salvati nel file torneo.sco"), std::string::npos) << r.screen;
    for (const char* words : gameWords) EXPECT_EQ(r.screen.find(words), std::string::npos) << words << " in\n" << r.screen;
    EXPECT_FALSE(exists(dir / "torneo"));
}

TEST(RealBuilds, ErrorStopShowsTheGamesReasonUnderItsMessage) {
    TempDir dir;
    layOutTournament(dir, 3, 2, "40\n");
    writeFile(dir / "b.r", "main() {\nint x\n#error a missing semicolon\n}\n");
    TerminalRun r = onTerminal(dir.path(), TORNIX_BIN, {"-f"}, {{"CROBOTS_BUILD", "1.1"}});
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 255) << r.screen;
    const std::size_t message = r.screen.find("\r\nErrore DOS nell'esecuzione di crobots.exe\r\nProgramma interrotto\r\n");
    ASSERT_NE(message, std::string::npos) << r.screen;
    const std::string below = r.screen.substr(message);
    const std::size_t reason = below.find("\r\n b.r could not compile\r\n");
    EXPECT_NE(reason, std::string::npos) << below;
    EXPECT_GT(below.find("\r\nCannot play without at least 2 robots.\r\n"), reason) << below;
    EXPECT_FALSE(exists(dir / "torneo"));
}

// Off a terminal the same: every build leaves the screen as the stand-in's
// own mode does, whose standard error would say nothing of 1.1's banner,
// 3.4's lines or 1.2's complaint about -g.
TEST(RealBuilds, EveryBuildLeavesTheScreenAsTheStandInsOwnMode) {
    auto screenWith = [](const std::string& build) {
        TempDir dir;
        layOutTournament(dir, 3, 2, "40\n");
        fs::copy_file(CROBOTS_BIN, dir / "crobots.exe", fs::copy_options::overwrite_existing);  // unpatched: -g
        RunResult r = tornix(dir.path(), {"-q", "-f"}, {.env = {{"CROBOTS_BUILD", build}}});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.err, "");
        return r.out;
    };
    const std::string plain = screenWith("");
    EXPECT_NE(plain.find("In corso: Match 3 su 3"), std::string::npos) << plain;
    for (const char* build : {"1.1", "3.4", "1.2"}) EXPECT_EQ(screenWith(build), plain) << build;
}

// ---- A clock second of its own ----

TEST(RealBuilds, WithTheLibraryEveryRunSeesASecondOfItsOwn) {
    TempDir dir;
    layOutTournament(dir, 3, 4, "40\n");
    RunResult r = tornix(dir.path(), {"-f", "-t"}, {.input = "x", .env = {{"CROBOTS_BUILD", "3.4"}}});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("Avviso"), std::string::npos) << r.out;
    expectASecondOfItsOwnEachRun(secondsInLog(readFile(dir / "torneo.log")), 12);
}

// A resumed tournament is the same tournament: its runs see none of the
// seconds that the runs before the save saw, however soon it is resumed.
TEST(RealBuilds, ResumedTournamentGoesOnWithSecondsOfItsOwn) {
    TempDir dir;
    layOutTournament(dir, 3, 4, "40\n");
    const std::map<std::string, std::string> build = {{"CROBOTS_BUILD", "3.4"}};
    // S: saved once the first entry has had its four runs.
    RunResult first = tornix(dir.path(), {"-q", "-f", "-t"}, {.input = "S", .env = build});
    ASSERT_EQ(first.exitCode, 0) << first.out;
    ASSERT_TRUE(exists(dir / "torneo.dat"));
    ASSERT_EQ(secondsInLog(readFile(dir / "torneo.log")).size(), 4u);
    RunResult resumed = tornix(dir.path(), {"-q"}, {.env = build});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.out;
    expectASecondOfItsOwnEachRun(secondsInLog(readFile(dir / "torneo.log")), 12);
}

// Each tournament's clock starts from a base of its own: two played one
// after the other see no second in common.
TEST(RealBuilds, TwoTournamentsInARowShareNoClockSecond) {
    TempDir dir;
    layOutTournament(dir, 3, 4, "40\n");
    std::vector<long> seconds[2];
    for (auto& played : seconds) {
        RunResult r = tornix(dir.path(), {"-q", "-f", "-t"}, {.env = {{"CROBOTS_BUILD", "3.4"}}});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        played = secondsInLog(readFile(dir / "torneo.log"));
        expectASecondOfItsOwnEachRun(played, 12);
    }
    for (long second : seconds[1])
        EXPECT_EQ(std::find(seconds[0].begin(), seconds[0].end(), second), seconds[0].end()) << second;
}

TEST(RealBuilds, InstalledLayoutFindsTheLibraryUnderLib) {
    TempDir dir;
    layOutTournament(dir, 3, 4, "40\n");
    installCopy(dir / "prefix/bin/tornix", dir / "prefix/lib/tornix/libtornix_clock.so");
    RunResult r = run(dir.path(), dir / "prefix/bin/tornix", {"-f", "-t"},
                      {.input = "x", .env = {{"CROBOTS_BUILD", "3.4"}}});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("Avviso"), std::string::npos) << r.out;
    expectASecondOfItsOwnEachRun(secondsInLog(readFile(dir / "torneo.log")), 12);
}

// Without the library, or with a game it cannot reach, the tournament is
// played as before and the start screen says so once.
TEST(RealBuilds, WithoutTheLibraryOneNoticeAndTheRunsGoOn) {
    struct Case {
        const char* name;
        bool staticGame;
        std::vector<std::string> args;
        std::string notice;  // "" for none
        std::size_t runs;
    };
    const Case cases[] = {
        {"library missing", false, {"-f", "-t"}, missingNotice, 12},
        {"library missing, quiet", false, {"-q", "-f", "-t"}, "", 12},
        {"library missing, two phases", false, {"-a", "-t"}, missingNotice, 12 + 4},
        {"static game", true, {"-f", "-t"}, staticNotice, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.staticGame && *CROBOTS_STATIC_BIN == '\0') {
            std::printf("skipped %s: no static copy of the game was built\n", c.name);
            continue;
        }
        TempDir dir;
        layOutTournament(dir, 3, 4, "40\n");
        std::string exe = TORNIX_BIN;
        if (c.staticGame) {
            fs::copy_file(CROBOTS_STATIC_BIN, dir / "crobots.exe", fs::copy_options::overwrite_existing);
        } else {
            exe = dir / "elsewhere/tornix";
            installCopy(exe);
        }
        RunResult r = run(dir.path(), exe, c.args, {.input = "xxxx", .env = {{"CROBOTS_BUILD", "3.4"}}});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(occurrences(r.out, "Avviso"), c.notice.empty() ? 0 : 1) << r.out;
        if (!c.notice.empty()) {
            EXPECT_NE(r.out.find(c.notice), std::string::npos) << r.out;
        }
        expectTheRealClock(secondsInLog(readFile(dir / "torneo.log")), c.runs);
        EXPECT_TRUE(exists(dir / "torneo.sco"));
        EXPECT_FALSE(exists(dir / "torneo"));
    }
}

// A library the loader cannot be given (its path holds a blank or a colon)
// is named with the reason, not reported as missing.
TEST(RealBuilds, ALibraryInAPathWithABlankIsNamedWithTheReason) {
    struct Case {
        const char* name;
        std::string place;  // the directory of the copy of tornix and its library
        std::string what;
    };
    const Case cases[] = {
        {"a blank", "con spazio", "uno spazio"},
        {"a colon", "due:punti", "\":\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        layOutTournament(dir, 3, 4, "40\n");
        const std::string exe = dir / (c.place + "/tornix");
        installCopy(exe, dir / (c.place + "/libtornix_clock.so"));
        RunResult r = run(dir.path(), exe, {"-f"}, {.input = "xxxx"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const std::string notice = "\nAvviso: libtornix_clock.so inutilizzabile, il suo percorso contiene " + c.what +
                                   ", che LD_PRELOAD non ammette:\n" + fs::canonical(dir.path()).string() + "/" + c.place +
                                   "/libtornix_clock.so\npartite dello stesso secondo uguali\n";
        EXPECT_EQ(occurrences(r.out, notice), 1) << r.out;
        EXPECT_EQ(r.out.find("non trovata"), std::string::npos) << r.out;
    }
}

// The library found and the game dynamic, yet the runs do not reach it: the
// game tells, by the mark it does not leave, and the notice comes once while
// the runs go on and again among the closing lines (not under -q).
TEST(RealBuilds, AGameTheLibraryDoesNotReachIsNoticedFromItsFirstRun) {
    const std::string notice =
        "\nAvviso: il gioco non ha usato libtornix_clock.so: le partite possono avere lo\n"
        "stesso secondo (gioco statico o a 32 bit, o script che svuota l'ambiente)\n";
    struct Case {
        const char* name;
        std::string game;  // the script's command, before "$@"
        bool staticGame;
        std::vector<std::string> args;
        int notices;       // how often the notice stands on the screen
        enum { realClock, ownSeconds } clock;  // the runs saw the real clock, or every run a second of its own
    };
    const std::string dynamicGame = CROBOTS_BIN, staticGame = CROBOTS_STATIC_BIN;
    const Case cases[] = {
        {"a static game behind a script", "exec '" + staticGame + "'", true, {"-f", "-t"}, 2, Case::realClock},
        {"the same, quiet", "exec '" + staticGame + "'", true, {"-q", "-f", "-t"}, 0, Case::realClock},
        {"a script that clears the environment", "exec env -i CROBOTS_BUILD=3.4 '" + dynamicGame + "'", false, {"-f", "-t"}, 2,
         Case::realClock},
        {"the same, in lanes", "exec env -i CROBOTS_BUILD=3.4 '" + dynamicGame + "'", false, {"-f", "-t", "-j=3"}, 2,
         Case::realClock},
        {"a dynamic game behind a script", "exec '" + dynamicGame + "'", false, {"-f", "-t"}, 0, Case::ownSeconds},
        {"a script that runs the game without exec", "'" + dynamicGame + "'", false, {"-f", "-t", "-j=2"}, 0, Case::ownSeconds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.staticGame && staticGame.empty()) {
            std::printf("skipped %s: no static copy of the game was built\n", c.name);
            continue;
        }
        TempDir dir;
        layOutTournament(dir, 3, 4, "40\n");
        writeScript(dir / "crobots.exe", c.game + " \"$@\"\n");
        RunResult r = tornix(dir.path(), c.args, {.input = "xxxx", .env = {{"CROBOTS_BUILD", "3.4"}}});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(occurrences(r.out, notice), c.notices) << r.out;
        EXPECT_EQ(occurrences(r.out, "Avviso"), c.notices) << r.out;
        if (c.notices > 0) {
            EXPECT_EQ(r.out.substr(r.out.size() - notice.size()), notice) << "the last of the closing lines";
        }
        const std::vector<long> seconds = secondsInLog(readFile(dir / "torneo.log"));
        if (c.clock == Case::ownSeconds) {
            std::vector<long> sorted = seconds;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two runs shared a second";
        } else {
            expectTheRealClock(seconds, 12);
        }
        EXPECT_EQ(seconds.size(), 12u);
        EXPECT_FALSE(exists(dir / "torneo")) << "the mark kept the WorkDir";
    }
}

// ---- Build 1.2's reports ----

// The pool a replay of the log gives: one value, +3 a win, nothing for a
// draw, -1 a loss down to its last copy.
long replayedCopies(const std::string& log) {
    long copies = 1;
    const std::regex group("t\\.r: wins=([0-9]+) ties=([0-9]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), group); it != std::sregex_iterator(); ++it) {
        if (std::stol((*it)[1]) > 0) copies += 3;
        else if (std::stol((*it)[2]) == 0 && copies > 1) copies -= 1;
    }
    return copies;
}

TEST(RealBuilds, Build12IsReadRightInBothModes) {
    struct Case {
        const char* name;
        int opponents;
        std::vector<std::string> args;
        long entries;
        long runs;
    };
    const Case cases[] = {
        {"Face2Face", 3, {"-q", "-f", "-t"}, 3, 24},
        {"4vs4", 4, {"-q", "-t"}, 4, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        layOutTournament(dir, c.opponents, 8, "40\n");
        RunResult r = tornix(dir.path(), c.args, {.env = {{"CROBOTS_BUILD", "1.2"}}});
        ASSERT_EQ(r.exitCode, 0) << r.out;  // in 4vs4 the name test passed at every run
        const std::string log = readFile(dir / "torneo.log");
        EXPECT_EQ(occurrences(log, "\n\nMatch play finished.\n\n"), c.runs) << "the log keeps the final lines";
        EXPECT_EQ(occurrences(log, "t.r: wins="), c.runs);
        EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(c.entries, c.entries, {{replayedCopies(log), "40"}}));
    }
}

// ---- The real builds themselves ----

// Where ../shared/realgame holds them, each public build plays a short
// tournament in four lanes: every run counted, every battle its own but for
// one repeated by chance (the clock library reaches the game: runs of one
// second would play one battle), nothing left. Not target.r among the
// opponents: it never moves or fires, and its battle, one number, rook's
// time to kill it, comes again by chance too often.
TEST(RealGame, EveryPublicBuildPlaysAShortTournamentEachBattleItsOwn) {
    const std::string real = REAL_GAME_DIR;
    for (const char* build : {"1.1", "3.4", "1.2"}) {
        SCOPED_TRACE(build);
        const std::string game = real + "/linux/crobots-" + build;
        if (!fs::exists(game)) {
            std::printf("skipped build %s: no real game at %s\n", build, game.c_str());
            continue;
        }
        TempDir dir;
        layOutTools(dir.path());
        fs::copy_file(game, dir / "crobots.exe", fs::copy_options::overwrite_existing);
        writeFile(dir / "tuned.pr", readFile(real + "/robots/rook.r"));
        for (const char* robot : {"counter.r", "rabbit.r", "ksnipper.r"})
            fs::copy_file(real + "/robots/" + robot, dir / robot);
        writeFile(dir / "torneo.rob", "4\n4\ntuned.pr\ncounter.r\nrabbit.r\nksnipper.r\n");
        writeFile(dir / "torneo.mem", "40\n");
        RunResult r = tornix(dir.path(), {"-q", "-f", "-t", "-j=4"});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out.find("Avviso"), std::string::npos) << r.out;
        const std::string table = readFile(dir / "torneo.partite.csv");
        EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 13);  // the head and a row per run
        const std::vector<std::string> battles = battlesInLog(readFile(dir / "torneo.log"));
        EXPECT_EQ(battles.size(), 12u);
        EXPECT_LE(repeatedBattles(battles), 1) << readFile(dir / "torneo.log");
        EXPECT_FALSE(exists(dir / "torneo"));
    }
}

}  // namespace
