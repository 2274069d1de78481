// The save file: the rows written for every kind of tournament, saves that
// cannot be written, the reading of the rows after the head (option rows,
// damaged saves, the log check), and whole round trips through a resume.
#include "persist/save_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "match/match_list.h"
#include "match/tournament_start.h"
#include "persist/match_log.h"
#include "setup/command_file.h"
#include "setup/workdir.h"
#include "state/tournament_state.h"
#include "support/e2e.h"
#include "support/e2e_fixtures.h"
#include "support/state_fixture.h"

namespace fs = std::filesystem;

namespace {

using e2e::dosLines;
using e2e::rowsOf;
using unit::Outcome;
using unit::runCaught;

void setRobots(const std::vector<std::string>& entries) {
    state.robotCount = static_cast<int16_t>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) state.robotEntries[i].set(entries[i]);
}

void setEntries(const std::vector<std::vector<int>>& entries) {
    for (std::size_t e = 0; e < entries.size(); ++e)
        for (std::size_t s = 0; s < entries[e].size(); ++s) seatOf(static_cast<int32_t>(e), static_cast<int>(s)) = static_cast<uint8_t>(entries[e][s]);
}

// A tournament in the middle of its schedule, as the match loop has it when
// a save is taken.
struct SaveCase {
    const char* name;
    std::function<void()> arrange;
    int32_t entryCount;
    std::vector<std::string> rows;
    // After a resume and the loop's adjustments:
    int16_t runsPerEntry;
    // What a save taken by the resumed tournament before its first entry
    // writes, when it is not `rows`.
    std::vector<std::string> resavedRows = {};
};

const std::vector<std::string> fourRobots = {"prova.pr", "a.r", "b.r", "c.r"};
const std::vector<std::string> fiveRobots = {"prova.pr", "a.r", "b.r", "c.r", "d.r"};

const SaveCase saveCases[] = {
    {"Face2Face with no option row",
     [] {
         state.faceToFace = 1;
         setRobots(fourRobots);
         state.repeatsPerEntry = 2;
         state.matchesPerRun = 1;
         state.reportInterval = 100;
         setEntries({{0, 1}, {2, 0}, {0, 3}});
         state.matchIndex = 0;
     },
     3, rowsOf({"9", "1", "4", "2"}, fourRobots, {"2", "2", "0", "0", "3", "1"}), 2},
    // A counting program taken from a command file carries its CR LF.
    {"4vs4 with every option row",
     [] {
         setRobots(fiveRobots);
         state.repeatsPerEntry = 3;
         state.matchesPerRun = 1;
         state.reportInterval = 1;
         state.logMode = 1;
         state.counterCommand.set("puntex torneo /a\r\n");
         state.outputNameSet = 1;
         state.reportFileName.set("ris.txt");
         setEntries({{0, 1, 2, 3}, {0, 1, 2, 4}, {4, 0, 1, 3}, {0, 2, 3, 4}});
         state.matchIndex = 1;
         state.matchesBefore = 10;
     },
     4,
     rowsOf({"9", "0", "5", "3"}, fiveRobots,
            {"2", "4", "0", "1", "3", "0", "2", "3", "4", "12", "M=1", "T", "C=puntex torneo /a\r", "", "D=ris.txt"}),
     3},
    // Row 7 holds the count kept for the 4vs4 phase; after the last entry
    // no seat row is left. A -c command gets a line break from its row.
    {"Face2Face phase of a two-phase run with -r, after its last entry",
     [] {
         state.twoPhase = 1;
         state.faceToFace = 1;
         state.phaseOneMatches = 3;
         state.commandFileName.set("prova.rob");
         state.extraFirstRobot = 1;
         setRobots({"r.pr", "a.r", "b.r", "c.r"});
         state.matchesOverrideSet = 1;
         state.matchesOverride = 2;
         state.repeatsPerEntry = 3;
         state.matchesPerRun = 1;
         state.reportInterval = 50;
         state.logMode = 1;
         state.counterCommand.set("ppc mark.pr");
         setEntries({{0, 1}, {0, 2}, {0, 3}});
         state.matchIndex = 2;
     },
     3, rowsOf({"9", "3", "3", "prova.rob", "1", "4", "2"}, {"r.pr", "a.r", "b.r", "c.r"}, {"1", "0", "3", "M=50", "T", "C=ppc mark.pr"}),
     3, rowsOf({"9", "3", "3", "prova.rob", "1", "4", "2"}, {"r.pr", "a.r", "b.r", "c.r"}, {"1", "0", "3", "M=50", "T", "C=ppc mark.pr", ""})},
    {"4vs4 phase of a two-phase run without a log",
     [] {
         state.twoPhase = 1;
         state.phaseOneMatches = 3;
         state.commandFileName.set("prova.rob");
         setRobots(fiveRobots);
         state.matchesOverrideSet = 1;
         state.matchesOverride = 2;
         state.repeatsPerEntry = 2;
         state.matchesPerRun = 1;
         state.reportInterval = 100;
         setEntries({{0, 1, 2, 3}, {0, 1, 2, 4}, {0, 1, 3, 4}, {0, 2, 3, 4}});
         state.matchIndex = 1;
     },
     4, rowsOf({"9", "2", "3", "prova.rob", "1", "5", "2"}, fiveRobots, {"0", "2", "0", "1", "3", "4", "0", "2", "3", "4", "2"}), 2},
    // Its log header made the phase a plain 4vs4 tournament.
    {"4vs4 phase of a two-phase run with a log",
     [] {
         state.twoPhase = 1;
         state.phaseOneMatches = 3;
         state.commandFileName.set("prova.rob");
         setRobots(fiveRobots);
         state.matchesOverrideSet = 1;
         state.matchesOverride = 2;
         state.matchesPerRun = 2;
         state.reportInterval = 100;
         state.logMode = 1;
         settleRunsPerEntry();
         openMatchLog(4);
         setEntries({{0, 1, 2, 3}, {0, 1, 2, 4}, {0, 1, 3, 4}, {0, 2, 3, 4}});
         state.matchIndex = 0;
     },
     4, rowsOf({"9", "0", "5", "2"}, fiveRobots, {"3", "0", "1", "2", "4", "0", "1", "3", "4", "0", "2", "3", "4", "1", "T"}), 2},
    // One run per entry with all its matches: the matches go to row 7 and
    // the resume plays them as separate runs.
    {"one run of five matches per entry",
     [] {
         state.faceToFace = 1;
         setRobots(fourRobots);
         state.repeatsPerEntry = 1;
         state.matchesPerRun = 5;
         state.reportInterval = 100;
         setEntries({{0, 1}, {0, 2}, {0, 3}});
         state.matchIndex = 0;
         state.matchesBefore = 4;
     },
     3, rowsOf({"9", "1", "4", "5"}, fourRobots, {"2", "0", "2", "0", "3", "5"}), 5},
};

class SaveFileTest : public unit::StateTest {
protected:
    void SetUp() override {
        unit::StateTest::SetUp();
        state.tournamentName.set("torneo");
        state.quiet = 1;
        setPool({"9", "10", "2", "10"});
    }

    // Takes the save from the WorkDir, as the match loop does.
    Outcome save(int32_t entryCount) {
        if (!fs::exists(path("torneo"))) standInWorkDir("torneo");
        else enterWorkDir();
        Outcome o = runCaught([entryCount] { writeSaveFile(entryCount); });
        enterStartDir();
        return o;
    }

    std::string saved() { return e2e::readFile(path("torneo.dat")); }
};

TEST_F(SaveFileTest, WritesTheRowsOfEveryKindOfTournament) {
    for (const SaveCase& c : saveCases) {
        SCOPED_TRACE(c.name);
        unit::resetState();
        state.tournamentName.set("torneo");
        state.quiet = 1;
        c.arrange();
        Outcome o = save(c.entryCount);
        ASSERT_EQ(o.code, -1) << o.out;
        EXPECT_EQ(saved(), dosLines(c.rows));
        fs::remove_all(path("torneo"));
    }
}

TEST_F(SaveFileTest, MatchesRowFollowsTheOverrideThenTheRuns) {
    struct Case {
        int16_t overrideSet, override, repeats, perRun;
        const char* row;
    };
    const Case cases[] = {{1, 7, 3, 1, "7"}, {0, 7, 3, 1, "3"}, {0, 7, 1, 6, "6"}};
    for (const Case& c : cases) {
        state.faceToFace = 1;
        setRobots({"prova.pr", "a.r"});
        state.matchesOverrideSet = c.overrideSet;
        state.matchesOverride = c.override;
        state.repeatsPerEntry = c.repeats;
        state.matchesPerRun = c.perRun;
        state.reportInterval = 100;
        ASSERT_EQ(save(1).code, -1);
        EXPECT_EQ(saved(), dosLines({"9", "1", "2", c.row, "prova.pr", "a.r", "0", "1"}));
    }
}

TEST_F(SaveFileTest, PoolGoesSortedIntoItsOwnFileAndTheScreenSaysSo) {
    state.quiet = 0;
    state.faceToFace = 1;
    setRobots({"prova.pr", "a.r"});
    state.repeatsPerEntry = 1;
    state.matchesPerRun = 1;
    Outcome o = save(1);
    ASSERT_EQ(o.code, -1);
    EXPECT_EQ(o.out, "\n\n Situazione salvata nel file  torneo.dat\n");
    EXPECT_EQ(e2e::readFile(path("torneo.mes")), "10\r\n10\r\n2\r\n9\r\n");
    EXPECT_EQ(e2e::listTree(dir()), (std::vector<std::string>{"torneo.dat", "torneo.esi", "torneo.mes", "torneo/"}));
}

// A save is written whole or not at all: what blocks either file leaves
// neither of them, and the tournament stops with its WorkDir removed.
TEST_F(SaveFileTest, SaveThatCannotBeWrittenStopsWithNeitherFile) {
    for (const char* blocked : {"torneo.dat", "torneo.mes", "torneo.esi"}) {
        SCOPED_TRACE(blocked);
        fs::create_directory(path(blocked));
        state.faceToFace = 1;
        setRobots({"prova.pr", "a.r"});
        state.repeatsPerEntry = 1;
        state.matchesPerRun = 1;
        Outcome o = save(1);
        EXPECT_EQ(o.code, 255);
        EXPECT_EQ(o.out, "Errore nel salvataggio!\n");
        EXPECT_EQ(e2e::listTree(dir()), std::vector<std::string>{std::string(blocked) + "/"});
        fs::remove(path(blocked));
    }
}

// --- The rows after the head ---

// The fields the rows after the head restore.
struct Tail {
    int32_t entryCount = 0;
    std::vector<int> seats;
    int32_t matchesBefore = 0;
    int16_t reportInterval = 100;
    int16_t logMode = 0;
    std::string counterCommand;
    std::string reportFileName = "torneo.sco";
    int16_t outputNameSet = 0;
    bool operator==(const Tail&) const = default;
};

void PrintTo(const Tail& t, std::ostream* os) {
    *os << "{R" << t.entryCount << " seats";
    for (int s : t.seats) *os << " " << s;
    *os << " done" << t.matchesBefore << " M" << t.reportInterval << " T" << t.logMode << " C\"" << t.counterCommand << "\" D\""
        << t.reportFileName << "\"/" << t.outputNameSet << "}";
}

class SaveTailTest : public unit::StateTest {
protected:
    void SetUp() override {
        unit::StateTest::SetUp();
        arrange();
    }

    // A Face2Face tournament of three robots whose save head has been read.
    static void arrange() {
        state.tournamentName.set("torneo");
        state.reportFileName.set("torneo.sco");
        state.faceToFace = 1;
        setRobots({"prova.pr", "a.r", "b.r"});
    }

    // Reads `tail` as the rest of a save whose head is done, with a WorkDir
    // in place as the head leaves it.
    Outcome readTail(const std::string& tail, Tail& got) {
        e2e::writeFile(path("torneo.dat"), tail);
        standInWorkDir("torneo");
        enterStartDir();
        std::unique_ptr<File> in = File::open("torneo.dat", "rt");
        Outcome o = runCaught([&] { got.entryCount = readSaveTail(*in); });
        for (int32_t e = 0; e < got.entryCount; ++e)
            for (int s = 0; s < 2; ++s) got.seats.push_back(seatOf(e, s));
        got.matchesBefore = state.matchesBefore;
        got.reportInterval = state.reportInterval;
        got.logMode = state.logMode;
        got.counterCommand = state.counterCommand.view();
        got.reportFileName = state.reportFileName.view();
        got.outputNameSet = state.outputNameSet;
        return o;
    }
};

TEST_F(SaveTailTest, RestoresEntriesCountersAndOptionRows) {
    const std::string long95(93, 'x');  // "C=" and 93 characters: two pieces of the line reader
    const std::string long99(99, 'y');
    struct Case {
        const char* name;
        std::string tail;
        std::string presetCounter;  // from a -c switch
        Tail expected;
    };
    const Case cases[] = {
        {"no option row", "2\n0\n1\n2\n0\n5\n", "", {2, {0, 1, 2, 0}, 5}},
        {"an empty schedule", "0\n3\n", "", {0, {}, 3}},
        {"rows with CR LF, in any order", "1\r\n0\r\n2\r\n1\r\nD=ris.txt\r\nT\r\nM=7\r\nC=puntex /a\r\n", "",
         {1, {0, 2}, 1, 7, 2, "puntex /a\n", "ris.txt", 1}},
        {"M=0 means 100, an M without = is no interval", "0\n1\nM=0\nM7\n", "", {0, {}, 1, 100}},
        {"lower case rows; a T row may say more", "0\n1\nm=12\nTempo\nd=out.txt\n", "", {0, {}, 1, 12, 2, "", "out.txt", 1}},
        {"D and C rows without = are passed over", "0\n1\nDout.txt\nCpuntex\n", "", {0, {}, 1}},
        {"a D= row without a name is passed over", "0\n1\nD=\n", "", {0, {}, 1}},
        {"the empty line after a counting program", "0\n1\nT\nC=puntex\n\n\n", "", {0, {}, 1, 100, 2, "puntex\n"}},
        {"a -c switch wins over the row", "0\n1\nT\nC=puntex\n", "mio", {0, {}, 1, 100, 2, "mio"}},
        // Longer than the line reader's pieces, read back whole.
        {"a long counting program", "0\n1\nT\nC=" + long95 + "\n", "", {0, {}, 1, 100, 2, long95 + "\n"}},
        // 99 characters fill the field: the line break gives way.
        {"the longest counting program", "0\n1\nT\nC=" + long99 + "\n", "", {0, {}, 1, 100, 2, long99}},
        // A row far past any the program writes is cut as it is read, and the
        // row after it is a row of its own.
        {"a blank row of a million blanks", "0\n1\n" + std::string(1000000, ' ') + "\nM=7\n", "", {0, {}, 1, 7}},
    };
    e2e::writeFile(path("torneo.log"), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unit::resetState();
        arrange();
        state.counterCommand.set(c.presetCounter);
        Tail got;
        Outcome o = readTail(c.tail, got);
        ASSERT_EQ(o.code, -1) << o.out;
        EXPECT_EQ(got, c.expected);
        // Reading consumes nothing: the save goes only once the resume is sure.
        EXPECT_TRUE(fs::exists(path("torneo.dat")));
        fs::remove_all(path("torneo"));
    }
}

TEST_F(SaveTailTest, DamagedRowsAreRefusedWithTheWorkDirRemovedAndTheSaveKept) {
    struct Case {
        const char* name;
        std::string tail;
    };
    const Case cases[] = {
        {"the file ends among the seats", "3\n0\n1\n0\n2\n"},
        {"a seat left over after the counter", "1\n0\n1\n2\n0\n5\n"},
        {"a seat beyond the robots", "1\n0\n3\n1\n"},
        {"a negative seat", "1\n0\n-1\n1\n"},
        {"a seat that is no number", "1\n0\nx\n1\n"},
        {"one robot on both seats", "1\n0\n0\n1\n"},
        {"a negative count", "-1\n1\n"},
        {"more entries than the schedule holds", "30000\n0\n1\n"},
        {"no counter", "1\n0\n1\n"},
        {"no entry done", "1\n0\n1\n0\n"},
        {"a schedule beyond 32 bits", "1\n0\n1\n2147483647\n"},
        {"a line that is no option row", "0\n1\nM=3\nxyz\n"},
        {"a line with a blank before its row", "0\n1\n T\n"},
        {"more after the counter on its line", "0\n1 2\n"},
        {"a report name too long", "0\n1\nD=" + std::string(50, 'r') + "\n"},
        {"a counting program too long", "0\n1\nT\nC=" + std::string(100, 'c') + "\n"},
        {"a counting program of a million characters", "0\n1\nT\nC=" + std::string(1000000, 'c') + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused row may have filled a field before it was refused.
        unit::resetState();
        arrange();
        Tail got;
        Outcome o = readTail(c.tail, got);
        EXPECT_EQ(o.code, 255);
        EXPECT_EQ(o.out, "\nErrore nel file .dat\n");
        EXPECT_FALSE(workDirExists());
        EXPECT_EQ(e2e::readFile(path("torneo.dat")), c.tail);
    }
}

TEST_F(SaveTailTest, TheFirstRobotFlagOfATwoPhaseSaveIsAFlag) {
    state.extraFirstRobot = 2;
    Tail got;
    Outcome o = readTail("0\n1\n", got);
    EXPECT_EQ(o.code, 255);
    EXPECT_EQ(o.out, "\nErrore nel file .dat\n");
    EXPECT_FALSE(workDirExists());
}

TEST_F(SaveTailTest, ContinuedLogMustExist) {
    Tail got;
    standInWorkDir("torneo");
    e2e::writeFile(workPath("crobots.exe"), "game");
    e2e::writeFile(workPath("ppc.exe"), "ppc");
    e2e::writeFile(workPath("a.r"), "robot");
    Outcome o = readTail("0\n1\nT\n", got);
    EXPECT_EQ(o.code, 255);
    EXPECT_EQ(o.out, "File di log non trovato\n");
    // The staged robots stay; only the tools go.
    EXPECT_EQ(e2e::listTree(path("torneo")), std::vector<std::string>{"a.r"});
    EXPECT_TRUE(fs::exists(path("torneo.dat")));
}

TEST_F(SaveTailTest, ConsumedSaveGoesWithItsPool) {
    e2e::writeFile(path("torneo.dat"), "9\n");
    e2e::writeFile(path("torneo.mes"), "1\n");
    e2e::writeFile(path("torneo.esi"), "tornix-esiti 1\n");
    e2e::writeFile(path("altro.dat"), "9\n");
    deleteSaveFiles();
    EXPECT_EQ(e2e::listTree(dir()), std::vector<std::string>{"altro.dat"});
}

// --- Round trips: save, then resume through the head and the rest ---

class SaveRoundTripTest : public SaveFileTest {
protected:
    void SetUp() override {
        SaveFileTest::SetUp();
        e2e::layOutTools(dir());
        for (const char* robot : {"prova.pr", "r.pr"}) e2e::writeFile(path(robot), "/* strength: mem */\n");
        for (const char* robot : {"a.r", "b.r", "c.r", "d.r"}) e2e::writeFile(path(robot), "/* strength: 5 */\n");
    }
};

TEST_F(SaveRoundTripTest, ResumeRestoresWhatTheSaveHolds) {
    for (const SaveCase& c : saveCases) {
        SCOPED_TRACE(c.name);
        unit::resetState();
        state.tournamentName.set("torneo");
        state.quiet = 1;
        setPool({"9", "10", "2", "10"});
        c.arrange();
        ASSERT_EQ(save(c.entryCount).code, -1);
        ASSERT_EQ(saved(), dosLines(c.rows));
        fs::remove_all(path("torneo"));
        bool keepsLog = std::find(c.rows.begin(), c.rows.end(), "T") != c.rows.end();
        // At least as long as the save counts: the resume cuts it back.
        if (keepsLog) e2e::writeFile(path("torneo.log"), std::string(4096, 'x'));

        // The resuming start, with switches that the save overrides.
        unit::resetState();
        state.tournamentName.set("torneo");
        state.quiet = 1;
        state.faceToFace = 1;
        state.matchesOverrideSet = 1;
        state.matchesOverride = 9;
        state.logMode = 1;
        state.extraFirstRobot = 1;
        state.robotEntries[0].set("zz.pr");
        int32_t entryCount = -1;
        std::unique_ptr<File> in = File::open("torneo.dat", "rt");
        Outcome o = runCaught([&] {
            setUpTournament(*in, fromSaveFile);
            entryCount = readSaveTail(*in);
            in.reset();
            settleRunsPerEntry();
            openMatchLog(entryCount);
        });
        ASSERT_EQ(o.code, -1) << o.out;
        EXPECT_EQ(pool(), (std::vector<std::string>{"10", "10", "2", "9"}));
        EXPECT_EQ(state.logMode, keepsLog ? 2 : 0);
        EXPECT_EQ(state.repeatsPerEntry, c.runsPerEntry);
        EXPECT_EQ(state.matchesPerRun, 1);

        // Saved again before any entry, the tournament writes the same rows.
        state.matchIndex = -1;
        ASSERT_EQ(save(entryCount).code, -1);
        EXPECT_EQ(saved(), dosLines(c.resavedRows.empty() ? c.rows : c.resavedRows));
        state.logStream.reset();
        runCaught([] { cleanUpWorkDir(); });
        EXPECT_FALSE(fs::exists(path("torneo")));
    }
}

}  // namespace
