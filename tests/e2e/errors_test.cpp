// Error stops end-to-end: their exact messages, exit code 255, and what each
// leaves behind: nothing for a refused start, no WorkDir after a stop during
// the tournament.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

// Runs the real program in fresh temporary directories and compares its exit code, its screen and
// the files on disk with expected bytes. Two parameterised tests share one pattern: lay out the
// input files, take a snapshot, start the program, compare. One expects the directory unchanged,
// the other allows for the few files a stopped tournament leaves. Separate tests take the accepted
// side of some limits, and the stops that need a lay-out of their own. The log header below breaks
// off at the equals sign, so that each expectation can append its own match count and reports.
const std::string logHeaderStart = "Torneo gestito da Tornix v1.0 - metodo Sarvel di Dravenko\nNumero incontri=";

// ---- Starts refused before anything is created ----

struct RefusedStart {
    // Becomes part of the test's name through the generator at the end of the instantiation, so it
    // must be unique within the suite and hold only letters, digits and underscores, as googletest
    // demands.
    const char* name;
    std::string rob;
    std::string mem;  // "missing" for no value file
    // Put after -q, which the test itself passes first.
    std::vector<std::string> args;
    std::string out;
};

// Cases go by their names in test listings.
void PrintTo(const RefusedStart& c, std::ostream* os) { *os << c.name; }

class RefusedStarts : public testing::TestWithParam<RefusedStart> {};

// Both the list of names and the contents are compared, so a start that creates, deletes or
// rewrites a file fails here even when its message and exit code are right.
TEST_P(RefusedStarts, LeaveEverythingAsItWas) {
    const RefusedStart& c = GetParam();
    TempDir dir;
    layOutRobots(dir, 4);
    writeFile(dir / "torneo.rob", c.rob);
    // An empty string still writes a file, of no bytes; only the word "missing" leaves it out.
    // ValueFileEmpty and ValueFileMissing depend on this difference, as their messages differ.
    if (c.mem != "missing") writeFile(dir / "torneo.mem", c.mem);
    // Taken after the input files are written and before the start, so only the program's own
    // doing can make a difference.
    auto before = snapshot(dir.path());
    auto tree = listTree(dir.path());
    std::vector<std::string> args = {"-q"};
    // The case's arguments close the command line. In MatchSwitchWithoutValue that makes -m the
    // very last word, with nothing after it that could pass for its value.
    args.insert(args.end(), c.args.begin(), c.args.end());

    RunResult r = tornix(dir.path(), args);

    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(listTree(dir.path()), tree);
    EXPECT_EQ(snapshot(dir.path()), before);
}

const std::string robError = "\nErrore nel file .rob\n";
// The first number counts the robot under test as well: 3 stands for t.pr, a.r and b.r. The second
// is the number of matches. Cases that need a sound command file start from this one, so that just
// one thing is wrong in each.
const std::string threeRobots = "3\n1\nt.pr\na.r\nb.r\n";
// One character over the limit of 49, as the text of 100 below is one over 99. Behind a switch the
// three characters of its prefix come on top: -r= with this name is 53 long.
const std::string longName = repeated("x", 50);
const std::string longText = repeated("y", 100);

// The message quotes the refused text whole on a line of its own, and for a switch that includes
// the prefix, so callers pass "-r=" and the name together.
std::string tooLong(const std::string& what, int limit, const std::string& value) {
    return "\nErrore: " + what + " troppo lungo (max " + std::to_string(limit) + " caratteri)\n" + value + "\n";
}

// Counts up from 100 so that no value repeats: 41 gives 100 to 140, one more than the 40 different
// values allowed. The values are parted by blanks, where other cases use line ends.
std::string distinctValues(int count) {
    std::string values;
    for (int i = 0; i < count; ++i) values += std::to_string(100 + i) + " ";
    return values;
}

// The announced count and the entries agree: 25 gives t.pr and 24 times a.r. The file is thus
// refused for its size alone and not for missing entries, which would give the shorter message of
// FewerRobotsThanAnnounced.
std::string manyRobots(int n) {
    std::string rob = std::to_string(n) + "\n1\nt.pr\n";
    for (int i = 1; i < n; ++i) rob += "a.r\n";
    return rob;
}

// Numeric limits are tried with the first value beyond them, such as 21 characters, 19001 values,
// 25 robots and 41 different values, so a check that is off by one lets a case through. When a
// limit changes, change both the input and the number in the message.
INSTANTIATE_TEST_SUITE_P(
    Errors, RefusedStarts,
    testing::Values(
        RefusedStart{"ValueFileMissing", threeRobots, "missing", {}, "Manca il file di memoria torneo.mem\n"},
        RefusedStart{"ValueFileEmpty", threeRobots, "", {},
                     "\nErrore: il file di memoria torneo.mem non contiene nessun valore\n"},
        RefusedStart{"ValueFileBlank", threeRobots, " \r\n\t\n", {},
                     "\nErrore: il file di memoria torneo.mem non contiene nessun valore\n"},
        RefusedStart{"ValueOfTwentyOneCharacters", threeRobots, "40 abcdefghijklmnopqrstu\n", {},
                     "\nErrore: il file di memoria torneo.mem contiene un valore di piu' di 20 caratteri\n"},
        RefusedStart{"MoreThan19000Values", threeRobots, repeated("40\n", 19001), {},
                     "\nErrore: il file di memoria torneo.mem contiene piu' di 19000 valori\n"},
        RefusedStart{"NoRobots", "0\n1\nt.pr\n", "40\n", {}, robError},
        RefusedStart{"NegativeRobotCount", "-2\n1\nt.pr\na.r\n", "40\n", {}, robError},
        RefusedStart{"RobotCountNotANumber", "tre\n1\nt.pr\na.r\n", "40\n", {}, robError},
        RefusedStart{"FewerRobotsThanAnnounced", "3\n1\nt.pr\na.r\n", "40\n", {}, robError},
        RefusedStart{"TwentyFiveRobots", manyRobots(25), "40\n", {}, "\nErrore nel file .rob\nTroppi robot: 25 (max 24)\n"},
        RefusedStart{"NoMatches", "3\n0\nt.pr\na.r\nb.r\n", "40\n", {}, robError},
        RefusedStart{"NegativeMatches", "3\n-1\nt.pr\na.r\nb.r\n", "40\n", {}, robError},
        RefusedStart{"MatchSwitchWithoutValue", threeRobots, "40\n", {"-m"},
                     "\nErrore: valore non valido nello switch -m (da 1 a 32767)\n"},
        RefusedStart{"FortyOneDistinctValues", threeRobots, distinctValues(41), {"-f"},
                     "\nErrore: il file di memoria torneo.mem contiene piu' di 40 valori diversi\n"},
        RefusedStart{"ReportFileInAMissingDirectory", "2\n1\nt.pr\na.r\nD=nodir/risult.txt\n", "40\n", {"-f"},
                     "\nErrore: la directory del file dei risultati nodir/risult.txt non esiste\n"},
        // -d=nodir/torneo: the tournament is torneo, its report nodir/torneo.sco.
        RefusedStart{"FinalReportFileInAMissingDirectory", threeRobots, "40\n", {"-f", "-d=nodir/torneo"},
                     "\nErrore: la directory del file dei risultati nodir/torneo.sco non esiste\n"},
        RefusedStart{"RobotEntryOfFiftyCharacters", "2\n1\nt.pr\n" + longName + "\n", "40\n", {},
                     tooLong("il nome del robot", 49, longName)},
        RefusedStart{"ReportNameOfFiftyCharacters", threeRobots + "D=" + longName + "\r\n", "40\n", {},
                     tooLong("il nome del file dei risultati", 49, longName)},
        RefusedStart{"OutputSwitchOfHundredCharacters", threeRobots, "40\n", {"-d=" + longText},
                     tooLong("lo switch", 99, "-d=" + longText)},
        RefusedStart{"RobotSwitchOfFiftyCharacters", threeRobots, "40\n", {"-r=" + longName},
                     tooLong("lo switch", 49, "-r=" + longName)},
        RefusedStart{"CounterSwitchOfHundredCharacters", threeRobots, "40\n", {"-c=" + longText},
                     tooLong("lo switch", 99, "-c=" + longText)},
        RefusedStart{"CommandFileNameOfHundredCharacters", threeRobots, "40\n", {longText},
                     tooLong("il nome del file di comando", 99, longText)}),
    [](const testing::TestParamInfo<RefusedStart>& info) { return std::string(info.param.name); });

// The other side of the length refusals: a robot name and a report name of 49 characters and a
// value of 20 must pass, and must come through whole. A name cut short would leave the report
// unfound, a cut value would show in its last row.
TEST(Errors, LongestTextsAreAccepted) {
    TempDir dir;
    layOutRobots(dir, 4);
    const std::string robot = repeated("r", 47) + ".r";  // 49 characters
    const std::string reportName = repeated("s", 45) + ".txt";
    writeFile(dir / robot, "/* strength: 10 */\n");
    writeFile(dir / "torneo.rob", "2\n1\nt.pr\n" + robot + "\nD=" + reportName + "\n");
    writeFile(dir / "torneo.mem", "abcdefghijklmnopqrst\n");
    // The game's report is a fixed file, so the counts expected below do not hang on how a match
    // turns out.
    RunResult r = tornix(dir.path(), {"-q", "-f"}, {.env = {{"CROBOTS_REPORT", fixture("f2f-both-win.txt")}}});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(readFile(dir / reportName),
              " Migliori valori dopo 1 incontri su 1 (100 %):\r\n Ripetizioni   -   Valore\r\n"
              "     4         - abcdefghijklmnopqrst\r\n");
}

// ---- Stops during the tournament: fatalStop removes the WorkDir ----

struct RunStop {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    // May be null. It runs before the snapshot, so what it writes counts as the user's own and
    // must survive the stop.
    std::function<void(const TempDir&)> prepare;  // after the default lay-out
    std::string out;
    bool outIsEnding = false;                    // out is the end of the screen, not all of it
    // Name only files that are not there before the start: the test removes them from the later
    // snapshot alone, so one that was already in the earlier snapshot would make the final
    // comparison fail.
    std::map<std::string, std::string> leftFiles;  // files the stop leaves, with their bytes
};

// Cases go by their names in test listings.
void PrintTo(const RunStop& c, std::ostream* os) { *os << c.name; }

class RunStops : public testing::TestWithParam<RunStop> {};

TEST_P(RunStops, RemoveTheWorkDirAndLeaveTheUsersFiles) {
    const RunStop& c = GetParam();
    TempDir dir;
    layOutRobots(dir, 4);
    // Four opponents give four games either way: one each face to face, or the four ways to choose
    // three of them for a game of four robots. That is why the log headers expected below say 4
    // with and without -f.
    writeFile(dir / "torneo.rob", "5\n1\nt.pr\na.r\nb.r\nc.r\nd.r\n");
    writeFile(dir / "torneo.mem", "40\n");
    // A case may replace the command file or a tool just written, so this has to follow the
    // default lay-out.
    if (c.prepare) c.prepare(dir);
    auto before = snapshot(dir.path());

    RunResult r = tornix(dir.path(), c.args, {.input = "x", .env = c.env});

    EXPECT_EQ(r.exitCode, 255);
    if (c.outIsEnding) {
        // Has to stop the test, not just note a failure: with a shorter output the unsigned
        // subtraction below would wrap round and substr would throw.
        ASSERT_GE(r.out.size(), c.out.size()) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - c.out.size()), c.out);
    } else {
        EXPECT_EQ(r.out, c.out);
    }
    EXPECT_FALSE(exists(dir / "torneo"));
    auto after = snapshot(dir.path());
    for (const auto& [name, bytes] : c.leftFiles) {
        EXPECT_EQ(readFile(dir / name), bytes) << name;
        // Taken out once its bytes are checked, so that the last comparison covers just the files
        // that were there before.
        after.erase(name);
    }
    // The per-value table and chart of a refresh before the stop may stay,
    // and the table of the runs played before it.
    after.erase("torneo.csv");
    // Erasing a name that is not in the map does nothing, so these files are tolerated but not
    // required.
    after.erase("torneo.svg");
    after.erase("torneo.partite.csv");
    EXPECT_EQ(after, before);
}

// Gives the environment that makes the game deliver the named fixture as its report, in the form
// both a case's env and the run options take.
std::map<std::string, std::string> reportOf(const std::string& name) { return gameReport(fixture(name)); }

// The line below a run failure's message, with the value the robot was built with.
const std::string runValue = "Valore del robot in prova: 40\n";
// The message writes the path with a backslash, though on disk the file is L inside the directory
// torneo.
const std::string badReport = "\n\nErrore: il rapporto torneo\\L di crobots.exe non contiene i punteggi dei robot\n";

const std::string oneWinRun = readFile(fixture("f2f-both-win.txt"));
// Serves twice in NameTestFails, as the report handed to the game and as the text the log must
// then hold, so the two cannot drift apart.
const std::string failedCompileSample = std::string(SAMPLES_DIR) + "/game-report-4-robots-one-failed-compile.txt";

// A case with -t also fixes how far the log got: just the header when the game fails or its report
// is empty, header and report when the report could be read. In the last case the first phase is
// over, so its final report stays: the single 40 of the value file has become 13 after four games,
// three more for each.
INSTANTIATE_TEST_SUITE_P(
    Errors, RunStops,
    testing::Values(
        RunStop{"GameFails",
                {"-q", "-f", "-t"},
                {{"CROBOTS_EXIT", "3"}},
                nullptr,
                "\nErrore DOS nell'esecuzione di crobots.exe\nProgramma interrotto\nMatch play finished.\n" + runValue,
                false,
                {{"torneo.log", logHeaderStart + "4"}}},
        RunStop{"EmptyReport",
                {"-q", "-f", "-t"},
                reportOf("empty.txt"),
                nullptr,
                badReport + runValue,
                false,
                {{"torneo.log", logHeaderStart + "4"}}},
        RunStop{"OneWordReport", {"-q", "-f"}, reportOf("one-word.txt"), nullptr, badReport + runValue},
        RunStop{"IncompleteFourRobotReport",
                {"-q"},
                reportOf("4vs4-fifteen-words.txt"),
                nullptr,
                badReport + runValue},
        // The report is in the log before it is judged.
        RunStop{"NameTestFails",
                {"-q", "-t"},
                {{"CROBOTS_REPORT", failedCompileSample}},
                nullptr,
                "\n\nErrore a runtime nella compilazione di un robot!\n" + runValue,
                false,
                {{"torneo.log", logHeaderStart + "4" + readFile(failedCompileSample)}}},
        // The game leaves no output file behind.
        RunStop{"NoOutputFile",
                {"-q", "-f"},
                {},
                [](const TempDir& dir) { writeScript(dir / "crobots.exe", "rm -f L\n"); },
                "Errore nel caricamento di L\n" + runValue,
                true},
        RunStop{"LogNotWritable",
                {"-q", "-f", "-t"},
                reportOf("f2f-both-win.txt"),
                [](const TempDir& dir) { fs::create_symlink("/dev/full", dir / "torneo.log"); },
                "Errore nella scrittura del log\n" + runValue},
        RunStop{"PreprocessorFailsBeforeARun",
                {"-q", "-f"},
                reportOf("f2f-both-win.txt"),
                [](const TempDir& dir) { writeScript(dir / "ppc.exe", "exit 2\n"); },
                "Errore nell'uso del preprocessore\n" + runValue},
        RunStop{"ReportFileOnAFullDevice",
                {"-q", "-f"},
                reportOf("f2f-both-win.txt"),
                [](const TempDir& dir) { writeFile(dir / "torneo.rob", "2\n1\nt.pr\na.r\nD=/dev/full\n"); },
                "Errore nella scrittura dei risultati\n"},
        // The second phase keeps one run per entry and the file's 100 matches,
        // which the game line's two digits cannot hold.
        RunStop{"TooManyMatchesForTheGameLine",
                {"-q", "-a=1"},
                reportOf("4vs4-all-win.txt"),
                [](const TempDir& dir) { writeFile(dir / "torneo.rob", "5\n100\nt.pr\na.r\nb.r\nc.r\nd.r\n"); },
                "\nErrore: troppi incontri per partita: 100 (max 99)\n",
                false,
                {{"torneo.sco", " Migliori valori dopo 4 incontri su 4 (100 %):\r\n Ripetizioni   -   Valore\r\n"
                                "    13         -                   40\r\n"}}}),
    [](const testing::TestParamInfo<RunStop>& info) { return std::string(info.param.name); });

// The largest count that two digits hold, against the 100 of TooManyMatchesForTheGameLine.
TEST(Errors, NinetyNineMatchesFitTheGameLine) {
    TempDir dir;
    layOutRobots(dir, 4);
    writeFile(dir / "torneo.rob", "5\n99\nt.pr\na.r\nb.r\nc.r\nd.r\n");
    writeFile(dir / "torneo.mem", "40\n");
    RunResult r = tornix(dir.path(), {"-q", "-a=1", "-t"}, {.env = reportOf("4vs4-all-win.txt")});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const std::string game = readFile(fixture("4vs4-all-win.txt"));
    // The log holds both phases, each with its own header and four reports. The first counts 4
    // matches, one for each game; the second 4 x 99 = 396.
    EXPECT_EQ(readFile(dir / "torneo.log"), logHeaderStart + "4" + repeated(game, 4) + "\n\n----------\n\n\n" +
                                                logHeaderStart + "396" + repeated(game, 4));
}

// Face2Face with an unpatched game: the game line is 33 characters of head
// and the two names with their blanks.
TEST(Errors, GameLineOverTheInterpretersLimitIsReportedWithItsLength) {
    // With the tested robot's 44 characters and one blank for each name, 33 + 45 + 45 = 123 just
    // fits, and an opponent of 45 makes 124. Both names stay under the limit of 49, so the check
    // on name length does not step in first.
    for (int opponentName : {44, 45}) {
        SCOPED_TRACE(opponentName);
        TempDir dir;
        layOutTools(dir.path(), false);
        // Kept without its extension because the command file lists it as .pr, while the game line
        // carries the .r name, one character shorter.
        const std::string tested = repeated("t", 42);  // t...t.r: 44 characters
        const std::string opponent = repeated("o", opponentName - 2) + ".r";
        writeFile(dir / (tested + ".pr"), "/* strength: mem */\n");
        writeFile(dir / opponent, "/* strength: 10 */\n");
        writeFile(dir / "torneo.rob", "2\n1\n" + tested + ".pr\n" + opponent + "\n");
        writeFile(dir / "torneo.mem", "40\n");

        RunResult r = tornix(dir.path(), {"-q", "-f"}, {.env = reportOf("f2f-both-win.txt")});

        if (opponentName == 44) {
            EXPECT_EQ(r.exitCode, 0) << r.out;  // 123 characters run
        } else {
            EXPECT_EQ(r.exitCode, 255);
            // Searched for within the output rather than compared with all of it, so other text on
            // the screen does not matter here.
            EXPECT_NE(r.out.find("\nErrore DOS: riga di comando troppo lunga: 124 caratteri\n"
                                 "Ridurre la lunghezza dei path dei robot (max CMDLINE = 123 caratteri)\n"),
                      std::string::npos)
                << r.out;
            EXPECT_FALSE(exists(dir / "torneo"));
        }
    }
}

// The log is opened before the WorkDir is entered: a stop there takes away
// the WorkDir the set-up made, so the next start is not refused.
TEST(Errors, LogThatCannotBeCreatedStopsBeforeTheFirstRunAndTakesTheWorkDirAway) {
    TempDir dir;
    layOutRobots(dir, 4);
    writeFile(dir / "torneo.rob", "2\n1\nt.pr\na.r\n");
    writeFile(dir / "torneo.mem", "40\n");
    // A directory under the log's name makes opening it for writing fail for every user, root
    // included, which taking away write permission would not.
    fs::create_directory(dir / "torneo.log");

    RunResult r = tornix(dir.path(), {"-q", "-f", "-t"});

    EXPECT_EQ(r.exitCode, 255);
    // The whole screen: no line with the value of the robot under test follows, as it does for
    // failures in a run, because none had begun.
    EXPECT_EQ(r.out, "\n\nNon riesco a creare il file di log.\n");
    EXPECT_FALSE(exists(dir / "torneo"));
}

}  // namespace
