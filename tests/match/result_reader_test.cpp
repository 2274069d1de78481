// Reading a game run's report "L": which words give each seat's wins and
// ties in both modes, what a win, a draw and a loss do to the drawn value,
// the name test of 4vs4, the reports that stop the tournament, the copy into
// the log, and the captured reports of the real game.
#include "match/result_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/match_list.h"
#include "platform/files.h"
#include "state/tournament_state.h"
#include "support/e2e.h"
#include "support/state_fixture.h"

namespace {

// The run of the current entry (matchIndex), its report "L" in the WorkDir.
void readCurrentEntryRun() {
    PlayedRun run;
    run.entry = state.matchIndex;
    run.seats = &seatOf(state.matchIndex, 0);
    int32_t slot = 0;
    applyRunResult(run, slot);
}

using unit::Outcome;
using unit::runCaught;

// What the run did to a pool of two copies of one value, drawn from slot 0.
enum class Effect { win, draw, loss, none };

const char* toText(Effect e) {
    switch (e) {
    case Effect::win: return "win";
    case Effect::draw: return "draw";
    case Effect::loss: return "loss";
    case Effect::none: return "none";
    }
    return "?";
}

// The stop of a report without the robots' score groups, in the WorkDir's "L".
std::string badReportStop() {
    return "\n\nErrore: il rapporto " + std::string(state.tournamentName.view()) +
           "\\L di crobots.exe non contiene i punteggi dei robot\n";
}
const std::string runtimeStop = "\n\nErrore a runtime nella compilazione di un robot!\n";

class ResultReaderTest : public unit::StateTest {
protected:
    void SetUp() override {
        unit::StateTest::SetUp();
        standInWorkDir();
        const char* names[] = {"t.r ", "b.r ", "c.r ", "d.r ", "e.r "};
        for (int i = 0; i < 5; ++i) state.robotArgs[i].set(names[i]);
        state.robotCount = 5;
        state.matchIndex = 0;
    }

    // Entry 0 of the current mode holds `robots`, in seat order.
    void seat(bool faceToFace, const std::vector<int>& robots) {
        state.faceToFace = faceToFace;
        state.matchIndex = 0;
        for (std::size_t s = 0; s < robots.size(); ++s) seatOf(0, static_cast<int>(s)) = static_cast<uint8_t>(robots[s]);
    }

    // Rewards that tell the effects apart: +3 a win, +1 a draw, -1 a loss.
    static void distinctRewards() {
        state.winReward = 3;
        state.drawReward = 1;
        state.lossPenalty = 1;
    }

    static Effect effect() {
        switch (state.poolCount) {
        case 5: return Effect::win;
        case 3: return Effect::draw;
        case 1: return Effect::loss;
        case 2: return Effect::none;
        }
        return Effect::none;
    }

    Outcome readReport(const std::string& report) {
        setPool({"7", "7"});
        e2e::writeFile(workPath("L"), report);
        return runCaught(readCurrentEntryRun);
    }
};

std::string join(const std::vector<std::string>& words, const std::string& end = "\n") {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) text += words[i] + (i % 4 == 3 ? "\t" : " ");
    return text + end;
}

// Every count of the final groups, for every seat of both modes: only the
// seat's own wins and ties words may decide its result.
TEST_F(ResultReaderTest, ReadsEachSeatsWinsAndTiesWords) {
    struct Mode {
        bool faceToFace;
        std::vector<std::pair<int, int>> winsTies;  // per seat, counted from the end
    };
    const Mode modes[] = {
        {true, {{6, 5}, {2, 1}}},
        {false, {{14, 13}, {10, 9}, {6, 5}, {2, 1}}},
    };
    distinctRewards();
    for (const Mode& m : modes) {
        const int seats = static_cast<int>(m.winsTies.size());
        for (int prefix : {0, 23}) {  // earlier output wraps the ring of last words
            for (int s = 0; s < seats; ++s) {
                std::vector<int> robots;
                for (int i = 1, k = 0; k < seats; ++k) robots.push_back(k == s ? 0 : i++);
                seat(m.faceToFace, robots);
                // The name word of the last group: the last seat's robot's name.
                std::string lastName(state.robotArgs[robots[seats - 1]].view());
                lastName.back() = ':';
                for (int marked = 1; marked <= 4 * seats; ++marked) {
                    if (marked % 4 != 1 && marked % 4 != 2) continue;  // a number or a name
                    SCOPED_TRACE(testing::Message() << (m.faceToFace ? "Face2Face" : "4vs4") << " seat " << s
                                                    << ", word " << marked << " from the end non-zero, prefix "
                                                    << prefix);
                    std::vector<std::string> words(prefix, "w=9");
                    for (int fromEnd = 4 * seats; fromEnd >= 1; --fromEnd) {
                        const std::string count = fromEnd == marked ? "1" : "0";
                        switch (fromEnd % 4) {
                        case 0: words.push_back("(" + std::to_string(seats - fromEnd / 4 + 1) + ")"); break;
                        case 3: words.push_back(fromEnd == 3 ? lastName : "x.r:"); break;
                        case 2: words.push_back("wins=" + count); break;
                        default: words.push_back("ties=" + count); break;
                        }
                    }
                    Outcome o = readReport(join(words));
                    ASSERT_EQ(o.code, -1) << o.out;
                    Effect expected = marked == m.winsTies[s].first    ? Effect::win
                                      : marked == m.winsTies[s].second ? Effect::draw
                                                                       : Effect::loss;
                    EXPECT_STREQ(toText(effect()), toText(expected));
                }
            }
        }
    }
}

TEST_F(ResultReaderTest, WinsBeforeTiesAndOnlyTheLow16BitsCount) {
    struct Case {
        const char* wins;
        const char* ties;
        int16_t drawReward;
        int32_t poolAfter;
        bool refused = false;  // nothing counted
    };
    const Case cases[] = {
        {"wins=1", "ties=0", 0, 5},
        {"wins=2", "ties=1", 0, 5},      // once, however many wins
        {"wins=0", "ties=3", 0, 2},      // the default drawReward adds nothing
        {"wins=0", "ties=3", 2, 4},
        {"wins=0", "ties=0", 0, 1},
        {"wins=65536", "ties=0", 0, 1},  // 16 bits of it are zero
        {"wins=65537", "ties=0", 0, 5},
        // Words that are no counts: the report is refused.
        {"wins=-1", "ties=0", 0, 2, true},
        {"wins", "ties=1", 1, 2, true},
        {"wins=x", "ties=x", 0, 2, true},
        {"wins=1x", "ties=0", 0, 2, true},
        {"wins=1", "ties=", 0, 2, true},
        {"won=1", "ties=0", 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wins << " " << c.ties << " drawReward " << c.drawReward);
        unit::resetState();
        standInWorkDir();  // again: a refusal removes it
        state.drawReward = c.drawReward;
        seat(true, {0, 1});
        Outcome o = readReport(join({"(1)", "t.r:", c.wins, c.ties, "(2)", "b.r:", "wins=0", "ties=0"}));
        EXPECT_EQ(o.code, c.refused ? 255 : -1) << o.out;
        EXPECT_EQ(o.out, c.refused ? badReportStop() : "");
        EXPECT_EQ(state.poolCount, c.poolAfter);
    }
}

TEST_F(ResultReaderTest, EntryWithoutTheRobotUnderTestLeavesThePool) {
    distinctRewards();
    seat(true, {1, 2});
    EXPECT_EQ(readReport(join({"(1)", "b.r:", "wins=1", "ties=0", "(2)", "c.r:", "wins=0", "ties=0"})).code, -1);
    EXPECT_EQ(state.poolCount, 2);
    seat(false, {1, 2, 3, 4});
    std::vector<std::string> words;
    for (const char* name : {"b.r:", "c.r:", "d.r:", "e.r:"}) words.insert(words.end(), {"(1)", name, "wins=0", "ties=0"});
    EXPECT_EQ(readReport(join(words)).code, -1);
    EXPECT_EQ(state.poolCount, 2);
    EXPECT_EQ(pool(), (std::vector<std::string>{"7", "7"}));
}

// However the report's last line ends, the words keep their positions.
TEST_F(ResultReaderTest, LastLineEndingDoesNotMoveTheWords) {
    distinctRewards();
    seat(true, {1, 0});
    const std::string body = "Match 1:\n(1) b.r: wins=0 ties=0\t(2) t.r: wins=0 ties=4";
    for (const std::string& end : {std::string(""), std::string("\n"), std::string("  \n\n"), std::string("\r\n"),
                                   std::string(" \t")}) {
        SCOPED_TRACE(testing::PrintToString(end));
        ASSERT_EQ(readReport(body + end).code, -1);
        EXPECT_EQ(effect(), Effect::draw);
    }
}

TEST_F(ResultReaderTest, NameTestComparesCharacterSets) {
    state.robotArgs[3].set("ab.r ");
    struct Case {
        const char* word;
        bool passes;
    };
    const Case cases[] = {
        {"ab.r:", true}, {"ba.r:", true}, {"ab.rx:", true}, {"r.ba:", true},
        {"ab:", false},  {"ab.rr:", false}, {":", false},  {"xab.r:", false}, {"ab.:", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        unit::resetState();
        standInWorkDir();
        state.robotArgs[0].set("t.r ");
        state.robotArgs[1].set("b.r ");
        state.robotArgs[2].set("c.r ");
        state.robotArgs[3].set("ab.r ");
        seat(false, {0, 1, 2, 3});
        std::vector<std::string> words = {"(1)", "t.r:", "wins=1", "ties=0", "(2)", "b.r:", "wins=0", "ties=0",
                                          "(3)", "c.r:", "wins=0", "ties=0", "(4)", c.word, "wins=0", "ties=0"};
        Outcome o = readReport(join(words));
        // The test comes before anything is counted.
        EXPECT_EQ(state.poolCount, c.passes ? 5 : 2);
        if (c.passes) {
            EXPECT_EQ(o.code, -1) << o.out;
            EXPECT_TRUE(workDirExists());
        } else {
            EXPECT_EQ(o.code, 255);
            EXPECT_EQ(o.out, runtimeStop);
            EXPECT_FALSE(workDirExists()) << "the stop cleans up the WorkDir";
        }
    }
}

TEST_F(ResultReaderTest, ShortReportsStopTheTournament) {
    struct Case {
        bool faceToFace;
        int words;
        bool stops;
    };
    // The last words of a sound report: with fewer than a whole group per
    // seat (8 words in Face2Face, 16 in 4vs4) the report is refused.
    const Case cases[] = {
        {true, 0, true},   {true, 1, true},   {true, 2, true},    {true, 5, true},  {true, 7, true},
        {true, 8, false},  {true, 9, false},  {false, 0, true},   {false, 15, true}, {false, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.faceToFace ? "Face2Face, " : "4vs4, ") << c.words << " words");
        unit::resetState();
        standInWorkDir();
        state.robotArgs[3].set("d.r ");
        seat(c.faceToFace, c.faceToFace ? std::vector<int>{0, 1} : std::vector<int>{0, 1, 2, 3});
        const int seats = c.faceToFace ? 2 : 4;
        std::vector<std::string> whole;
        for (int k = 0; k < seats; ++k) whole.insert(whole.end(), {"(1)", k == 3 ? "d.r:" : "x.r:", "wins=0", "ties=0"});
        whole.insert(whole.begin(), "(0)");  // a ninth word
        const std::vector<std::string> words(whole.end() - c.words, whole.end());
        Outcome o = readReport(c.words == 0 ? "" : join(words));
        if (c.stops) {
            EXPECT_EQ(o.code, 255);
            EXPECT_EQ(o.out, badReportStop());
            EXPECT_EQ(state.poolCount, 2) << "no result is applied";
            EXPECT_FALSE(workDirExists());
        } else {
            EXPECT_EQ(o.code, -1) << o.out;
            EXPECT_EQ(state.poolCount, 1);
        }
    }
}

TEST_F(ResultReaderTest, MissingReportStops) {
    for (int16_t logMode : {0, 1}) {
        SCOPED_TRACE(logMode);
        unit::resetState();
        standInWorkDir();
        seat(true, {0, 1});
        state.logMode = logMode;
        if (logMode) state.logStream = File::open(path("torneo.log"), "wb");
        Outcome o = runCaught(readCurrentEntryRun);
        EXPECT_EQ(o.code, 255);
        EXPECT_EQ(o.out, "Errore nel caricamento di L\n");
        EXPECT_EQ(state.logStream, nullptr) << "the stop closes the log";
        EXPECT_FALSE(workDirExists());
    }
}

// The log receives every byte of "L" unchanged, and is on disk after each run.
TEST_F(ResultReaderTest, CopiesTheReportIntoTheLog) {
    seat(true, {0, 1});
    state.logMode = 1;
    state.logStream = File::open(path("torneo.log"), "wb");
    ASSERT_NE(state.logStream, nullptr);
    ASSERT_TRUE(state.logStream->write("Numero incontri=2"));
    using namespace std::string_literals;
    // Carriage returns, a DOS end-of-file byte, bytes above 127 and a zero byte.
    const std::string first = "\r\nMatch 1:\r\n\x1a\xff\0 (1) t.r: wins=1 ties=0\t(2) b.r: wins=0 ties=0  \r\n"s;
    std::string second(5000, 'z');  // longer than any one buffer
    second += " (1) t.r: wins=0 ties=0 (2) b.r: wins=1 ties=0\n\n";
    std::string expected = "Numero incontri=2";
    for (const std::string& report : {first, second}) {
        ASSERT_EQ(readReport(report).code, -1);
        expected += report;
        EXPECT_EQ(e2e::readFile(path("torneo.log")), expected);
    }
    // Without a log, "L" is only read.
    state.logMode = 0;
    state.logStream.reset();
    ASSERT_EQ(readReport(second).code, -1);
    EXPECT_EQ(e2e::readFile(path("torneo.log")), expected);
}

// The reports the real game printed.
TEST_F(ResultReaderTest, ReadsTheRealGamesReports) {
    struct Case {
        const char* file;
        std::vector<std::string> names;  // seat order of the game line
        int testedSeat;
        Effect effect;
        bool stops;
    };
    const std::vector<std::string> two = {"sniper.r ", "rabbit.r "};
    const std::vector<std::string> four = {"sniper.r ", "rabbit.r ", "rook.r ", "counter.r "};
    const std::vector<std::string> failed = {"bad.r ", "sniper.r ", "rabbit.r ", "rook.r "};
    const Case cases[] = {
        {"game-report-2-robots.txt", two, 0, Effect::win, false},
        {"game-report-2-robots.txt", two, 1, Effect::loss, false},
        {"game-report-4-robots-3-matches.txt", four, 0, Effect::win, false},   // wins=2
        {"game-report-4-robots-3-matches.txt", four, 1, Effect::loss, false},
        {"game-report-4-robots-3-matches.txt", four, 2, Effect::loss, false},
        {"game-report-4-robots-3-matches.txt", four, 3, Effect::win, false},   // wins=1
        // The groups have shifted onto the robots that compiled: seat 0 reads
        // sniper's win, and the last group's bare ":" fails the name test.
        // Nothing is counted from it.
        {"game-report-4-robots-one-failed-compile.txt", failed, 0, Effect::none, true},
        {"game-report-4-robots-one-failed-compile.txt", failed, 3, Effect::none, true},
    };
    distinctRewards();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << ", robot under test at seat " << c.testedSeat);
        unit::resetState();
        standInWorkDir();
        distinctRewards();
        const int seats = static_cast<int>(c.names.size());
        std::vector<int> robots;
        for (int i = 1, k = 0; k < seats; ++k) robots.push_back(k == c.testedSeat ? 0 : i++);
        for (int k = 0; k < seats; ++k) state.robotArgs[robots[k]].set(c.names[k]);
        seat(seats == 2, robots);
        Outcome o = readReport(e2e::readFile(std::string(SAMPLES_DIR) + "/" + c.file));
        EXPECT_STREQ(toText(effect()), toText(c.effect));
        if (c.stops) {
            EXPECT_EQ(o.code, 255);
            EXPECT_EQ(o.out, runtimeStop);
        } else {
            EXPECT_EQ(o.code, -1) << o.out;
        }
    }
}

// Build 1.2 ends its report with "Match play finished." after the groups.
TEST_F(ResultReaderTest, ReadsBuild12sReportsInEverySeat) {
    struct Case {
        const char* file;
        std::vector<std::string> names;  // seat order of the game line
        std::vector<Effect> effects;     // of the robot under test, seat by seat
    };
    const Case cases[] = {
        {"game-1.2-report-2-robots.txt", {"sniper.r ", "rabbit.r "}, {Effect::win, Effect::loss}},
        {"game-1.2-report-4-robots-made.txt",
         {"sniper.r ", "rabbit.r ", "rook.r ", "counter.r "},
         {Effect::win, Effect::loss, Effect::loss, Effect::win}},
    };
    for (const Case& c : cases) {
        const int seats = static_cast<int>(c.names.size());
        for (int testedSeat = 0; testedSeat < seats; ++testedSeat) {
            SCOPED_TRACE(testing::Message() << c.file << ", robot under test at seat " << testedSeat);
            unit::resetState();
            standInWorkDir();
            distinctRewards();
            std::vector<int> robots;
            for (int i = 1, k = 0; k < seats; ++k) robots.push_back(k == testedSeat ? 0 : i++);
            for (int k = 0; k < seats; ++k) state.robotArgs[robots[k]].set(c.names[k]);
            seat(seats == 2, robots);
            Outcome o = readReport(e2e::readFile(std::string(SAMPLES_DIR) + "/" + c.file));
            EXPECT_EQ(o.code, -1) << o.out;  // the name test passes
            EXPECT_STREQ(toText(effect()), toText(c.effects[testedSeat]));
        }
    }
}

// Only that exact line, standing last, is passed over; anything else ends
// the report, which then does not end with its groups and is refused.
TEST_F(ResultReaderTest, PassesOverOnlyAnExactFinalLine) {
    struct Case {
        const char* ending;
        bool passedOver;
    };
    const Case cases[] = {
        {"\n\nMatch play finished.\n\n", true},
        {"\nMatch play finished.", true},
        {"\r\n\r\nMatch play finished.\r\n", true},
        {"\n Match play finished.\n", false},
        {"\nMatch  play finished.\n", false},
        {"\nMatch play\tfinished.\n", false},
        {"\nMatch play finished. \n", false},
        {"\nMatch play finished.\nx\n", false},
        {"\nmatch play finished.\n", false},
        {"\nMatch play finished\n", false},
        {" Match play finished.\n", false},  // on the groups' line
    };
    distinctRewards();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.ending)));
        unit::resetState();
        standInWorkDir();  // again: a refusal removes it
        distinctRewards();
        seat(true, {1, 0});
        Outcome o = readReport(std::string("(1) b.r: wins=0 ties=0\t(2) t.r: wins=1 ties=0") + c.ending);
        EXPECT_EQ(o.code, c.passedOver ? -1 : 255) << o.out;
        EXPECT_STREQ(toText(effect()), toText(c.passedOver ? Effect::win : Effect::none));
    }
}

TEST_F(ResultReaderTest, FinalLineIsNoGroupOfItsOwn) {
    seat(true, {0, 1});
    Outcome o = readReport("(1) t.r: wins=1 ties=0\nMatch play finished.\n");
    EXPECT_EQ(o.code, 255);
    EXPECT_EQ(o.out, badReportStop());
    // The log keeps the line: it is only passed over when the words are read.
    unit::resetState();
    standInWorkDir();
    seat(true, {0, 1});
    state.logMode = 1;
    state.logStream = File::open(path("torneo.log"), "wb");
    const std::string report = e2e::readFile(std::string(SAMPLES_DIR) + "/game-1.2-report-2-robots.txt");
    state.robotArgs[0].set("sniper.r ");
    state.robotArgs[1].set("rabbit.r ");
    ASSERT_EQ(readReport(report).code, -1);
    state.logStream->close();
    EXPECT_EQ(e2e::readFile(path("torneo.log")), report);
}

}  // namespace
