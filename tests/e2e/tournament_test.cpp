// Whole tournaments end-to-end: what a finished tournament leaves behind, the
// report file byte for byte, the match log and its growth, and how the pool
// follows fixed game reports.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;

namespace {

const std::string logTitle = "Torneo gestito da Tornix v1.0 - metodo Sarvel di Dravenko\n";

std::string logHeader(long matches) { return logTitle + "Numero incontri=" + std::to_string(matches); }

// The user's files before and after, the files the tournament is expected
// to add left out.
void expectUserFilesUntouched(const std::map<std::string, std::string>& before, const TempDir& dir,
                              const std::vector<std::string>& added) {
    auto after = snapshot(dir.path());
    for (const auto& name : added) {
        EXPECT_EQ(after.count(name), 1u) << name << " missing";
        after.erase(name);
    }
    EXPECT_EQ(after, before);
}

TEST(Tournament, FaceToFaceRunsToTheEndLeavingItsReportAndLog) {
    TempDir dir;
    layOutTournament(dir, 3, 2, "40\n");
    writeFile(dir / "torneo.log", "the log of an earlier tournament\n");
    auto before = snapshot(dir.path());
    before.erase("torneo.log");
    std::string game = readFile(fixture("f2f-both-win.txt"));

    RunResult r = tornix(dir.path(), {"-q", "-f", "-t"}, {.env = {{"CROBOTS_REPORT", fixture("f2f-both-win.txt")}}});

    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "");  // quiet, and a patched game shows no progress line
    expectUserFilesUntouched(before, dir, {"torneo.sco", "torneo.log", "torneo.csv", "torneo.svg", "torneo.partite.csv"});
    EXPECT_FALSE(exists(dir / "torneo"));
    // 3 entries of 2 runs, each a win adding 3 copies to the single value.
    EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(3, 3, {{19, "40"}}));
    EXPECT_EQ(readFile(dir / "torneo.log"), logHeader(6) + repeated(game, 6));
}

TEST(Tournament, FourVsFourRunsToTheEndWithTheLogOptionOfTheCommandFile) {
    TempDir dir;
    layOutTournament(dir, 4, 1, "7\n", "T\n");
    auto before = snapshot(dir.path());
    std::string game = readFile(fixture("4vs4-all-win.txt"));

    RunResult r = tornix(dir.path(), {}, {.input = "x", .env = {{"CROBOTS_REPORT", fixture("4vs4-all-win.txt")}}});

    EXPECT_EQ(r.exitCode, 0) << r.out;
    expectUserFilesUntouched(before, dir, {"torneo.sco", "torneo.log", "torneo.csv", "torneo.svg", "torneo.partite.csv"});
    EXPECT_FALSE(exists(dir / "torneo"));
    EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(4, 4, {{13, "7"}}));
    EXPECT_EQ(readFile(dir / "torneo.log"), logHeader(4) + repeated(game, 4));

    EXPECT_EQ(r.out.rfind("\n\n\n\n\nCROBOTS Tornix v1.0 - metodo Sarvel\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n\n Premi un tasto\n"), std::string::npos);
    EXPECT_EQ(r.out.find("Modalita' Face2Face"), std::string::npos);
    EXPECT_NE(r.out.find("\nInizio un nuovo torneo\n\n\n\n\nDurante il torneo:\nS: salva la situazione\n"
                         "Q: abbandona il torneo\nAltro tasto: aggiorna la classifica\n"),
              std::string::npos);
    // Four entries give a refresh interval of 0, taken as 1: a refresh after every entry.
    for (long done = 1; done <= 3; ++done)
        EXPECT_NE(r.out.find(report(done, 4, {{1 + 3 * done, "7"}})), std::string::npos) << done;
    const std::string ending = report(4, 4, {{13, "7"}}) + "\n\n I risultati sono stati salvati nel file torneo.sco\n" +
                               " 7 e' l'unico valore del pool\n Risultati per valore nei file torneo.csv e torneo.svg\n";
    ASSERT_GE(r.out.size(), ending.size());
    EXPECT_EQ(r.out.substr(r.out.size() - ending.size()), ending);
}

TEST(Tournament, ShowsFaceToFaceModeOnTheSecondScreen) {
    TempDir dir;
    layOutTournament(dir, 1, 1, "40\n");
    RunResult r = tornix(dir.path(), {"-f"}, {.input = "x", .env = {{"CROBOTS_REPORT", fixture("f2f-both-win.txt")}}});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("\n\nDedicato a tutti gli amanti di Crobots\n\n\n\nModalita' Face2Face\n\n Premi un tasto\n"),
              std::string::npos);
}

struct PoolCase {
    const char* name;
    const char* game;
    std::vector<std::string> switches;
    std::string values;
    int runs;
    long copies;  // of the single value at the end
};

// Cases go by their names in test listings.
void PrintTo(const PoolCase& c, std::ostream* os) { *os << c.name; }

class PoolFollowsTheRobotUnderTest : public testing::TestWithParam<PoolCase> {};

TEST_P(PoolFollowsTheRobotUnderTest, InEverySeat) {
    const PoolCase& c = GetParam();
    TempDir dir;
    layOutTournament(dir, 1, c.runs, c.values);
    std::vector<std::string> args = {"-q", "-f"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());

    RunResult r = tornix(dir.path(), args, {.env = {{"CROBOTS_REPORT", fixture(c.game)}}});

    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(1, 1, {{c.copies, "40"}}));
}

std::string copiesOf40(int n) { return repeated("40 ", n) + "\n"; }

INSTANTIATE_TEST_SUITE_P(
    Tournament, PoolFollowsTheRobotUnderTest,
    testing::Values(PoolCase{"WinsAddThreeCopies", "f2f-both-win.txt", {}, "40\n", 4, 13},
                    PoolCase{"WinRewardSwitch", "f2f-both-win.txt", {"-W=5"}, "40\n", 2, 11},
                    PoolCase{"ExactlyEightWordsWithoutLineEnd", "f2f-eight-words.txt", {}, "40\n", 4, 13},
                    PoolCase{"DrawsAddNothingByDefault", "f2f-both-tie.txt", {}, "40\n", 3, 1},
                    PoolCase{"DrawRewardSwitch", "f2f-both-tie.txt", {"-p=2"}, "40\n", 3, 7},
                    PoolCase{"LossesRemoveOneCopy", "f2f-both-lose.txt", {}, copiesOf40(10), 4, 6},
                    PoolCase{"LossPenaltySwitch", "f2f-both-lose.txt", {"-l=3"}, copiesOf40(10), 2, 4},
                    PoolCase{"LossesKeepTheLastCopy", "f2f-both-lose.txt", {"-l=3"}, copiesOf40(2), 3, 1}),
    [](const testing::TestParamInfo<PoolCase>& info) { return std::string(info.param.name); });

struct OrderCase {
    const char* name;
    std::string values;
    Rows rows;
};

// Cases go by their names in test listings.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class ReportOrder : public testing::TestWithParam<OrderCase> {};

// With no reward and no penalty the pool stays as loaded, whatever the draws.
TEST_P(ReportOrder, FollowsTheExchangeOfRowsByCopies) {
    const OrderCase& c = GetParam();
    TempDir dir;
    layOutTournament(dir, 1, 1, c.values);
    RunResult r = tornix(dir.path(), {"-q", "-f", "-w=0", "-l=0"}, {.env = {{"CROBOTS_REPORT", fixture("f2f-both-win.txt")}}});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(1, 1, c.rows));
}

INSTANTIATE_TEST_SUITE_P(
    Tournament, ReportOrder,
    testing::Values(OrderCase{"SmallerValueAfterItsEqual", "30 10\n20 30\n", {{2, "30"}, {1, "20"}, {1, "10"}}},
                    OrderCase{"EqualCountsKeepValueOrder", "10 20 20\n30\t30\n", {{2, "20"}, {2, "30"}, {1, "10"}}},
                    OrderCase{"ValuesAreTextNotNumbers", "9 10 b B -1 b\n",
                              {{2, "b"}, {1, "10"}, {1, "9"}, {1, "B"}, {1, "-1"}}},
                    OrderCase{"TwentyCharactersFillTheColumn", "abcdefghijklmnopqrst x\n",
                              {{1, "abcdefghijklmnopqrst"}, {1, "x"}}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// Forty distinct values: all forty in the file, 18 on a refreshed screen, 20 on the last one.
TEST(Tournament, FortyValuesFillTheFileButNotTheScreen) {
    TempDir dir;
    std::string values;
    Rows rows;
    for (int i = 0; i < 40; ++i) {
        std::string v = "v" + std::to_string(10 + i);
        values += v + "\n";
        rows.push_back({1, v});
    }
    layOutTournament(dir, 1, 1, values);

    RunResult r = tornix(dir.path(), {"-f", "-w=0", "-l=0"},
                         {.input = "x", .env = {{"CROBOTS_REPORT", fixture("f2f-both-win.txt")}}});

    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(1, 1, rows));
    const std::string refreshed = report(1, 1, Rows(rows.begin(), rows.begin() + 18));
    // The one run played the value it drew, v10 one time in forty: the table says whether it was.
    std::vector<std::string> table = dosRows(readFile(dir / "torneo.csv"));
    ASSERT_GE(table.size(), 2u);
    ASSERT_EQ(table[1].rfind("v10,", 0), 0u) << table[1];
    const std::string seats = table[1].substr(4, table[1].find(',', 4) - 4);
    EXPECT_TRUE(seats == "0" || seats == "1") << table[1];
    const std::string last = report(1, 1, Rows(rows.begin(), rows.begin() + 20)) +
                             "\n\n I risultati sono stati salvati nel file torneo.sco\n" +
                             " v10 in testa, ma con solo " + (seats == "1" ? "1 partita" : seats + " partite") +
                             ": servono altre partite\n" +
                             " Risultati per valore nei file torneo.csv e torneo.svg\n";
    EXPECT_NE(r.out.find(refreshed + " Migliori"), std::string::npos) << r.out;
    ASSERT_GE(r.out.size(), last.size());
    EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last);
}

// Four-robot entries need four robots: three would play nothing and write a
// report of nothing out of nothing, so they are refused at the start.
TEST(Tournament, TooFewRobotsForTheModeAreRefused) {
    TempDir dir;
    layOutTournament(dir, 2, 1, "40\n");
    RunResult r = tornix(dir.path(), {"-q", "-t"}, {.env = {{"CROBOTS_EXIT", "1"}}});  // a run would fail
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, "\nErrore nel file torneo.rob\nTroppo pochi robot per la modalita' 4vs4: 3 (min 4)\n");
    EXPECT_FALSE(exists(dir / "torneo.sco"));
    EXPECT_FALSE(exists(dir / "torneo.log"));
    EXPECT_FALSE(exists(dir / "torneo"));
}

TEST(Tournament, ReportGoesToTheFileNamedByTheCommandFile) {
    TempDir dir;
    layOutTournament(dir, 2, 1, "40\n", "D=risult.txt\r\n");
    RunResult r = tornix(dir.path(), {"-q", "-f"}, {.env = {{"CROBOTS_REPORT", fixture("f2f-both-win.txt")}}});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(readFile(dir / "risult.txt"), reportFile(2, 2, {{7, "40"}}));
    EXPECT_FALSE(exists(dir / "torneo.sco"));
}

struct LogLine {
    const char* name;
    std::string tail;  // the command file after "2 1 t.pr a.r"
    bool logged;
};

// Cases go by their names in test listings.
void PrintTo(const LogLine& c, std::ostream* os) { *os << c.name; }

class LogOptionLines : public testing::TestWithParam<LogLine> {};

// Only the first character of a line of its own counts.
TEST_P(LogOptionLines, AreTakenFromTheirFirstCharacter) {
    TempDir dir;
    layOutTournament(dir, 0, 1, "40\n");
    writeFile(dir / "a.r", "/* strength: 10 */\n");
    writeFile(dir / "torneo.rob", "2 1 t.pr a.r" + GetParam().tail);
    RunResult r = tornix(dir.path(), {"-q", "-f"}, {.env = {{"CROBOTS_REPORT", fixture("f2f-both-win.txt")}}});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(exists(dir / "torneo.log"), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(Tournament, LogOptionLines,
                         testing::Values(LogLine{"OwnLine", "\nT\n", true}, LogLine{"LowerCaseWord", "\r\ntempo\r\n", true},
                                         LogLine{"OnTheLastRobotsLine", " T\n", false},
                                         LogLine{"AfterABlank", "\n T\n", false}, LogLine{"NoLineEndAtTheEnd", "\nT", true}),
                         [](const testing::TestParamInfo<LogLine>& info) { return std::string(info.param.name); });

TEST(Tournament, MatchSwitchReplacesTheCommandFileCount) {
    TempDir dir;
    layOutTournament(dir, 1, 0, "40\n");  // 0 alone is refused; the switch replaces it first
    RunResult r = tornix(dir.path(), {"-q", "-f", "-t", "-m=4"}, {.env = {{"CROBOTS_REPORT", fixture("f2f-both-win.txt")}}});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(readFile(dir / "torneo.log"), logHeader(4) + repeated(readFile(fixture("f2f-both-win.txt")), 4));
    EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(1, 1, {{13, "40"}}));
}

// A Face2Face phase of 2 matches per pairing, then the 4vs4 phase with the
// command file's count, on the pool the first phase left.
TEST(Tournament, TwoPhasesShareThePoolAndTheLog) {
    TempDir dir;
    layOutTournament(dir, 4, 1, "40\n");
    auto before = snapshot(dir.path());
    std::string game = readFile(fixture("4vs4-all-win.txt"));  // its last two groups serve Face2Face

    RunResult r = tornix(dir.path(), {"-q", "-a=2", "-t"}, {.env = {{"CROBOTS_REPORT", fixture("4vs4-all-win.txt")}}});

    EXPECT_EQ(r.exitCode, 0) << r.out;
    expectUserFilesUntouched(before, dir, {"torneo.sco", "torneo.log", "torneo.csv", "torneo.svg", "torneo.partite.csv"});
    EXPECT_FALSE(exists(dir / "torneo"));
    EXPECT_EQ(readFile(dir / "torneo.log"),
              logHeader(8) + repeated(game, 8) + "\n\n----------\n\n\n" + logHeader(4) + repeated(game, 4));
    EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(4, 4, {{1 + 3 * 12, "40"}}));
    // The per-value table counts the seats of both phases. The balanced share
    // weighs the 4 opponents alike: each met in 2 runs of its pairing and in 3
    // of the 4 foursomes, 5 wins of 5, a posterior mean of 6/7 = 85.7 %. A
    // foursome's run counts for three opponents, so each one's posterior
    // variance 6/(49 * 8) is widened by its seats' mean overlap (2 + 3 * 3) / 5:
    // the low bound is 6/7 - 1.96 * sqrt(4 * 0.0337) / 4 = 67.7 %.
    EXPECT_EQ(readFile(dir / "torneo.csv"),
              dosLines({"valore,partite,vittorie,pareggi,sconfitte,vittorie_pct,min95_pct,max95_pct,copie,bilanciato_pct,bil_min95_pct,"
                        "bil_max95_pct,incontri_visti",
                        "40,12,12,0,0,100.0,75.8,100.0,37,85.7,67.7,100.0,4/4"}));
}

}  // namespace
