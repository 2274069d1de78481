// The side file beside a save: its exact text, a round trip, a save
// without one, and the damaged files that a resume refuses like a damaged
// save (WorkDir removed, save kept, exit code 255).
#include "persist/side_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "match/match_list.h"
#include "setup/workdir.h"
#include "state/tournament_state.h"
#include "support/e2e.h"
#include "support/e2e_fixtures.h"
#include "support/state_fixture.h"
#include "tuning/value_tallies.h"

namespace {

using e2e::dosLines;
using unit::Outcome;
using unit::runCaught;

class SideFileTest : public unit::StateTest {
protected:
    void SetUp() override {
        unit::StateTest::SetUp();
        // A resume reads the file with StartDir current and the WorkDir staged.
        standInWorkDir("torneo");
        enterStartDir();
        setPool({"35", "40", "40", "a,b"});
    }
    Outcome read(int32_t entriesDoneRow) {
        return runCaught([&] { readSideFile(entriesDoneRow); });
    }
};

TEST_F(SideFileTest, WritesAFormatLineThenTheSaveCounterThenARowPerValuePlayed) {
    tallySeat(state.valueTallies, "40", "0-1", SeatOutcome::win);
    tallySeat(state.valueTallies, "40", "0-2", SeatOutcome::loss);
    tallySeat(state.valueTallies, "40", "0-1", SeatOutcome::loss);
    tallySeat(state.valueTallies, "a,b", "0-1-2-3", SeatOutcome::tie);
    state.winReward = 5;
    state.drawReward = 1;
    state.lossPenalty = 2;
    state.clockOffset = 123456789;
    state.runsInTable = 4;
    state.keptLogBytes = 5000000000;
    state.keptTableBytes = 321;
    ASSERT_TRUE(writeSideFile("torneo.esi", 7));
    EXPECT_EQ(e2e::readFile(path("torneo.esi")),
              dosLines({"tornix-esiti 3", "salvataggio 7", "estrazione pool", "premio 5", "pareggio 1", "penalita 2", "orologio 123456789",
                        "partite 4", "log 5000000000", "tabella 321", "arresto 0", "valori 2", "40 1 0 2 2", "0-1 1 0 1", "0-2 0 0 1",
                        "a,b 0 1 0 1", "0-1-2-3 0 1 0", "corse 0"}));
    state.drawPolicy = 1;
    ASSERT_TRUE(writeSideFile("torneo.esi", 7));
    EXPECT_NE(e2e::readFile(path("torneo.esi")).find("\r\nestrazione bayes\r\n"), std::string::npos);
}

TEST_F(SideFileTest, ReadsBackWhatWasWritten) {
    ValueTally& forty = state.valueTallies.recordOf("40");
    // The total must be the sum of the entries set below, {10, 3, 0} plus {2, 0, 40}, because the
    // reader refuses a value whose entries do not add up. The record is filled before the next one
    // is asked for, so no reference is held across a call that may add a record.
    forty.total = {12, 3, 40};
    stratumOf(forty, "0-1") = {10, 3, 0};
    stratumOf(forty, "0-2-3-4") = {2, 0, 40};
    ValueTally& most = state.valueTallies.recordOf("35");
    // The largest count the file can carry: 2147483647 reads back, while 2147483648 is among the
    // damaged cases further down.
    most.total = {0, 0, 2147483647};
    stratumOf(most, "0-1") = {0, 0, 2147483647};
    ASSERT_TRUE(writeSideFile("torneo.esi", 31));
    // The copy is taken before the tallies are emptied, so whatever the comparison finds in the
    // state afterwards came from the file.
    ValueTallies written = state.valueTallies;
    state.valueTallies = {};
    Outcome o = read(31);
    ASSERT_EQ(o.code, -1) << o.out;
    EXPECT_EQ(o.out, "");
    ASSERT_EQ(state.valueTallies.values.size(), written.values.size());
    auto same = [](const OutcomeCounts& a, const OutcomeCounts& b) {
        EXPECT_EQ(a.wins, b.wins);
        EXPECT_EQ(a.ties, b.ties);
        EXPECT_EQ(a.losses, b.losses);
    };
    // Values and their entries are compared by position, so the order of the rows has to survive
    // the round trip as well as the counts.
    for (std::size_t i = 0; i < written.values.size(); ++i) {
        const ValueTally& got = state.valueTallies.values[i];
        EXPECT_EQ(got.value.view(), written.values[i].value.view());
        same(got.total, written.values[i].total);
        ASSERT_EQ(got.strata.size(), written.values[i].strata.size());
        for (std::size_t k = 0; k < got.strata.size(); ++k) {
            EXPECT_EQ(got.strata[k].entry.view(), written.values[i].strata[k].entry.view());
            same(got.strata[k].counts, written.values[i].strata[k].counts);
        }
    }
    // LF line ends and a blank line at the end are read too.
    e2e::writeFile(path("torneo.esi"), "tornix-esiti 2\nsalvataggio 31\nestrazione pool\nvalori 1\n35 1 2 3 1\n0-1 1 2 3\n\n");
    ASSERT_EQ(read(31).code, -1);
    // The tallies held two values from the read before and were not cleared in between. A size of
    // one shows that a read replaces them and does not add to them.
    EXPECT_EQ(state.valueTallies.values.size(), 1u);
}

// A value's count stops at the largest 32-bit number while its entries'
// counts go on each to their own: what was written reads back, the total
// being the entries' sum stopped the same way.
TEST_F(SideFileTest, CountsStoppedAtTheLargestNumberReadBack) {
    ValueTally& forty = state.valueTallies.recordOf("40");
    // The wins of the two entries below sum to 2200000000, past INT32_MAX (2147483647), so the
    // total stands at that limit. The losses stay under it and add up plainly, 1 + 2 = 3.
    forty.total = {INT32_MAX, 0, 3};
    stratumOf(forty, "0-1") = {2000000000, 0, 1};
    stratumOf(forty, "0-2") = {200000000, 0, 2};
    ASSERT_TRUE(writeSideFile("torneo.esi", 9));
    state.valueTallies = {};
    Outcome o = read(9);
    ASSERT_EQ(o.code, -1) << o.out;
    const ValueTally* got = state.valueTallies.find("40");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->total.wins, INT32_MAX);
    EXPECT_EQ(got->total.losses, 3);
    ASSERT_EQ(got->strata.size(), 2u);
    EXPECT_EQ(got->strata[0].counts.wins, 2000000000);
    EXPECT_EQ(got->strata[1].counts.wins, 200000000);
    // Below that number the entries must still add up exactly.
    const std::string head = "tornix-esiti 2\nsalvataggio 9\nestrazione pool\nvalori 1\n";
    // The entries' wins again come to 2200000000, which stops at 2147483647. The row says
    // 2147483646, one less, so it matches neither the true sum nor the stopped one and is refused.
    e2e::writeFile(path("torneo.esi"), head + "40 2147483646 0 0 2\n0-1 2000000000 0 0\n0-2 200000000 0 0\n");
    EXPECT_EQ(read(9).code, 255);
}

// The draw goes on as saved, unless the resuming command names one with -s.
TEST_F(SideFileTest, ThePolicyOfTheSaveHoldsUnlessASwitchNamesOne) {
    const std::string text = "tornix-esiti 2\nsalvataggio 3\nestrazione bayes\nvalori 0\n";
    e2e::writeFile(path("torneo.esi"), text);
    ASSERT_EQ(read(3).code, -1);
    EXPECT_EQ(state.drawPolicy, 1);
    // The first read left the policy at 1, so it is set back by hand. With drawPolicySet on, the
    // bayes row of the same file must then leave this 0 alone.
    state.drawPolicy = 0;
    state.drawPolicySet = 1;
    ASSERT_EQ(read(3).code, -1);
    EXPECT_EQ(state.drawPolicy, 0);
}

// Format 3 keeps the rewards (unless the resuming command gives them), the
// clock offset and how much of the log and of the per-run table the save
// counts; format 2 keeps none of them, and the start's own stay.
TEST_F(SideFileTest, TheKeptRowsOfASaveHoldUnlessASwitchGivesThem) {
    const std::string text = "tornix-esiti 3\nsalvataggio 3\nestrazione pool\npremio 5\npareggio 4\npenalita 2\n"
                             "orologio 16000000\npartite 12\nlog 5000000000\ntabella 640\narresto 0\nvalori 0\ncorse 0\n";
    e2e::writeFile(path("torneo.esi"), text);
    // Only the draw reward is marked as given by a switch: its 9 outlasts the 4 in the file, while
    // the win reward and the loss penalty take the file's 5 and 2.
    state.drawReward = 9;
    state.drawRewardSet = 1;
    ASSERT_EQ(read(3).code, -1);
    EXPECT_EQ(state.winReward, 5);
    EXPECT_EQ(state.drawReward, 9);
    EXPECT_EQ(state.lossPenalty, 2);
    EXPECT_EQ(state.clockOffset, 16000000);
    EXPECT_EQ(state.runsInTable, 12);
    EXPECT_EQ(state.keptLogBytes, 5000000000);
    EXPECT_EQ(state.keptTableBytes, 640);

    // These values differ from the ones the format 3 read has just restored, so finding them
    // unchanged after a format 2 read shows that it leaves them alone.
    state.winReward = 3;
    state.lossPenalty = 1;
    state.clockOffset = -1;
    e2e::writeFile(path("torneo.esi"), "tornix-esiti 2\nsalvataggio 3\nestrazione pool\nvalori 0\n");
    ASSERT_EQ(read(3).code, -1);
    EXPECT_EQ(state.winReward, 3);
    EXPECT_EQ(state.lossPenalty, 1);
    EXPECT_EQ(state.clockOffset, -1);
    // Unlike the clock offset, whose -1 was set by the test, the two lengths still held 5000000000
    // and 640 before this read. The read itself puts them to -1 when the format has no rows for
    // them.
    EXPECT_EQ(state.keptLogBytes, -1);
    EXPECT_EQ(state.keptTableBytes, -1);
}

// A missing side file is no damage: the read returns normally, drops the tallies already in memory
// and prints a notice. The second read, with quiet set, meets the same missing file and prints
// nothing.
TEST_F(SideFileTest, ASaveWithoutOneStartsEmptyAndSaysSoUnlessQuiet) {
    state.valueTallies.recordOf("40").total.wins = 5;  // what another tournament left
    Outcome o = read(3);
    EXPECT_EQ(o.code, -1);
    EXPECT_EQ(o.out, "\nNessun file torneo.esi: i risultati per valore ripartono da zero\n");
    EXPECT_TRUE(state.valueTallies.values.empty());
    state.quiet = 1;
    EXPECT_EQ(read(3).out, "");
}

TEST_F(SideFileTest, DamagedFilesAreRefusedLikeADamagedSave) {
    struct Case {
        const char* name;
        std::string text;
        std::string out = "\nErrore nel file torneo.esi\n";
    };
    const std::string head = "tornix-esiti 2\nsalvataggio 5\nestrazione pool\n";
    const std::string keptHead = "tornix-esiti 3\nsalvataggio 5\nestrazione pool\n";
    const std::vector<Case> cases = {
        {"empty", ""},
        {"another format", "tornix-esiti 1\nsalvataggio 5\nvalori 0\n"},
        {"no format line", "salvataggio 5\nestrazione pool\nvalori 0\n"},
        {"another save's counter", "tornix-esiti 2\nsalvataggio 4\nestrazione pool\nvalori 0\n"},
        {"no policy", "tornix-esiti 2\nsalvataggio 5\nvalori 0\n"},
        {"an unknown policy", "tornix-esiti 2\nsalvataggio 5\nestrazione caso\nvalori 0\n"},
        {"no row count", head},
        {"fewer rows than counted", head + "valori 2\n40 1 1 1 1\n0-1 1 1 1\n"},
        {"more rows than counted", head + "valori 1\n40 1 1 1 1\n0-1 1 1 1\n35 0 0 1 1\n0-1 0 0 1\n"},
        // The pool file may be the one cut short: both are named.
        {"a value not in the pool", head + "valori 1\n41 1 1 1 1\n0-1 1 1 1\n",
         "\nErrore nel file torneo.mes\nManca il valore 41, che il file torneo.esi conta\n"},
        {"a value twice", head + "valori 2\n40 1 1 1 1\n0-1 1 1 1\n40 1 1 1 1\n0-1 1 1 1\n"},
        {"a negative count", head + "valori 1\n40 -1 1 1 1\n0-1 -1 1 1\n"},
        {"a count past 32 bits", head + "valori 1\n40 2147483648 1 1 1\n0-1 2147483648 1 1\n"},
        {"a count that is no number", head + "valori 1\n40 1x 1 1 1\n0-1 1x 1 1\n"},
        {"a missing count", head + "valori 1\n40 1 1 1\n"},
        {"more rows than the pool has values", head + "valori 4\n"},
        {"a line far too long", head + "valori 1\n40 1 1 1 1" + std::string(200, ' ') + "\n0-1 1 1 1\n"},
        {"fewer entries than counted", head + "valori 1\n40 2 0 0 2\n0-1 2 0 0\n"},
        {"more entries than seats", head + "valori 1\n40 1 0 0 2\n0-1 1 0 0\n0-2 0 0 0\n"},
        {"entries that do not add up", head + "valori 1\n40 2 0 0 2\n0-1 1 0 0\n0-2 0 1 0\n"},
        {"an entry twice", head + "valori 1\n40 2 0 0 2\n0-1 1 0 0\n0-1 1 0 0\n"},
        {"an entry of three robots", head + "valori 1\n40 1 0 0 1\n0-1-2 1 0 0\n"},
        {"an entry out of order", head + "valori 1\n40 1 0 0 1\n2-0 1 0 0\n"},
        {"an entry with a robot past the table", head + "valori 1\n40 1 0 0 1\n0-25 1 0 0\n"},
        {"an entry that is no list", head + "valori 1\n40 1 0 0 1\n0--1 1 0 0\n"},
        {"an entry row with a count missing", head + "valori 1\n40 1 0 0 1\n0-1 1 0\n"},
        {"format 3 without its kept rows", "tornix-esiti 3\nsalvataggio 5\nestrazione pool\nvalori 0\n"},
        {"format 3 with a row missing", keptHead + "premio 3\npareggio 0\npenalita 1\norologio 7\npartite 2\nlog 9\nvalori 0\n"},
        {"format 3 with a reward past the pool", keptHead + "premio 19001\npareggio 0\npenalita 1\norologio 7\npartite 2\nlog 9\n"
                                                            "tabella 5\nvalori 0\n"},
        {"format 3 with a negative penalty", keptHead + "premio 3\npareggio 0\npenalita -1\norologio 7\npartite 2\nlog 9\n"
                                                         "tabella 5\nvalori 0\n"},
        {"format 3 with a length that is no number", keptHead + "premio 3\npareggio 0\npenalita 1\norologio 7\npartite 2\n"
                                                                 "log 9k\ntabella 5\nvalori 0\n"},
    };
    std::string save = "the save stays\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!workDirExists()) {
            standInWorkDir("torneo");
            enterStartDir();
        }
        e2e::writeFile(path("torneo.esi"), c.text);
        e2e::writeFile(path("torneo.dat"), save);
        Outcome o = read(5);
        EXPECT_EQ(o.code, 255);
        EXPECT_EQ(o.out, c.out);
        EXPECT_FALSE(workDirExists());
        EXPECT_EQ(e2e::readFile(path("torneo.esi")), c.text);
        EXPECT_EQ(e2e::readFile(path("torneo.dat")), save);
    }
}

}  // namespace

// An interleaved save keeps the stop of -x and the runs played of every
// entry, in the order of the save file's entries; -x on the resuming command
// wins over the saved stop, and rows that do not fit the saved entries are damage.
TEST_F(SideFileTest, StopAndRunsPerEntryReadBackForTheSavedEntries) {
    // Face2Face gives each entry two seats. The seats set here stay in place for every read below,
    // since the rows after corse are matched against the entries in the state.
    state.faceToFace = 1;
    state.robotCount = 3;
    seatOf(0, 0) = 0, seatOf(0, 1) = 2;
    seatOf(1, 0) = 1, seatOf(1, 1) = 0;  // seats in any order: the key is ascending
    state.stopTenths = 975;
    // The counts go by entry index: entry 0 holds seats 0 and 2 and gives "0-2 4", entry 1 holds 1
    // and 0 and gives "0-1 3". The rows keep the entries' order and are not sorted by key.
    state.entryRunsDone = {4, 3};
    ASSERT_TRUE(writeSideFile("torneo.esi", 0));
    EXPECT_EQ(e2e::readFile(path("torneo.esi")),
              dosLines({"tornix-esiti 3", "salvataggio 0", "estrazione pool", "premio 3", "pareggio 0", "penalita 1", "orologio 0",
                        "partite 0", "log 0", "tabella 0", "arresto 975", "valori 0", "corse 2", "0-2 4", "0-1 3"}));
    state.stopTenths = 0;
    state.entryRunsDone.clear();
    // The second argument is the number of entries in the save. The fixture's read() passes only
    // the counter, so this test calls the function directly.
    ASSERT_EQ(runCaught([&] { readSideFile(0, 2); }).code, -1);
    EXPECT_EQ(state.stopTenths, 975);
    EXPECT_EQ(state.entryRunsDone, (std::vector<int32_t>{4, 3}));
    state.stopTenths = 800;
    state.stopSet = 1;
    ASSERT_EQ(runCaught([&] { readSideFile(0, 2); }).code, -1);
    EXPECT_EQ(state.stopTenths, 800);
    const std::string kept = "premio 3\npareggio 0\npenalita 1\norologio 0\npartite 0\nlog 0\ntabella 0\n";
    const std::string head = "tornix-esiti 3\nsalvataggio 0\nestrazione pool\n" + kept + "arresto 975\nvalori 0\n";
    // The first case names the right two entries in the wrong order: 0-1 stands where entry 0,
    // seats 0 and 2, is due. The row's position has to agree with its key.
    const std::pair<const char*, std::string> damaged[] = {
        {"another entry", head + "corse 2\n0-1 4\n0-2 3\n"},
        {"fewer entries than saved", head + "corse 1\n0-2 4\n"},
        {"a count that is no number", head + "corse 2\n0-2 x\n0-1 3\n"},
        {"no runs row", head},
        {"a stop out of range", "tornix-esiti 3\nsalvataggio 0\nestrazione pool\n" + kept + "arresto 790\nvalori 0\ncorse 0\n"},
    };
    for (const auto& [name, text] : damaged) {
        SCOPED_TRACE(name);
        e2e::writeFile(path("torneo.esi"), text);
        // Only the exit code is compared here, so the WorkDir is not staged again between rounds.
        EXPECT_EQ(runCaught([&] { readSideFile(0, 2); }).code, 255);
    }
}

namespace {

std::string sideFileFixture(const std::string& name) { return std::string(FIXTURES_DIR) + "/side-files/" + name; }

void expectFixtureTallies() {
    const ValueTally* most = state.valueTallies.find("35");
    const ValueTally* forty = state.valueTallies.find("40");
    ASSERT_NE(most, nullptr);
    ASSERT_NE(forty, nullptr);
    EXPECT_EQ(most->total.wins, 3);
    EXPECT_EQ(most->total.ties, 1);
    EXPECT_EQ(most->total.losses, 2);
    ASSERT_EQ(most->strata.size(), 2u);
    EXPECT_EQ(forty->total.losses, 1);
}

}  // namespace

// Every version an earlier Tornix wrote still resumes: each its own rows,
// the start's values standing for the rows it does not have.
TEST_F(SideFileTest, EveryEarlierVersionIsRead) {
    e2e::writeFile(path("torneo.esi"), e2e::readFile(sideFileFixture("version-2.esi")));
    Outcome o = read(5);
    ASSERT_EQ(o.code, -1) << o.out;
    expectFixtureTallies();
    EXPECT_EQ(state.drawPolicy, 1);
    EXPECT_EQ(state.winReward, 3);
    EXPECT_EQ(state.clockOffset, -1);
    EXPECT_EQ(state.keptLogBytes, -1);
    EXPECT_EQ(state.stopTenths, 0);

    state.drawPolicy = 0;
    e2e::writeFile(path("torneo.esi"), e2e::readFile(sideFileFixture("version-3.esi")));
    o = read(5);
    ASSERT_EQ(o.code, -1) << o.out;
    expectFixtureTallies();
    EXPECT_EQ(state.drawPolicy, 1);
    EXPECT_EQ(state.winReward, 4);
    EXPECT_EQ(state.drawReward, 1);
    EXPECT_EQ(state.lossPenalty, 2);
    EXPECT_EQ(state.clockOffset, 4242);
    EXPECT_EQ(state.runsInTable, 7);
    EXPECT_EQ(state.keptLogBytes, 9000);
    EXPECT_EQ(state.keptTableBytes, 321);
    EXPECT_EQ(state.stopTenths, 975);
    EXPECT_TRUE(state.entryRunsDone.empty());
}

namespace {

bool readNumber(std::string_view word, int16_t& value) {
    int64_t number = 0;
    if (!kept::digitsUpTo(word, 5, INT16_MAX, number)) return false;
    value = static_cast<int16_t>(number);
    return true;
}

std::string numberText(int16_t value) { return std::to_string(value); }

}  // namespace

// A new kept switch is one more row of the table: saved with the next
// version when its value is not its absence's, read back on resuming unless
// the resuming command gives it, and absent from the files of every
// tournament that does not use it. (matchesOverride, kept by no row, stands
// in for the new switch's field.)
TEST_F(SideFileTest, ASwitchAddedToTheTableIsSavedAndResumed) {
    using TS = TournamentState;
    std::vector<KeptRow> rows(keptRows().begin(), keptRows().end());
    int16_t newest = sideFileBaseVersion;
    for (const KeptRow& row : rows) newest = std::max(newest, row.since);
    const int16_t next = static_cast<int16_t>(newest + 1);
    rows.push_back(keptSwitchRow<&TS::matchesOverride, &TS::matchesOverrideSet, numberText, readNumber>('z', "prova", next));
    tallySeat(state.valueTallies, "40", "0-1", SeatOutcome::win);

    // Unused, it leaves the file as it was.
    EXPECT_EQ(sideFileText(3, rows), sideFileText(3));

    state.matchesOverride = 12;
    const std::string text = sideFileText(3, rows);
    EXPECT_EQ(text.substr(0, text.find('\n')), "tornix-esiti " + std::to_string(next));
    EXPECT_NE(text.find("\narresto 0\n"), std::string::npos);
    EXPECT_NE(text.find("\nprova 12\nvalori 1\n"), std::string::npos);
    e2e::writeFile(path("torneo.esi"), text);

    state.matchesOverride = 0;
    ASSERT_EQ(runCaught([&] { readSideFile(3, -1, rows); }).code, -1);
    EXPECT_EQ(state.matchesOverride, 12);
    ASSERT_NE(state.valueTallies.find("40"), nullptr);
    state.matchesOverride = 30;
    state.matchesOverrideSet = 1;
    ASSERT_EQ(runCaught([&] { readSideFile(3, -1, rows); }).code, -1);
    EXPECT_EQ(state.matchesOverride, 30);

    // A file of the version before the row still reads, the start's value holding.
    state.matchesOverrideSet = 0;
    e2e::writeFile(path("torneo.esi"), e2e::readFile(sideFileFixture("version-3.esi")));
    state.valueTallies = {};
    ASSERT_EQ(runCaught([&] { readSideFile(5, -1, rows); }).code, -1);
    EXPECT_EQ(state.matchesOverride, 30);
    expectFixtureTallies();

    // Without the row, the program takes the newer file for a damaged one.
    e2e::writeFile(path("torneo.esi"), text);
    EXPECT_EQ(read(3).code, 255);
}
