// Tournaments of several parameters at once, from a parameters file: every
// run's preprocessor line, the grid's cells in the standings and the
// files, the refusals at the door, and a save and resume with lanes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

// A tournament "torneo" of t.pr against `opponents` opponents, tuning the
// parameters of `par`: t.pr is strongest at range 3, back 2.
void layOutGrid(const TempDir& dir, int opponents, int matches, const std::string& par) {
    layOutTournament(dir, opponents, matches, "");
    fs::remove(dir / "torneo.mem");
    writeFile(dir / "torneo.par", par);
    writeFile(dir / "t.pr", "/* strength: 60 - (range - 3) * (range - 3) - (back - 2) * (back - 2) */\n");
}

// The preprocessor records every command line it is given in ppc-args.
void recordPreprocessorLines(const TempDir& dir) {
    writeScript(dir / "ppc.exe", "echo \"$*\" >> '" + (dir / "ppc-args") + "'\nexec '" PPC_BIN "' \"$@\"\n");
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string valuesLine(const std::string& name, int count) {
    std::string line = name;
    for (int v = 0; v < count; ++v) line += " " + std::to_string(v);
    return line + "\n";
}

TEST(Grid, FortyCellsUnderThePoolDrawPlayWithOneOptionPerParameter) {
    TempDir dir;
    layOutGrid(dir, 2, 30, valuesLine("range", 8) + "back 0 1 2 3 4\n");
    recordPreprocessorLines(dir);

    RunResult r = tornix(dir.path(), {"-q", "-f", "-s=pool"});

    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::vector<std::string> calls = lines(readFile(dir / "ppc-args"));
    ASSERT_EQ(calls.size(), 60u);
    const std::regex line("t\\.pr -v=range:[0-7] -v=back:[0-4]");
    for (const std::string& call : calls) EXPECT_TRUE(std::regex_match(call, line)) << call;
    // The standings and the table name cells: the values joined by commas.
    const std::vector<std::string> sco = dosRows(readFile(dir / "torneo.sco"));
    ASSERT_GE(sco.size(), 3u);
    EXPECT_TRUE(std::regex_search(sco[2], std::regex(" [0-7],[0-4]$"))) << sco[2];
    // A column per parameter in the table of cells and in the table of runs.
    const std::vector<std::string> table = dosRows(readFile(dir / "torneo.csv"));
    ASSERT_EQ(table.size(), 41u);
    EXPECT_EQ(table[0].rfind("range,back,partite,vittorie,", 0), 0u) << table[0];
    for (std::size_t i = 1; i < table.size(); ++i)
        EXPECT_TRUE(std::regex_search(table[i], std::regex("^[0-7],[0-4],[0-9]+,"))) << table[i];
    const std::vector<std::string> runs = dosRows(readFile(dir / "torneo.partite.csv"));
    ASSERT_EQ(runs.size(), 61u);
    EXPECT_EQ(runs[0], "partita,fase,incontro,robot,range,back,esito,secondo");
    EXPECT_TRUE(std::regex_search(runs[1], std::regex("^1,Face2Face,[12],[a-z. ]+,[0-7],[0-4],(vittoria|pareggio|sconfitta),")))
        << runs[1];
    EXPECT_FALSE(exists(dir / "torneo"));
}

TEST(Grid, FourParametersReachThePreprocessorInTheFilesOrder) {
    TempDir dir;
    layOutGrid(dir, 1, 4, "range 3\nback 2\nzeta a b\nalpha -1\n");
    recordPreprocessorLines(dir);

    RunResult r = tornix(dir.path(), {"-q", "-f", "-s=bayes"});

    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::set<std::string> calls;
    for (const std::string& call : lines(readFile(dir / "ppc-args"))) calls.insert(call);
    std::set<std::string> expected = {"t.pr -v=range:3 -v=back:2 -v=zeta:a -v=alpha:-1",
                                      "t.pr -v=range:3 -v=back:2 -v=zeta:b -v=alpha:-1"};
    for (const std::string& call : calls) EXPECT_EQ(expected.count(call), 1u) << call;
}

struct DoorCase {
    const char* name;
    std::string par;
    bool mem;                       // a .mem beside the .par
    std::vector<std::string> args;
    std::string message;
};

void PrintTo(const DoorCase& c, std::ostream* os) { *os << c.name; }

class GridDoor : public testing::TestWithParam<DoorCase> {};

// Refused before anything is made: the message names the file and line,
// no WorkDir, every file as it was.
TEST_P(GridDoor, RefusesBeforeTheWorkDirIsMade) {
    const DoorCase& c = GetParam();
    TempDir dir;
    layOutGrid(dir, 2, 1, c.par);
    if (c.mem) writeFile(dir / "torneo.mem", "1 2\n");
    const auto before = snapshot(dir.path());

    RunResult r = tornix(dir.path(), c.args);

    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, c.message);
    EXPECT_FALSE(exists(dir / "torneo"));
    EXPECT_EQ(snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Grid, GridDoor,
    testing::Values(
        DoorCase{"FortyOneCellsUnderThePool", "range 0\n" + valuesLine("back", 41), false, {"-q", "-f"},
                 "\nErrore: torneo.par, riga 2: la griglia ha 41 celle: -s=pool ne gioca al massimo 40, per una griglia "
                 "piu' grande serve -s=bayes\n"},
        DoorCase{"BothFiles", "range 1 2\n", true, {"-q", "-f", "-s=bayes"},
                 "\nErrore: ci sono sia torneo.par sia torneo.mem: ne serve uno solo\n"},
        DoorCase{"NameTwice", "range 1 2\r\nback 1\r\nrange 3\r\n", false, {"-q", "-f"},
                 "\nErrore: torneo.par, riga 3: il parametro range e' gia' alla riga 1\n"},
        DoorCase{"TooManyCells", valuesLine("a", 101) + valuesLine("b", 100), false, {"-q", "-f", "-s=bayes"},
                 "\nErrore: torneo.par, riga 2: la griglia ha 10100 celle, al massimo 10000\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The runs of the save's files: torneo.partite.csv's rows after its header.
std::size_t tableRuns(const TempDir& dir) { return dosRows(readFile(dir / "torneo.partite.csv")).size() - 1; }

// A grid of 42 cells under -s=bayes, saved at the first look with three
// lanes, resumed with two: every run of the budget is played once, each
// with a cell of the grid, and the table counts them all.
TEST(Grid, SavedWithLanesResumesAndPlaysEveryRunOwedOnce) {
    TempDir dir;
    layOutGrid(dir, 3, 20, valuesLine("range", 6) + valuesLine("back", 7));
    const std::vector<std::string> args = {"-f", "-s=bayes", "-j=3", "-t"};

    RunResult saved = tornix(dir.path(), args, {.input = "xS"});

    ASSERT_EQ(saved.exitCode, 0) << saved.out;
    ASSERT_TRUE(exists(dir / "torneo.dat")) << saved.out;
    for (const std::string& cell : lines(readFile(dir / "torneo.mes")))
        EXPECT_TRUE(std::regex_match(cell, std::regex("[0-5],[0-6]\r"))) << cell;
    EXPECT_LT(tableRuns(dir), 60u);

    RunResult resumed = tornix(dir.path(), {"-q", "-j=2"});

    ASSERT_EQ(resumed.exitCode, 0) << resumed.out;
    EXPECT_EQ(tableRuns(dir), 60u);
    const std::vector<std::string> rows = dosRows(readFile(dir / "torneo.csv"));
    long seats = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // range,back,seats,...
        std::smatch m;
        ASSERT_TRUE(std::regex_search(rows[i], m, std::regex("^[0-5],[0-6],([0-9]+),"))) << rows[i];
        seats += std::stol(m[1]);
    }
    EXPECT_EQ(seats, 60);
    EXPECT_EQ(rows.size(), 43u);
    EXPECT_FALSE(exists(dir / "torneo.dat"));
    EXPECT_FALSE(exists(dir / "torneo"));
}

}  // namespace

namespace {

// A Face2Face phase and a 4vs4 phase on a grid: both phases' runs in the
// table, with a column per parameter, the cells carried over.
TEST(Grid, BothPhasesOfTwoPhasePlayOnTheGrid) {
    TempDir dir;
    layOutGrid(dir, 4, 2, "range 2 3 4\nback 1 2\n");

    RunResult r = tornix(dir.path(), {"-q", "-a=3", "-s=bayes", "-t"});

    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::vector<std::string> runs = dosRows(readFile(dir / "torneo.partite.csv"));
    ASSERT_EQ(runs.size(), 1u + 4 * 3 + 4 * 2) << readFile(dir / "torneo.partite.csv");
    EXPECT_EQ(runs[0], "partita,fase,incontro,robot,range,back,esito,secondo");
    EXPECT_TRUE(std::regex_search(runs[1], std::regex("^1,Face2Face,[0-9]+,[a-z. ]+,[234],[12],")));
    EXPECT_TRUE(std::regex_search(runs.back(), std::regex("^20,4vs4,[0-9]+,[a-z. ]+,[234],[12],")));
    EXPECT_EQ(dosRows(readFile(dir / "torneo.csv")).size(), 7u);
}

// A save whose cells the parameters file no longer holds is refused at the
// resume, naming the cell, and the save is kept.
TEST(Grid, ResumeRefusesASavedCellTheParametersFileNoLongerHolds) {
    TempDir dir;
    layOutGrid(dir, 3, 20, "range 1 3 5\nback 0 2\n");
    RunResult saved = tornix(dir.path(), {"-f", "-s=bayes"}, {.input = "xS"});
    ASSERT_EQ(saved.exitCode, 0) << saved.out;
    ASSERT_TRUE(exists(dir / "torneo.dat"));
    writeFile(dir / "torneo.par", "range 1 3\nback 0 2\n");
    const auto before = snapshot(dir.path());

    RunResult resumed = tornix(dir.path(), {"-q"});

    EXPECT_EQ(resumed.exitCode, 255);
    EXPECT_EQ(resumed.out, "\nErrore: il file di memoria torneo.mes contiene 5,0, che non e' una cella della griglia di torneo.par\n");
    EXPECT_EQ(snapshot(dir.path()), before);
}

// A grid of 42 cells saved under -s=bayes cannot be resumed with -s=pool.
TEST(Grid, ResumeOfALargeGridRefusesThePoolDraw) {
    TempDir dir;
    layOutGrid(dir, 3, 20, valuesLine("range", 6) + valuesLine("back", 7));
    RunResult saved = tornix(dir.path(), {"-f", "-s=bayes"}, {.input = "xS"});
    ASSERT_EQ(saved.exitCode, 0) << saved.out;
    const auto before = snapshot(dir.path());

    RunResult resumed = tornix(dir.path(), {"-q", "-s=pool"});

    EXPECT_EQ(resumed.exitCode, 255);
    EXPECT_EQ(resumed.out, "\nErrore: torneo.par, riga 2: la griglia ha 42 celle: -s=pool ne gioca al massimo 40, per una griglia "
                           "piu' grande serve -s=bayes\n");
    EXPECT_EQ(snapshot(dir.path()), before);
}

}  // namespace

namespace {

// -x with a tolerance of a point on a small grid: the stop comes before the
// budget and names the strongest cell in the tolerance's words, on the stop
// line and in the verdict that follows it.
TEST(Grid, StopWithinAToleranceNamesACellInItsWords) {
    TempDir dir;
    layOutGrid(dir, 3, 400, "range 3 13\nback 2 12\n");
    RunResult r = tornix(dir.path(), {"-f", "-x", "-e=1", "-s=bayes"}, {.input = "\n\n"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::size_t stop = r.out.find("Torneo concluso dopo ");
    ASSERT_NE(stop, std::string::npos) << r.out;
    const std::string line = r.out.substr(stop, r.out.find('\n', stop) - stop);
    const std::smatch m = [&] {
        std::smatch found;
        std::regex_match(line, found, std::regex("Torneo concluso dopo ([0-9]+) partite su 1200: (.*)"));
        return found;
    }();
    ASSERT_FALSE(m.empty()) << line;
    EXPECT_LT(std::stol(m[1]), 1200);
    EXPECT_EQ(m[2].str(), "3,2 e' entro 1 punto dal migliore (95 %)");
    EXPECT_NE(r.out.find(line + "\n 3,2 e' entro 1 punto dal migliore (95 %)\n"), std::string::npos) << r.out;
}

}  // namespace
