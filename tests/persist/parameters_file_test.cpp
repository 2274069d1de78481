// The parameters file: the files it takes and the grid they give, and every
// refusal with the file and line it names.
#include "persist/parameters_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/parameter_grid.h"

namespace {

// One accepted file and the grid it must give: values[i] is the value list of names[i], both in
// the order of the file's lines.
struct GoodFile {
    const char* text;
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> values;
};

// Covers what the reader tolerates: tabs as well as spaces between words, LF or CR LF ends,
// leading blanks, and names and values of exactly 20 characters, the longest allowed. Signs,
// points and plain words pass as values, so they are kept as text and compared as text.
TEST(ParametersFile, ReadsTheGoodFiles) {
    const GoodFile files[] = {
        {"range 500 600 700\n", {"range"}, {{"500", "600", "700"}}},
        {"range 500\t600 700\r\nbackoff 5 10\r\n", {"range", "backoff"}, {{"500", "600", "700"}, {"5", "10"}}},
        // No line end after the last line; blank lines between.
        {"a 1 2\n\n  \t\nb x", {"a", "b"}, {{"1", "2"}, {"x"}}},
        {"  lead 1\n", {"lead"}, {{"1"}}},
        {"a_1 -3 +4\nB2 0.5 1e3\nc y\nD9 z", {"a_1", "B2", "c", "D9"}, {{"-3", "+4"}, {"0.5", "1e3"}, {"y"}, {"z"}}},
        {"n2345678901234567890 v2345678901234567890\n", {"n2345678901234567890"}, {{"v2345678901234567890"}}},
        // Twice the same value in two lines is two parameters' values.
        {"a 1 2\nb 1 2\n", {"a", "b"}, {{"1", "2"}, {"1", "2"}}},
    };
    for (const GoodFile& f : files) {
        SCOPED_TRACE(f.text);
        ParameterGrid grid;
        // An empty string means accepted; any other result is the refusal text. The true flag
        // applies the -s=pool limit of 40 cells, which the largest grid here, 3 x 2 = 6 cells,
        // stays well below.
        EXPECT_EQ(readParameters("t.par", f.text, grid, true), "");
        EXPECT_EQ(grid.names, f.names);
        EXPECT_EQ(grid.values, f.values);
    }
}

TEST(ParametersFile, RefusesTheBadFilesNamingFileAndLine) {
    // The texts are std::string, not const char*, because of the last case: its explicit length of
    // 8 carries the null character and what follows it. Without the length the text would end at
    // "a 1 x", which is a good file.
    const std::pair<std::string, std::string> files[] = {
        {"", "t.par non contiene nessun parametro"},
        {"\n \r\n", "t.par non contiene nessun parametro"},
        {"a 1\nrange\n", "t.par, riga 2: il parametro range non ha nessun valore"},
        {"a 1\r\nb 2\r\na 3\r\n", "t.par, riga 3: il parametro a e' gia' alla riga 1"},
        {"a 1 2 1\n", "t.par, riga 1: il valore 1 compare due volte"},
        {"a-b 1\n", "t.par, riga 1: il nome a-b non e' una parola di lettere, cifre e _ di al piu' 20 caratteri"},
        {"n23456789012345678901 1\n",
         "t.par, riga 1: il nome n23456789012345678901 non e' una parola di lettere, cifre e _ di al piu' 20 caratteri"},
        {"a 123456789012345678901\n", "t.par, riga 1: il valore 123456789012345678901 ha piu' di 20 caratteri"},
        {"a 1,2\n", "t.par, riga 1: il valore 1,2 contiene un carattere non ammesso (, \" < > | \\)"},
        {"a x>y\n", "t.par, riga 1: il valore x>y contiene un carattere non ammesso (, \" < > | \\)"},
        {"a 1\nb 2 x\"y\n", "t.par, riga 2: il valore x\"y contiene un carattere non ammesso (, \" < > | \\)"},
        {"a \"1\"\r\n", "t.par, riga 1: il valore \"1\" contiene un carattere non ammesso (, \" < > | \\)"},
        {"a 1\nb 1\nc 2 3\x1a\n", "t.par, riga 3: un valore contiene un Ctrl-Z"},
        {"a 1\nb 1\nc 1\nd 1\ne 1\n", "t.par, riga 5: piu' di 4 parametri"},
        {std::string("a 1 x\0y\n", 8), "t.par, riga 1: un valore contiene un carattere nullo"},
    };
    for (const auto& [text, refusal] : files) {
        SCOPED_TRACE(text);
        ParameterGrid grid;
        // With false the pool limit is out of play, so each refusal comes from the file's own
        // text.
        EXPECT_EQ(readParameters("t.par", text, grid, false), refusal);
        // Several cases have good lines before the bad one, as "a 1" before "range"; a refusal
        // must not leave those in the grid.
        EXPECT_FALSE(grid.active());
    }
}

// Builds one parameter line with the values 0 to count - 1: valuesLine("a", 3) gives "a 0 1 2".
// The values are all different, so the refusal of a repeated value cannot hide the limit under
// test.
std::string valuesLine(const char* name, int count) {
    std::string line = name;
    for (int v = 0; v < count; ++v) line += " " + std::to_string(v);
    return line + "\n";
}

// Checks both limits at the bound and past it. One grid serves all the calls, so the count of 40
// after the earlier 10000 also shows that an accepted file replaces what the grid held.
TEST(ParametersFile, LimitsTheGridToTenThousandCellsAndThePoolToForty) {
    ParameterGrid grid;
    EXPECT_EQ(readParameters("t.par", valuesLine("a", 100) + valuesLine("b", 100), grid, false), "");
    EXPECT_EQ(grid.cellCount(), 10000);
    // 100 x 100 x 2 = 20000; the line named is the one whose values carry the product over the
    // limit.
    EXPECT_EQ(readParameters("t.par", valuesLine("a", 100) + valuesLine("b", 100) + valuesLine("c", 2), grid, false),
              "t.par, riga 3: la griglia ha 20000 celle, al massimo 10000");
    EXPECT_EQ(readParameters("t.par", valuesLine("a", 8) + valuesLine("b", 5), grid, true), "");
    EXPECT_EQ(grid.cellCount(), 40);
    EXPECT_EQ(readParameters("t.par", valuesLine("a", 1) + valuesLine("b", 41), grid, true),
              "t.par, riga 2: la griglia ha 41 celle: -s=pool ne gioca al massimo 40, per una griglia piu' grande serve "
              "-s=bayes");
}

TEST(ParameterGrid, CellsAreTheirValuesJoinedByCommasLastParameterFastest) {
    ParameterGrid grid;
    ASSERT_EQ(readParameters("t.par", "range 500 700\nback 5 10 15\n", grid, true), "");
    std::vector<std::string> cells;
    for (int64_t c = 0; c < grid.cellCount(); ++c) cells.push_back(grid.cellText(c));
    EXPECT_EQ(cells, (std::vector<std::string>{"500,5", "500,10", "500,15", "700,5", "700,10", "700,15"}));
    // The index is the first coordinate times 3 plus the second: 700 is 1 and 10 is 1, so 1 x 3 +
    // 1 = 4. An unknown value, or text with too few values, gives -1.
    EXPECT_EQ(grid.cellOf("700,10"), 4);
    EXPECT_EQ(grid.cellOf("700,11"), -1);
    EXPECT_EQ(grid.cellOf("700"), -1);
    // The way back from an index: 5 = 1 x 3 + 2, so the second range and the third back.
    EXPECT_EQ(grid.coordinatesOf(5), (std::vector<int>{1, 2}));
}

TEST(ParameterGrid, PreprocessorOptionsOnePerParameterInTheFilesOrder) {
    ParameterGrid none;
    // Without parameters the whole text goes to the single name mem, commas included. With a grid
    // the text is split at its commas and each part takes the name in the same position, which
    // works because no value may contain a comma.
    EXPECT_EQ(valueOptions(none, "37"), "-v=mem:37");
    EXPECT_EQ(valueOptions(none, "a,b"), "-v=mem:a,b");
    ParameterGrid two;
    ASSERT_EQ(readParameters("t.par", "range 700\nbackoff 15\n", two, true), "");
    EXPECT_EQ(valueOptions(two, "700,15"), "-v=range:700 -v=backoff:15");
    ParameterGrid four;
    ASSERT_EQ(readParameters("t.par", "a 1\nb xx\nc -2\nd 0.5\n", four, true), "");
    EXPECT_EQ(valueOptions(four, four.cellText(0)), "-v=a:1 -v=b:xx -v=c:-2 -v=d:0.5");
}

}  // namespace
