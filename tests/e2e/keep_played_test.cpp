// Never losing what was played: a full pool goes on to the end, an error
// stop in mid-tournament leaves a save that resumes to the end, a set-up
// failure leaves no WorkDir, and interrupts (one to the whole process group,
// or a second one while a game hangs) leave neither a WorkDir nor a game.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

const RunOptions everyRunWins = {.env = gameReport(fixture("f2f-both-win.txt"))};

// The copies the rows of a report file add up to.
long copiesIn(const std::string& report) {
    long sum = 0;
    std::vector<std::string> rows = dosRows(report);
    for (std::size_t i = 2; i < rows.size(); ++i) sum += std::stol(rows[i]);
    return sum;
}

TEST(KeepPlayed, FullPoolTakesWhatFitsAndGoesOnToTheEnd) {
    TempDir dir;
    layOutTournament(dir, 4, 1, repeated("40\n", 18990) + "41\n");
    RunResult r = tornix(dir.path(), {"-q", "-f"}, everyRunWins);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "");
    std::string report = readFile(dir / "torneo.sco");
    EXPECT_EQ(report.rfind(reportHead(4, 4), 0), 0u) << report;
    EXPECT_EQ(copiesIn(report), 19000) << report;
    EXPECT_FALSE(exists(dir / "torneo"));
}

// Two runs per entry; the game fails at the fourth run, the second of the
// second entry, until the cause is mended. Every run is a win (+3 copies).
TEST(KeepPlayed, ErrorStopSavesTheTournamentAsTheFailingEntryBeganAndResumes) {
    TempDir dir;
    layOutTournament(dir, 4, 2, "40\n");
    writeScript(dir / "crobots.exe", "n=$(cat ../runs 2>/dev/null || echo 0); n=$((n + 1)); echo $n > ../runs\n"
                                     "if [ $n -eq 4 ] && [ ! -e ../mended ]; then exit 1; fi\n"
                                     "exec '" + std::string(CROBOTS_BIN) + "' \"$@\"\n");

    RunResult stopped = tornix(dir.path(), {"-q", "-f"}, everyRunWins);

    EXPECT_EQ(stopped.exitCode, 255);
    EXPECT_TRUE(stopped.out.ends_with("\nErrore DOS nell'esecuzione di crobots.exe\nProgramma interrotto\n"
                                      "Valore del robot in prova: 40\n"
                                      "\nTorneo salvato: rimossa la causa dell'errore, riprenderlo con tornix torneo\n"))
        << stopped.out;
    EXPECT_FALSE(exists(dir / "torneo"));
    EXPECT_FALSE(exists(dir / "torneo.sco"));
    // The pool as the second entry began: 1 + 2 x 3 copies, not the 10 of
    // its first run.
    EXPECT_EQ(readFile(dir / "torneo.mes"), repeated("40\r\n", 7));
    std::vector<std::string> rows = dosRows(readFile(dir / "torneo.dat"));
    ASSERT_EQ(rows.size(), 18u);
    EXPECT_EQ(rows[9], "3") << "the failing entry and the two after it remain";
    EXPECT_EQ(rows[16], "1") << "one entry done";
    EXPECT_EQ(rows[17], "M=1");

    writeFile(dir / "mended", "");
    RunResult resumed = tornix(dir.path(), {"-q"}, everyRunWins);

    EXPECT_EQ(resumed.exitCode, 0) << resumed.out;
    EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(4, 4, {{7 + 3 * 2 * 3, "40"}}));
    EXPECT_FALSE(exists(dir / "torneo.dat"));
    EXPECT_FALSE(exists(dir / "torneo.mes"));
    EXPECT_FALSE(exists(dir / "torneo"));
}

// Nothing played yet: a fresh start is the same tournament, so no save.
TEST(KeepPlayed, ErrorStopInTheFirstEntryLeavesNoSave) {
    TempDir dir;
    layOutTournament(dir, 4, 1, "40\n");
    RunResult r = tornix(dir.path(), {"-q", "-f"}, {.env = {{"CROBOTS_EXIT", "1"}}});
    EXPECT_EQ(r.exitCode, 255);
    // The game's last words on standard error come between.
    EXPECT_EQ(r.out, "\nErrore DOS nell'esecuzione di crobots.exe\nProgramma interrotto\nMatch play finished.\n"
                     "Valore del robot in prova: 40\n");
    EXPECT_FALSE(exists(dir / "torneo.dat"));
    EXPECT_FALSE(exists(dir / "torneo.mes"));
    EXPECT_FALSE(exists(dir / "torneo"));
}

// A typo in one robot name: once mended, the next start runs at once.
TEST(KeepPlayed, SetUpFailureLeavesNoWorkDirForTheNextStart) {
    TempDir dir;
    layOutTournament(dir, 2, 1, "40\n");
    writeFile(dir / "torneo.rob", "3\n1\nt.pr\na.r\nbb.r\n");
    RunResult typo = tornix(dir.path(), {"-q", "-f"});
    EXPECT_EQ(typo.exitCode, 255);
    EXPECT_EQ(typo.out, "Robot: bb.r\n\nErrore nella compilazione\n");
    EXPECT_FALSE(exists(dir / "torneo"));

    writeFile(dir / "torneo.rob", "3\n1\nt.pr\na.r\nb.r\n");
    RunResult mended = tornix(dir.path(), {"-q", "-f"}, everyRunWins);
    EXPECT_EQ(mended.exitCode, 0) << mended.out;
}

// --- Interrupts ---

// The pid the stand-in game wrote, or 0 before it has.
int gamePid(const TempDir& dir) {
    std::string text = exists(dir / "game.pid") ? readFile(dir / "game.pid") : "";
    return text.empty() ? 0 : std::stoi(text);
}

// A process that has ended counts as gone even while nobody has reaped it.
bool processRunning(int pid) {
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    if (pid <= 0 || !exists(stat)) return false;
    std::string text = readFile(stat);
    std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// A game that says it runs (its pid, written whole) and then hangs; `trap`
// before it makes it deaf to what it names.
void layOutHangingGame(const TempDir& dir, const std::string& trap = "") {
    layOutTournament(dir, 2, 1, "40\n");
    writeScript(dir / "crobots.exe", trap + "echo $$ > ../game.tmp && mv ../game.tmp ../game.pid\nexec sleep 1000\n");
}

// `timeout -s TERM` sends SIGTERM to the program and then to its whole
// group. Half the starts are signalled once their game runs, the other half
// at once, wherever the program stands; none may leave anything behind.
TEST(KeepPlayed, HundredProcessGroupTerminationsLeaveNoWorkDirAndNoGame) {
    TempDir dir;
    layOutHangingGame(dir);
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        fs::remove(dir / "game.pid");
        Background tornix(dir.path(), TORNIX_BIN, {"-q", "-f"});
        if (i % 2 == 0) {
            ASSERT_TRUE(waitUntil([&] { return gamePid(dir) != 0; }, 20));
        }
        tornix.signal(SIGTERM);
        tornix.signalGroup(SIGTERM);
        RunResult r = tornix.wait();
        EXPECT_EQ(r.exitCode, 128 + SIGTERM) << r.out;
        ASSERT_FALSE(exists(dir / "torneo")) << "the WorkDir was left behind";
        int pid = gamePid(dir);
        EXPECT_TRUE(waitUntil([&] { return !processRunning(pid); }, 20)) << "the game still runs";
    }
}

// The first interrupt waits for the game; when it hangs, deaf to it, a
// second one ends it and the program at once, WorkDir removed.
TEST(KeepPlayed, SecondInterruptKillsAHangingGameAndRemovesTheWorkDir) {
    TempDir dir;
    layOutHangingGame(dir, "trap '' INT TERM HUP\n");
    Background tornix(dir.path(), TORNIX_BIN, {"-q", "-f"});
    ASSERT_TRUE(waitUntil([&] { return gamePid(dir) != 0; }, 20));
    const int pid = gamePid(dir);
    // Two different signals, so that the second never merges with the first.
    tornix.signal(SIGINT);
    tornix.signal(SIGTERM);
    RunResult r = tornix.wait();
    // It ends by whichever of the two it was given first.
    EXPECT_TRUE(r.exitCode == 128 + SIGINT || r.exitCode == 128 + SIGTERM) << r.exitCode;
    EXPECT_FALSE(exists(dir / "torneo"));
    EXPECT_TRUE(waitUntil([&] { return !processRunning(pid); }, 20)) << "the game still runs";
}

}  // namespace

namespace {

// A counting program that cannot be found does nothing, but says so once,
// after the first standings that met it; the tournament goes on.
TEST(KeepPlayed, CountingProgramNotFoundIsReportedOnce) {
    TempDir dir;
    layOutTournament(dir, 4, 1, "40\n");
    RunResult r = tornix(dir.path(), {"-q", "-f", "-t", "-c=puntexx torneo /a"}, everyRunWins);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "\nProgramma di conteggio non trovato: puntexx torneo /a\n");
    EXPECT_TRUE(exists(dir / "torneo.sco"));
}

}  // namespace
