// Every stop ends clean: a stop in the first runs of four lanes leaves no
// WorkDir; a WorkDir whose tournament no longer runs is removed by the next
// start, a running tournament's and a foreign directory are not;
// the stop of -x with lanes agrees with every file and leaves no save; a
// sender racing the end leaves no command behind. The stand-in game waits
// for a file (CROBOTS_WAIT_FOR) where a test needs runs known to be under way.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

const std::string inProgress =
    "E' in corso un'altro torneo nella directory torneo !\n"
    "\nSe la directory torneo e' stata creata da una esecuzione non andata a buon fine,\n eliminarla prima di lanciare Tornix v1.0 - metodo Sarvel\n"
    "\n\nAltrimenti utilizzare -d=xxxx per cambiare directory di destinazione\n";
const std::string deadRemoved = "Avviso: rimossa la directory torneo di un torneo non piu' in corso\n";

// The games waiting for `go`, each named by the file go.PID it left.
std::vector<int> waitingGames(const TempDir& dir) {
    std::vector<int> pids;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("go.", 0) == 0) pids.push_back(std::stoi(name.substr(3)));
    }
    return pids;
}

RunOptions gamesWaitFor(const TempDir& dir) { return {.env = {{"CROBOTS_WAIT_FOR", dir / "go"}}}; }

// `tool` (crobots.exe or ppc.exe) becomes a script whose first run, once
// three games wait, lets them go and fails; every other run is the tool's own.
void failFirstRunOf(const TempDir& dir, const std::string& tool) {
    fs::rename(dir / tool, dir / ("real-" + tool));
    writeFile(dir / tool, "#!/bin/sh\nstart='" + dir.path() + "'\n"
                          "if mkdir \"$start/ticket\" 2>/dev/null; then\n"
                          "  while [ \"$(ls \"$start\" | grep -c '^go\\.')\" -lt 3 ]; do sleep 0.01; done\n"
                          "  touch \"$start/go\"; exit 3\n"
                          "fi\n"
                          "exec \"$start/real-" + tool + "\" \"$@\"\n");
    makeRunnable(dir / tool);
}

struct EarlyStopCase {
    const char* name;
    int signal;           // sent once four games wait; 0: a run fails instead
    bool toGroup;         // to the whole process group, as a terminal's Ctrl-C
    const char* failing;  // the tool whose first run fails, or ""
};

void PrintTo(const EarlyStopCase& c, std::ostream* os) { *os << c.name; }

class EarlyStop : public testing::TestWithParam<EarlyStopCase> {};

TEST_P(EarlyStop, LeavesNoWorkDirAndTheNextStartPlays) {
    const EarlyStopCase& c = GetParam();
    TempDir dir;
    layOutTournament(dir, 6, 1, "40\n");
    if (*c.failing != '\0') failFirstRunOf(dir, c.failing);

    Background tournament(dir.path(), TORNIX_BIN, {"-f", "-q", "-j=4"}, gamesWaitFor(dir));
    if (c.signal != 0) {
        ASSERT_TRUE(waitUntil([&] { return waitingGames(dir).size() == 4; }));
        if (c.toGroup) tournament.signalGroup(c.signal);
        else tournament.signal(c.signal);
    }
    RunResult stopped = tournament.wait();
    EXPECT_EQ(stopped.exitCode, c.signal != 0 ? 128 + c.signal : 255) << stopped.out;
    EXPECT_FALSE(exists(dir / "torneo")) << testing::PrintToString(listTree(dir / "torneo"));

    RunResult next = tornix(dir.path(), {"-f", "-q", "-j=4"});
    EXPECT_EQ(next.exitCode, 0) << next.out;
    EXPECT_EQ(next.out.find("torneo"), std::string::npos) << next.out;
    EXPECT_TRUE(exists(dir / "torneo.sco"));
    EXPECT_FALSE(exists(dir / "torneo"));
}

INSTANTIATE_TEST_SUITE_P(FourLanes, EarlyStop,
                         testing::Values(EarlyStopCase{"Term", SIGTERM, false, ""}, EarlyStopCase{"HangUp", SIGHUP, false, ""},
                                         EarlyStopCase{"CtrlC", SIGINT, true, ""},
                                         EarlyStopCase{"FailingGame", 0, false, "crobots.exe"},
                                         EarlyStopCase{"FailingPreprocessor", 0, false, "ppc.exe"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A resumed tournament killed by SIGKILL while its games run keeps the save
// it was resumed from; the next start removes the WorkDir it left, says so,
// resumes that save and plays it to its end.
TEST(DeadWorkDir, IsRemovedWithANoticeAndItsSaveResumes) {
    TempDir dir;
    layOutTournament(dir, 6, 1, "40\n");
    ASSERT_EQ(tornix(dir.path(), {"-f"}, {.input = "xS"}).exitCode, 0);
    ASSERT_TRUE(exists(dir / "torneo.dat"));
    {
        Background resumed(dir.path(), TORNIX_BIN, {"-q", "-j=2"}, gamesWaitFor(dir));
        ASSERT_TRUE(waitUntil([&] { return waitingGames(dir).size() == 2; }));
        resumed.signal(SIGKILL);
        EXPECT_EQ(resumed.wait().exitCode, 128 + SIGKILL);
    }
    // Its games, each leading a group of its own, outlive it: they wait on,
    // until the next start ends them before it removes the WorkDir.
    const std::vector<int> games = waitingGames(dir);
    for (int pid : games) ASSERT_FALSE(noLongerRuns(pid)) << pid;
    ASSERT_TRUE(exists(dir / "torneo/tornix.run"));
    ASSERT_TRUE(exists(dir / "torneo.dat"));

    RunResult next = tornix(dir.path(), {"-q", "-j=2"});
    EXPECT_EQ(next.exitCode, 0) << next.out;
    EXPECT_EQ(next.out, deadRemoved);
    for (int pid : games) EXPECT_TRUE(noLongerRuns(pid)) << pid;
    EXPECT_EQ(dosRows(readFile(dir / "torneo.sco")).at(0), " Migliori valori dopo 6 incontri su 6 (100 %):");
    EXPECT_FALSE(exists(dir / "torneo.dat"));
    EXPECT_FALSE(exists(dir / "torneo"));
}

struct FoundWorkDirCase {
    const char* name;
    const char* mark;  // the mark found in it, "" for none
    bool held;         // a running tournament holds its lock
    bool removed;      // the start removes it (with the notice) and plays
};

void PrintTo(const FoundWorkDirCase& c, std::ostream* os) { *os << c.name; }

class FoundWorkDir : public testing::TestWithParam<FoundWorkDirCase> {};

// A WorkDir, with a lane and files in it, found at the start: what a
// tournament that no longer runs left goes; a running tournament's, and a
// directory that is not Tornix's, are refused and left untouched.
TEST_P(FoundWorkDir, IsRemovedOnlyWhenNobodyHoldsItsMark) {
    const FoundWorkDirCase& c = GetParam();
    TempDir dir;
    layOutTournament(dir, 3, 1, "40\n");
    fs::create_directories(dir / "torneo/corsia2");
    writeFile(dir / "torneo/corsia2/orologio.ok", "");
    writeFile(dir / "torneo/L", "a report\n");
    std::optional<HeldMark> running;
    if (c.held) running.emplace(dir / "torneo", c.mark);
    else if (*c.mark != '\0') writeFile(dir / ("torneo/" + std::string(c.mark)), "torneo\r\n");
    const auto before = snapshot(dir / "torneo");

    RunResult r = tornix(dir.path(), {"-f", "-q"});
    if (c.removed) {
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out, deadRemoved);
        EXPECT_TRUE(exists(dir / "torneo.sco"));
        EXPECT_FALSE(exists(dir / "torneo"));
    } else {
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_EQ(r.out, inProgress);
        EXPECT_EQ(snapshot(dir / "torneo"), before);
        EXPECT_FALSE(exists(dir / "torneo.sco"));
    }
}

INSTANTIATE_TEST_SUITE_P(Start, FoundWorkDir,
                         testing::Values(FoundWorkDirCase{"LeftByAKill", "tornix.run", false, true},
                                         FoundWorkDirCase{"LeftByAKillInItsCleanUp", "tornix.fine", false, true},
                                         FoundWorkDirCase{"LeftByAKillWhileItsMarkWasMade", "tornix.run.nuovo", false, true},
                                         FoundWorkDirCase{"OfARunningTournament", "tornix.run", true, false},
                                         FoundWorkDirCase{"OfATournamentCleaningUp", "tornix.fine", true, false},
                                         FoundWorkDirCase{"WithoutAMark", "", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A dead WorkDir that cannot go whole (a directory its games made, with a
// file in it) keeps its mark to the last: the start says what stayed and
// why, and once that has gone the next start removes the rest and plays.
TEST(DeadWorkDir, ThatCannotGoKeepsItsMarkAndNamesWhatStayed) {
    TempDir dir;
    layOutTournament(dir, 3, 1, "40\n");
    fs::create_directories(dir / "torneo/extra");
    writeFile(dir / "torneo/extra/kept.txt", "");
    writeFile(dir / "torneo/L", "a report\n");
    writeFile(dir / "torneo/tornix.run", "torneo\r\n");

    RunResult r = tornix(dir.path(), {"-f", "-q"});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, "\nErrore: non riesco a rimuovere la directory torneo di un torneo non piu' in corso\n"
                     "File torneo/extra: directory non vuota\n");
    EXPECT_EQ(listTree(dir / "torneo"), (std::vector<std::string>{"extra/", "extra/kept.txt", "tornix.fine"}));

    fs::remove_all(dir / "torneo/extra");
    RunResult next = tornix(dir.path(), {"-f", "-q"});
    EXPECT_EQ(next.exitCode, 0) << next.out;
    EXPECT_EQ(next.out, deadRemoved);
    EXPECT_FALSE(exists(dir / "torneo"));
}

// "Torneo concluso dopo N partite su M: ..." gives N, or -1 without the line.
long runsAtStop(const std::string& out) {
    const std::string head = "Torneo concluso dopo ";
    const std::size_t at = out.find(head);
    return at == std::string::npos ? -1 : std::stol(out.substr(at + head.size()));
}

// The `partite` column of the per-value table, summed: in Face2Face the
// robot under test plays one seat a run.
long seatsInTable(const std::string& csv) {
    long seats = 0;
    std::vector<std::string> rows = dosRows(csv);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::istringstream fields(rows[i]);
        std::string value, played;
        std::getline(fields, value, ',');
        std::getline(fields, played, ',');
        seats += std::stol(played);
    }
    return seats;
}

// Five values of the demo's field, where the stop comes after some 150
// runs: with the runs of eight lanes under way when it fires, its line
// counts exactly the runs of the log, the per-run table and the per-value
// table, and the verdict after it (in the chart) names the same value the
// best. (Counted after the stop, those runs undid it in about one
// tournament of seven.)
TEST(StopWithLanes, TheLineTheVerdictAndEveryFileAgree) {
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        layOutTournament(dir, 3, 400, "35 40 45 50 55\n", "T\n");
        writeFile(dir / "t.pr", "/* strength: 300 - 12 * (mem - 45) * (mem - 45) */\n");
        writeFile(dir / "a.r", "/* strength: 280 */\n");
        writeFile(dir / "b.r", "/* strength: 360 */\n");
        writeFile(dir / "c.r", "/* strength: 300 */\n");
        RunResult r = tornix(dir.path(), {"-q", "-f", "-x", "-s=bayes", "-j=8"});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const long runs = runsAtStop(r.out);
        ASSERT_GT(runs, 0) << r.out;
        EXPECT_EQ(r.out, "Torneo concluso dopo " + std::to_string(runs) + " partite su 1200: 45 e' il valore migliore (95 %)\n");
        EXPECT_EQ(occurrences(readFile(dir / "torneo.log"), "Cumulative score:"), runs);
        EXPECT_EQ(static_cast<long>(dosRows(readFile(dir / "torneo.partite.csv")).size()), runs + 1);
        EXPECT_EQ(seatsInTable(readFile(dir / "torneo.csv")), runs);
        EXPECT_NE(readFile(dir / "torneo.svg").find(">45 e&apos; migliore di tutti gli altri valori (95 %)</text>"), std::string::npos);
        EXPECT_FALSE(exists(dir / "torneo"));
    }
}

// The game sends `tornix save torneo` before it plays, from the 150th run
// on. Saved there without -x, the tournament is resumed with -x in four
// lanes: the first result names the best, every run sent a save, and the
// stop wins: no save, no save message, the runs under way not counted.
TEST(StopWithLanes, ASaveRequestAfterTheStopLeavesNoSave) {
    TempDir dir;
    layOutTournament(dir, 3, 200, "1 1000\n");
    fs::rename(dir / "crobots.exe", dir / "real-game");
    writeFile(dir / "crobots.exe", "#!/bin/sh\nstart='" + dir.path() + "'\n"
                                   "echo x >> \"$start/count\"\n"
                                   "if [ \"$(wc -l < \"$start/count\")\" -ge 150 ]; then\n"
                                   "  (cd \"$start\" && '" TORNIX_BIN "' save torneo > /dev/null)\n"
                                   "fi\n"
                                   "exec \"$start/real-game\" \"$@\"\n");
    makeRunnable(dir / "crobots.exe");
    // Not under -q, where the commands are looked for once per 200 runs.
    RunResult saved = tornix(dir.path(), {"-f", "-s=bayes"}, {.input = "x"});
    ASSERT_EQ(saved.exitCode, 0) << saved.out;
    ASSERT_TRUE(exists(dir / "torneo.dat"));

    RunResult stopped = tornix(dir.path(), {"-x=80", "-j=4"}, {.input = "xx"});
    ASSERT_EQ(stopped.exitCode, 0) << stopped.out;
    EXPECT_NE(stopped.out.find("Torneo concluso dopo 151 partite su 600: 1000 e' il valore migliore (80 %)\n"), std::string::npos)
        << stopped.out;
    EXPECT_EQ(stopped.out.find("Situazione salvata"), std::string::npos) << stopped.out;
    EXPECT_EQ(static_cast<long>(dosRows(readFile(dir / "torneo.partite.csv")).size()), 152);
    for (const char* file : {"torneo.dat", "torneo.mes", "torneo.esi", "torneo"}) EXPECT_FALSE(exists(dir / file)) << file;
}

// A sender over and over while short tournaments in four lanes end: a
// command that lands as the clean-up runs is taken back, and no start
// after them finds a WorkDir in its way.
TEST(SenderRacingTheEnd, LeavesNoCommandBehind) {
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        layOutTournament(dir, 4, 3, "40\n");
        Background tournament(dir.path(), TORNIX_BIN, {"-f", "-q", "-j=4"});
        const std::vector<std::string> sender = {round % 2 == 0 ? "agg" : "save", "torneo"};
        while (tournament.running()) {
            const int code = tornix(dir.path(), sender).exitCode;
            EXPECT_TRUE(code == 0 || code == 255) << code;
        }
        EXPECT_EQ(tournament.wait().exitCode, 0);
        EXPECT_FALSE(exists(dir / "torneo")) << testing::PrintToString(listTree(dir / "torneo"));
        EXPECT_FALSE(exists(dir / "cmnd"));
    }
}

}  // namespace
