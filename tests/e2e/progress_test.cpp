// The "In corso" line off a terminal: a batch log gets a line when the text
// changes, not one per game run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;


// Three entries of four runs each: one line per entry, where every run
// printed one before.
TEST(ProgressLine, OffATerminalOneLinePerEntry) {
    TempDir dir;
    layOutProvaTournament(dir, 3, 4, "O\n");

    RunResult r = tornix(dir.path(), {"-q", "-f", "prova"});

    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "In corso: Match 1 su 3\nIn corso: Match 2 su 3\nIn corso: Match 3 su 3\n");
}

// With lanes the runs of two entries may start in turn: the line tells the
// highest entry started, so it never goes back, and each entry has one line.
TEST(ProgressLine, OffATerminalWithLanesNeverGoesBack) {
    TempDir dir;
    layOutProvaTournament(dir, 3, 4, "O\n");

    RunResult r = tornix(dir.path(), {"-q", "-f", "-j=3", "prova"});

    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "In corso: Match 1 su 3\nIn corso: Match 2 su 3\nIn corso: Match 3 su 3\n");
}

// A resume prints its first run's line, then one per entry as before.
TEST(ProgressLine, OffATerminalAResumeShowsItsFirstRun) {
    TempDir dir;
    layOutProvaTournament(dir, 3, 2, "O\n");
    RunResult first = tornix(dir.path(), {"-f", "prova"}, {.input = "xS"});
    ASSERT_EQ(first.exitCode, 0) << first.out;
    ASSERT_EQ(occurrences(first.out, "In corso: Match 1 su 3\n"), 1) << first.out;
    ASSERT_TRUE(exists(dir / "prova.dat"));

    RunResult second = tornix(dir.path(), {"-q", "prova"});

    ASSERT_EQ(second.exitCode, 0) << second.out;
    EXPECT_EQ(second.out, "In corso: Match 2 su 3\nIn corso: Match 3 su 3\n");
}

// Each phase of -a is a schedule of its own and starts with its own line.
TEST(ProgressLine, OffATerminalEachPhaseShowsItsEntries) {
    TempDir dir;
    layOutProvaTournament(dir, 3, 2, "O\n");

    RunResult r = tornix(dir.path(), {"-q", "-a", "prova"});

    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "In corso: Match 1 su 3\nIn corso: Match 2 su 3\nIn corso: Match 3 su 3\nIn corso: Match 1 su 1\n");
}
