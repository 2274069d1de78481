// Per-value results end to end: a tournament whose game writes each run's
// value into the log, so that the log can be replayed and the table checked
// against it; the tallies carried through save, resume and a second save; a
// damaged side file refused; a save without one resumed.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;

namespace {

constexpr auto npos = std::string::npos;

struct Counts {
    long wins = 0, ties = 0, losses = 0;
    bool operator==(const Counts&) const = default;
};

void PrintTo(const Counts& c, std::ostream* os) { *os << "{" << c.wins << "/" << c.ties << "/" << c.losses << "}"; }

using Tallies = std::map<std::string, Counts>;

// The game prints the value the robot under test was built with, then
// plays: the log then tells every run's value and result.
void layOutLoggingTournament(const TempDir& dir, int matches, const std::string& options = "") {
    layOutTournament(dir, 3, matches, "5 10 15 40\n", options);
    writeFile(dir / "t.pr", "/* strength: mem */\nint v = mem;\n");
    writeScript(dir / "crobots.exe", "printf 'valore=%s\\n' \"$(sed -n 's/^int v = \\(.*\\);$/\\1/p' t.r)\"\n"
                                     "exec '" + std::string(CROBOTS_BIN) + "' \"$@\"\n");
}

// Each run of the log, read as the reward rules read it: a win, else a tie, else a loss.
Tallies replayLog(const std::string& log, std::size_t from = 0) {
    Tallies tallies;
    static const std::regex run(R"(valore=(\S+)\n[^]*?Cumulative score:[^]*?t\.r: wins=(\d+) ties=(\d+))");
    for (auto it = std::sregex_iterator(log.begin() + from, log.end(), run); it != std::sregex_iterator(); ++it) {
        Counts& c = tallies[(*it)[1]];
        if (std::stol((*it)[2]) != 0) ++c.wins;
        else if (std::stol((*it)[3]) != 0) ++c.ties;
        else ++c.losses;
    }
    return tallies;
}

long runsIn(const Tallies& tallies) {
    long runs = 0;
    for (const auto& [value, c] : tallies) runs += c.wins + c.ties + c.losses;
    return runs;
}

std::vector<std::string> fields(const std::string& row) {
    std::vector<std::string> out(1);
    for (char c : row) {
        if (c == ',') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// The table's counts, for the values that were played.
Tallies tableCounts(const std::string& csv) {
    Tallies tallies;
    std::vector<std::string> rows = dosRows(csv);
    EXPECT_FALSE(rows.empty());
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::vector<std::string> f = fields(rows[i]);
        EXPECT_EQ(f.size(), 13u) << rows[i];
        if (f.size() != 13) continue;
        EXPECT_EQ(std::stol(f[1]), std::stol(f[2]) + std::stol(f[3]) + std::stol(f[4])) << rows[i];
        if (f[1] != "0") tallies[f[0]] = {std::stol(f[2]), std::stol(f[3]), std::stol(f[4])};
    }
    return tallies;
}

// The side file's counts per value; each value's rows per entry add up to them.
Tallies savedCounts(const std::string& esi) {
    Tallies tallies;
    std::vector<std::string> rows = dosRows(esi);
    std::size_t first = 0;
    while (first < rows.size() && rows[first].rfind("valori ", 0) != 0) ++first;
    for (std::size_t i = first + 1; i < rows.size(); ++i) {
        // The runs per entry of an interleaved schedule follow the values.
        if (rows[i].rfind("corse ", 0) == 0) break;
        std::istringstream in(rows[i]);
        std::string value;
        Counts c, sum;
        std::size_t entries = 0;
        in >> value >> c.wins >> c.ties >> c.losses >> entries;
        for (std::size_t k = 0; k < entries && i + 1 < rows.size(); ++k) {
            std::istringstream entry(rows[++i]);
            std::string robots;
            Counts e;
            entry >> robots >> e.wins >> e.ties >> e.losses;
            sum = {sum.wins + e.wins, sum.ties + e.ties, sum.losses + e.losses};
        }
        EXPECT_EQ(sum, c) << value;
        tallies[value] = c;
    }
    return tallies;
}

// The values and copies of a report file, in its order.
std::vector<std::pair<std::string, std::string>> reportOrder(const std::string& sco) {
    std::vector<std::pair<std::string, std::string>> order;
    std::vector<std::string> rows = dosRows(sco);
    for (std::size_t i = 2; i < rows.size(); ++i) {
        std::istringstream in(rows[i]);
        std::string copies, dash, value;
        in >> copies >> dash >> value;
        order.push_back({value, copies});
    }
    return order;
}

TEST(ValueResults, TableEqualsAReplayOfTheLogInTheOrderOfTheStandings) {
    TempDir dir;
    layOutLoggingTournament(dir, 12);
    RunResult r = tornix(dir.path(), {"-f", "-t"}, {.input = "x"});
    ASSERT_EQ(r.exitCode, 0) << r.out;

    std::string log = readFile(dir / "torneo.log");
    Tallies replayed = replayLog(log);
    ASSERT_EQ(runsIn(replayed), 36);
    std::string csv = readFile(dir / "torneo.csv");
    EXPECT_EQ(tableCounts(csv), replayed) << csv;

    // One row per value, in the order and with the copies of the standings.
    std::vector<std::string> rows = dosRows(csv);
    EXPECT_EQ(rows[0], "valore,partite,vittorie,pareggi,sconfitte,vittorie_pct,min95_pct,max95_pct,copie,bilanciato_pct,bil_min95_pct,"
                       "bil_max95_pct,incontri_visti");
    auto standings = reportOrder(readFile(dir / "torneo.sco"));
    ASSERT_EQ(rows.size(), standings.size() + 1);
    for (std::size_t i = 0; i < standings.size(); ++i) {
        std::vector<std::string> f = fields(rows[i + 1]);
        EXPECT_EQ(f[0], standings[i].first);
        EXPECT_EQ(f[8], standings[i].second);
    }

    // The chart beside it: one bar per value, and the verdict in its title lines.
    std::string svg = readFile(dir / "torneo.svg");
    EXPECT_EQ(occurrences(svg, "<rect class=\"bar\""), 4);
    // The verdict's line follows the standings' last line.
    std::string screenEnd = "\n\n I risultati sono stati salvati nel file torneo.sco\n ";
    std::size_t at = r.out.rfind(screenEnd);
    ASSERT_NE(at, npos) << r.out;
    std::string verdict = r.out.substr(at + screenEnd.size());
    verdict = verdict.substr(0, verdict.find('\n'));
    EXPECT_NE(svg.find(">" + verdict + "</text>"), npos) << verdict;
    EXPECT_TRUE(r.out.ends_with(verdict + "\n Risultati per valore nei file torneo.csv e torneo.svg\n")) << r.out;
}

// Under -s=bayes the standings, on the screen and in the report file, go by
// the balanced share and show it; the table follows their order.
TEST(ValueResults, UnderTheBayesDrawTheStandingsShowAndFollowTheBalancedShare) {
    TempDir dir;
    layOutLoggingTournament(dir, 12);
    RunResult r = tornix(dir.path(), {"-f", "-s=bayes"}, {.input = "x"});
    ASSERT_EQ(r.exitCode, 0) << r.out;

    const std::string sco = readFile(dir / "torneo.sco");
    std::vector<std::string> report = dosRows(sco);
    ASSERT_EQ(report.size(), 6u) << sco;
    EXPECT_EQ(report[1], " Ripetizioni   -   Valore             Bilanciato");
    std::vector<std::string> table = dosRows(readFile(dir / "torneo.csv"));
    ASSERT_EQ(table.size(), 5u);
    double previous = 101;
    for (std::size_t i = 0; i < 4; ++i) {
        std::vector<std::string> f = fields(table[i + 1]);
        ASSERT_GE(f.size(), 12u) << table[i + 1];
        char row[96];
        if (f[9].empty()) {
            std::snprintf(row, sizeof row, "%6s         - %20s", f[8].c_str(), f[0].c_str());
            previous = -1;  // an unplayed value comes after every played one
        } else {
            std::snprintf(row, sizeof row, "%6s         - %20s   %6s %%", f[8].c_str(), f[0].c_str(), f[9].c_str());
            EXPECT_LE(std::stod(f[9]), previous) << "not in the order of the balanced share";
            previous = std::stod(f[9]);
        }
        EXPECT_EQ(report[i + 2], row);
    }
    // The final screen shows the same standings.
    std::string shown = sco;
    for (std::size_t at; (at = shown.find("\r\n")) != npos;) shown.erase(at, 1);
    EXPECT_NE(r.out.find(shown), npos) << r.out;
}

TEST(ValueResults, QuietRunShowsNoVerdictButWritesBothFiles) {
    TempDir dir;
    layOutTournament(dir, 3, 2, "40\n");
    RunResult r = tornix(dir.path(), {"-q", "-f"}, {.env = gameReport(fixture("f2f-both-tie.txt"))});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(dir / "torneo.csv"),
              dosLines({"valore,partite,vittorie,pareggi,sconfitte,vittorie_pct,min95_pct,max95_pct,copie,bilanciato_pct,bil_min95_pct,"
                        "bil_max95_pct,incontri_visti",
                        "40,6,0,6,0,0.0,0.0,39.0,1,25.0,3.1,46.9,3/3"}));
    EXPECT_TRUE(exists(dir / "torneo.svg"));
}

TEST(ValueResults, TalliesGoOnThroughSaveResumeAndASecondSave) {
    TempDir dir;
    layOutLoggingTournament(dir, 3, "O\n");
    // S at the first look: saved after the first entry's three runs.
    ASSERT_EQ(tornix(dir.path(), {"-f", "-t"}, {.input = "xS"}).exitCode, 0);
    std::string esi = readFile(dir / "torneo.esi");
    EXPECT_EQ(dosRows(esi).at(0), "tornix-esiti 3");
    EXPECT_EQ(dosRows(esi).at(1), "salvataggio 1");
    ASSERT_EQ(runsIn(replayLog(readFile(dir / "torneo.log"))), 3);
    EXPECT_EQ(savedCounts(esi), replayLog(readFile(dir / "torneo.log")));
    EXPECT_EQ(tableCounts(readFile(dir / "torneo.csv")), replayLog(readFile(dir / "torneo.log")));

    // Resumed, one more entry, saved again: the counts include both parts.
    RunResult again = tornix(dir.path(), {"-q", "torneo"}, {.input = "S"});
    ASSERT_EQ(again.exitCode, 0) << again.out;
    esi = readFile(dir / "torneo.esi");
    EXPECT_EQ(dosRows(esi).at(1), "salvataggio 2");
    ASSERT_EQ(runsIn(replayLog(readFile(dir / "torneo.log"))), 6);
    EXPECT_EQ(savedCounts(esi), replayLog(readFile(dir / "torneo.log")));

    // Resumed to the end: the save files go, the table counts every run of the log.
    RunResult last = tornix(dir.path(), {"-q", "torneo"});
    ASSERT_EQ(last.exitCode, 0) << last.out;
    EXPECT_FALSE(exists(dir / "torneo.dat"));
    EXPECT_FALSE(exists(dir / "torneo.mes"));
    EXPECT_FALSE(exists(dir / "torneo.esi"));
    Tallies all = replayLog(readFile(dir / "torneo.log"));
    EXPECT_EQ(runsIn(all), 9);
    EXPECT_EQ(tableCounts(readFile(dir / "torneo.csv")), all);
}

// Runs of `log` (from byte `from` on) played with `value`.
long runsWith(const std::string& log, const std::string& value, std::size_t from = 0) {
    Tallies t = replayLog(log, from);
    return t.count(value) ? t[value].wins + t[value].ties + t[value].losses : 0;
}

// With -s=bayes and two values, each run plays either with chance 1/2 (the
// sample's leader or its challenger), however the pool's copies stand: 40,
// one copy against sixty, is drawn in about half the runs, where the pool's
// draw would give it one run in sixty-one. A run of 40 has at least 4 of them
// but for a chance of 1e-8. The policy is saved, and a resume without -s goes on with it.
// The bayes draw plays its runs interleaved: S saves at once after the run
// under way, and under -q the look comes once every forty runs.
TEST(ValueResults, BayesDrawIsKeptThroughSaveAndResumeWithoutTheSwitch) {
    TempDir dir;
    std::string values;
    for (int i = 0; i < 60; ++i) values += "5\n";
    layOutLoggingTournament(dir, 40, "O\n");
    writeFile(dir / "torneo.mem", values + "40\n");
    ASSERT_EQ(tornix(dir.path(), {"-f", "-t", "-s=bayes"}, {.input = "xS"}).exitCode, 0);
    std::string esi = readFile(dir / "torneo.esi");
    EXPECT_EQ(dosRows(esi).at(2), "estrazione bayes");
    std::string log = readFile(dir / "torneo.log");
    ASSERT_EQ(runsIn(replayLog(log)), 1);

    RunResult again = tornix(dir.path(), {"-q", "torneo"}, {.input = "S"});
    ASSERT_EQ(again.exitCode, 0) << again.out;
    esi = readFile(dir / "torneo.esi");
    EXPECT_EQ(dosRows(esi).at(2), "estrazione bayes");
    std::string more = readFile(dir / "torneo.log");
    ASSERT_EQ(runsIn(replayLog(more)), 41);
    EXPECT_GE(runsWith(more, "40", log.size()), 4);
    EXPECT_EQ(savedCounts(esi), replayLog(more));

    // -s on the resuming command wins over the saved policy.
    ASSERT_EQ(tornix(dir.path(), {"-q", "-s=pool", "torneo"}, {.input = "S"}).exitCode, 0);
    EXPECT_EQ(dosRows(readFile(dir / "torneo.esi")).at(2), "estrazione pool");
}

TEST(ValueResults, DamagedSideFileIsRefusedAndTheSaveKept) {
    TempDir dir;
    layOutLoggingTournament(dir, 1);
    ASSERT_EQ(tornix(dir.path(), {"-f", "-t"}, {.input = "xS"}).exitCode, 0);
    writeFile(dir / "torneo.esi", "tornix-esiti 2\r\nsalvataggio 1\r\nestrazione pool\r\nvalori 1\r\n99 1 0 0 1\r\n0-1 1 0 0\r\n");
    auto before = snapshot(dir.path());
    RunResult r = tornix(dir.path(), {"-q", "torneo"});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, "\nErrore nel file torneo.mes\nManca il valore 99, che il file torneo.esi conta\n");
    EXPECT_FALSE(exists(dir / "torneo"));
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(ValueResults, SaveWithoutASideFileResumesWithEmptyTalliesAndSaysSo) {
    TempDir dir;
    layOutLoggingTournament(dir, 2, "O\n");
    ASSERT_EQ(tornix(dir.path(), {"-f", "-t"}, {.input = "xS"}).exitCode, 0);
    std::filesystem::remove(dir / "torneo.esi");  // as an earlier Tornix saves
    std::size_t resumedAt = readFile(dir / "torneo.log").size();

    RunResult r = tornix(dir.path(), {"torneo"}, {.input = "xy"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(occurrences(r.out, "\nNessun file torneo.esi: i risultati per valore ripartono da zero\n"), 1) << r.out;
    Tallies resumed = replayLog(readFile(dir / "torneo.log"), resumedAt);
    EXPECT_EQ(runsIn(resumed), 4);
    EXPECT_EQ(tableCounts(readFile(dir / "torneo.csv")), resumed);
}

TEST(ValueResults, AnsweringNToTheResumeQuestionDeletesTheSideFileToo) {
    TempDir dir;
    layOutLoggingTournament(dir, 1);
    ASSERT_EQ(tornix(dir.path(), {"-f"}, {.input = "xS"}).exitCode, 0);
    ASSERT_TRUE(exists(dir / "torneo.esi"));
    // N starts anew; the new tournament is quit at once, so it saves nothing.
    ASSERT_EQ(tornix(dir.path(), {"-f"}, {.input = "xNQ"}).exitCode, 0);
    EXPECT_FALSE(exists(dir / "torneo.dat"));
    EXPECT_FALSE(exists(dir / "torneo.esi"));
}

// The entries met, as the side file names them, by the number of robots in them.
std::map<std::size_t, int> entriesBySize(const std::string& esi) {
    std::map<std::size_t, int> sizes;
    std::vector<std::string> rows = dosRows(esi);
    std::size_t first = 0;
    while (first < rows.size() && rows[first].rfind("valori ", 0) != 0) ++first;
    for (std::size_t i = first + 1; i < rows.size(); ++i) {
        std::string key = rows[i].substr(0, rows[i].find(' '));
        if (key.find('-') == npos) continue;  // a value's row
        ++sizes[static_cast<std::size_t>(occurrences(key, "-")) + 1];
    }
    return sizes;
}

// A two-phase tournament saved in its Face2Face phase and again in its 4vs4
// phase: the second save holds the entries of both phases, and the table at
// the end counts every run of the log, both phases and all three parts.
TEST(ValueResults, TalliesGoOnThroughBothPhasesAndASaveInEach) {
    TempDir dir;
    layOutTournament(dir, 4, 1, "5 10 15 40\n", "O\n");
    writeFile(dir / "t.pr", "/* strength: mem */\nint v = mem;\n");
    // The game asks for a save at its first 4vs4 run after the file "salva" appeared in StartDir.
    const std::string flag = dir / "salva";
    writeScript(dir / "crobots.exe", "printf 'valore=%s\\n' \"$(sed -n 's/^int v = \\(.*\\);$/\\1/p' t.r)\"\n"
                                     "robots=0; for a in \"$@\"; do case \"$a\" in *.r) robots=$((robots + 1));; esac; done\n"
                                     "if [ $robots = 4 ] && [ -e '" + flag + "' ]; then rm '" + flag + "'; echo save > cmnd; fi\n"
                                     "exec '" + std::string(CROBOTS_BIN) + "' \"$@\"\n");
    ASSERT_EQ(tornix(dir.path(), {"-a", "-t"}, {.input = "xS"}).exitCode, 0);
    std::string esi = readFile(dir / "torneo.esi");
    EXPECT_EQ(savedCounts(esi), replayLog(readFile(dir / "torneo.log")));
    EXPECT_EQ(entriesBySize(esi), (std::map<std::size_t, int>{{2, 1}}));

    writeFile(dir / "salva", "");
    RunResult again = tornix(dir.path(), {"-q", "torneo"});
    ASSERT_EQ(again.exitCode, 0) << again.out;
    ASSERT_TRUE(exists(dir / "torneo.esi"));
    esi = readFile(dir / "torneo.esi");
    std::string log = readFile(dir / "torneo.log");
    // Four Face2Face runs, then the first of the four 4vs4 entries.
    ASSERT_EQ(runsIn(replayLog(log)), 5);
    EXPECT_EQ(savedCounts(esi), replayLog(log));
    std::map<std::size_t, int> sizes = entriesBySize(esi);
    EXPECT_EQ(sizes[4], 1);
    EXPECT_GE(sizes[2], 1);

    RunResult last = tornix(dir.path(), {"-q", "torneo"});
    ASSERT_EQ(last.exitCode, 0) << last.out;
    EXPECT_FALSE(exists(dir / "torneo.esi"));
    Tallies all = replayLog(readFile(dir / "torneo.log"));
    EXPECT_EQ(runsIn(all), 8);
    EXPECT_EQ(tableCounts(readFile(dir / "torneo.csv")), all);
}

}  // namespace
