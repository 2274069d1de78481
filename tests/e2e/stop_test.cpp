// The stop of -x and the interleaved schedule, with the real binary and the
// stand-in game, whose robot under test is as strong as its value: against
// opponents of strength 10 a value of 1000 wins 99 runs in 100, a value of 1
// one in eleven. Every run's value and opponents are read back from the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

struct LoggedRun {
    std::string value;                   // the strength of t.r, which is its value
    std::vector<std::string> opponents;  // in seat order
};

// With CROBOTS_SHOW_STRENGTH=stdout every report starts with the strength of
// each robot in seat order; the first of them after a report's scores starts a run.
std::vector<LoggedRun> loggedRuns(const std::string& log) {
    std::vector<LoggedRun> runs;
    std::istringstream lines(log);
    bool inScores = false;
    for (std::string line; std::getline(lines, line);) {
        std::size_t at = line.find(": strength ");
        if (at == std::string::npos) {
            inScores = inScores || line.find("Cumulative score:") != std::string::npos;
            continue;
        }
        if (inScores || runs.empty()) runs.emplace_back();
        inScores = false;
        std::string robot = line.substr(0, at);
        if (robot.rfind("Numero incontri=", 0) == 0) robot = robot.substr(robot.find_first_not_of("0123456789", 16));
        if (robot == "t.r") runs.back().value = line.substr(at + 11);
        else runs.back().opponents.push_back(robot);
    }
    return runs;
}

// Runs per entry: its opponents, sorted.
std::map<std::string, long> runsPerEntry(const std::vector<LoggedRun>& runs) {
    std::map<std::string, long> entries;
    for (LoggedRun run : runs) {
        std::sort(run.opponents.begin(), run.opponents.end());
        std::string key;
        for (const std::string& o : run.opponents) key += o + " ";
        ++entries[key];
    }
    return entries;
}

std::map<std::string, std::string> showingStrengths() { return {{"CROBOTS_SHOW_STRENGTH", "stdout"}}; }

std::string lastLine(const std::string& out) {
    std::string text = out;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text.substr(text.find_last_of('\n') + 1);
}

// "Torneo concluso dopo N partite su M: ..." gives N.
long runsAtStop(const std::string& line) {
    const std::string head = "Torneo concluso dopo ";
    if (line.rfind(head, 0) != 0) return -1;
    return std::stol(line.substr(head.size()));
}

// A value far better than the other: -x ends early with the stop line last
// under -q, and every file of a finished tournament written; with lanes the
// runs under way when it fires are ended, uncounted. (The pool's draw soon stops
// playing the weak value, so its stop waits for the copies to give it its
// seats: the bayes draw plays both.)
TEST(Stop, ABestValueFarAheadEndsTheTournamentEarly) {
    for (const char* lanes : {"-j=1", "-j=4"}) {
        SCOPED_TRACE(lanes);
        TempDir dir;
        layOutTournament(dir, 3, 200, "1 1000\n", "T\n");
        RunResult r = tornix(dir.path(), {"-q", "-f", "-x", "-s=bayes", lanes}, {.env = showingStrengths()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string line = lastLine(r.out);
        const long runs = runsAtStop(line);
        EXPECT_EQ(line, "Torneo concluso dopo " + std::to_string(runs) + " partite su 600: 1000 e' il valore migliore (95 %)");
        EXPECT_GE(runs, 30);
        EXPECT_LT(runs, 600);
        EXPECT_EQ(static_cast<long>(loggedRuns(readFile(dir / "torneo.log")).size()), runs);
        EXPECT_EQ(dosRows(readFile(dir / "torneo.sco")).at(0),
                  " Migliori valori dopo " + std::to_string(runs) + " partite su 600 (" + std::to_string(runs * 100 / 600) + " %):");
        EXPECT_TRUE(exists(dir / "torneo.csv"));
        EXPECT_TRUE(exists(dir / "torneo.svg"));
        EXPECT_FALSE(exists(dir / "torneo"));
        EXPECT_FALSE(exists(dir / "torneo.dat"));
    }
}

// On the final screen the stop line comes right before the verdict, at the
// switch's confidence.
TEST(Stop, TheLineComesBeforeTheVerdictAtTheSwitchsConfidence) {
    TempDir dir;
    layOutTournament(dir, 3, 200, "1 1000\n");
    RunResult r = tornix(dir.path(), {"-f", "-x=99.5", "-s=bayes"}, {.input = "\n\n"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::size_t stop = r.out.find("Torneo concluso dopo ");
    ASSERT_NE(stop, std::string::npos) << r.out;
    std::string rest = r.out.substr(stop);
    EXPECT_NE(rest.find(": 1000 e' il valore migliore (99.5 %)\n 1000 e' migliore di tutti gli altri valori (99.5 %)\n"),
              std::string::npos)
        << rest;
}

// -x is saved with the tournament, and the resume without it stops all the same.
TEST(Stop, IsKeptThroughSaveAndResume) {
    TempDir dir;
    layOutTournament(dir, 3, 200, "1 1000\n");
    ASSERT_EQ(tornix(dir.path(), {"-f", "-x=90", "-s=bayes"}, {.input = "xS"}).exitCode, 0);
    ASSERT_TRUE(exists(dir / "torneo.dat"));
    EXPECT_NE(readFile(dir / "torneo.esi").find("\r\narresto 900\r\n"), std::string::npos);
    RunResult r = tornix(dir.path(), {"-q", "torneo"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(lastLine(r.out).ends_with(" partite su 600: 1000 e' il valore migliore (90 %)")) << r.out;
    EXPECT_FALSE(exists(dir / "torneo.dat"));
}

// -s=bayes without -x plays the whole budget, the runs going where the
// evidence is: against b.r, which beats both values all but always, a run
// tells little, and it gets about a third of the runs (some 130) where the
// classic order gives it half. The rule, met long before the end, is the
// verdict's at the end.
TEST(Evidence, WithoutTheStopTheWholeBudgetIsPlayedWhereTheValuesDiffer) {
    TempDir dir;
    layOutTournament(dir, 2, 200, "1 1000\n", "T\n");
    writeFile(dir / "b.r", "/* strength: 10000000 */\n");
    RunResult r = tornix(dir.path(), {"-f", "-s=bayes"}, {.input = "\n\n", .env = showingStrengths()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("Torneo concluso"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n 1000 e' migliore di tutti gli altri valori (95 %)\n"), std::string::npos) << r.out;
    std::vector<LoggedRun> runs = loggedRuns(readFile(dir / "torneo.log"));
    ASSERT_EQ(runs.size(), 400u);
    long againstB = std::count_if(runs.begin(), runs.end(), [](const LoggedRun& run) { return run.opponents == std::vector<std::string>{"b.r"}; });
    EXPECT_GT(againstB, 0);
    EXPECT_LT(againstB, 175);
}

// Values that play alike give the rule nothing to stop on: the whole
// schedule is played, every entry its runs.
TEST(Stop, EqualValuesPlayTheWholeSchedule) {
    TempDir dir;
    layOutTournament(dir, 3, 30, "10 +10 10+0\n", "T\n");
    RunResult r = tornix(dir.path(), {"-q", "-f", "-x=99.9", "-s=bayes"}, {.env = showingStrengths()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("Torneo concluso"), std::string::npos) << r.out;
    std::vector<LoggedRun> runs = loggedRuns(readFile(dir / "torneo.log"));
    EXPECT_EQ(runs.size(), 90u);
}

// The runs a tally file's "corse" rows say were played, entry by entry.
long runsSaved(const std::string& esi) {
    std::size_t at = esi.find("\r\ncorse ");
    if (at == std::string::npos) return -1;
    std::istringstream rows(esi.substr(at + 2));
    std::string word;
    long entries = 0, runs = 0;
    rows >> word >> entries;
    for (long e = 0; e < entries; ++e) {
        long n = 0;
        rows >> word >> n;
        runs += n;
    }
    return runs;
}

// -s=bayes without -x saved with runs under way in three lanes, resumed
// with two and saved again, then played to its end with four: each save
// records exactly the runs its log holds, and the whole budget is played,
// every run once. The runs go where the evidence asks, so the entries need
// not get ten each, but every one is met.
TEST(Interleaved, SaveAndResumeWithLanesPlayEveryRunOwedOnce) {
    TempDir dir;
    layOutTournament(dir, 4, 10, "5 10 20 40\n", "T\n");
    RunResult first = tornix(dir.path(), {"-f", "-s=bayes", "-j=3"}, {.input = "xS", .env = showingStrengths()});
    ASSERT_EQ(first.exitCode, 0) << first.out;
    ASSERT_TRUE(exists(dir / "torneo.dat"));
    std::string esi = readFile(dir / "torneo.esi");
    EXPECT_NE(esi.find("\r\ncorse 4\r\n"), std::string::npos) << esi;
    const long saved = static_cast<long>(loggedRuns(readFile(dir / "torneo.log")).size());
    EXPECT_GE(saved, 1);
    EXPECT_LE(saved, 3);
    EXPECT_EQ(runsSaved(esi), saved);

    RunResult second = tornix(dir.path(), {"-q", "-j=2", "torneo"}, {.input = "S", .env = showingStrengths()});
    ASSERT_EQ(second.exitCode, 0) << second.out;
    ASSERT_TRUE(exists(dir / "torneo.dat"));
    const long savedAgain = static_cast<long>(loggedRuns(readFile(dir / "torneo.log")).size());
    EXPECT_GT(savedAgain, saved);
    EXPECT_EQ(runsSaved(readFile(dir / "torneo.esi")), savedAgain);

    RunResult last = tornix(dir.path(), {"-q", "-j=4", "torneo"}, {.env = showingStrengths()});
    ASSERT_EQ(last.exitCode, 0) << last.out;
    EXPECT_FALSE(exists(dir / "torneo.dat"));
    std::vector<LoggedRun> runs = loggedRuns(readFile(dir / "torneo.log"));
    ASSERT_EQ(runs.size(), 40u);
    EXPECT_EQ(runsPerEntry(runs).size(), 4u);
    EXPECT_EQ(dosRows(readFile(dir / "torneo.sco")).at(0), " Migliori valori dopo 40 partite su 40 (100 %):");
}

// A save of -s=bayes resumed with -s=pool goes on in rounds: every entry is
// brought up to its runs, and the budget is played to its last run.
TEST(Interleaved, ResumedWithThePoolsDrawTheRoundsPlayTheRest) {
    TempDir dir;
    layOutTournament(dir, 4, 10, "5 10 20 40\n", "T\n");
    ASSERT_EQ(tornix(dir.path(), {"-f", "-s=bayes"}, {.input = "xS", .env = showingStrengths()}).exitCode, 0);
    ASSERT_TRUE(exists(dir / "torneo.dat"));
    RunResult last = tornix(dir.path(), {"-q", "-s=pool", "-j=3", "torneo"}, {.env = showingStrengths()});
    ASSERT_EQ(last.exitCode, 0) << last.out;
    std::vector<LoggedRun> runs = loggedRuns(readFile(dir / "torneo.log"));
    ASSERT_EQ(runs.size(), 40u);
    std::map<std::string, long> entries = runsPerEntry(runs);
    EXPECT_EQ(entries.size(), 4u);
    for (const auto& [entry, n] : entries) EXPECT_EQ(n, 10) << entry;
}

// Saved in the Face2Face phase of -a, the resume finishes that phase with
// the runs still owed and then plays the 4vs4 phase whole.
TEST(Interleaved, ASaveInTheFirstPhaseResumesIntoTheSecond) {
    TempDir dir;
    layOutTournament(dir, 4, 2, "5 10 20 40\n", "T\n");
    RunResult first = tornix(dir.path(), {"-a=3", "-s=bayes"}, {.input = "xS", .env = showingStrengths()});
    ASSERT_EQ(first.exitCode, 0) << first.out;
    ASSERT_TRUE(exists(dir / "torneo.dat"));
    RunResult last = tornix(dir.path(), {"-q", "-j=3", "torneo"}, {.env = showingStrengths()});
    ASSERT_EQ(last.exitCode, 0) << last.out;
    long pairings = 0, foursomes = 0;
    for (const LoggedRun& run : loggedRuns(readFile(dir / "torneo.log"))) ++(run.opponents.size() == 1 ? pairings : foursomes);
    EXPECT_EQ(pairings, 12);
    EXPECT_EQ(foursomes, 8);
}

// The seventh run of an interleaved schedule fails: the error save keeps
// the six results applied, and the resume plays exactly the runs still owed
// (the budget's, wherever the evidence puts them).
TEST(Interleaved, AnErrorStopSavesTheRunsAppliedAndTheResumeOwesTheRest) {
    TempDir dir;
    layOutTournament(dir, 3, 5, "5 10 20 40\n", "T\n");
    fs::rename(dir / "crobots.exe", dir / "real-game");
    writeFile(dir / "crobots.exe", "#!/bin/sh\nstart='" + dir.path() + "'\n"
                                   "echo x >> \"$start/count\"\n"
                                   "[ \"$(wc -l < \"$start/count\")\" -eq 7 ] && exit 3\n"
                                   "exec \"$start/real-game\" \"$@\"\n");
    makeRunnable(dir / "crobots.exe");
    RunResult failed = tornix(dir.path(), {"-q", "-f", "-s=bayes"}, {.env = showingStrengths()});
    ASSERT_EQ(failed.exitCode, 255) << failed.out;
    ASSERT_TRUE(exists(dir / "torneo.dat")) << failed.out;
    EXPECT_EQ(loggedRuns(readFile(dir / "torneo.log")).size(), 6u);
    RunResult resumed = tornix(dir.path(), {"-q", "torneo"}, {.env = showingStrengths()});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.out;
    std::vector<LoggedRun> runs = loggedRuns(readFile(dir / "torneo.log"));
    ASSERT_EQ(runs.size(), 15u);
    EXPECT_EQ(runsPerEntry(runs).size(), 3u);
}

}  // namespace

// Two values tie at the top: without a tolerance the rule never tells them
// apart (EqualValuesPlayTheWholeSchedule), with -e it stops on either one,
// saying so on the stop line, in the verdict and in the chart.
TEST(Tolerance, ATieAtTheTopStopsOnEitherOfTheTwo) {
    TempDir dir;
    layOutTournament(dir, 3, 400, "1 1000 +1000\n");
    RunResult r = tornix(dir.path(), {"-f", "-x", "-e=10", "-s=bayes"}, {.input = "\n\n"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::size_t stop = r.out.find("Torneo concluso dopo ");
    ASSERT_NE(stop, std::string::npos) << r.out;
    std::string line = r.out.substr(stop, r.out.find('\n', stop) - stop);
    const long runs = runsAtStop(line);
    EXPECT_LT(runs, 1200);
    const std::string head = "Torneo concluso dopo " + std::to_string(runs) + " partite su 1200: ";
    const std::string named = line.substr(head.size(), line.find(' ', head.size()) - head.size());
    EXPECT_TRUE(named == "1000" || named == "+1000") << line;
    EXPECT_EQ(line, head + named + " e' entro 10 punti dal migliore (95 %)");
    EXPECT_NE(r.out.find(line + "\n " + named + " e' entro 10 punti dal migliore (95 %)\n"), std::string::npos) << r.out;
    EXPECT_NE(readFile(dir / "torneo.svg").find(named + " e&apos; entro 10 punti dal migliore (95 %)"), std::string::npos);
}

// -e is saved with the tournament (the side file's version 4) and kept by a
// resume without it; -e given again on the resume wins, and -e=0 is no
// tolerance: the side file and the words of today.
TEST(Tolerance, IsKeptThroughSaveAndResumeUnlessGivenAgain) {
    for (const char* again : {"", "-e=0"}) {
        SCOPED_TRACE(again);
        TempDir dir;
        layOutTournament(dir, 3, 200, "1 1000\n");
        ASSERT_EQ(tornix(dir.path(), {"-f", "-x=90", "-e=2.5", "-s=bayes"}, {.input = "xS"}).exitCode, 0);
        ASSERT_TRUE(exists(dir / "torneo.dat"));
        const std::string esi = readFile(dir / "torneo.esi");
        EXPECT_EQ(dosRows(esi).at(0), "tornix-esiti 4");
        EXPECT_NE(esi.find("\r\narresto 900\r\ntolleranza 25\r\nvalori "), std::string::npos) << esi;
        std::vector<std::string> args{"-q"};
        if (*again != '\0') args.push_back(again);
        args.push_back("torneo");
        RunResult r = tornix(dir.path(), args);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string words = *again == '\0' ? ": 1000 e' entro 2.5 punti dal migliore (90 %)" : ": 1000 e' il valore migliore (90 %)";
        EXPECT_TRUE(lastLine(r.out).ends_with(" partite su 600" + words)) << r.out;
    }
}

// -e=0 is the program without -e: a save writes the side file of today.
TEST(Tolerance, ZeroSavesTheSideFileOfToday) {
    TempDir dir;
    layOutTournament(dir, 3, 200, "1 1000\n");
    ASSERT_EQ(tornix(dir.path(), {"-f", "-x=90", "-e=0", "-s=bayes"}, {.input = "xS"}).exitCode, 0);
    const std::string esi = readFile(dir / "torneo.esi");
    EXPECT_EQ(dosRows(esi).at(0), "tornix-esiti 3");
    EXPECT_EQ(esi.find("tolleranza"), std::string::npos);
    EXPECT_NE(esi.find("\r\narresto 900\r\nvalori "), std::string::npos) << esi;
}
