// A Face2Face tournament of 180 runs on Windows, one run at a time and in
// four lanes: it plays to its end, its log holds every run's report and the
// per-run table counts them, each run saw a clock second of its own, and no
// WorkDir is left.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;

namespace {

std::vector<long> secondsInLog(const std::string& log) {
    std::vector<long> seconds;
    const std::regex line("Clock second: ([0-9]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        seconds.push_back(std::stol((*it)[1]));
    return seconds;
}

int linesOf(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

class WindowsTournament : public testing::TestWithParam<const char*> {};

TEST_P(WindowsTournament, PlaysEveryRunToTheEndAndLeavesNoWorkDir) {
    TempDir dir;
    layOutTournament(dir, 3, 60, "38 40 42\n", "T\n");
    // The stand-in itself, which the clock DLL reaches (the test game of the
    // real game's length starts it as a second program).
    writeFile(dir / "crobots.exe", readFile(CROBOTS_BIN));
    RunResult r = tornix(dir.path(), {"-q", "-f", GetParam()}, {.env = {{"CROBOTS_BUILD", "3.4"}}});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::vector<long> seconds = secondsInLog(readFile(dir / "torneo.log"));
    EXPECT_EQ(seconds.size(), 180u);
    EXPECT_EQ(std::set<long>(seconds.begin(), seconds.end()).size(), 180u);
    EXPECT_EQ(linesOf(readFile(dir / "torneo.partite.csv")), 181);  // the head and a row per run
    EXPECT_FALSE(exists(dir / "torneo"));
}

INSTANTIATE_TEST_SUITE_P(Lanes, WindowsTournament, testing::Values("-j=1", "-j=4"),
                         [](const auto& info) { return std::string(info.param + 1) == "j=1" ? "OneLane" : "FourLanes"; });

}  // namespace

#endif
