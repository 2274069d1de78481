// The best-values report: its exact lines in the report file and on the
// screen, the order of rows with equal counts, the progress figures, the line
// limits, and the pool with too many distinct values.
#include "tuning/report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "setup/workdir.h"
#include "state/tournament_state.h"
#include "support/e2e.h"
#include "support/state_fixture.h"
#include "tuning/balanced_estimate.h"
#include "tuning/draw_policy.h"
#include "tuning/value_tallies.h"

namespace {

using unit::Outcome;
using unit::runCaught;
using Values = std::vector<std::string>;

class ReportTest : public unit::StateTest {
protected:
    // The report on the screen.
    std::string onScreen(int16_t maxLines, int32_t entryCount) {
        Outcome o = runCaught([&] { writeBestValues(nullptr, maxLines, entryCount); });
        EXPECT_EQ(o.code, -1);
        return o.out;
    }

    // The report in a text file, as the report file is written.
    std::string inFile(int16_t maxLines, int32_t entryCount) {
        std::unique_ptr<File> file = File::open("report.sco", "wt");
        Outcome o = runCaught([&] { writeBestValues(file.get(), maxLines, entryCount); });
        EXPECT_EQ(o.code, -1);
        EXPECT_EQ(o.out, "") << "a report to a file shows nothing";
        file->close();
        return e2e::readFile(path("report.sco"));
    }

    // The values of the value lines, in printed order.
    std::vector<std::string> printedValues(int16_t maxLines = 100) {
        std::string text = onScreen(maxLines, 10);
        std::vector<std::string> values;
        std::size_t at = text.find("Valore\n") + 7;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            std::string line = text.substr(at, end - at);
            values.push_back(line.substr(line.find_first_not_of(' ', 17)));
            at = end + 1;
        }
        return values;
    }
};

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST_F(ReportTest, WritesTheExactLinesToFileAndScreen) {
    setPool({"30", "10", "30", "20"});
    state.matchIndex = 9;
    const std::string expected =
        " Migliori valori dopo 10 incontri su 40 (25 %):\n"
        " Ripetizioni   -   Valore\n"
        "     2         -                   30\n"
        "     1         -                   20\n"
        "     1         -                   10\n";
    EXPECT_EQ(onScreen(18, 40), expected);
    EXPECT_EQ(inFile(100, 40), crlf(expected));
    // The report leaves the pool sorted.
    EXPECT_EQ(pool(), (Values{"10", "20", "30", "30"}));
}

TEST_F(ReportTest, ValueAndCountColumns) {
    setPool({"12345678901234567890", "12345678901234567890", "12345678901234567890", "x"});
    std::string text = onScreen(18, 10);
    EXPECT_NE(text.find("\n     3         - 12345678901234567890\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n     1         -                    x\n"), std::string::npos) << text;
    setPool(Values(19000, "v"));
    text = onScreen(18, 10);
    EXPECT_NE(text.find("\n 19000         -                    v\n"), std::string::npos) << text;
}

// Rows are ordered by count with a fixed exchange procedure, not a stable
// sort: it decides where rows of equal count end up.
TEST_F(ReportTest, OrdersEqualCountsByTheExchangeProcedure) {
    struct Case {
        Values pool;
        Values printed;
    };
    const Case cases[] = {
        {{"10", "20", "30", "30"}, {"30", "20", "10"}},
        {{"10", "20", "20", "30", "30"}, {"20", "30", "10"}},
        {{"a", "b", "c"}, {"a", "b", "c"}},
        {{"a", "b", "b", "c", "c", "c"}, {"c", "b", "a"}},
        {{"a", "a", "b", "c", "c"}, {"a", "c", "b"}},
        {{"a", "b", "b", "b", "c", "d", "d", "d"}, {"b", "d", "c", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.pool));
        setPool(c.pool);
        EXPECT_EQ(printedValues(), c.printed);
    }
}

// What each value did, in two entries met by all three played values, with
// seats enough that any fair estimate orders them alike: 20 won 300 of 400
// in one and 0 of 100 in the other (60 % of its seats, a balanced 37.5 %);
// 10 won half of each (50 %); 30 a quarter of each (25 %); 40 was never played.
void tallyFourValues() {
    auto seats = [](const char* value, const char* entry, int wins, int losses) {
        for (int i = 0; i < wins; ++i) tallySeat(state.valueTallies, value, entry, SeatOutcome::win);
        for (int i = 0; i < losses; ++i) tallySeat(state.valueTallies, value, entry, SeatOutcome::loss);
    };
    seats("20", "0-1", 300, 100);
    seats("20", "0-2", 0, 100);
    seats("10", "0-1", 200, 200);
    seats("10", "0-2", 50, 50);
    seats("30", "0-1", 100, 300);
    seats("30", "0-2", 25, 75);
}

// The row of a played value under the balanced order, its share as the
// program's one balanced estimate gives it.
std::string balancedRow(int copies, const std::string& value) {
    const std::string share = percentText(balancedEstimateOf(*state.valueTallies.find(value)).rate) + " %";
    char text[96];
    std::snprintf(text, sizeof text, "%6d         - %20s   %8s\n", copies, value.c_str(), share.c_str());
    return text;
}

// Under the bayes draw the standings go by the balanced share, shown beside
// each value, not by the copies nor by the share of all seats; the values
// not played come last, by copies. Under the pool's draw the same pool and
// tallies give the classic standings, byte for byte.
TEST_F(ReportTest, UnderTheBayesDrawTheStandingsGoByTheBalancedShare) {
    const Values values = {"30", "30", "30", "20", "20", "10", "40", "40"};
    setPool(values);
    tallyFourValues();
    state.matchIndex = 9;
    state.drawPolicy = bayesDraw;
    const std::string bayes = " Migliori valori dopo 10 incontri su 40 (25 %):\n"
                              " Ripetizioni   -   Valore             Bilanciato\n" +
                              balancedRow(1, "10") + balancedRow(2, "20") + balancedRow(3, "30") +
                              "     2         -                   40\n";
    EXPECT_EQ(onScreen(18, 40), bayes);
    EXPECT_EQ(inFile(100, 40), crlf(bayes));
    EXPECT_EQ(bayes.find("20     60.0 %"), std::string::npos) << "the share of all its seats";
    std::vector<StandingsRow> rows;
    ASSERT_TRUE(readStandings(rows));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_STREQ(rows[0].value, "10");
    EXPECT_STREQ(rows[3].value, "40");
    // The line limit keeps the best by the balanced share.
    EXPECT_EQ(onScreen(2, 40), bayes.substr(0, bayes.find("     3 ")));

    setPool(values);
    state.drawPolicy = poolDraw;
    const std::string pool =
        " Migliori valori dopo 10 incontri su 40 (25 %):\n"
        " Ripetizioni   -   Valore\n"
        "     3         -                   30\n"
        "     2         -                   20\n"
        "     2         -                   40\n"
        "     1         -                   10\n";
    EXPECT_EQ(onScreen(18, 40), pool);
    EXPECT_EQ(inFile(100, 40), crlf(pool));
}

TEST_F(ReportTest, HeaderShowsTheProgress) {
    struct Case {
        int32_t before, index, entryCount;
        const char* header;
    };
    const Case cases[] = {
        {0, 9, 40, " Migliori valori dopo 10 incontri su 40 (25 %):\n"},
        {0, 0, 3, " Migliori valori dopo 1 incontri su 3 (33 %):\n"},   // truncated
        {0, 1, 3, " Migliori valori dopo 2 incontri su 3 (66 %):\n"},
        {0, 2, 3, " Migliori valori dopo 3 incontri su 3 (100 %):\n"},
        {30, 0, 70, " Migliori valori dopo 31 incontri su 100 (31 %):\n"},  // a resumed tournament
        {0, 2023, 2024, " Migliori valori dopo 2024 incontri su 2024 (100 %):\n"},
        {0, 0, 0, " Migliori valori dopo 1 incontri su 0 (100 %):\n"},   // nothing scheduled
    };
    setPool({"5"});
    for (const Case& c : cases) {
        state.matchesBefore = c.before;
        state.matchIndex = c.index;
        EXPECT_EQ(onScreen(18, c.entryCount), std::string(c.header) + " Ripetizioni   -   Valore\n     1         -                    5\n");
    }
}

TEST_F(ReportTest, FortyDistinctValuesFitEveryLimit) {
    Values values;
    for (int i = 0; i < 40; ++i) values.push_back("v" + std::to_string(100 + i));
    setPool(values);
    struct Case {
        int16_t maxLines;
        std::size_t lines;
    };
    for (const Case& c : {Case{100, 40}, Case{18, 18}, Case{20, 20}, Case{0, 0}}) {
        SCOPED_TRACE(c.maxLines);
        Values printed = printedValues(c.maxLines);
        ASSERT_EQ(printed.size(), c.lines);
        // All with one copy: ascending value order.
        for (std::size_t i = 0; i < printed.size(); ++i) EXPECT_EQ(printed[i], values[i]);
    }
    std::string file = inFile(100, 10);
    std::size_t lines = 0;
    for (std::size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 42u) << "header, heading and 40 value lines";
}

// The stop goes through the WorkDir, which the report expects beside it.
TEST_F(ReportTest, MoreThanFortyDistinctValuesStop) {
    Values values;
    for (int i = 0; i < 41; ++i) values.push_back(std::to_string(i));
    for (bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "file" : "screen");
        standInWorkDir();
        enterStartDir();
        setPool(values);
        std::unique_ptr<File> file = toFile ? File::open("report.sco", "wt") : nullptr;
        Outcome o = runCaught([&] { writeBestValues(file.get(), 18, 10); });
        EXPECT_EQ(o.code, 255);
        if (toFile) {
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(e2e::readFile(path("report.sco")), "Errore:\r\nTroppi records!\r\nMax = 40");
        } else {
            EXPECT_EQ(o.out, "Errore:\nTroppi records!\nMax = 40");
        }
        EXPECT_FALSE(workDirExists());
    }
}

}  // namespace
