// Several game runs at once (-j): every run's value and outcome read back
// from the log replay to the standings; a save with runs under way resumes
// with another -j; Q, a remote quit, the interrupts and a failing lane.
// Stand-in games that wait for files make every case independent of timing.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/on_terminal.h"
#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

struct LoggedRun {
    std::string value;     // the strength of t.r, which is its value
    long wins = 0, ties = 0;
    std::vector<std::string> opponents;
};

// The runs of a log in its order. With CROBOTS_SHOW_STRENGTH=stdout every
// report starts with the strength of each robot in seat order.
std::vector<LoggedRun> loggedRuns(const std::string& log) {
    std::vector<LoggedRun> runs;
    std::istringstream lines(log);
    bool inScores = false;
    for (std::string line; std::getline(lines, line);) {
        std::size_t strength = line.find(": strength ");
        if (strength != std::string::npos) {
            if (inScores || runs.empty()) runs.emplace_back();
            inScores = false;
            std::string robot = line.substr(0, strength);
            // The log's head ends without a line break: the first report follows it.
            if (robot.rfind("Numero incontri=", 0) == 0) robot = robot.substr(robot.find_first_not_of("0123456789", 16));
            if (robot == "t.r") runs.back().value = line.substr(strength + 11);
            else runs.back().opponents.push_back(robot);
            continue;
        }
        inScores = inScores || line.find("Cumulative score:") != std::string::npos;
        std::size_t mine = line.find("t.r: wins=");
        if (!inScores || mine == std::string::npos || runs.empty()) continue;
        std::istringstream words(line.substr(mine + 10));
        std::string ties;
        words >> runs.back().wins >> ties;
        runs.back().ties = std::stol(ties.substr(ties.find('=') + 1));
    }
    return runs;
}

// The copies of each value after replaying `runs` on the pool of `values`
// with the default rewards: a win adds 3, a tie nothing, a loss takes one
// copy unless it is the last.
std::map<std::string, long> replay(const std::vector<std::string>& values, const std::vector<LoggedRun>& runs) {
    std::map<std::string, long> copies;
    for (const std::string& v : values) ++copies[v];
    for (const LoggedRun& run : runs) {
        long& n = copies.at(run.value);
        if (run.wins != 0) n += 3;
        else if (run.ties == 0 && n > 1) --n;
    }
    return copies;
}

// The copies that a report file lists for each value.
std::map<std::string, long> standings(const std::string& report) {
    std::map<std::string, long> copies;
    std::vector<std::string> rows = dosRows(report);
    for (std::size_t i = 2; i < rows.size(); ++i) {
        std::istringstream words(rows[i]);
        long n = 0;
        std::string dash, value;
        words >> n >> dash >> value;
        copies[value] = n;
    }
    return copies;
}

bool processGone(int pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

std::vector<int> pidsIn(const std::string& dir) {
    std::vector<int> pids;
    for (const auto& entry : fs::directory_iterator(dir)) pids.push_back(std::stoi(entry.path().filename().string()));
    return pids;
}

// A game of our own in StartDir, staged and linked into every lane as the
// real one would be; `body` runs with $start set to StartDir.
void writeGame(const TempDir& dir, const std::string& body) {
    writeFile(dir / "crobots.exe", "#!/bin/sh\nstart='" + dir.path() + "'\n" + body);
    makeRunnable(dir / "crobots.exe");
}

const std::string winningReport = "cat '" + fixture("f2f-both-win.txt") + "'\n";

RunOptions showingValues(const std::string& input = "") {
    return {.input = input, .env = {{"CROBOTS_SHOW_STRENGTH", "stdout"}}};
}

struct ReplayCase {
    const char* name;
    std::vector<std::string> args;
    int opponents;
    int matches;
    long entries;
};

void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }

class LanesReplay : public testing::TestWithParam<ReplayCase> {};

// Values 5 to 40 against opponents of strength 10: wins, ties and losses all
// come up, and each changes the pool its own way.
TEST_P(LanesReplay, TheLogReplaysToTheStandings) {
    const ReplayCase& c = GetParam();
    TempDir dir;
    const std::vector<std::string> values = {"5", "10", "20", "40"};
    layOutTournament(dir, c.opponents, c.matches, "5 10 20 40\n", "T\n");

    RunResult r = tornix(dir.path(), c.args, showingValues());

    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::vector<LoggedRun> runs = loggedRuns(readFile(dir / "torneo.log"));
    ASSERT_EQ(static_cast<long>(runs.size()), c.entries * c.matches);
    long wins = 0, ties = 0, losses = 0;
    std::map<std::vector<std::string>, long> pairings;
    for (LoggedRun run : runs) {
        ASSERT_NE(run.value, "");
        wins += run.wins != 0;
        ties += run.wins == 0 && run.ties != 0;
        losses += run.wins == 0 && run.ties == 0;
        std::sort(run.opponents.begin(), run.opponents.end());
        ++pairings[run.opponents];
    }
    EXPECT_EQ(wins + ties + losses, c.entries * c.matches);
    EXPECT_GT(wins, 0);
    EXPECT_GT(losses, 0);
    // Every entry was played, each exactly `matches` times.
    EXPECT_EQ(static_cast<long>(pairings.size()), c.entries);
    for (const auto& [opponents, n] : pairings) EXPECT_EQ(n, c.matches);
    EXPECT_EQ(standings(readFile(dir / "torneo.sco")), replay(values, runs));
    // The bayes draw plays the runs interleaved: its header counts runs.
    bool interleaved = std::find(c.args.begin(), c.args.end(), std::string("-s=bayes")) != c.args.end();
    const long done = interleaved ? c.entries * c.matches : c.entries;
    EXPECT_EQ(dosRows(readFile(dir / "torneo.sco")).at(0), " Migliori valori dopo " + std::to_string(done) +
                                                               (interleaved ? " partite su " : " incontri su ") + std::to_string(done) +
                                                               " (100 %):");
    EXPECT_FALSE(exists(dir / "torneo"));
}

INSTANTIATE_TEST_SUITE_P(Lanes, LanesReplay,
                         testing::Values(ReplayCase{"OneLaneFace2Face", {"-f", "-j=1"}, 6, 5, 6},
                                         ReplayCase{"FourLanesFace2Face", {"-f", "-j=4"}, 6, 5, 6},
                                         ReplayCase{"MoreLanesThanRuns", {"-f", "-j=64"}, 3, 10, 3},
                                         ReplayCase{"FourLanesBayesDraw", {"-f", "-j=4", "-s=bayes"}, 6, 5, 6},
                                         ReplayCase{"ThreeLanes4vs4", {"-j=3"}, 5, 2, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs launched together still see a clock second each (the game in build
// 3.4's part names the second it saw in its report).
TEST(Lanes, EveryRunSeesAClockSecondOfItsOwn) {
    TempDir dir;
    layOutTournament(dir, 4, 3, "40\n", "T\n");

    RunResult r = tornix(dir.path(), {"-f", "-q", "-j=4"}, {.env = {{"CROBOTS_BUILD", "3.4"}}});

    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string log = readFile(dir / "torneo.log");
    std::set<long> seconds;
    const std::regex line("Clock second: ([0-9]+)\n");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        seconds.insert(std::stol((*it)[1]));
    EXPECT_EQ(seconds.size(), 12u);
    EXPECT_EQ(occurrences(log, "Clock second: "), 12);
}

// On a terminal a line below the standings and the "In corso" line shows the
// runs done, the rate and the time left. Each run takes 100 ms at least, so
// the line, shown at most four times a second, comes before the end.
TEST(Lanes, ProgressLineBelowTheStandings) {
    TempDir dir;
    layOutTournament(dir, 3, 2, "40\n");

    TerminalRun r = onTerminal(dir.path(), TORNIX_BIN, {"-f", "-j=2"}, {{"CROBOTS_MATCH_MS", "100"}});

    ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.screen;
    const std::regex progress("\x1b\\[22;1HPartite [1-6] su 6 \\(([0-9]+) %\\), [0-9.]+ al secondo, fine tra [0-9]:[0-5][0-9]:[0-5][0-9]\x1b\\[K");
    EXPECT_TRUE(std::regex_search(r.screen, progress)) << r.screen;
}

long savedRow(const std::vector<std::string>& rows, std::size_t i) { return std::stol(rows.at(i)); }

// The error stop of a Face2Face tournament on the value 40 left a save of
// `left` entries to play (their count in row `leftRow`) and `done` done,
// whose pool holds `copies` copies, and no WorkDir.
void expectErrorSave(const TempDir& dir, const RunResult& failed, std::size_t leftRow, long left, long done, int copies) {
    EXPECT_EQ(failed.exitCode, 255);
    EXPECT_NE(failed.out.find("\nTorneo salvato: "), std::string::npos) << failed.out;
    std::vector<std::string> rows = dosRows(readFile(dir / "torneo.dat"));
    ASSERT_EQ(savedRow(rows, leftRow), left);
    EXPECT_EQ(savedRow(rows, leftRow + 1 + static_cast<std::size_t>(left) * 2), done);
    EXPECT_EQ(readFile(dir / "torneo.mes"), repeated("40\r\n", copies));
    EXPECT_FALSE(exists(dir / "torneo"));
}

// Mended, the saved tournament resumes with `lanes` lanes and ends with all
// its `entries` entries played, each a win.
void expectResumedToTheEnd(const TempDir& dir, int lanes, int entries) {
    writeGame(dir, winningReport);
    RunResult resumed = tornix(dir.path(), {"-f", "-q", "-j=" + std::to_string(lanes)});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.out;
    EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(entries, entries, {{13, "40"}}));
}

// S at the first look (the x goes to the start screen): four runs of two entries are under way; both entries
// are played to their end and saved as done. A resume with two lanes plays
// the other four entries, each once.
TEST(Lanes, SaveWithRunsUnderWayResumesWithOtherLanes) {
    TempDir dir;
    const std::vector<std::string> values = {"5", "10", "20", "40"};
    layOutTournament(dir, 6, 2, "5 10 20 40\n", "T\n");

    RunResult saved = tornix(dir.path(), {"-f", "-j=4"}, showingValues("xS"));

    ASSERT_EQ(saved.exitCode, 0) << saved.out;
    EXPECT_NE(saved.out.find("\n\n Situazione salvata nel file  torneo.dat\n"), std::string::npos);
    std::vector<std::string> rows = dosRows(readFile(dir / "torneo.dat"));
    // 9, mode, robots, matches, seven entries, then the four entries left.
    ASSERT_EQ(savedRow(rows, 11), 4);
    EXPECT_EQ(savedRow(rows, 12 + 4 * 2), 2);  // entries done
    EXPECT_EQ(loggedRuns(readFile(dir / "torneo.log")).size(), 4u);
    EXPECT_FALSE(exists(dir / "torneo"));

    RunResult resumed = tornix(dir.path(), {"-q", "-j=2"}, showingValues());

    ASSERT_EQ(resumed.exitCode, 0) << resumed.out;
    std::vector<LoggedRun> runs = loggedRuns(readFile(dir / "torneo.log"));
    std::map<std::string, long> perOpponent;
    for (const LoggedRun& run : runs) ++perOpponent[run.opponents.at(0)];
    EXPECT_EQ(perOpponent, (std::map<std::string, long>{{"a.r", 2}, {"b.r", 2}, {"c.r", 2}, {"d.r", 2}, {"e.r", 2}, {"f.r", 2}}));
    EXPECT_EQ(standings(readFile(dir / "torneo.sco")), replay(values, runs));
    EXPECT_EQ(dosRows(readFile(dir / "torneo.sco")).at(0), " Migliori valori dopo 6 incontri su 6 (100 %):");
    EXPECT_FALSE(exists(dir / "torneo.dat"));
    EXPECT_FALSE(exists(dir / "torneo"));
}

// Q at the first look (after the start screen's x): nothing new is launched, the four runs under way end
// and count (each a win: 1 + 4 x 3 copies), nothing is saved.
TEST(Lanes, QuitLetsTheRunsUnderWayEndAndCount) {
    TempDir dir;
    layOutTournament(dir, 6, 1, "40\n");

    RunResult r = tornix(dir.path(), {"-f", "-j=4"}, {.input = "xQ", .env = gameReport(fixture("f2f-both-win.txt"))});

    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(4, 6, {{13, "40"}}));
    EXPECT_FALSE(exists(dir / "torneo.dat"));
    EXPECT_FALSE(exists(dir / "torneo"));
}

// The first game sends "tornix quit torneo"; the other three wait until the
// tournament has read it, so it is read at the first look.
TEST(Lanes, RemoteQuitLetsTheRunsUnderWayEndAndCount) {
    TempDir dir;
    layOutTournament(dir, 6, 1, "40\n");
    writeGame(dir, "if mkdir \"$start/first\" 2>/dev/null; then\n"
                   "  (cd \"$start\" && '" TORNIX_BIN "' quit torneo >/dev/null)\n"
                   "  touch \"$start/quit-sent\"\n"
                   "else\n"
                   "  while [ ! -e \"$start/quit-sent\" ] || [ -e \"$start/torneo/cmnd\" ]; do sleep 0.01; done\n"
                   "fi\n" + winningReport);

    RunResult r = tornix(dir.path(), {"-f", "-q", "-j=4"});

    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(4, 6, {{13, "40"}}));
    EXPECT_FALSE(exists(dir / "torneo"));
}

class LanesInterrupt : public testing::TestWithParam<int> {};

// Four games hang; the signal goes to tornix alone, as a SIGTERM does, so it
// is tornix that must end them.
TEST_P(LanesInterrupt, EndsEveryRunningGameAndLeavesNoWorkDir) {
    TempDir dir;
    layOutTournament(dir, 6, 1, "40\n");
    fs::create_directory(dir / "pids");
    writeGame(dir, "echo > \"$start/pids/$$\"\nexec sleep 600\n");

    Background tournament(dir.path(), TORNIX_BIN, {"-f", "-q", "-j=4"});
    ASSERT_TRUE(waitUntil([&] { return pidsIn(dir / "pids").size() == 4; })) << listTree(dir.path()).size();
    tournament.signal(GetParam());
    RunResult r = tournament.wait();

    EXPECT_EQ(r.exitCode, 128 + GetParam()) << r.out;
    for (int pid : pidsIn(dir / "pids")) EXPECT_TRUE(processGone(pid)) << pid;
    EXPECT_FALSE(exists(dir / "torneo"));
}

INSTANTIATE_TEST_SUITE_P(Lanes, LanesInterrupt, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The game with c.r fails once the others have started; they end before the
// error stop, which removes every lane.
TEST(Lanes, AGameFailingInOneLaneStopsOnceTheOthersEnd) {
    TempDir dir;
    layOutTournament(dir, 4, 1, "40\n");
    fs::create_directory(dir / "pids");
    writeGame(dir, "case \"$*\" in *c.r*)\n"
                   "  while [ \"$(ls \"$start/pids\" | wc -l)\" -lt 3 ]; do sleep 0.01; done\n"
                   "  echo 'c.r could not be played' >&2; touch \"$start/failed\"; exit 3;;\n"
                   "esac\n"
                   "echo 'another lane' >&2\n"
                   "echo > \"$start/pids/$$\"\n"
                   "while [ ! -e \"$start/failed\" ]; do sleep 0.01; done\n" + winningReport);

    RunResult r = tornix(dir.path(), {"-f", "-q", "-j=4"});

    EXPECT_EQ(r.exitCode, 255);
    // The failing lane's own words come under the message, no other lane's.
    EXPECT_NE(r.out.find("\nErrore DOS nell'esecuzione di crobots.exe\nProgramma interrotto\nc.r could not be played\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("another lane"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(pidsIn(dir / "pids").size(), 3u);
    for (int pid : pidsIn(dir / "pids")) EXPECT_TRUE(processGone(pid)) << pid;
    EXPECT_FALSE(exists(dir / "torneo"));
    EXPECT_FALSE(exists(dir / "torneo.sco"));
}

// In schedule order (O) with two lanes: a and b end, c and d start; d ends
// and its result is applied first, then c fails. The error save is the
// tournament as it stood when c, the earliest unfinished entry, began: two
// entries done, the pool of their two wins (d's result comes again on the
// resume); it resumes to the end.
TEST(Lanes, AFailingRunSavesFromTheEarliestUnfinishedEntry) {
    TempDir dir;
    layOutTournament(dir, 4, 1, "40\n", "O\n");
    fs::create_directory(dir / "pids");
    writeGame(dir, "case \"$*\" in *c.r*)\n"
                   "  while [ ! -e \"$start/pids/d\" ]; do sleep 0.01; done\n"
                   "  if [ \"${PWD##*/}\" = corsia1 ]; then other=corsia2; else other=corsia1; fi\n"
                   "  while [ -e \"$start/torneo/$other/t.r\" ]; do sleep 0.01; done\n"  // d's result is in
                   "  exit 3;;\n"
                   "*d.r*) echo > \"$start/pids/d\";;\n"
                   "esac\n" + winningReport);

    RunResult failed = tornix(dir.path(), {"-f", "-q", "-j=2"});

    expectErrorSave(dir, failed, 9, 2, 2, 7);  // c and d left, a and b done
    expectResumedToTheEnd(dir, 3, 4);
}

// In schedule order (O) with three lanes: a, b and c start; c ends first and
// d takes its lane; d's start lets a end; b fails once a's result is in. The
// error save holds a alone as done and the pool of a's win alone: c's win,
// in before a's, belongs to an entry still to play, and would otherwise count
// twice once the resume plays c again.
TEST(Lanes, AFailingRunSavesNoResultOfAnEntryStillToPlay) {
    TempDir dir;
    layOutTournament(dir, 4, 1, "40\n", "O\n");
    writeGame(dir, "case \"$*\" in\n"
                   "*a.r*)\n"
                   "  while [ ! -e \"$start/d-started\" ]; do sleep 0.01; done\n"
                   "  echo \"${PWD##*/}\" > \"$start/a-lane.tmp\" && mv \"$start/a-lane.tmp\" \"$start/a-lane\";;\n"
                   "*b.r*)\n"
                   "  while [ ! -e \"$start/a-lane\" ]; do sleep 0.01; done\n"
                   "  while [ -e \"$start/torneo/$(cat \"$start/a-lane\")/t.r\" ]; do sleep 0.01; done\n"  // a's result is in
                   "  exit 3;;\n"
                   "*d.r*) touch \"$start/d-started\";;\n"
                   "esac\n" + winningReport);

    RunResult failed = tornix(dir.path(), {"-f", "-q", "-j=3"});

    expectErrorSave(dir, failed, 9, 3, 1, 4);  // b, c and d left, a done
    expectResumedToTheEnd(dir, 2, 4);
}

// Two lanes, two runs per entry, in schedule order: a's runs start; the
// first ends and b's first run takes its lane, ends too, and b's second run
// starts, which lets a's second run end; b's second run then fails. b became
// the earliest unfinished entry with one result of its own already in: the
// save holds a's two wins alone, and b to play whole.
TEST(Lanes, AFailingRunSavesNoResultOfTheEntryItPlays) {
    TempDir dir;
    layOutTournament(dir, 2, 2, "40\n", "O\n");
    writeGame(dir, "case \"$*\" in\n"
                   "*a.r*)\n"
                   "  if ! mkdir \"$start/a-first\" 2>/dev/null; then\n"
                   "    while [ ! -e \"$start/b-second\" ]; do sleep 0.01; done\n"
                   "    echo \"${PWD##*/}\" > \"$start/a-lane.tmp\" && mv \"$start/a-lane.tmp\" \"$start/a-lane\"\n"
                   "  fi;;\n"
                   "*b.r*)\n"
                   "  if ! mkdir \"$start/b-first\" 2>/dev/null; then\n"
                   "    touch \"$start/b-second\"\n"
                   "    while [ ! -e \"$start/a-lane\" ]; do sleep 0.01; done\n"
                   "    while [ -e \"$start/torneo/$(cat \"$start/a-lane\")/t.r\" ]; do sleep 0.01; done\n"  // a's result is in
                   "    exit 3\n"
                   "  fi;;\n"
                   "esac\n" + winningReport);

    RunResult failed = tornix(dir.path(), {"-f", "-q", "-j=2"});

    expectErrorSave(dir, failed, 7, 1, 1, 7);  // b left, a done
    expectResumedToTheEnd(dir, 2, 2);
}

// ---- What a save keeps of the log and of the per-run table ----

// Face2Face, six opponents, three runs per entry: 18 runs. The game claims
// a run number of its own (1, 2, ... in launch order) and then plays as the
// stand-in does, except for the run named in "fail-at", which fails (and,
// with "block-save", first puts /dev/full where the save is written), and
// the run named in "garble-at", whose report (taken into the log before it
// is read) says a robot did not compile, and the run named in "hang-at",
// which waits until "release" is there.
constexpr long rollbackRuns = 18;

void layOutRollbackTournament(const TempDir& dir) {
    layOutTournament(dir, 6, 3, "5 10 20 40\n", "T\n");
    fs::create_directory(dir / "runs");
    writeGame(dir, "k=1; while ! mkdir \"$start/runs/$k\" 2>/dev/null; do k=$((k+1)); done\n"
                   "if [ -e \"$start/fail-at\" ] && [ \"$k\" -eq \"$(cat \"$start/fail-at\")\" ]; then\n"
                   "  [ -e \"$start/block-save\" ] && ln -s /dev/full \"$start/torneo.dat.tmp\"\n"
                   "  exit 3\n"
                   "fi\n"
                   "if [ -e \"$start/garble-at\" ] && [ \"$k\" -eq \"$(cat \"$start/garble-at\")\" ]; then\n"
                   "  '" CROBOTS_BIN "' \"$@\" | head -n 2\n"
                   "  exit 0\n"
                   "fi\n"
                   "if [ -e \"$start/hang-at\" ] && [ \"$k\" -eq \"$(cat \"$start/hang-at\")\" ]; then\n"
                   "  touch \"$start/hanging\"\n"
                   "  while [ ! -e \"$start/release\" ]; do sleep 0.05; done\n"
                   "  exit 3\n"
                   "fi\n"
                   "exec '" CROBOTS_BIN "' \"$@\"\n");
}

std::string outcomeOf(const LoggedRun& run) { return run.wins != 0 ? "vittoria" : run.ties != 0 ? "pareggio" : "sconfitta"; }

// Per value: runs, wins, ties, losses.
using ValueCounts = std::map<std::string, std::vector<long>>;

ValueCounts countsOfLog(const std::vector<LoggedRun>& runs) {
    ValueCounts counts;
    for (const LoggedRun& run : runs) {
        std::vector<long>& c = counts.try_emplace(run.value, std::vector<long>(4, 0)).first->second;
        ++c[0];
        ++c[run.wins != 0 ? 1 : run.ties != 0 ? 2 : 3];
    }
    return counts;
}

ValueCounts countsOfCsv(const std::string& csv) {
    ValueCounts counts;
    std::vector<std::string> rows = dosRows(csv);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::vector<std::string> fields;
        std::stringstream row(rows[i]);
        for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
        // A value never played has no run in the log.
        if (fields.at(1) == "0") continue;
        counts[fields.at(0)] = {std::stol(fields.at(1)), std::stol(fields.at(2)), std::stol(fields.at(3)), std::stol(fields.at(4))};
    }
    return counts;
}

// The per-run table holds, row for row, the runs of the log: numbered from
// 1, the robots in seat order, the value and how t.r ended.
void expectTableOfTheLog(const std::string& table, const std::vector<LoggedRun>& runs) {
    std::vector<std::string> rows = dosRows(table);
    ASSERT_EQ(rows.size(), runs.size() + 1);
    EXPECT_EQ(rows[0], "partita,fase,incontro,robot,valore,esito,secondo");
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::vector<std::string> fields;
        std::stringstream row(rows[i + 1]);
        for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
        ASSERT_EQ(fields.size(), 7u) << rows[i + 1];
        EXPECT_EQ(fields[0], std::to_string(i + 1));
        EXPECT_EQ(fields[1], "Face2Face");
        EXPECT_EQ(fields[4], runs[i].value) << "row " << i + 1;
        EXPECT_EQ(fields[5], outcomeOf(runs[i])) << "row " << i + 1;
        const std::string opponent = runs[i].opponents.at(0);
        EXPECT_TRUE(fields[3] == "t.r " + opponent || fields[3] == opponent + " t.r") << fields[3];
    }
}

// The log, replayed, gives the standings, the per-value table's counts and
// the per-run table; with `total` runs, every run once.
void expectLogToAgreeWithEveryFile(const TempDir& dir, std::size_t total) {
    std::vector<LoggedRun> runs = loggedRuns(readFile(dir / "torneo.log"));
    ASSERT_EQ(runs.size(), total);
    EXPECT_EQ(standings(readFile(dir / "torneo.sco")), replay({"5", "10", "20", "40"}, runs));
    EXPECT_EQ(countsOfCsv(readFile(dir / "torneo.csv")), countsOfLog(runs));
    expectTableOfTheLog(readFile(dir / "torneo.partite.csv"), runs);
}

// The runs a save counts: its entries done, three runs each.
std::size_t savedRuns(const TempDir& dir) {
    std::vector<std::string> rows = dosRows(readFile(dir / "torneo.dat"));
    // 9, mode, robots, matches, seven robots, then the entries left.
    const std::size_t left = static_cast<std::size_t>(savedRow(rows, 11));
    return static_cast<std::size_t>(savedRow(rows, 12 + left * 2)) * 3;
}

struct RollbackCase {
    int lanes;
    int failAt;  // the run that fails, late enough for the first entry to be done
};

void PrintTo(const RollbackCase& c, std::ostream* os) { *os << c.lanes << " lanes, run " << c.failAt << " fails"; }

class ErrorSaveRollback : public testing::TestWithParam<RollbackCase> {};

// A run fails: the runs of its entry that ended before it, and with lanes
// those of later entries, are thrown away by the save, in the log and in the
// per-run table as in the pool; the resume plays them again.
TEST_P(ErrorSaveRollback, LogAndTableHoldEveryCountedRunOnce) {
    TempDir dir;
    layOutRollbackTournament(dir);
    writeFile(dir / "fail-at", std::to_string(GetParam().failAt) + "\n");
    const std::string lanes = "-j=" + std::to_string(GetParam().lanes);

    RunResult failed = tornix(dir.path(), {"-f", "-q", lanes}, showingValues());

    ASSERT_EQ(failed.exitCode, 255) << failed.out;
    ASSERT_NE(failed.out.find("\nTorneo salvato: "), std::string::npos) << failed.out;
    const std::vector<LoggedRun> kept = loggedRuns(readFile(dir / "torneo.log"));
    EXPECT_EQ(kept.size(), savedRuns(dir));
    expectTableOfTheLog(readFile(dir / "torneo.partite.csv"), kept);

    RunResult resumed = tornix(dir.path(), {"-q", lanes}, showingValues());

    ASSERT_EQ(resumed.exitCode, 0) << resumed.out;
    expectLogToAgreeWithEveryFile(dir, rollbackRuns);
    EXPECT_FALSE(exists(dir / "torneo.dat"));
}

INSTANTIATE_TEST_SUITE_P(Lanes, ErrorSaveRollback, testing::Values(RollbackCase{1, 8}, RollbackCase{3, 14}),
                         [](const auto& info) { return "Lanes" + std::to_string(info.param.lanes); });

// The runs an interleaved save counts: the runs played of every entry.
std::size_t savedInterleavedRuns(const TempDir& dir) {
    std::vector<std::string> rows = dosRows(readFile(dir / "torneo.esi"));
    std::size_t at = 0;
    while (at < rows.size() && rows[at].rfind("corse ", 0) != 0) ++at;
    std::size_t runs = 0;
    for (std::size_t i = at + 1; i < rows.size(); ++i) runs += std::stoul(rows[i].substr(rows[i].find(' ') + 1));
    return runs;
}

struct GarbledCase {
    int lanes;
    bool interleaved;  // -s=bayes: the runs go by the evidence, and the save keeps every result applied
};

void PrintTo(const GarbledCase& c, std::ostream* os) { *os << c.lanes << " lanes" << (c.interleaved ? ", interleaved" : ""); }

class GarbledReportRollback : public testing::TestWithParam<GarbledCase> {};

// The failing run's report reaches the log before it is found wanting (a
// robot that did not compile): the save keeps no report of that run, in the
// classic order or the interleaved one, and after the resume the log holds
// every counted run once.
TEST_P(GarbledReportRollback, TheFailingRunsReportIsNotKept) {
    TempDir dir;
    layOutRollbackTournament(dir);
    writeFile(dir / "garble-at", "8\n");
    std::vector<std::string> args = {"-f", "-q", "-j=" + std::to_string(GetParam().lanes)};
    if (GetParam().interleaved) args.push_back("-s=bayes");

    RunResult failed = tornix(dir.path(), args, showingValues());

    ASSERT_EQ(failed.exitCode, 255) << failed.out;
    ASSERT_NE(failed.out.find("\nTorneo salvato: "), std::string::npos) << failed.out;
    const std::vector<LoggedRun> kept = loggedRuns(readFile(dir / "torneo.log"));
    EXPECT_EQ(kept.size(), GetParam().interleaved ? savedInterleavedRuns(dir) : savedRuns(dir));
    expectTableOfTheLog(readFile(dir / "torneo.partite.csv"), kept);
    fs::remove(dir / "garble-at");

    RunResult resumed = tornix(dir.path(), {"-q", "-j=" + std::to_string(GetParam().lanes)}, showingValues());

    ASSERT_EQ(resumed.exitCode, 0) << resumed.out;
    const std::vector<LoggedRun> runs = loggedRuns(readFile(dir / "torneo.log"));
    ASSERT_EQ(runs.size(), static_cast<std::size_t>(rollbackRuns));
    EXPECT_EQ(countsOfCsv(readFile(dir / "torneo.csv")), countsOfLog(runs));
    expectTableOfTheLog(readFile(dir / "torneo.partite.csv"), runs);
}

INSTANTIATE_TEST_SUITE_P(Lanes, GarbledReportRollback,
                         testing::Values(GarbledCase{1, false}, GarbledCase{1, true}, GarbledCase{3, true}),
                         [](const auto& info) {
                             return "Lanes" + std::to_string(info.param.lanes) + (info.param.interleaved ? "Interleaved" : "");
                         });

// No copy of the log or of the per-run table can be written at the error
// stop (a directory stands where each would go): the runs the save counts
// are their first bytes, so the save is taken all the same and the resume
// cuts both back to them.
TEST(Lanes, AnErrorSaveWithNoRoomForTheCopiesLeavesTheCutToTheResume) {
    TempDir dir;
    layOutRollbackTournament(dir);
    writeFile(dir / "fail-at", "8\n");
    fs::create_directory(dir / "torneo.log.tmp");
    fs::create_directory(dir / "torneo.partite.csv.tmp");

    RunResult failed = tornix(dir.path(), {"-f", "-q", "-j=1"}, showingValues());

    ASSERT_EQ(failed.exitCode, 255) << failed.out;
    ASSERT_NE(failed.out.find("\nTorneo salvato: "), std::string::npos) << failed.out;
    EXPECT_EQ(loggedRuns(readFile(dir / "torneo.log")).size(), 7u);  // the seventh is thrown away
    EXPECT_EQ(savedRuns(dir), 6u);
    fs::remove(dir / "torneo.log.tmp");
    fs::remove(dir / "torneo.partite.csv.tmp");

    RunResult resumed = tornix(dir.path(), {"-q", "-j=1"}, showingValues());

    ASSERT_EQ(resumed.exitCode, 0) << resumed.out;
    expectLogToAgreeWithEveryFile(dir, rollbackRuns);
}

// Saved by S after the first entry; the old save's files, byte for byte.
std::map<std::string, std::string> savedAfterTheFirstEntry(const TempDir& dir) {
    RunResult saved = tornix(dir.path(), {"-f", "-j=1"}, showingValues("xS"));
    EXPECT_EQ(saved.exitCode, 0) << saved.out;
    std::map<std::string, std::string> files;
    for (const char* name : {"torneo.dat", "torneo.mes", "torneo.esi"}) files[name] = readFile(dir / name);
    return files;
}

void expectSaveUnchanged(const TempDir& dir, const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) EXPECT_EQ(readFile(dir / name), bytes) << name;
    for (const auto& name : listTree(dir.path())) EXPECT_EQ(name.find("conferma"), std::string::npos) << name;
}

// The resumed tournament stops on an error whose own save cannot be
// written: the save it resumed is still there, and resumes to the end.
TEST(Lanes, AResumeWhoseSaveFailsKeepsTheSaveItResumed) {
    TempDir dir;
    layOutRollbackTournament(dir);
    const auto files = savedAfterTheFirstEntry(dir);
    writeFile(dir / "fail-at", "6\n");
    writeFile(dir / "block-save", "");

    RunResult failed = tornix(dir.path(), {"-q", "-j=1"}, showingValues());

    EXPECT_EQ(failed.exitCode, 255);
    EXPECT_NE(failed.out.find("Errore nel salvataggio!\n"), std::string::npos) << failed.out;
    expectSaveUnchanged(dir, files);
    fs::remove(dir / "torneo.dat.tmp");
    fs::remove(dir / "fail-at");

    RunResult resumed = tornix(dir.path(), {"-q", "-j=2"}, showingValues());

    ASSERT_EQ(resumed.exitCode, 0) << resumed.out;
    expectLogToAgreeWithEveryFile(dir, rollbackRuns);
    EXPECT_FALSE(exists(dir / "torneo.dat"));
}

// Killed in mid-resume: the save it resumed is there, the next start offers
// it again, and its resume cuts the log and the table back to the runs it
// counts before it goes on.
TEST(Lanes, AResumeKilledKeepsTheSaveItResumed) {
    TempDir dir;
    layOutRollbackTournament(dir);
    const auto files = savedAfterTheFirstEntry(dir);
    writeFile(dir / "hang-at", "8\n");
    {
        Background running(dir.path(), TORNIX_BIN, {"-q", "-j=1"}, showingValues());
        ASSERT_TRUE(waitUntil([&] { return exists(dir / "hanging"); }));
    }  // SIGKILL
    writeFile(dir / "release", "");
    expectSaveUnchanged(dir, files);
    EXPECT_GT(loggedRuns(readFile(dir / "torneo.log")).size(), 3u);
    ASSERT_TRUE(removeLeftWorkDir(dir / "torneo"));  // as the user is told to after a crash
    fs::remove(dir / "hang-at");

    RunResult offered = tornix(dir.path(), {"-f"}, showingValues("x"));
    EXPECT_NE(offered.out.find("\nHo trovato un salvataggio precedente !\n"), std::string::npos) << offered.out;
    ASSERT_EQ(offered.exitCode, 0) << offered.out;
    expectLogToAgreeWithEveryFile(dir, rollbackRuns);
}

// Seats played, won, tied and lost per value, as torneo.csv lists them.
struct SeatCounts {
    long played = 0, wins = 0, ties = 0, losses = 0;
    bool operator==(const SeatCounts&) const = default;
};

void PrintTo(const SeatCounts& c, std::ostream* os) {
    *os << c.played << " played: " << c.wins << "/" << c.ties << "/" << c.losses;
}

std::map<std::string, SeatCounts> csvCounts(const std::string& csv) {
    std::map<std::string, SeatCounts> counts;
    std::vector<std::string> rows = dosRows(csv);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::istringstream fields(rows[i]);
        std::string value, played, wins, ties, losses;
        std::getline(fields, value, ',');
        std::getline(fields, played, ',');
        std::getline(fields, wins, ',');
        std::getline(fields, ties, ',');
        std::getline(fields, losses, ',');
        counts[value] = {std::stol(played), std::stol(wins), std::stol(ties), std::stol(losses)};
    }
    return counts;
}

// Every value of `values` has its row, played or not.
std::map<std::string, SeatCounts> loggedCounts(const std::vector<std::string>& values, const std::vector<LoggedRun>& runs) {
    std::map<std::string, SeatCounts> counts;
    for (const std::string& v : values) counts[v] = {};
    for (const LoggedRun& run : runs) {
        SeatCounts& c = counts[run.value];
        ++c.played;
        if (run.wins != 0) ++c.wins;
        else if (run.ties != 0) ++c.ties;
        else ++c.losses;
    }
    return counts;
}

// A thousand runs in eight lanes, each game pausing 0 to 6 ms by its own
// process number before it plays, so that the runs end in an order of their
// own: every result is applied once, in the per-value counts as in the log,
// and the standings are the log's replay.
TEST(Lanes, AThousandRunsEndingAtRandomMomentsApplyEveryResultOnce) {
    TempDir dir;
    const std::vector<std::string> values = {"5", "10", "20", "40"};
    layOutTournament(dir, 10, 100, "5 10 20 40\n", "T\n");
    writeGame(dir, "CROBOTS_MATCH_MS=$(($$ % 7)) exec '" CROBOTS_BIN "' \"$@\"\n");

    RunResult r = tornix(dir.path(), {"-f", "-q", "-j=8"}, showingValues());

    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::vector<LoggedRun> runs = loggedRuns(readFile(dir / "torneo.log"));
    ASSERT_EQ(runs.size(), 1000u);
    EXPECT_EQ(csvCounts(readFile(dir / "torneo.csv")), loggedCounts(values, runs));
    EXPECT_EQ(standings(readFile(dir / "torneo.sco")), replay(values, runs));
    EXPECT_FALSE(exists(dir / "torneo"));
}


}  // namespace
