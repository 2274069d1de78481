// Two-phase tournaments (-a) end-to-end: the 4vs4 phase after a complete
// Face2Face phase, on the pool the first phase left, with its own log
// header; saves taken in either phase and their resumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;

namespace {

constexpr auto npos = std::string::npos;

// Runs the robot under test won: in each game report (one per run, which may
// hold several matches) its last cumulative score counts.
long runsWon(const std::string& log) {
    const std::string reportStart = "Match      1:";
    long won = 0;
    for (std::size_t at = log.find(reportStart); at != npos;) {
        std::size_t next = log.find(reportStart, at + 1);
        std::string report = log.substr(at, next == npos ? npos : next - at);
        std::size_t score = report.rfind("prova.r: wins=");
        if (score != npos && report[score + 14] != '0') ++won;
        at = next;
    }
    return won;
}

const std::string header = "Torneo gestito da Tornix v1.0 - metodo Sarvel di Dravenko\nNumero incontri=";
const std::string separator = "\n\n----------\n\n\n";

}  // namespace

TEST(TwoPhase, SecondPhaseGoesOnWithThePoolAndLogsBehindASeparator) {
    TempDir dir;
    layOutProvaTournament(dir, 4, 2);
    // Only wins change the pool, by one copy each: the single value ends
    // with one copy more than the robot under test won runs.
    RunResult r = tornix(dir.path(), {"-q", "-a=1", "-t", "-w=1", "-p=0", "-l=0", "prova"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::string log = readFile(dir / "prova.log");
    // Face2Face: four entries of one match; 4vs4: four entries of two.
    EXPECT_EQ(log.rfind(header + "4", 0), 0u);
    EXPECT_EQ(occurrences(log, separator + header + "8"), 1);
    EXPECT_EQ(occurrences(log, header), 2);
    // The Face2Face phase played each entry in one run of one match, so the
    // 4vs4 phase plays its two matches in one run too.
    EXPECT_EQ(occurrences(log, "Cumulative score:"), 12);
    EXPECT_EQ(occurrences(log, "Match      1:"), 8);
    long wins = runsWon(log);
    char line[64];
    std::snprintf(line, sizeof line, "%6ld         - %20s\r\n", 1 + wins, "37");
    EXPECT_EQ(readFile(dir / "prova.sco"), reportHead(4, 4) + line);
    EXPECT_FALSE(exists(dir / "prova"));
}

TEST(TwoPhase, QuitInTheFaceToFacePhaseStartsNoSecondPhase) {
    TempDir dir;
    layOutProvaTournament(dir, 4, 1);
    RunResult r = tornix(dir.path(), {"-a", "-t", "prova"}, {.input = "xQ"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::string log = readFile(dir / "prova.log");
    EXPECT_EQ(occurrences(log, header), 1);
    EXPECT_EQ(log.find(separator), npos);
    EXPECT_EQ(readFile(dir / "prova.sco").rfind(reportHead(1, 4), 0), 0u);
    EXPECT_FALSE(exists(dir / "prova.dat"));
    EXPECT_FALSE(exists(dir / "prova"));
}

TEST(TwoPhase, SaveInTheFaceToFacePhaseResumesIntoThe4vs4Phase) {
    TempDir dir;
    layOutProvaTournament(dir, 4, 2, "O\n");
    // Three runs of entry 0 are played after the S, then the save is taken
    // and no second phase starts.
    RunResult first = tornix(dir.path(), {"-a=3", "-t", "prova"}, {.input = "xS"});
    ASSERT_EQ(first.exitCode, 0) << first.out;
    // Rows 3 to 5 and 9 of a two-phase save; row 7 is the count kept for the
    // 4vs4 phase.
    EXPECT_EQ(readFile(dir / "prova.dat"),
              dosLines({"9", "3", "3", "prova.rob", "1", "5", "2", "prova.pr", "a.r", "b.r", "c.r", "d.r", "0", "3", "0", "2", "0", "3",
                        "0", "4", "1", "M=1", "T"}));
    std::string log = readFile(dir / "prova.log");
    EXPECT_EQ(log.rfind(header + "12", 0), 0u);
    EXPECT_EQ(log.find(separator), npos);
    EXPECT_EQ(occurrences(log, "Cumulative score:"), 3);
    EXPECT_EQ(readFile(dir / "prova.sco").rfind(reportHead(1, 4), 0), 0u);

    // Named through -d, the tournament resumes from a start whose command
    // file does not exist: the 4vs4 phase reads the one the save names.
    RunResult second = tornix(dir.path(), {"-q", "-d=prova", "altro"});
    ASSERT_EQ(second.exitCode, 0) << second.out;
    log = readFile(dir / "prova.log");
    EXPECT_EQ(log.rfind(header + "12", 0), 0u);
    EXPECT_EQ(occurrences(log, header), 2);
    EXPECT_EQ(occurrences(log, separator + header + "8"), 1);
    // Three runs for each Face2Face entry, two for each 4vs4 entry.
    EXPECT_EQ(occurrences(log, "Cumulative score:"), 12 + 8);
    EXPECT_EQ(readFile(dir / "prova.sco").rfind(reportHead(4, 4), 0), 0u);
    EXPECT_FALSE(exists(dir / "prova.dat"));
    EXPECT_FALSE(exists(dir / "prova.mes"));
    EXPECT_FALSE(exists(dir / "prova"));
}

// The per-run table goes on through a save in the Face2Face phase, its
// resume and the 4vs4 phase: one header, every run once, numbered on.
TEST(TwoPhase, PerRunTableGoesOnThroughASaveAndBothPhases) {
    TempDir dir;
    layOutProvaTournament(dir, 4, 2, "O\n");
    ASSERT_EQ(tornix(dir.path(), {"-a=3", "prova"}, {.input = "xS"}).exitCode, 0);
    std::vector<std::string> rows = dosRows(readFile(dir / "prova.partite.csv"));
    ASSERT_EQ(rows.size(), 1u + 3);
    EXPECT_TRUE(rows[1].starts_with("1,Face2Face,1,")) << rows[1];

    ASSERT_EQ(tornix(dir.path(), {"-q", "prova"}).exitCode, 0);

    rows = dosRows(readFile(dir / "prova.partite.csv"));
    ASSERT_EQ(rows.size(), 1u + 12 + 8);
    EXPECT_EQ(rows[0], "partita,fase,incontro,robot,valore,esito,secondo");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const bool first = i <= 12;
        const std::string head = std::to_string(i) + (first ? ",Face2Face," : ",4vs4,");
        EXPECT_TRUE(rows[i].starts_with(head)) << rows[i];
        const std::string robots = rows[i].substr(rows[i].find(',', head.size()) + 1);
        EXPECT_EQ(occurrences(robots.substr(0, robots.find(',')), ".r"), first ? 2 : 4) << rows[i];
        EXPECT_NE(rows[i].find(",37,"), npos) << rows[i];
    }
}

// The first 4vs4 run fails: nothing of that phase is done, but its pool
// holds the whole Face2Face phase, which the error stop must keep.
TEST(TwoPhase, ErrorStopBeforeTheFirst4vs4EntryIsDoneKeepsTheFaceToFacePhase) {
    TempDir dir;
    layOutProvaTournament(dir, 3, 1);
    std::filesystem::rename(dir / "crobots.exe", dir / "game.bin");
    // Four robots on the line: the 4vs4 phase.
    writeScript(dir / "crobots.exe", "n=0; for a in \"$@\"; do case $a in *.r) n=$((n + 1));; esac; done\n"
                                     "if [ $n -eq 4 ] && [ ! -e ../mended ]; then exit 1; fi\n"
                                     "exec ../game.bin \"$@\"\n");
    const std::vector<std::string> args = {"-q", "-a", "-t", "-w=1", "-p=0", "-l=0", "prova"};

    RunResult stopped = tornix(dir.path(), args);

    ASSERT_EQ(stopped.exitCode, 255) << stopped.out;
    EXPECT_TRUE(stopped.out.ends_with("Valore del robot in prova: 37\n"
                                      "\nTorneo salvato: rimossa la causa dell'errore, riprenderlo con tornix prova\n"))
        << stopped.out;
    EXPECT_FALSE(exists(dir / "prova"));
    // A 4vs4 save (the log's header of the phase made it a plain one), its
    // one entry remaining, none done.
    std::vector<std::string> rows = dosRows(readFile(dir / "prova.dat"));
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 9),
              (std::vector<std::string>{"9", "0", "4", "1", "prova.pr", "a.r", "b.r", "c.r", "1"}));
    std::vector<std::string> seats(rows.begin() + 9, rows.begin() + 13);
    std::sort(seats.begin(), seats.end());
    EXPECT_EQ(seats, (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 13, rows.end()), (std::vector<std::string>{"0", "M=1", "T"}));
    const long faceToFaceWins = runsWon(readFile(dir / "prova.log"));
    EXPECT_EQ(readFile(dir / "prova.mes"), repeated("37\r\n", static_cast<int>(1 + faceToFaceWins)));

    writeFile(dir / "mended", "");
    // The rewards are switches, not saved: given again.
    RunResult resumed = tornix(dir.path(), {"-q", "-w=1", "-p=0", "-l=0", "prova"});

    ASSERT_EQ(resumed.exitCode, 0) << resumed.out;
    const std::string log = readFile(dir / "prova.log");
    EXPECT_EQ(occurrences(log, "Cumulative score:"), 3 + 1);
    char line[64];
    std::snprintf(line, sizeof line, "%6ld         - %20s\r\n", 1 + runsWon(log), "37");
    EXPECT_EQ(readFile(dir / "prova.sco"), reportHead(1, 1) + line);
    EXPECT_FALSE(exists(dir / "prova.dat"));
    EXPECT_FALSE(exists(dir / "prova"));
}

struct SecondPhaseSave {
    bool log;
    std::vector<std::string> head;  // rows 1 to 9
    std::vector<std::string> options;
};

void PrintTo(const SecondPhaseSave& c, std::ostream* os) { *os << (c.log ? "with log" : "without log"); }

class SaveInSecondPhase : public ::testing::TestWithParam<SecondPhaseSave> {};

// The 4vs4 phase has begun once the game's report names four robots: the
// Face2Face phase never runs more than two.
bool fourRobotReport(const TempDir& dir) { return occurrences(readFile(dir / "prova/L"), "wins=") == 4; }

TEST_P(SaveInSecondPhase, RecordsThePhaseAndResumesToItsEnd) {
    const SecondPhaseSave& c = GetParam();
    TempDir dir;
    // Face2Face: 6 entries; 4vs4: 20 entries, long enough for a command.
    layOutProvaTournament(dir, 6, 1, "O\n");
    std::vector<std::string> args = {"-q", "-a"};
    if (c.log) args.push_back("-t");
    args.push_back("prova");
    Background game(dir.path(), TORNIX_BIN, args, {.env = {{"CROBOTS_MATCH_MS", "80"}}});
    ASSERT_TRUE(waitUntil([&] { return fourRobotReport(dir); }));
    ASSERT_EQ(tornix(dir.path(), {"save", "prova"}).exitCode, 0);
    RunResult r = game.wait();
    ASSERT_EQ(r.exitCode, 0) << r.out;

    std::vector<std::string> rows = dosRows(readFile(dir / "prova.dat"));
    ASSERT_GT(rows.size(), c.head.size());
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + c.head.size()), c.head);
    long remaining = std::stol(rows[c.head.size()]);
    ASSERT_EQ(rows.size(), c.head.size() + 1 + remaining * 4 + 1 + c.options.size());
    long done = std::stol(rows[c.head.size() + 1 + remaining * 4]);
    EXPECT_EQ(done + remaining, 20);
    // Played in the order of generation, the remaining entries are the last
    // ones of the list.
    std::vector<std::string> seats;
    long entry = 0;
    for (int j = 1; j < 7; ++j)
        for (int k = j + 1; k < 7; ++k)
            for (int l = k + 1; l < 7; ++l)
                if (entry++ >= done) seats.insert(seats.end(), {"0", std::to_string(j), std::to_string(k), std::to_string(l)});
    auto seatRows = rows.begin() + c.head.size() + 1;
    EXPECT_EQ(std::vector<std::string>(seatRows, seatRows + remaining * 4), seats);
    EXPECT_EQ(std::vector<std::string>(rows.end() - c.options.size(), rows.end()), c.options);

    RunResult resumed = tornix(dir.path(), {"-q", "prova"});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.out;
    EXPECT_EQ(readFile(dir / "prova.sco").rfind(reportHead(20, 20), 0), 0u);
    EXPECT_FALSE(exists(dir / "prova.dat"));
    EXPECT_FALSE(exists(dir / "prova"));
    if (c.log) {
        // Continued without a header: one for each phase.
        std::string log = readFile(dir / "prova.log");
        EXPECT_EQ(occurrences(log, header), 2);
        EXPECT_EQ(occurrences(log, separator), 1);
        EXPECT_EQ(occurrences(log, "Cumulative score:"), 6 + 20);
    }
}

const std::vector<std::string> sevenRobots = {"prova.pr", "a.r", "b.r", "c.r", "d.r", "e.r", "f.r"};

INSTANTIATE_TEST_SUITE_P(
    Logs, SaveInSecondPhase,
    ::testing::Values(
        // Without a log the phase still counts as a two-phase run (mode 2).
        SecondPhaseSave{false, rowsOf({"9", "2", "0", "prova.rob", "1", "7", "1"}, sevenRobots, {"0"}), {"M=2"}},
        // The log header of the 4vs4 phase made it a plain 4vs4 tournament.
        SecondPhaseSave{true, rowsOf({"9", "0", "7", "1"}, sevenRobots, {}), {"M=2", "T"}}),
    [](const ::testing::TestParamInfo<SecondPhaseSave>& info) { return info.param.log ? "WithLog" : "WithoutLog"; });
