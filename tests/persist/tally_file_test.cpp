// The tally file beside a save: its exact text, a round trip, a save
// without one, and the damaged files that a resume refuses like a damaged
// save (WorkDir removed, save kept, exit code 255).
#include "persist/tally_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/workdir.h"
#include "state/tournament_state.h"
#include "support/e2e.h"
#include "support/e2e_fixtures.h"
#include "support/state_fixture.h"

namespace {

using e2e::dosLines;
using unit::Outcome;
using unit::runCaught;

// Runs the tally file's writer and reader in a scratch directory and checks the shared state, the
// messages and the files left behind. Each test starts with a staged WorkDir and a small pool,
// then either fills state.valueTallies and writes torneo.esi or puts the file's text there by
// hand. read() loads it with the save counter that the resume expects and hands back an Outcome,
// whose code is -1 when the call returns normally.
class TallyFileTest : public unit::StateTest {
protected:
    void SetUp() override {
        // The base set-up goes first, since the steps after it work on the state and directories
        // it prepares.
        unit::StateTest::SetUp();
        // A resume reads the file with StartDir current and the WorkDir staged.
        standInWorkDir("torneo");
        enterStartDir();
        // The pool has four entries but three distinct values, as 40 stands twice. The comma in
        // "a,b" shows that a row is split at spaces only.
        setPool({"35", "40", "40", "a,b"});
    }
    // Only the counter is passed; a file whose salvataggio line holds another number is refused.
    Outcome read(int32_t entriesDone) {
        return runCaught([&] { readTallyFile(entriesDone); });
    }
};

TEST_F(TallyFileTest, WritesAFormatLineThenTheSaveCounterThenARowPerValuePlayed) {
    tallySeat("40", SeatOutcome::win);
    tallySeat("40", SeatOutcome::loss);
    tallySeat("a,b", SeatOutcome::tie);
    ASSERT_TRUE(writeTallyFile("torneo.esi", 7));
    // The counts of a row are wins, ties, losses: one win and one loss for 40 give "40 1 0 1". 35
    // was never played and gets no row.
    EXPECT_EQ(e2e::readFile(path("torneo.esi")), dosLines({"tornix-esiti 1", "salvataggio 7", "valori 2", "40 1 0 1", "a,b 0 1 0"}));
}

TEST_F(TallyFileTest, ReadsBackWhatWasWritten) {
    state.valueTallies.recordOf("40").total = {12, 3, 40};
    // 2147483647 is the largest count a row may hold; one more is refused as damage.
    state.valueTallies.recordOf("35").total = {0, 0, 2147483647};
    ASSERT_TRUE(writeTallyFile("torneo.esi", 31));
    ValueTallies written = state.valueTallies;
    // Emptied first, so that what is compared below can only have come from the file.
    state.valueTallies = {};
    Outcome o = read(31);
    ASSERT_EQ(o.code, -1) << o.out;
    EXPECT_EQ(o.out, "");
    ASSERT_EQ(state.valueTallies.values.size(), written.values.size());
    // Comparing by index checks the order of the rows as well as their counts.
    for (std::size_t i = 0; i < written.values.size(); ++i) {
        EXPECT_EQ(state.valueTallies.values[i].value.view(), written.values[i].value.view());
        EXPECT_EQ(state.valueTallies.values[i].total.wins, written.values[i].total.wins);
        EXPECT_EQ(state.valueTallies.values[i].total.ties, written.values[i].total.ties);
        EXPECT_EQ(state.valueTallies.values[i].total.losses, written.values[i].total.losses);
    }
    // LF line ends and a blank line at the end are read too.
    e2e::writeFile(path("torneo.esi"), "tornix-esiti 1\nsalvataggio 31\nvalori 1\n35 1 2 3\n\n");
    ASSERT_EQ(read(31).code, -1);
    // The two values of the earlier read are gone: a read replaces the tallies, it does not add to
    // them.
    EXPECT_EQ(state.valueTallies.values.size(), 1u);
}

TEST_F(TallyFileTest, ASaveWithoutOneStartsEmptyAndSaysSoUnlessQuiet) {
    state.valueTallies.recordOf("40").total.wins = 5;  // what another tournament left
    Outcome o = read(3);
    EXPECT_EQ(o.code, -1);
    EXPECT_EQ(o.out, "\nNessun file torneo.esi: i risultati per valore ripartono da zero\n");
    // The five wins set above must not leak into the resumed tournament.
    EXPECT_TRUE(state.valueTallies.values.empty());
    state.quiet = 1;
    EXPECT_EQ(read(3).out, "");
}

TEST_F(TallyFileTest, DamagedFilesAreRefusedLikeADamagedSave) {
    struct Case {
        const char* name;
        std::string text;
    };
    // A valid start for read(5), so the cases built on it are refused for what follows it.
    const std::string head = "tornix-esiti 1\nsalvataggio 5\n";
    const std::vector<Case> cases = {
        {"empty", ""},
        {"another format", "tornix-esiti 2\nsalvataggio 5\nvalori 0\n"},
        {"no format line", "salvataggio 5\nvalori 0\n"},
        {"another save's counter", "tornix-esiti 1\nsalvataggio 4\nvalori 0\n"},
        {"no row count", head},
        {"fewer rows than counted", head + "valori 2\n40 1 1 1\n"},
        {"more rows than counted", head + "valori 1\n40 1 1 1\n35 0 0 1\n"},
        {"a value not in the pool", head + "valori 1\n41 1 1 1\n"},
        {"a value twice", head + "valori 2\n40 1 1 1\n40 1 1 1\n"},
        {"a negative count", head + "valori 1\n40 -1 1 1\n"},
        {"a count past 32 bits", head + "valori 1\n40 2147483648 1 1\n"},
        {"a count that is no number", head + "valori 1\n40 1x 1 1\n"},
        {"a missing count", head + "valori 1\n40 1 1\n"},
        {"more rows than the pool has values", head + "valori 4\n"},
        {"a line far too long", head + "valori 1\n40 1 1 1" + std::string(200, ' ') + "\n"},
    };
    std::string save = "the save stays\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refusal removes the WorkDir, so each later case has to stage it again before it reads.
        if (!workDirExists()) {
            standInWorkDir("torneo");
            enterStartDir();
        }
        e2e::writeFile(path("torneo.esi"), c.text);
        e2e::writeFile(path("torneo.dat"), save);
        Outcome o = read(5);
        EXPECT_EQ(o.code, 255);
        EXPECT_EQ(o.out, "\nErrore nel file torneo.esi\n");
        EXPECT_FALSE(workDirExists());
        // The refused file is left byte for byte as it was, like the save beside it.
        EXPECT_EQ(e2e::readFile(path("torneo.esi")), c.text);
        EXPECT_EQ(e2e::readFile(path("torneo.dat")), save);
    }
}

}  // namespace
