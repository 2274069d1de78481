// The stand-in outside programs run as real processes: the game's report
// layout and scores, its compile failures and environment settings, the
// preprocessor's output name and substitution, and the test game maker.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The second of the clock that the library reads (time() itself may lag it
// by a tick near a second's turn).
long realClockSecond() {
    // The cast cuts off the fraction, giving whole seconds since the epoch. The clock tests call
    // this before and after a run, so the second seen by the child must lie between the two
    // values, both ends included.
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

namespace fs = std::filesystem;

// run changes directory in the child before execve, so a relative TOOLS_DIR would be looked up
// from the test's work directory rather than from where the tests were started.
const std::string crobotsPath = std::string(TOOLS_DIR) + "/crobots";
const std::string ppcPath = std::string(TOOLS_DIR) + "/ppc";
const std::string makeTestGamePath = std::string(TOOLS_DIR) + "/make_test_game";

// A file that cannot be opened gives an empty string and no failure, so a test that must tell a
// missing file from an empty one has to check for it separately. Binary mode keeps the bytes as
// they are.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // ASSERT_TRUE returns from this helper only: the test that called it is marked as failed but
    // goes on with its next statement.
    ASSERT_TRUE(out.good()) << path;
}

// Splits on any white space, so tabs, line ends and runs of blanks count alike. This is what makes
// the tail checks independent of the report's layout.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    return std::vector<std::string>(std::istream_iterator<std::string>(in), std::istream_iterator<std::string>());
}

std::vector<std::string> lastWords(const std::string& text, size_t count) {
    std::vector<std::string> all = words(text);
    // A short text comes back whole instead of moving the iterator before its beginning, so the
    // result may hold fewer than `count` words.
    if (all.size() < count) return all;
    return std::vector<std::string>(all.end() - static_cast<long>(count), all.end());
}

// ---- The report, as the real game lays it out ----

struct Group {
    // One robot's entry under "Cumulative score:". Numbers start at 1, so group n belongs to index
    // n - 1 of a name list; the name is empty where a robot failed to compile.
    int number;
    std::string name;
    long wins;
    long ties;
};

struct Survivor {
    int number;
    std::string name;
    int damage;
};

// One match as the report prints it. `survivors` belongs to this match alone, while `score` holds
// the totals up to and including it.
struct MatchBlock {
    long number;
    long cycles;
    std::vector<Survivor> survivors;
    std::vector<Group> score;
};

// Lenient on spacing, so that renderReport can then check every byte.
std::vector<MatchBlock> parseReport(const std::string& text) {
    // The name is matched by \S*, which may be empty, so the nameless group of a robot that did
    // not compile still parses. The blanks before it are optional too, because a name that fills
    // the 14-column field follows the bracket directly. The expressions are static so that they
    // are built once.
    static const std::regex matchLine(R"(^Match +(\d+):  cycles = (\d+):)");
    static const std::regex survivorLine(R"(\((\d+)\) *(\S*): damage=% (\d+))");
    static const std::regex groupWords(R"(\((\d+)\) *(\S*): wins=(\d+) ties=(\d+))");
    std::vector<MatchBlock> blocks;
    std::istringstream in(text);
    bool inScore = false;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, matchLine)) {
            blocks.push_back({std::stol(m[1]), std::stol(m[2]), {}, {}});
            inScore = false;
        } else if (blocks.empty()) {
            // Text before the first match line, such as compile errors, belongs to no block.
            // Skipping it also keeps blocks.back() below from being used on an empty vector.
            continue;
        } else if (line.find("Cumulative score:") != std::string::npos) {
            // From here to the next match line the lines are read as score groups; a new match
            // line clears the flag again.
            inScore = true;
        } else if (!inScore && std::regex_search(line, m, survivorLine)) {
            blocks.back().survivors.push_back({std::stoi(m[1]), m[2], std::stoi(m[3])});
        } else if (inScore) {
            // A score line can hold two groups, so the search goes on along the line. Four robots
            // give two lines of two groups, which are added in the order 1, 2, 3, 4.
            for (std::sregex_iterator it(line.begin(), line.end(), groupWords), end; it != end; ++it)
                blocks.back().score.push_back(
                    {std::stoi((*it)[1]), (*it)[2], std::stol((*it)[3]), std::stol((*it)[4])});
        }
    }
    return blocks;
}

// The layout of the real game's report, byte for byte (checked against its
// captured output below).
std::string renderReport(const std::vector<MatchBlock>& blocks) {
    std::string out;
    char line[160];
    for (const MatchBlock& block : blocks) {
        // The number is right-aligned in six columns: match 1 gets five padding blanks after the
        // one in the format, so six blanks stand between "Match" and "1".
        std::snprintf(line, sizeof line, "\nMatch %6ld:  cycles = %ld:\n  Survivors:\n", block.number, block.cycles);
        out += line;
        for (const Survivor& s : block.survivors) {
            // The name is right-aligned in 14 columns: "sniper.r" has 8 characters and gets 6
            // blanks before it. A longer name is printed in full and pushes the rest of the line
            // to the right.
            std::snprintf(line, sizeof line, "   (%d)%14s: damage=%% %d  \t\n", s.number, s.name.c_str(), s.damage);
            out += line;
        }
        out += "  Cumulative score:\n";
        for (size_t i = 0; i < block.score.size(); ++i) {
            const Group& g = block.score[i];
            std::snprintf(line, sizeof line, "   (%d)%14s: wins=%ld ties=%ld  ", g.number, g.name.c_str(), g.wins,
                          g.ties);
            out += line;
            // The second group ends its line and the others end in a tab; one more newline follows
            // the loop. Two robots therefore finish with an empty line ("  \n\n"), while three or
            // four finish with "  \t\n".
            out += i == 1 ? '\n' : '\t';
        }
        out += '\n';
    }
    return out;
}

// Captured from the real game (-l200000 -m01 -g sniper.r rabbit.r, and
// -m03 with four robots, and with bad.r failing to compile).
const char* const realTwoRobots =
    "\nMatch      1:  cycles = 25380:\n  Survivors:\n   (1)      sniper.r: damage=% 2  \t\n"
    "  Cumulative score:\n   (1)      sniper.r: wins=1 ties=0  \t   (2)      rabbit.r: wins=0 ties=0  \n\n";
const char* const realFourRobots =
    "\nMatch      1:  cycles = 82890:\n  Survivors:\n   (4)     counter.r: damage=% 88  \t\n"
    "  Cumulative score:\n"
    "   (1)      sniper.r: wins=0 ties=0  \t   (2)      rabbit.r: wins=0 ties=0  \n"
    "   (3)        rook.r: wins=0 ties=0  \t   (4)     counter.r: wins=1 ties=0  \t\n"
    "\nMatch      2:  cycles = 25425:\n  Survivors:\n   (1)      sniper.r: damage=% 4  \t\n"
    "  Cumulative score:\n"
    "   (1)      sniper.r: wins=1 ties=0  \t   (2)      rabbit.r: wins=0 ties=0  \n"
    "   (3)        rook.r: wins=0 ties=0  \t   (4)     counter.r: wins=1 ties=0  \t\n"
    "\nMatch      3:  cycles = 45285:\n  Survivors:\n   (1)      sniper.r: damage=% 29  \t\n"
    "  Cumulative score:\n"
    "   (1)      sniper.r: wins=2 ties=0  \t   (2)      rabbit.r: wins=0 ties=0  \n"
    "   (3)        rook.r: wins=0 ties=0  \t   (4)     counter.r: wins=1 ties=0  \t\n";
// The fourth group keeps its place without a name: 14 blanks and then the colon. Split into words
// it is still four items, "(4)", ":", "wins=0" and "ties=0".
const char* const realFailedCompile =
    "\nMatch      1:  cycles = 44250:\n  Survivors:\n   (1)      sniper.r: damage=% 49  \t\n"
    "  Cumulative score:\n"
    "   (1)      sniper.r: wins=1 ties=0  \t   (2)      rabbit.r: wins=0 ties=0  \n"
    "   (3)        rook.r: wins=0 ties=0  \t   (4)              : wins=0 ties=0  \t\n";

TEST(ReportLayout, RendererReproducesTheRealGameOutput) {
    for (const char* real : {realTwoRobots, realFourRobots, realFailedCompile}) {
        std::vector<MatchBlock> blocks = parseReport(real);
        ASSERT_FALSE(blocks.empty());
        EXPECT_EQ(renderReport(blocks), real);
    }
}

// ---- Running the tools ----

struct ToolRun {
    // The exit code of the program, or 128 plus the signal number if a signal ended it; -1 stands
    // until a run has filled it in.
    int status = -1;
    std::string out;
    std::string err;
};

// Each test gets its own base_ directory. Programs run in work_ below it, while captured streams
// and other helper files go in base_ itself, so they do not mix with the files a program finds or
// leaves.
class ToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string base = (fs::temp_directory_path() / "tornix-tools-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the writable buffer of `base`,
        // and the finished name is copied to base_ only afterwards. A fatal failure here makes
        // GoogleTest skip the test body.
        ASSERT_NE(mkdtemp(base.data()), nullptr) << std::strerror(errno);
        base_ = base;
        work_ = base_ / "work";
        fs::create_directory(work_);
    }
    void TearDown() override {
        // The overload taking an error code does not throw, so a failed removal cannot turn a
        // finished test into an error.
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }

    // Runs `program` in the work directory with a clean set of CROBOTS_*
    // settings plus `env`; stdin is /dev/null unless `stdinFd` is given.
    ToolRun run(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env = {}, int stdinFd = -1, const fs::path& cwd = {}) {
        std::vector<std::string> envStrings;
        // CROBOTS_* settings from the shell that started the tests would change the game's
        // behaviour, so they are left out. The rest of the environment is passed on, followed by
        // the caller's entries.
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "CROBOTS_", 8) != 0) envStrings.push_back(*e);
        envStrings.insert(envStrings.end(), env.begin(), env.end());
        std::vector<char*> envp;
        // The pointers refer to the strings' own buffers, so they are taken only once envStrings
        // is complete: a vector that grows moves its strings and would leave earlier pointers
        // dangling. The argument list below follows the same order.
        for (std::string& s : envStrings) envp.push_back(s.data());
        envp.push_back(nullptr);
        // By convention the first argument is the program itself, so the caller's `args` begin at
        // argv[1].
        std::vector<std::string> argStrings{program};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& s : argStrings) argv.push_back(s.data());
        argv.push_back(nullptr);
        std::string outPath = (base_ / "stdout").string();
        std::string errPath = (base_ / "stderr").string();
        std::string dir = (cwd.empty() ? work_ : cwd).string();

        pid_t pid = fork();
        if (pid == 0) {
            // The descriptor stays the caller's to close. The child's copy shares its file offset,
            // which ToolsReadNoInput uses to see whether anything was read.
            int in = stdinFd >= 0 ? stdinFd : open("/dev/null", O_RDONLY);
            int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // _exit leaves the child at once, without the exit handlers or the buffered output
            // inherited from the test program. Status 126 means that the streams or the directory
            // could not be set up, 127 below that the program could not be started.
            if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        ToolRun result;
        int status = 0;
        // A signal can interrupt the wait before the child has ended, so that case is tried again.
        // The output files are read after this loop, when the child has finished writing.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Death by a signal becomes a status of its own: signal 11 gives 139. It cannot be taken
        // for the small exit codes that the tests expect.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.out = readFile(outPath);
        result.err = readFile(errPath);
        return result;
    }

    ToolRun crobots(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
        // The fixed seed makes the outcome of random matches repeatable, so bounds on wins and
        // ties give the same verdict in each run. A test that needs another seed, or none, calls
        // run directly.
        env.push_back("CROBOTS_SEED=12345");
        return run(crobotsPath, args, env);
    }

    void robot(const std::string& name, const std::string& source = "main() { }\n") {
        // The name may contain directories, as in "torneo/a.r", and they are created first. The
        // default source has no strength comment, so the game gives such a robot strength 10.
        fs::create_directories((work_ / name).parent_path());
        writeFile(work_ / name, source);
    }

    // The strength the game gave robot `name` when it played with `args`.
    long strengthOf(const std::vector<std::string>& args, const std::string& name) {
        ToolRun r = crobots(args, {"CROBOTS_SHOW_STRENGTH=1"});
        std::smatch m;
        // The name must stand at the start of a line, so a longer name that merely ends in the
        // same letters is not matched.
        std::regex line("(^|\n)" + name + ": strength (-?\\d+)\n");
        if (!std::regex_search(r.err, m, line)) {
            // ASSERT macros cannot be used in a function that returns a value, so the failure is
            // recorded by hand. The -1 returned is no valid strength, since the game raises low
            // results to 1.
            ADD_FAILURE() << "no strength for " << name << " in:\n" << r.err << r.out;
            return -1;
        }
        return std::stol(m[2]);
    }

    fs::path base_;
    fs::path work_;
};

// Every check that holds for any report of a game whose robots all compiled.
void expectConsistentReport(const ToolRun& r, const std::vector<std::string>& names, long matches, long limit) {
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<MatchBlock> blocks = parseReport(r.out);
    ASSERT_EQ(blocks.size(), static_cast<size_t>(matches));
    EXPECT_EQ(renderReport(blocks), r.out) << "report layout differs from the real game's";
    EXPECT_NE(r.err.find("Match play finished."), std::string::npos);

    std::vector<Group> previous;
    // The totals before the first match: numbered from 1, in command-line order, with no wins or
    // ties.
    for (size_t i = 0; i < names.size(); ++i) previous.push_back({static_cast<int>(i + 1), names[i], 0, 0});
    long tieMatches = 0;
    for (size_t k = 0; k < blocks.size(); ++k) {
        const MatchBlock& b = blocks[k];
        SCOPED_TRACE("match " + std::to_string(b.number));
        EXPECT_EQ(b.number, static_cast<long>(k + 1));
        ASSERT_FALSE(b.survivors.empty());
        ASSERT_EQ(b.score.size(), names.size());
        EXPECT_LE(b.cycles, limit);
        // The expected totals are the previous ones plus this match's result. A sole survivor
        // gains a win; with several, each of them gains a tie and the dead robots gain nothing.
        // From 1 win to 0, a match that both survive must give 1 win and 1 tie against 0 wins and
        // 1 tie.
        std::vector<Group> expected = previous;
        bool tie = b.survivors.size() > 1;
        if (tie) {
            ++tieMatches;
            EXPECT_EQ(b.cycles, limit) << "a tie only ends at the cycle limit";
        }
        for (const Survivor& s : b.survivors) {
            // The number is used as an index into `names` and `expected` just below, so a value
            // out of range has to stop the check here.
            ASSERT_GE(s.number, 1);
            ASSERT_LE(s.number, static_cast<int>(names.size()));
            EXPECT_EQ(s.name, names[s.number - 1]);
            EXPECT_GE(s.damage, 0);
            EXPECT_LT(s.damage, 100);
            (tie ? expected[s.number - 1].ties : expected[s.number - 1].wins) += 1;
        }
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(b.score[i].number, expected[i].number);
            EXPECT_EQ(b.score[i].name, expected[i].name);
            EXPECT_EQ(b.score[i].wins, expected[i].wins) << names[i];
            EXPECT_EQ(b.score[i].ties, expected[i].ties) << names[i];
        }
        // The next match is measured from the totals as reported, not as expected, so one wrong
        // match is not reported again for those after it.
        previous = b.score;
    }
    long wins = 0;
    for (const Group& g : previous) wins += g.wins;
    // Each match without a tie has exactly one winner: 25 matches with 3 ties must add up to 22
    // wins.
    EXPECT_EQ(wins, matches - tieMatches);

    // What the tournament reads: the last four words per robot.
    std::vector<std::string> tail = lastWords(r.out, 4 * names.size());
    ASSERT_EQ(tail.size(), 4 * names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        // Robot i takes words 4i to 4i + 3. This needs a blank between the bracket and the name: a
        // name of 13 characters keeps one in its 14-column field, while one of 14 would join "(2)"
        // into a single word and shift those before it.
        EXPECT_EQ(tail[4 * i], "(" + std::to_string(i + 1) + ")");
        EXPECT_EQ(tail[4 * i + 1], names[i] + ":");
        EXPECT_EQ(tail[4 * i + 2], "wins=" + std::to_string(previous[i].wins));
        EXPECT_EQ(tail[4 * i + 3], "ties=" + std::to_string(previous[i].ties));
    }
}

struct GameCase {
    std::vector<std::string> robots;
    long matches;
    long limit;  // 0: the default, no -l option
};

// GoogleTest finds this function by the type's namespace and uses it to describe a failing case in
// place of a dump of its bytes. The other PrintTo functions here serve the same purpose.
void PrintTo(const GameCase& c, std::ostream* os) {
    *os << c.robots.size() << " robots, " << c.matches << " matches, limit " << c.limit;
}

class GameReportTest : public ToolsTest, public ::testing::WithParamInterface<GameCase> {};

TEST_P(GameReportTest, ReportIsConsistentAndEndsWithTheScoreGroups) {
    const GameCase& c = GetParam();
    std::vector<std::string> args{"-m" + std::to_string(c.matches)};
    if (c.limit) args.push_back("-l" + std::to_string(c.limit));
    // The strengths run 5, 12, 19, 26, so the robots of a game differ while their order stays the
    // one on the command line.
    int strength = 5;
    for (const std::string& name : c.robots) {
        robot(name, "/* strength: " + std::to_string(strength) + " */\nmain() { }\n");
        strength += 7;
        args.push_back(name);
    }
    // A limit of 0 left out the -l option above, so the report is then held to the game's default
    // of 200000 cycles.
    expectConsistentReport(crobots(args), c.robots, c.matches, c.limit ? c.limit : 200000);
}

INSTANTIATE_TEST_SUITE_P(
    Games, GameReportTest,
    ::testing::Values(GameCase{{"sniper.r", "rabbit.r"}, 1, 0}, GameCase{{"sniper.r", "rabbit.r"}, 60, 0},
                      GameCase{{"a.r", "b.r", "c.r"}, 25, 0},
                      GameCase{{"sniper.r", "rabbit.r", "rook.r", "counter.r"}, 40, 0},
                      GameCase{{"x.r", "robot_thirt.r", "y.r", "z.r"}, 5, 0},  // longest name that keeps a blank
                      GameCase{{"a.r", "b.r", "c.r", "d.r"}, 12, 1},          // every match a tie
                      GameCase{{"a.r", "b.r"}, 30, 100000000}));             // no match a tie

TEST_F(ToolsTest, TwoAndFourRobotReportsEndAsTheRealGameDoes) {
    robot("a.r");
    robot("b.r");
    robot("c.r");
    robot("d.r");
    ToolRun two = crobots({"-m01", "a.r", "b.r"});
    ASSERT_EQ(two.status, 0);
    // One match ends in a win or in a tie, so the last robot may show either 0 or 1 ties; the two
    // line ends after it are what is being checked.
    EXPECT_TRUE(two.out.ends_with(" ties=0  \n\n") || two.out.ends_with(" ties=1  \n\n")) << two.out;
    ToolRun four = crobots({"-m01", "a.r", "b.r", "c.r", "d.r"});
    ASSERT_EQ(four.status, 0);
    EXPECT_TRUE(four.out.ends_with("  \t\n")) << four.out;
    EXPECT_EQ(four.out.front(), '\n');
}

TEST_F(ToolsTest, TiesAreOccasionalAtTheDefaultLimit) {
    robot("a.r");
    robot("b.r");
    ToolRun r = crobots({"-m2000", "a.r", "b.r"});
    std::vector<MatchBlock> blocks = parseReport(r.out);
    ASSERT_EQ(blocks.size(), 2000u);
    long ties = 0;
    for (const MatchBlock& b : blocks) ties += b.survivors.size() > 1;
    // The bounds are 1% and 12% of 2000 matches. With the fixed seed the count does not vary from
    // run to run, so the wide range leaves room for changes in the game's odds, not for chance.
    EXPECT_GE(ties, 20);   // a few percent, not never
    EXPECT_LE(ties, 240);  // nor most of the time
}

TEST_F(ToolsTest, WinsFollowStrength) {
    robot("strong.r", "/* strength: 1000 */");
    robot("weak.r", "/* strength: 1 */");
    robot("even.r");  // no strength comment: 10
    robot("ten.r", "/* strength: 10 */");
    // The very high cycle limit rules out ties, so each match counts as a win for one side. The
    // strong robot is named second, so a game that merely favoured its first robot would fail.
    std::vector<MatchBlock> lopsided = parseReport(crobots({"-m300", "-l100000000", "weak.r", "strong.r"}).out);
    ASSERT_EQ(lopsided.size(), 300u);
    EXPECT_GE(lopsided.back().score[1].wins, 290);
    std::vector<MatchBlock> even = parseReport(crobots({"-m500", "-l100000000", "even.r", "ten.r"}).out);
    ASSERT_EQ(even.size(), 500u);
    // Equal strengths should share the 500 matches about evenly; between 40% and 60% is accepted.
    // This also shows that a missing strength comment counts as 10.
    EXPECT_GT(even.back().score[0].wins, 200);
    EXPECT_LT(even.back().score[0].wins, 300);
}

// ---- The robot rule: strength comments and compile errors ----

struct StrengthCase {
    const char* source;
    long strength;  // 0: the robot does not compile
};

void PrintTo(const StrengthCase& c, std::ostream* os) { *os << '"' << c.source << "\" -> " << c.strength; }

class StrengthRuleTest : public ToolsTest, public ::testing::WithParamInterface<StrengthCase> {};

TEST_P(StrengthRuleTest, GameReadsTheStrengthOrRefusesTheRobot) {
    robot("t.r", GetParam().source);
    robot("ref.r");
    if (GetParam().strength > 0) {
        // The second robot is there because a game needs two that compile; only the strength of
        // t.r is compared.
        EXPECT_EQ(strengthOf({"t.r", "ref.r"}, "t.r"), GetParam().strength);
        return;
    }
    // A robot that does not compile leaves one: no game, no report.
    ToolRun r = crobots({"-m01", "t.r", "ref.r"});
    // Compile errors go to standard output and the refusal to play to standard error. No "wins="
    // or "Match" may appear, or the output could be taken for a report.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("t.r: compile error"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("wins="), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Match"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Cannot play without at least 2 robots.\n"), std::string::npos) << r.err;
}

// Division is on whole numbers: 7 / 2 - -1 is 3 + 1 = 4. Results below 1 are raised to 1, and the
// first of two strength comments counts. A name, an unfinished expression, a division by zero, a
// product too large for 64 bits or an unclosed comment refuses the robot. So does #error at the
// start of a line, even when indented, but not inside a comment.
INSTANTIATE_TEST_SUITE_P(
    Sources, StrengthRuleTest,
    ::testing::Values(StrengthCase{"main() { }\n", 10}, StrengthCase{"/* strength: 42 */\n", 42},
                      StrengthCase{"/* strength: 2 + 3 * 4 */", 14}, StrengthCase{"/*strength:(2+3)*4*/", 20},
                      StrengthCase{"/* strength: 7 / 2 - -1 */", 4},
                      StrengthCase{"/* strength: 100 - (40 - 37) * (40 - 37) */", 91},
                      StrengthCase{"/* strength: 0 */", 1}, StrengthCase{"/* strength: -5 */", 1},
                      StrengthCase{"/* a robot */ int x; /* strength: 30 */", 30},
                      StrengthCase{"/* strength: 3 */ /* strength: 99 */", 3},
                      StrengthCase{"#define X 1\nx = 1; /* #error is no error here */\n", 10},
                      StrengthCase{"/* strength: mem */", 0}, StrengthCase{"/* strength: 1 + */", 0},
                      StrengthCase{"/* strength: (1 */", 0}, StrengthCase{"/* strength: 4 / (2 - 2) */", 0},
                      StrengthCase{"/* strength: 99999999999 * 99999999999 */", 0},
                      StrengthCase{"/* strength: 5 ", 0}, StrengthCase{"/* strength: 12 */\n#error not ready\n", 0},
                      StrengthCase{"main()\n  #error indented\n", 0}));

TEST_F(ToolsTest, MissingOrUnreadableRobotDoesNotCompile) {
    robot("a.r");
    // The name exists but is a directory, so it cannot be read as source. Like the missing file,
    // it leaves a.r alone and the game refuses to play.
    fs::create_directory(work_ / "dir.r");
    for (const char* name : {"nothere.r", "dir.r"}) {
        ToolRun r = crobots({"a.r", name});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(std::string(name) + ": compile error"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("wins="), std::string::npos);
    }
}

struct ShiftCase {
    std::vector<std::string> args;
    std::vector<std::string> groupNames;  // as the report gives them, "" for a gone robot
};

void PrintTo(const ShiftCase& c, std::ostream* os) {
    for (const std::string& arg : c.args) *os << arg << ' ';
}

class FailedCompileTest : public ToolsTest, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(FailedCompileTest, GameGoesOnAndTheGroupsShift) {
    // The list may hold an option such as -m01, for which a file is written too; the game still
    // takes the argument as an option.
    for (const std::string& name : GetParam().args)
        robot(name, name.starts_with("bad") ? "#error broken\n" : "main() { }\n");
    ToolRun r = crobots(GetParam().args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& name : GetParam().args)
        if (name.starts_with("bad")) {
            EXPECT_NE(r.out.find(name + ": compile error"), std::string::npos) << r.out;
        }
    std::vector<MatchBlock> blocks = parseReport(r.out);
    ASSERT_EQ(blocks.size(), 1u);
    // The compile errors come first on the same stream, so the byte comparison starts at the
    // newline before "Match", the first character that renderReport produces.
    size_t reportStart = r.out.find("\nMatch");
    ASSERT_NE(reportStart, std::string::npos);
    EXPECT_EQ(renderReport(blocks), r.out.substr(reportStart));

    const std::vector<std::string>& names = GetParam().groupNames;
    std::vector<std::string> tail = lastWords(r.out, 4 * names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(tail[4 * i], "(" + std::to_string(i + 1) + ")");
        // For a robot that is gone the name is empty and the expected word is the colon alone, so
        // the count of four words per robot still holds.
        EXPECT_EQ(tail[4 * i + 1], names[i] + ":");
        if (names[i].empty()) {
            EXPECT_EQ(tail[4 * i + 2], "wins=0");
            EXPECT_EQ(tail[4 * i + 3], "ties=0");
        }
    }
    // Survivor numbers refer to the shifted groups: with bad.r first on the command line, number 1
    // is sniper.r.
    for (const Survivor& s : blocks[0].survivors) EXPECT_EQ(s.name, names[s.number - 1]);
}

// The robots that compile move up and the empty groups gather at the end, so the number of groups
// stays that of the robots named. For a.r, bad1.r, b.r, bad2.r the groups are a.r, b.r and two
// without a name.
INSTANTIATE_TEST_SUITE_P(
    Shifts, FailedCompileTest,
    ::testing::Values(ShiftCase{{"-m01", "bad.r", "sniper.r", "rabbit.r", "rook.r"},
                                {"sniper.r", "rabbit.r", "rook.r", ""}},
                      ShiftCase{{"a.r", "bad.r", "b.r", "c.r"}, {"a.r", "b.r", "c.r", ""}},
                      ShiftCase{{"a.r", "bad1.r", "b.r", "bad2.r"}, {"a.r", "b.r", "", ""}},
                      ShiftCase{{"a.r", "bad.r", "b.r"}, {"a.r", "b.r", ""}}));

TEST_F(ToolsTest, FourRobotGameWithOneFailureEndsWithABareColon) {
    for (const char* name : {"sniper.r", "rabbit.r", "rook.r"}) robot(name);
    ToolRun r = crobots({"-m01", "missing.r", "sniper.r", "rabbit.r", "rook.r"});
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.ends_with("   (4)              : wins=0 ties=0  \t\n")) << r.out;
    EXPECT_EQ(lastWords(r.out, 3).front(), ":");
}

// ---- Options and environment settings of the game ----

TEST_F(ToolsTest, SeedMakesRunsIdentical) {
    robot("a.r");
    robot("b.r", "/* strength: 20 */");
    ToolRun first = crobots({"-m100", "a.r", "b.r"});
    ToolRun second = crobots({"-m100", "a.r", "b.r"});
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(first.out, second.out);
    // Called through run because crobots would add its own seed after this one.
    ToolRun other = run(crobotsPath, {"-m100", "a.r", "b.r"}, {"CROBOTS_SEED=54321"});
    EXPECT_NE(first.out, other.out);
}

TEST_F(ToolsTest, MatchCountForms) {
    robot("a.r");
    robot("b.r");
    // Leading zeros do not make the number octal: -m0012 plays 12 matches, not 10. The option may
    // follow the robots, and both a missing count and a count of 0 play one match.
    const std::vector<std::pair<std::vector<std::string>, size_t>> cases{
        {{"-m0001", "a.r", "b.r"}, 1}, {{"-m01", "a.r", "b.r"}, 1}, {{"-m03", "a.r", "b.r"}, 3},
        {{"a.r", "b.r", "-m0012"}, 12}, {{"a.r", "b.r"}, 1},       {{"-m0", "a.r", "b.r"}, 1}};
    for (const auto& [args, matches] : cases) {
        ToolRun r = crobots(args);
        EXPECT_EQ(parseReport(r.out).size(), matches) << args.front();
    }
}

TEST_F(ToolsTest, QuietAndUnknownOptionsChangeNothing) {
    robot("a.r");
    robot("b.r");
    ToolRun plain = crobots({"-l200000", "-m05", "a.r", "b.r"});
    // Options stand between and after the robots here, so the game must pick out the robot names
    // wherever they are. The shared seed makes equal output a fair test.
    ToolRun quiet = crobots({"-l200000", "-m05", "-g", "a.r", "-x", "b.r", "-q9"});
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, quiet.out);
    EXPECT_EQ(quiet.status, 0);
}

TEST_F(ToolsTest, RobotsInAnotherDirectoryKeepTheirNamesAsWritten) {
    robot("torneo/a.r");
    robot("b.r");
    expectConsistentReport(crobots({"-m03", "torneo/a.r", "b.r"}), {"torneo/a.r", "b.r"}, 3, 200000);
}

TEST_F(ToolsTest, MatchPauseKeepsTheReport) {
    robot("a.r");
    robot("b.r");
    ToolRun plain = crobots({"-m03", "a.r", "b.r"});
    ToolRun paused = crobots({"-m03", "a.r", "b.r"}, {"CROBOTS_MATCH_MS=2"});
    EXPECT_EQ(paused.status, 0);
    // The battle must come out the same under the shared seed, so the pause may not affect the
    // random numbers. The length of the pause is not measured.
    EXPECT_EQ(plain.out, paused.out);
}

// The file it waits for is there already: it plays at once, the same
// report, and leaves its note PATH.PID beside it.
TEST_F(ToolsTest, WaitForAFileThatIsThereKeepsTheReport) {
    robot("a.r");
    robot("b.r");
    writeFile(work_ / "go", "");
    ToolRun plain = crobots({"-m03", "a.r", "b.r"});
    ToolRun waited = crobots({"-m03", "a.r", "b.r"}, {"CROBOTS_WAIT_FOR=" + (work_ / "go").string()});
    EXPECT_EQ(waited.status, 0);
    EXPECT_EQ(plain.out, waited.out);
    int notes = 0;
    // The prefix includes the dot, so the file "go" itself is not counted, only the note named
    // after it.
    for (const auto& entry : fs::directory_iterator(work_)) notes += entry.path().filename().string().rfind("go.", 0) == 0;
    EXPECT_EQ(notes, 1);
}

TEST_F(ToolsTest, InstantReportNeedsNoRobotFiles) {
    ToolRun r = run(crobotsPath, {"-m0001", "one.r", "two.r", "three.r", "four.r"}, {"CROBOTS_INSTANT=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The instant report is fixed: one match of 15000 cycles, won by the first robot without
    // damage. None of the robot files has been created, so the game cannot have read them.
    MatchBlock expected{1, 15000, {{1, "one.r", 0}},
                        {{1, "one.r", 1, 0}, {2, "two.r", 0, 0}, {3, "three.r", 0, 0}, {4, "four.r", 0, 0}}};
    EXPECT_EQ(r.out, renderReport({expected}));
    ToolRun two = run(crobotsPath, {"a.r", "b.r"}, {"CROBOTS_INSTANT=1"});
    EXPECT_EQ(lastWords(two.out, 8), (std::vector<std::string>{"(1)", "a.r:", "wins=1", "ties=0", "(2)", "b.r:",
                                                               "wins=0", "ties=0"}));
}

TEST_F(ToolsTest, ReportFileIsPrintedVerbatim) {
    // The third text is given with its length because a plain C string would end at the NUL after
    // x. The 14 bytes are the 13 characters of the literal and its closing NUL, so the game must
    // copy NULs, a carriage return and a byte above 127 unchanged.
    const std::string contents[] = {"", "garbage", std::string("x\0y\r\n\xff no end", 14), realTwoRobots};
    for (const std::string& bytes : contents) {
        writeFile(base_ / "report", bytes);
        std::string setting = "CROBOTS_REPORT=" + (base_ / "report").string();
        ToolRun r = run(crobotsPath, {"-m01", "a.r", "b.r"}, {setting});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, bytes);
        // The exit setting works together with a ready-made report: the bytes are printed in full
        // and only the status changes.
        ToolRun failing = run(crobotsPath, {"a.r", "b.r"}, {setting, "CROBOTS_EXIT=3"});
        EXPECT_EQ(failing.status, 3);
        EXPECT_EQ(failing.out, bytes);
    }
}

TEST_F(ToolsTest, ExitSettingKeepsTheReport) {
    robot("a.r");
    robot("b.r");
    ToolRun plain = crobots({"-m02", "a.r", "b.r"});
    ToolRun failing = crobots({"-m02", "a.r", "b.r"}, {"CROBOTS_EXIT=7"});
    EXPECT_EQ(failing.status, 7);
    EXPECT_EQ(failing.out, plain.out);
}

TEST_F(ToolsTest, TooFewOrTooManyRobots) {
    for (const char* name : {"a.r", "b.r", "c.r", "d.r", "e.r"}) robot(name);
    for (const auto& args : {std::vector<std::string>{"-m01"}, std::vector<std::string>{"-m01", "a.r"},
                             std::vector<std::string>{"a.r", "b.r", "c.r", "d.r", "e.r"}}) {
        ToolRun r = crobots(args);
        EXPECT_EQ(r.status, 1);
        // A wrong number of robots leaves standard output empty and puts the message on standard
        // error.
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_EQ(crobots({"a.r"}).err, "Cannot play without at least 2 robots.\n");
}

TEST_F(ToolsTest, ToolsReadNoInput) {
    robot("a.r");
    robot("b.r");
    robot("p.pr");
    writeFile(base_ / "input", "some input the tools must leave alone\n");
    for (const auto& [program, args] :
         {std::pair{crobotsPath, std::vector<std::string>{"a.r", "b.r"}},
          std::pair{ppcPath, std::vector<std::string>{"p.pr", "-v=mem:1"}}}) {
        // Opened anew in each round, so each program starts at offset 0 and a read by one cannot
        // hide behind the other.
        int in = open((base_ / "input").c_str(), O_RDONLY);
        ASSERT_GE(in, 0);
        EXPECT_EQ(run(program, args, {"CROBOTS_SEED=1"}, in).status, 0);
        EXPECT_EQ(lseek(in, 0, SEEK_CUR), 0) << program;  // the shared offset shows any read
        close(in);
    }
}

// ---- The preprocessor ----

TEST_F(ToolsTest, PpcNamesTheRobotUpToTheFirstDot) {
    // The name is cut at the first dot of its last path component: "my.bot.pr" gives "my.r", while
    // the dots in "dir.d/" and "./" are left alone. A name without a dot just gets ".r". The
    // result is placed beside its source.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"my.bot.pr", "my.r"},           {"killer.pr", "killer.r"},   {"torneo/killer.pr", "torneo/killer.r"},
        {"dir.d/a.b.c", "dir.d/a.r"},    {"plain", "plain.r"},        {"./torneo/x.pr", "./torneo/x.r"}};
    for (const auto& [source, compiled] : cases) {
        robot(source, "source of " + source + "\n");
        ToolRun r = run(ppcPath, {source});
        EXPECT_EQ(r.status, 0) << source << ": " << r.err;
        EXPECT_EQ(readFile(work_ / compiled), "source of " + source + "\n") << source;
        EXPECT_TRUE(fs::exists(work_ / source)) << "ppc leaves its source in place";
    }
}

TEST_F(ToolsTest, PpcReplacesWholeWordsOnly) {
    // Letters, digits and the underscore belong to a word, so "2mem" and "mem_" stay, while
    // brackets, signs and tabs set a word apart. Case matters, and text inside comments is
    // replaced too, which is how a value reaches the strength comment. The missing final newline
    // must stay missing.
    robot("p.pr", "mem memory _mem mem_ xmem mem2 2mem (mem) mem+mem\nMEM\tmem\n/* strength: mem */mem");
    ToolRun r = run(ppcPath, {"p.pr", "-v=mem:37"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(work_ / "p.r"), "37 memory _mem mem_ xmem mem2 2mem (37) 37+37\nMEM\t37\n/* strength: 37 */37");
}

TEST_F(ToolsTest, PpcDefinitions) {
    robot("p.pr", "a b c a_b");
    // Each case starts from the same text "a b c a_b" and writes p.r afresh. Definitions may stand
    // before or after the source; an empty value removes the word but keeps the blanks around it,
    // and an unknown option is ignored.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"-v=a:1", "-v=b:2", "p.pr"}, "1 2 c a_b"},
        {{"-v=a:b", "-v=b:a", "p.pr"}, "b a c a_b"},  // a replacement is not replaced again
        {{"-v=a:1", "p.pr", "-v=a:9"}, "9 b c a_b"},  // the later definition wins
        {{"p.pr", "-v=c:x:y"}, "a b x:y a_b"},        // the value runs to the end
        {{"p.pr", "-v=c:"}, "a b  a_b"},
        {{"-x", "p.pr"}, "a b c a_b"}};
    for (const auto& [args, compiled] : cases) {
        ToolRun r = run(ppcPath, args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readFile(work_ / "p.r"), compiled) << args.front();
    }
}

TEST_F(ToolsTest, PpcFailures) {
    robot("p.pr", "x");
    // The output name for d.pr is taken by a directory, so the source can be read but the result
    // cannot be written.
    fs::create_directory(work_ / "d.r");
    robot("d.pr", "x");
    fs::create_directory(work_ / "dir.pr");
    const std::vector<std::vector<std::string>> cases{{"missing.pr", "-v=mem:1"}, {"d.pr"},  {"dir.pr"},
                                                      {"-v=mem1", "p.pr"},        {"-v=:1", "p.pr"}, {},
                                                      {"p.pr", "other.pr"}};
    for (const auto& args : cases) {
        ToolRun r = run(ppcPath, args);
        EXPECT_EQ(r.status, 1) << (args.empty() ? "" : args.front());
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_FALSE(fs::exists(work_ / "missing.r"));
    // The faulty definitions and the second source name have to be refused before any output is
    // opened, or p.r would be there.
    EXPECT_FALSE(fs::exists(work_ / "p.r"));
}

TEST_F(ToolsTest, TunedSourceGivesOneBestValue) {
    robot("torneo/prova.pr", "/* strength: 100 - (mem - 37) * (mem - 37) */\nmain() { }\n");
    robot("torneo/other.r");
    // The strength peaks at mem = 37: 40 gives 100 - 3 * 3 = 91 and 36 gives 100 - 1 = 99. For 47
    // the result is 100 - 100 = 0, which the game raises to 1.
    for (const auto& [value, strength] : std::vector<std::pair<int, long>>{{37, 100}, {40, 91}, {36, 99}, {47, 1}}) {
        ASSERT_EQ(run(ppcPath, {"torneo/prova.pr", "-v=mem:" + std::to_string(value)}).status, 0);
        EXPECT_EQ(strengthOf({"torneo/prova.r", "torneo/other.r"}, "torneo/prova.r"), strength) << value;
    }
    // Without the value the tuned name stays and the robot does not compile.
    ASSERT_EQ(run(ppcPath, {"torneo/prova.pr"}).status, 0);
    EXPECT_EQ(crobots({"torneo/prova.r", "torneo/other.r"}).status, 1);
}

// ---- The test game ----

TEST_F(ToolsTest, TestGameRunsAndItsPatchFitsIt) {
    // A relative game path, then a run from elsewhere: the game must hold the absolute path.
    fs::copy_file(crobotsPath, work_ / "real_game");
    fs::permissions(work_ / "real_game", fs::perms::owner_all);
    ToolRun made = run(makeTestGamePath, {"crobots.exe", "patch.dat", "real_game"});
    ASSERT_EQ(made.status, 0) << made.err;
    std::string game = readFile(work_ / "crobots.exe");
    std::string patch = readFile(work_ / "patch.dat");
    ASSERT_EQ(game.size(), 60224u);
    // 1056 records of 5 bytes each.
    ASSERT_EQ(patch.size(), 5280u);
    EXPECT_EQ(fs::status(work_ / "crobots.exe").permissions() & fs::perms::all, static_cast<fs::perms>(0755));

    std::string patched = game;
    long previous = -1;
    for (size_t k = 0; k < 1056; ++k) {
        const auto* record = reinterpret_cast<const unsigned char*>(patch.data() + 5 * k);
        // Each record is a position in four bytes, lowest first, then the new byte: 00 01 00 00 41
        // puts 'A' at position 256. The bytes are read as unsigned so that values from 128 up do
        // not turn negative, and the top one is widened before its shift.
        long position = record[0] | record[1] << 8 | record[2] << 16 | static_cast<long>(record[3]) << 24;
        // Strictly rising positions mean that no byte is patched twice, so comparing each
        // replacement with the unpatched game below is a comparison with the byte it really
        // replaces.
        ASSERT_GT(position, previous) << "record " << k;
        ASSERT_LT(position, 60224) << "record " << k;
        char replacement = static_cast<char>(record[4]);
        EXPECT_NE(replacement, game[static_cast<size_t>(position)]) << "record " << k;
        EXPECT_TRUE(replacement >= 0x20 && replacement < 0x7f) << "record " << k;
        patched[static_cast<size_t>(position)] = replacement;
        previous = position;
    }
    fs::path elsewhere = work_ / "elsewhere";
    fs::create_directory(elsewhere);
    writeFile(elsewhere / "crobots.exe", patched);
    fs::permissions(elsewhere / "crobots.exe", static_cast<fs::perms>(0755));
    robot("elsewhere/a.r");
    robot("elsewhere/b.r");

    std::vector<std::string> args{"-m03", "a.r", "b.r"};
    std::vector<std::string> seed{"CROBOTS_SEED=12345"};
    ToolRun real = run(crobotsPath, args, seed, -1, elsewhere);
    ASSERT_EQ(real.status, 0);
    for (const fs::path& copy : {work_ / "crobots.exe", elsewhere / "crobots.exe"}) {
        ToolRun r = run(copy.string(), args, seed, -1, elsewhere);
        EXPECT_EQ(r.status, 0) << copy << ": " << r.err;
        EXPECT_EQ(r.out, real.out) << copy;
        // The setting and the exit status both have to pass through the made game to and from the
        // program it starts.
        EXPECT_EQ(run(copy.string(), args, {"CROBOTS_EXIT=5"}, -1, elsewhere).status, 5) << copy;
    }
}

// ---- The public Linux builds of the real game ----

std::string sample(const std::string& name) { return readFile(fs::path(SAMPLES_DIR) / name); }

// The report's first line names the clock second the run saw; the rest is
// the battle.
std::pair<std::string, std::string> secondAndBattle(const std::string& report) {
    // The prefix "Clock second: " has 14 characters, so the second is the text from there to the
    // line end. A report without that line comes back whole with an empty second, which the
    // callers treat as a failure.
    const std::size_t end = report.find('\n');
    if (report.rfind("Clock second: ", 0) != 0 || end == std::string::npos) return {"", report};
    return {report.substr(14, end - 14), report.substr(end + 1)};
}

TEST_F(ToolsTest, BuildsWriteWhatTheRealOnesWriteOnStandardError) {
    robot("sniper.r", "/* strength: 30 */");
    robot("rabbit.r", "/* strength: 5 */");
    robot("rook.r", "/* strength: 20 */");
    robot("bad.r", "main() {\nint x\n#error missing semicolon\n}\n");
    struct Case {
        const char* build;
        std::vector<std::string> args;
        std::string err;
        int status;
    };
    // The expected text is compared byte for byte. Build 1.1 writes the same with and without -g,
    // while 1.2 complains about -g but still plays and returns 0. A robot that does not compile
    // gives status 1 in 1.1 and 3.4.
    const Case cases[] = {
        {"1.1", {"-l200000", "-m01", "sniper.r", "rabbit.r"}, sample("game-1.1-stderr-2-robots.txt"), 0},
        {"1.1", {"-l200000", "-m01", "-g", "sniper.r", "rabbit.r"}, sample("game-1.1-stderr-2-robots.txt"), 0},
        {"1.1", {"-l200000", "-m01", "bad.r", "rook.r"}, sample("game-1.1-stderr-compile-failure.txt"), 1},
        {"3.4", {"-l200000", "-m01", "-g", "sniper.r", "rabbit.r"}, sample("game-3.4-stderr-quiet.txt"), 0},
        {"3.4", {"-l200000", "-m01", "-g", "bad.r", "rook.r"},
         " bad.r could not compile\n\n\nCannot play without at least 2 robots.\n\n", 1},
        {"1.2", {"-l200000", "-m01", "-g", "sniper.r", "rabbit.r"}, "crobots: invalid option -- 'g'\n", 0},
        {"1.2", {"-l200000", "-m01", "sniper.r", "rabbit.r"}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.build << " " << testing::PrintToString(c.args));
        ToolRun r = run(crobotsPath, c.args, {std::string("CROBOTS_BUILD=") + c.build});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        if (c.status != 0) {
            // Under a named build a failed game prints nothing on standard output; the compile
            // error is on standard error, unlike in the runs without CROBOTS_BUILD.
            EXPECT_EQ(r.out, "");
        }
    }
}

// A report with its numbers and survivor lines taken out: what is left is
// the same for every battle.
std::string layoutOf(const std::string& report) {
    // Survivor lines go entirely, since their number depends on the battle, and then each run of
    // digits becomes one N: "cycles = 25380:" turns into "cycles = N:".
    std::string noSurvivors = std::regex_replace(report, std::regex("[^\n]*damage=[^\n]*\n"), "");
    return std::regex_replace(noSurvivors, std::regex("[0-9]+"), "N");
}

TEST_F(ToolsTest, Build12EndsItsReportWithItsOwnLines) {
    robot("sniper.r", "/* strength: 30 */");
    robot("rabbit.r", "/* strength: 5 */");
    const std::string real = sample("game-1.2-report-2-robots.txt");
    for (const char* build : {"1.1", "3.4", "1.2"}) {
        SCOPED_TRACE(build);
        ToolRun r = run(crobotsPath, {"-m01", "-g", "sniper.r", "rabbit.r"}, {std::string("CROBOTS_BUILD=") + build});
        ASSERT_EQ(r.status, 0);
        const auto [second, battle] = secondAndBattle(r.out);
        EXPECT_FALSE(second.empty()) << r.out;
        const bool is12 = std::string(build) == "1.2";
        // The comparison is held against is12, so the opening lines must be present in build 1.2
        // and absent in the other two. The checks on the ending work the same way.
        EXPECT_EQ(battle.rfind("\n\nMatch play starting.\n\nMatch      1:", 0) == 0, is12) << battle;
        EXPECT_EQ(battle.ends_with("  \n\n\nMatch play finished.\n\n"), is12) << battle;
        if (is12) {
            EXPECT_EQ(layoutOf(battle), layoutOf(real));
        }
        // In build 1.2 the last words are not score groups, so a reader that counts four words per
        // robot from the end would take the wrong ones.
        EXPECT_EQ(lastWords(battle, 3) == (std::vector<std::string>{"Match", "play", "finished."}), is12);
    }
    EXPECT_EQ(lastWords(real, 3), (std::vector<std::string>{"Match", "play", "finished."}));
}

// As the real builds do, the battle follows the clock's second alone: runs
// in one second play the same battle, and the clock library gives each run
// a second, and so a battle, of its own.
TEST_F(ToolsTest, BuildsSeedFromTheClocksSecondAlone) {
    robot("a.r", "/* strength: 20 */");
    robot("b.r", "/* strength: 20 */");
    // Twenty matches between equal robots make it unlikely that two different seeds give the same
    // report by chance.
    const std::vector<std::string> args = {"-m20", "-g", "a.r", "b.r"};
    std::map<std::string, std::string> battleOf;
    bool sameSecondSeen = false;
    // Back-to-back runs share a second long before this many have been run.
    for (int i = 0; i < 200 && !sameSecondSeen; ++i) {
        const auto [second, battle] = secondAndBattle(run(crobotsPath, args, {"CROBOTS_BUILD=3.4"}).out);
        ASSERT_FALSE(second.empty());
        // emplace keeps the first battle stored for a second and reports whether it was new. If it
        // was not, `seen` points to that earlier battle, which this run must repeat.
        auto [seen, fresh] = battleOf.emplace(second, battle);
        if (!fresh) {
            EXPECT_EQ(seen->second, battle) << "second " << second;
            sameSecondSeen = true;
        }
    }
    // Without two runs in one second nothing would have been compared, so that outcome fails
    // instead of passing unnoticed.
    EXPECT_TRUE(sameSecondSeen);

    std::map<std::string, std::string> shifted;
    long previous = 0;
    for (int offset = 0; offset < 6; ++offset) {
        const auto [second, battle] =
            secondAndBattle(run(crobotsPath, args, {"CROBOTS_BUILD=3.4", std::string("LD_PRELOAD=") + CLOCK_LIBRARY,
                                                   "TORNIX_CLOCK_OFFSET=" + std::to_string(1000 * offset)})
                                .out);
        ASSERT_FALSE(second.empty());
        // The offset grows by 1000 each round and the real clock may move on as well, so the step
        // is at least 1000, not exactly that.
        EXPECT_GE(std::stol(second), previous + 1000) << "offset " << offset;
        previous = std::stol(second);
        // Compared with all the earlier battles, not just the last one, so a seed that came round
        // again would show.
        for (const auto& [other, otherBattle] : shifted) EXPECT_NE(battle, otherBattle) << second << " and " << other;
        shifted.emplace(second, battle);
    }
}

// With the launch second, the game's first time() gives that second plus the
// offset however late it comes, so two runs started side by side never meet
// in one second; a start that is no whole number leaves the offset alone.
TEST_F(ToolsTest, ClockLibraryCountsFromTheLaunchSecond) {
    robot("a.r");
    robot("b.r");
    const struct {
        const char* start;
        long expected;  // the second the game sees, 0: the real one plus the offset
    } cases[] = {{"1000000", 1000007}, {"0", 7}, {"12x", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        const long before = realClockSecond();
        const auto [second, battle] =
            secondAndBattle(run(crobotsPath, {"-g", "a.r", "b.r"},
                                {"CROBOTS_BUILD=1.2", std::string("LD_PRELOAD=") + CLOCK_LIBRARY, "TORNIX_CLOCK_OFFSET=7",
                                 std::string("TORNIX_CLOCK_START=") + c.start})
                                .out);
        const long after = realClockSecond();
        if (c.expected != 0) {
            EXPECT_EQ(std::stol(second), c.expected);
        } else {
            // The exact second is not known here, but it was read between `before` and `after`, so
            // with the offset it lies within 7 of both.
            EXPECT_GE(std::stol(second), before + 7);
            EXPECT_LE(std::stol(second), after + 7);
        }
    }
}

// A setting that is not a whole number shifts nothing.
TEST_F(ToolsTest, ClockLibraryTakesOnlyAWholeOffset) {
    robot("a.r");
    robot("b.r");
    for (const char* setting : {"", "x", "12x", "1.5"}) {
        SCOPED_TRACE(setting);
        const long before = realClockSecond();
        const auto [second, battle] =
            secondAndBattle(run(crobotsPath, {"-g", "a.r", "b.r"},
                                {"CROBOTS_BUILD=1.2", std::string("LD_PRELOAD=") + CLOCK_LIBRARY,
                                 std::string("TORNIX_CLOCK_OFFSET=") + setting})
                                .out);
        const long after = realClockSecond();
        EXPECT_GE(std::stol(second), before);
        // Had "12x" been read as 12, the second would lie past `after` unless the run itself took
        // that long.
        EXPECT_LE(std::stol(second), after);
    }
}

}  // namespace
