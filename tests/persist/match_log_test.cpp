// The match log's set-up: the loop's two adjustments, the header and its
// count, the second phase's separator, continued logs, the counting program
// dropped under -q, and a log that cannot be created.
#include "persist/match_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "match/tournament_start.h"
#include "state/tournament_state.h"
#include "support/e2e.h"
#include "support/state_fixture.h"

namespace fs = std::filesystem;

namespace {

using unit::Outcome;
using unit::runCaught;

const std::string header = "Torneo gestito da Tornix v1.0 - metodo Sarvel di Dravenko\n";

class MatchLogTest : public unit::StateTest {
protected:
    void SetUp() override {
        unit::StateTest::SetUp();
        state.tournamentName.set("torneo");
        state.reportInterval = 5;
    }

    // As the loop's set-up opens it, after its two adjustments.
    Outcome open(int32_t entryCount) {
        return runCaught([entryCount] {
            settleRunsPerEntry();
            openMatchLog(entryCount);
        });
    }

    std::string log() {
        if (state.logStream) state.logStream->flush();
        return e2e::readFile(path("torneo.log"));
    }
};

// The count is runs per entry × entries × matches per run, after the loop
// has moved an undecided match count into the runs per entry.
TEST_F(MatchLogTest, HeaderCountsTheMatchesOfThisSchedule) {
    struct Case {
        int16_t repeats, perRun;
        int32_t entries;
        int16_t repeatsAfter, perRunAfter;
        const char* count;
    };
    const Case cases[] = {
        {3, 1, 10, 3, 1, "30"},
        {0, 3, 10, 3, 1, "30"},      // the loop's adjustment comes first
        {1, 7, 10, 1, 7, "70"},      // one run with all the matches
        {0, 5, 0, 5, 1, "0"},
        {0, 99, 2024, 99, 1, "200376"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.repeats << " runs x " << c.entries << " entries x " << c.perRun);
        unit::resetState();
        state.tournamentName.set("torneo");
        state.logMode = 1;
        state.repeatsPerEntry = c.repeats;
        state.matchesPerRun = c.perRun;
        Outcome o = open(c.entries);
        ASSERT_EQ(o.code, -1) << o.out;
        EXPECT_EQ(state.repeatsPerEntry, c.repeatsAfter);
        EXPECT_EQ(state.matchesPerRun, c.perRunAfter);
        // Single LF line breaks, and no line break after the number.
        EXPECT_EQ(log(), header + "Numero incontri=" + c.count);
        state.logStream.reset();
    }
}

TEST_F(MatchLogTest, RefreshIntervalOfZeroBecomesOne) {
    state.reportInterval = 0;
    state.repeatsPerEntry = 1;
    ASSERT_EQ(open(4).code, -1);
    EXPECT_EQ(state.reportInterval, 1);
    state.reportInterval = 8;
    ASSERT_EQ(open(4).code, -1);
    EXPECT_EQ(state.reportInterval, 8);
}

TEST_F(MatchLogTest, WithoutALogNothingIsWritten) {
    state.matchesPerRun = 4;
    ASSERT_EQ(open(10).code, -1);
    EXPECT_EQ(state.logStream, nullptr);
    EXPECT_FALSE(fs::exists(path("torneo.log")));
    EXPECT_EQ(state.repeatsPerEntry, 4) << "the adjustments happen without a log too";
    EXPECT_EQ(state.matchesPerRun, 1);
}

TEST_F(MatchLogTest, NewLogReplacesAnEarlierOne) {
    e2e::writeFile(path("torneo.log"), "old tournament\n");
    state.logMode = 1;
    state.repeatsPerEntry = 2;
    state.matchesPerRun = 1;
    ASSERT_EQ(open(3).code, -1);
    EXPECT_EQ(log(), header + "Numero incontri=6");
}

TEST_F(MatchLogTest, SecondPhaseAppendsTheSeparatorAndAHeader) {
    const std::string firstPhase = header + "Numero incontri=4" + "\r\n(1) t.r: wins=1 ties=0\r\n";
    e2e::writeFile(path("torneo.log"), firstPhase);
    state.logMode = 1;
    state.twoPhase = 1;
    state.faceToFace = 0;
    state.repeatsPerEntry = 1;
    state.matchesPerRun = 2;
    ASSERT_EQ(open(4).code, -1);
    EXPECT_EQ(log(), firstPhase + "\n\n----------\n\n\n" + header + "Numero incontri=8");
    EXPECT_EQ(state.twoPhase, 0) << "the rest of the run is a plain 4vs4 tournament";
}

// The Face2Face phase of a two-phase run starts its log afresh, without separator.
TEST_F(MatchLogTest, FirstPhaseStartsAFreshLog) {
    e2e::writeFile(path("torneo.log"), "old\n");
    state.logMode = 1;
    state.twoPhase = 1;
    state.faceToFace = 1;
    state.repeatsPerEntry = 1;
    state.matchesPerRun = 1;
    ASSERT_EQ(open(4).code, -1);
    EXPECT_EQ(log(), header + "Numero incontri=4");
    EXPECT_EQ(state.twoPhase, 1);
}

TEST_F(MatchLogTest, ResumedLogIsContinuedWithoutHeader) {
    e2e::writeFile(path("torneo.log"), "earlier runs");
    state.logMode = 2;
    state.repeatsPerEntry = 1;
    state.matchesPerRun = 1;
    ASSERT_EQ(open(4).code, -1);
    ASSERT_NE(state.logStream, nullptr);
    state.logStream->write("+more");
    EXPECT_EQ(log(), "earlier runs+more");
}

TEST_F(MatchLogTest, QuietDropsACountingProgramWithoutLog) {
    state.quiet = 1;
    state.counterCommand.set("puntex torneo /a");
    state.repeatsPerEntry = 1;
    Outcome o = open(4);
    ASSERT_EQ(o.code, -1);
    EXPECT_EQ(o.out, "") << "no question under -q";
    EXPECT_TRUE(state.counterCommand.empty());
    EXPECT_EQ(state.logMode, 0);
    EXPECT_FALSE(fs::exists(path("torneo.log")));

    // With a log the counting program stays.
    state.counterCommand.set("puntex torneo /a");
    state.logMode = 1;
    ASSERT_EQ(open(4).code, -1);
    EXPECT_EQ(state.counterCommand.view(), "puntex torneo /a");
}

// The staged tools go, the WorkDir with its robots stays.
TEST_F(MatchLogTest, LogThatCannotBeCreatedStops) {
    fs::create_directory(path("torneo"));
    e2e::writeFile(path("torneo/crobots.exe"), "game");
    e2e::writeFile(path("torneo/ppc.exe"), "pre");
    e2e::writeFile(path("torneo/b.r"), "robot");
    fs::create_directory(path("torneo.log"));  // no file can take its name
    state.logMode = 1;
    state.repeatsPerEntry = 1;
    Outcome o = open(4);
    EXPECT_EQ(o.code, 255);
    EXPECT_EQ(o.out, "\n\nNon riesco a creare il file di log.\n");
    EXPECT_EQ(e2e::listTree(path("torneo")), (std::vector<std::string>{"b.r"}));
}

}  // namespace
