// Malformed input end to end: command files, value files, tools, save files
// and game reports that are broken in every way we could think of. Each case
// runs the real program in a fresh directory and checks the exit code, the
// screen, that the user's files are as they were, and what became of the WorkDir.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;
using namespace std::string_literals;

namespace {

// Defined before the other message constants because several are built from it. Constants of one
// source file are initialised in the order they are written, so moving this below notASave would
// join an empty string into that message.
const std::string title = "Tornix v1.0 - metodo Sarvel";
// The whole screen for most refused command files. The two refusals for too many robots append a
// line with the count as it was read: 70000 keeps its low 16 bits, 70000 - 65536 = 4464, so that
// is the number expected on the screen.
const std::string robError = "\nErrore nel file .rob\n";
// Expected when a save carries the right mark but a later line is wrong or missing. A wrong mark
// gives notASave instead, so the two constants show how far the reading got before it stopped.
const std::string datError = "\nErrore nel file .dat\n";
const std::string notASave = "Errore: questo non e' un salvataggio di " + title + "\n";
// Follows a line "Robot: " with the name that could not be used. In MoreRobotsAnnouncedThanSaved
// that name is "2": with five robots announced, the line after the four real names, the count of
// remaining entries, is read as the fifth.
const std::string compileError = "\nErrore nella compilazione\n";
// The line below a run failure's message: the value drawn for that run,
// which the comparison takes as "{value}" whatever it was.
const std::string runValue = "Valore del robot in prova: {value}\n";
// Includes runValue, since a run that fails has already drawn its value. Refusals made before the
// first run end without that line.
const std::string gameFailed = "\nErrore DOS nell'esecuzione di crobots.exe\nProgramma interrotto\n" + runValue;
// The same with the last lines the game wrote on standard error between.
std::string gameFailedWith(const std::string& gameErrors) {
    // `gameErrors` must bring its own final newline, or the value line would be glued to the
    // game's last words and the comparison would fail.
    return "\nErrore DOS nell'esecuzione di crobots.exe\nProgramma interrotto\n" + gameErrors + runValue;
}
// Expected when patch.dat is there with the wrong size, be it empty or of 5279 or 5281 bytes. A
// missing patch.dat has another message, which its case spells out.
const std::string badPatch = "E' necesaria la nuova versione del file PATCH.DAT\n";

// FIXTURES_DIR is defined by the build, so the path does not depend on the fresh directory the
// program is started in.
std::string badFixture(const std::string& name) { return std::string(FIXTURES_DIR) + "/bad/" + name; }

// A name of exactly `length` characters: directories of "d" before `file`.
std::string pathOfLength(std::size_t length, const std::string& file) {
    // The slash takes the one character subtracted: for 49 and "rook.r" that is 49 - 6 - 1 = 42
    // times "d", then "/" and the 6 of the file. `length` must exceed the file name's size,
    // because the unsigned subtraction would otherwise wrap to a huge count.
    return std::string(length - file.size() - 1, 'd') + "/" + file;
}

// A Face2Face save of the standard tournament taken after its first entry:
// two entries (0,2) and (0,3) remain.
std::vector<std::string> faceToFaceSave() {
    // The save cases address these lines by index: 0 the mark, 2 the robot count, 3 the matches, 4
    // to 7 the robots, 8 the count of remaining entries, 9 to 12 their seats in pairs, 13 the done
    // count. A line added or removed here shifts what each of those cases breaks, so their indices
    // must move with it.
    return {"9", "1", "4", "1", "tuned.pr", "rook.r", "sniper.r", "counter.r", "2", "0", "2", "0", "3", "1"};
}

// The same save in the Face2Face phase of a two-phase run.
std::vector<std::string> twoPhaseSave() {
    // Three lines more after the second one move the robot count to index 5 and the names to 7 to
    // 10. Index 11 is the switch robot flag, which the Face2Face save lacks, and the remaining
    // count follows at 12.
    return {"9", "3", "0", "torneo.rob", "1", "4", "1", "tuned.pr", "rook.r", "sniper.r", "counter.r",
            "0", "2", "0", "2", "0", "3", "1"};
}

// Works on its own copy, so the list it is given stays well formed. at() throws on an index past
// the end, which keeps a wrong index from passing for a tested case.
std::vector<std::string> replaced(std::vector<std::string> lines, std::size_t at, const std::string& with) {
    lines.at(at) = with;
    return lines;
}

// Keeps the first `count` lines: 8 ends the save after the robots' names, 11 after the first seat
// of the second entry. A count above the list's size would add empty lines instead of cutting.
std::vector<std::string> cutAfter(std::vector<std::string> lines, std::size_t count) {
    lines.resize(count);
    return lines;
}

// Puts a line after the done count, where a well-formed save of this kind has ended: an unknown
// row, one seat too many, or the log row.
std::vector<std::string> plus(std::vector<std::string> lines, const std::string& extra) {
    lines.push_back(extra);
    return lines;
}

using Prepare = std::function<void(const TempDir&)>;

// The returned step runs later, inside the test, so it captures the name and bytes by copy;
// references to the arguments would dangle by then. Making the parent directories first allows
// names such as "torneo.rob/x", which turn the command file's name into a directory.
Prepare write(const std::string& name, const std::string& bytes) {
    return [=](const TempDir& dir) {
        std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
        writeFile(dir / name, bytes);
    };
}

// A name that does not exist is no error here: std::filesystem::remove just returns false. A
// misspelt name would therefore leave the standard tournament untouched without a word.
Prepare remove(const std::string& name) {
    return [=](const TempDir& dir) { std::filesystem::remove(dir / name); };
}

// Replaces the standard command file. The text goes in as given, with its line ends, zero bytes
// and missing final newline, since those are what several cases are about.
Prepare rob(const std::string& text) { return write("torneo.rob", text); }

// A save is two files, the state in torneo.dat and the pool in torneo.mes, here five values with
// one copy each. Cases about one half first write both and then spoil that half, so the other is
// known to be sound.
Prepare save(const std::vector<std::string>& lines) {
    return [=](const TempDir& dir) {
        writeFile(dir / "torneo.dat", dosLines(lines));
        writeFile(dir / "torneo.mes", dosLines({"35", "36", "37", "38", "39"}));
    };
}

// The steps run in the order listed and a later one may undo an earlier one: save({}) followed by
// write("torneo.dat", ...) leaves the binary bytes beside a good pool file. Likewise
// remove("torneo.rob") must come before a directory of that name is made.
Prepare all(const std::vector<Prepare>& steps) {
    return [=](const TempDir& dir) {
        for (const auto& step : steps) step(dir);
    };
}

// Cuts the file, or extends it with zero bytes, to exactly `size`. The file must already exist,
// because resize_file throws when it does not.
Prepare resize(const std::string& name, std::size_t size) {
    return [=](const TempDir& dir) { std::filesystem::resize_file(dir / name, size); };
}

// permissions() replaces the whole mode by default, so the execute bits go for the owner, the
// group and the others alike. The file is still there, which takes the program past the message
// for a missing tool and makes the launch itself fail.
Prepare notExecutable(const std::string& name) {
    return [=](const TempDir& dir) {
        std::filesystem::permissions(dir / name, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    };
}

// The robot under test and 24 opponents: the command file's most, with -r.
Prepare fullTable() {
    // Writes o10.r to o33.r and lists them after a count of 24 and one match. None of them is a
    // .pr source, so the case also needs -r=tuned.pr to supply the robot under test.
    return [](const TempDir& dir) {
        std::string text = "24\n1\n";
        for (int i = 0; i < 24; ++i) {
            std::string name = "o" + std::to_string(10 + i) + ".r";
            writeFile(dir / name, "/* strength: 10 */\n");
            text += name + "\n";
        }
        writeFile(dir / "torneo.rob", text);
    };
}

// Cycles through the ten values 30 to 39, one a line. With so few distinct values the limit of 40
// is never met, so 19000 and 19001 values test the number of slots alone.
std::string numbers(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += std::to_string(30 + i % 10) + "\n";
    return out;
}

// Gives the values from 100 upwards, parted by blanks: 40 of them end at 139 and 41 at 140. Each
// occurs once, so the pool stays far from full and it is the number of distinct values that
// decides.
std::string distinctValues(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += std::to_string(100 + i) + " ";
    return out;
}

// The 256 byte values in ascending order, `times` over, so allBytes(4) has 1024 bytes. They
// include the zero byte, which std::string holds like any other character.
std::string allBytes(int times) {
    std::string one;
    for (int b = 0; b < 256; ++b) one += static_cast<char>(b);
    return repeated(one, times);
}

// What becomes of the WorkDir: removed again, left by a set-up failure, or
// not this run's to judge (a file of that name was there before).
enum class WorkDir { gone, left, notMine };

// The defaults describe a refusal of the standard Face2Face start: exit code 255, no file written
// or removed, no WorkDir left. A case names what differs from that, in the order of these fields,
// as designated initialisers require.
struct Case {
    // Becomes the last part of the test's name through caseName, so it takes letters, digits and
    // underscores and must be unique within its suite.
    std::string name;
    // May stay empty, as in the cases that spoil nothing but the arguments or the game's report;
    // the test checks this before calling it.
    Prepare prepare;
    std::vector<std::string> args = {"-q", "-f"};
    std::map<std::string, std::string> env = {};  // "{dir}" stands for StartDir
    // A case whose tournament is played to its end must set 0 here and list the result files in
    // `writes`.
    int exitCode = 255;
    // Compared in full, apart from the drawn value. The empty default is itself a check: under -q
    // a tournament that goes well must print nothing.
    std::string out = "";                   // the whole screen
    WorkDir workDir = WorkDir::gone;
    // A listed file is exempt from the comparison: it may appear, change or stay absent without
    // failing the case.
    std::vector<std::string> writes = {};   // user files the program may create or rewrite
    // Stronger than `writes`: a listed file that is still there fails the case. A resumed save
    // that is played to its end loses torneo.dat and torneo.mes this way.
    std::vector<std::string> removes = {};  // user files the program must have removed
    std::string reportFile = "";            // when not empty, torneo.sco holds exactly this
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing test would describe its parameter by a dump of the object's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Needs no state of its own: each test lays out its directory in its body. The suites below all
// instantiate this one fixture, so their cases run through the same checks.
class BadInput : public ::testing::TestWithParam<Case> {};

TEST_P(BadInput, StopsOrRunsLosingNothing) {
    const Case& c = GetParam();
    TempDir dir;
    layOutStandardTournament(dir);
    if (c.prepare) c.prepare(dir);
    // Taken after the preparation and before the program starts, so the case's broken files are
    // part of what must be preserved. An earlier snapshot would report them as changes made by the
    // program.
    auto before = snapshot(dir.path());

    // The case is const and shared, so the placeholder is filled in on a copy.
    std::map<std::string, std::string> env = c.env;
    // "{dir}" counts at the start of a value, and substr(5) drops its five characters:
    // "{dir}/report.bin" becomes the directory's path followed by "/report.bin". The directory is
    // made anew for each test, so the cases cannot spell it out.
    for (auto& [key, value] : env)
        if (value.rfind("{dir}", 0) == 0) value = dir.path() + value.substr(5);

    RunResult r = tornix(dir.path(), c.args, {.env = env});

    EXPECT_EQ(r.exitCode, c.exitCode);
    // The value is drawn at random, so its text is put back to the placeholder before the screens
    // are compared. The pattern stops at the line's end, which leaves what follows under
    // comparison; a screen without such a line is compared as it is.
    EXPECT_EQ(std::regex_replace(r.out, std::regex("Valore del robot in prova: [^\n]*\n"), runValue), c.out);
    auto after = snapshot(dir.path());
    auto listed = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // Goes over the files that were there before the run. `removes` is looked at first, so a name
    // in both lists must be gone; one in `writes` alone is not checked here at all.
    for (const auto& [name, sum] : before) {
        if (listed(c.removes, name)) {
            EXPECT_EQ(after.count(name), 0u) << name << " should have been removed";
        } else if (!listed(c.writes, name)) {
            // ASSERT rather than EXPECT: it leaves the test when the file is missing, so
            // after[name] below never adds an empty entry and reports a second, misleading
            // difference.
            ASSERT_EQ(after.count(name), 1u) << name << " was deleted";
            EXPECT_EQ(after[name], sum) << name << " was changed";
        }
    }
    // The table of the runs played before a stop may stay.
    after.erase("torneo.partite.csv");
    // The other direction: names that were not there before the run. Changes to older files have
    // been judged in the loop above.
    for (const auto& [name, sum] : after) {
        // The slash keeps torneo.csv and the other result files out, since they share the
        // WorkDir's name as a prefix. Files inside the WorkDir are excused when the case expects
        // it to be left.
        bool inWorkDir = name.rfind("torneo/", 0) == 0;
        if (before.count(name) == 0 && !listed(c.writes, name) && !(inWorkDir && c.workDir == WorkDir::left))
            ADD_FAILURE() << name << " appeared";
    }
    // Looks at the directory itself, apart from the comparison of files. With notMine neither
    // branch applies: the file named torneo belongs to the user, and the loop over `before` has
    // checked that it is unchanged.
    if (c.workDir == WorkDir::gone) {
        EXPECT_FALSE(exists(dir / "torneo")) << "the WorkDir was left behind";
    } else if (c.workDir == WorkDir::left) {
        EXPECT_TRUE(std::filesystem::is_directory(dir / "torneo")) << "the WorkDir is gone";
    }
    if (!c.reportFile.empty()) {
        EXPECT_EQ(readFile(dir / "torneo.sco"), c.reportFile);
    }
}

// Gives names such as CommandFile/BadInput.StopsOrRunsLosingNothing/Empty, in place of a running
// index. "Empty" can occur in several suites because the prefix keeps them apart.
std::string caseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// --- The command file's head ---

INSTANTIATE_TEST_SUITE_P(
    CommandFile, BadInput,
    ::testing::Values(
        Case{.name = "Empty", .prepare = rob(""), .out = robError},
        Case{.name = "OnlyBlanksAndLineEnds", .prepare = rob(" \t\r\n\r\n\n  "), .out = robError},
        Case{.name = "Binary", .prepare = rob(allBytes(2)), .out = robError},
        Case{.name = "AnExecutable", .prepare = rob("\x7f" "ELF\x02\x01\x01" + std::string(40, '\0')), .out = robError},
        Case{.name = "RobotCountNotANumber", .prepare = rob("quattro\n1\ntuned.pr\nrook.r\nsniper.r\ncounter.r\n"), .out = robError},
        Case{.name = "MatchCountNotANumber", .prepare = rob("4\nuno\ntuned.pr\nrook.r\nsniper.r\ncounter.r\n"), .out = robError},
        Case{.name = "SignWithoutDigits", .prepare = rob("-\n1\ntuned.pr\nrook.r\nsniper.r\ncounter.r\n"), .out = robError},
        Case{.name = "RobotCountZero", .prepare = rob("0\n1\ntuned.pr\n"), .out = robError},
        Case{.name = "MatchCountZero", .prepare = rob("4\n0\ntuned.pr\nrook.r\nsniper.r\ncounter.r\n"), .out = robError},
        Case{.name = "RobotCountNegative", .prepare = rob("-4\n1\ntuned.pr\nrook.r\nsniper.r\ncounter.r\n"), .out = robError},
        Case{.name = "MatchCountNegative", .prepare = rob("4\n-1\ntuned.pr\nrook.r\nsniper.r\ncounter.r\n"), .out = robError},
        // 2^31 wraps to the most negative number, whose low 16 bits are 0.
        Case{.name = "RobotCount2147483648", .prepare = rob("2147483648\n1\ntuned.pr\nrook.r\n"), .out = robError},
        Case{.name = "MatchCount2147483648", .prepare = rob("4\n2147483648\ntuned.pr\nrook.r\nsniper.r\ncounter.r\n"), .out = robError},
        // A 16-bit count: 65536 is 0 and 32768 is negative.
        Case{.name = "MatchCount65536", .prepare = rob("4\n65536\ntuned.pr\nrook.r\nsniper.r\ncounter.r\n"), .out = robError},
        Case{.name = "MatchCount32768", .prepare = rob("4\n32768\ntuned.pr\nrook.r\nsniper.r\ncounter.r\n"), .out = robError},
        Case{.name = "RobotCount70000", .prepare = rob("70000\n1\ntuned.pr\nrook.r\n"),
             .out = robError + "Troppi robot: 4464 (max 24)\n"},
        Case{.name = "TwentyFiveRobots", .prepare = rob("25\n1\ntuned.pr\n" + repeated("rook.r\n", 24)),
             .out = robError + "Troppi robot: 25 (max 24)\n"},
        Case{.name = "FewerRobotsThanAnnounced", .prepare = rob("5\n1\ntuned.pr\nrook.r\nsniper.r\ncounter.r\n"), .out = robError},
        // -r adds the 25th robot to the 24 a command file may list.
        Case{.name = "TwentyFourRobotsAndTheSwitchRobot", .prepare = fullTable(), .args = {"-q", "-f", "-r=tuned.pr"},
             .env = {{"CROBOTS_INSTANT", "1"}}, .exitCode = 0, .writes = {"torneo.sco", "torneo.csv", "torneo.svg"}},
        Case{.name = "CommandFileIsADirectory", .prepare = all({remove("torneo.rob"), write("torneo.rob/x", "")}),
             .out = "\nErrore: torneo.rob non e' un file regolare\n"},
        Case{.name = "AFileWhereTheWorkDirGoes", .prepare = write("torneo", "not a directory\n"),
             .out = "E' in corso un'altro torneo nella directory torneo !\n"
                    "\nSe la directory torneo e' stata creata da una esecuzione non andata a buon fine,\n"
                    " eliminarla prima di lanciare " + title + "\n"
                    "\n\nAltrimenti utilizzare -d=xxxx per cambiare directory di destinazione\n",
             .workDir = WorkDir::notMine}),
    caseName);

// --- Robot entries and names: lengths and bytes ---

INSTANTIATE_TEST_SUITE_P(
    Names, BadInput,
    ::testing::Values(
        Case{.name = "EntriesOf49Characters",
             .prepare = all({write(pathOfLength(49, "tuned.pr"), "/* strength: mem */\n"),
                             write(pathOfLength(49, "rook.r"), "/* strength: 50 */\n"),
                             rob("2\n1\n" + pathOfLength(49, "tuned.pr") + "\n" + pathOfLength(49, "rook.r") + "\n")}),
             .exitCode = 0, .writes = {"torneo.sco", "torneo.csv", "torneo.svg"}},
        Case{.name = "EntryOf50Characters",
             .prepare = all({write(pathOfLength(50, "rook.r"), "/* strength: 50 */\n"),
                             rob("2\n1\ntuned.pr\n" + pathOfLength(50, "rook.r") + "\n")}),
             .out = "\nErrore: il nome del robot troppo lungo (max 49 caratteri)\n" + pathOfLength(50, "rook.r") + "\n"},
        Case{.name = "ReportNameOf50Characters", .prepare = rob("2\n1\ntuned.pr\nrook.r\nD=" + std::string(50, 'x') + "\n"),
             .out = "\nErrore: il nome del file dei risultati troppo lungo (max 49 caratteri)\n" + std::string(50, 'x') + "\n"},
        Case{.name = "SwitchRobotOf50Characters", .args = {"-q", "-f", "-r=" + std::string(50, 'r')},
             .out = "\nErrore: lo switch troppo lungo (max 49 caratteri)\n-r=" + std::string(50, 'r') + "\n"},
        Case{.name = "OutputNameOf100Characters", .args = {"-q", "-d=" + std::string(100, 'n')},
             .out = "\nErrore: lo switch troppo lungo (max 99 caratteri)\n-d=" + std::string(100, 'n') + "\n"},
        Case{.name = "CommandFileNameOf100Characters", .args = {"-q", std::string(100, 'c')},
             .out = "\nErrore: il nome del file di comando troppo lungo (max 99 caratteri)\n" + std::string(100, 'c') + "\n"},
        // The game line must not be redirected by a robot's name.
        Case{.name = "EntryWithARedirection", .prepare = rob("2\n1\ntuned.pr\nrook.r>stolen\n"),
             .out = "Robot: rook.r>stolen\n" + compileError},
        Case{.name = "MissingRobot", .prepare = rob("2\n1\ntuned.pr\nnobody.r\n"), .out = "Robot: nobody.r\n" + compileError},
        // A name would reach the file system only up to its zero byte: refused,
        // naming the entry, before anything is made.
        Case{.name = "EntryWithAZeroByte", .prepare = rob("2\n1\ntuned.pr\nrook.r\0junk\n"s),
             .out = "\nErrore nel file torneo.rob\nIl robot 2 (rook.r) contiene un carattere nullo\n"},
        Case{.name = "RobotUnderTestNotASource", .prepare = rob("2\n1\nrook.r\nsniper.r\n"),
             .out = "Errore\n Il primo robot non e' del tipo *.pr\nRobot:rook.r \n"}),
    caseName);

// --- Value files ---

INSTANTIATE_TEST_SUITE_P(
    ValueFile, BadInput,
    ::testing::Values(
        Case{.name = "Missing", .prepare = remove("torneo.mem"), .out = "Manca il file di memoria torneo.mem\n"},
        Case{.name = "Empty", .prepare = write("torneo.mem", ""),
             .out = "\nErrore: il file di memoria torneo.mem non contiene nessun valore\n"},
        Case{.name = "OnlyBlanks", .prepare = write("torneo.mem", "\r\n \t \r\n"),
             .out = "\nErrore: il file di memoria torneo.mem non contiene nessun valore\n"},
        Case{.name = "ValueOf21Characters", .prepare = write("torneo.mem", "37 " + std::string(21, '9') + "\n"),
             .out = "\nErrore: il file di memoria torneo.mem contiene un valore di piu' di 20 caratteri\n"},
        Case{.name = "Values19001", .prepare = write("torneo.mem", numbers(19001)),
             .out = "\nErrore: il file di memoria torneo.mem contiene piu' di 19000 valori\n"},
        // A full pool is accepted; a win that has no room adds nothing, and
        // the tournament goes on.
        Case{.name = "Values19000", .prepare = write("torneo.mem", numbers(19000)),
             .env = {{"CROBOTS_REPORT", badFixture("report-both-win.txt")}}, .exitCode = 0, .writes = {"torneo.sco", "torneo.csv", "torneo.svg"}},
        // No value is a number the robot's strength can be computed from.
        Case{.name = "BinaryValues", .prepare = write("torneo.mem", "\x01\x02\xff\xfe \x80\x81\n\x7f\x1b[2J\n"),
             .out = gameFailedWith("Cannot play without at least 2 robots.\n")},
        // The standings could not list them: refused before anything is played.
        Case{.name = "FortyOneDistinctValues", .prepare = write("torneo.mem", distinctValues(41)),
             .env = {{"CROBOTS_INSTANT", "1"}},
             .out = "\nErrore: il file di memoria torneo.mem contiene piu' di 40 valori diversi\n"},
        Case{.name = "FortyDistinctValues", .prepare = write("torneo.mem", distinctValues(40)),
             .env = {{"CROBOTS_INSTANT", "1"}}, .exitCode = 0, .writes = {"torneo.sco", "torneo.csv", "torneo.svg"}}),
    caseName);

// --- The outside tools ---

INSTANTIATE_TEST_SUITE_P(
    Tools, BadInput,
    ::testing::Values(
        Case{.name = "PreprocessorMissing", .prepare = remove("ppc.exe"),
             .out = "Il file PPC.EXE deve essere nella directory corrente!\n"},
        Case{.name = "GameMissing", .prepare = remove("crobots.exe"),
             .out = "Il file CROBOTS.EXE deve essere nella directory corrente!\n"},
        Case{.name = "PatchMissing", .prepare = remove("patch.dat"),
             .out = "Il file PATCH.DAT deve essere nella directory corrente!\n"},
        Case{.name = "Patch5279Bytes", .prepare = resize("patch.dat", 5279), .out = badPatch},
        Case{.name = "Patch5281Bytes", .prepare = resize("patch.dat", 5281), .out = badPatch},
        Case{.name = "PatchEmpty", .prepare = resize("patch.dat", 0), .out = badPatch},
        Case{.name = "GameNotRunnable", .prepare = notExecutable("crobots.exe"), .out = gameFailed},
        Case{.name = "PreprocessorNotRunnable", .prepare = notExecutable("ppc.exe"), .out = "Errore nell'uso del preprocessore\n" + runValue}),
    caseName);

// --- Save files: the resume refuses them and keeps them for the user ---

INSTANTIATE_TEST_SUITE_P(
    SaveFile, BadInput,
    ::testing::Values(
        Case{.name = "WellFormed", .prepare = save(faceToFaceSave()), .args = {"-q"}, .exitCode = 0,
             .writes = {"torneo.sco", "torneo.csv", "torneo.svg"}, .removes = {"torneo.dat", "torneo.mes"}},
        Case{.name = "WellFormedTwoPhase", .prepare = save(twoPhaseSave()), .args = {"-q"}, .exitCode = 0,
             .writes = {"torneo.sco", "torneo.csv", "torneo.svg"}, .removes = {"torneo.dat", "torneo.mes"}},
        Case{.name = "Empty", .prepare = save({}), .args = {"-q"}, .out = notASave},
        Case{.name = "Binary", .prepare = all({save({}), write("torneo.dat", allBytes(3))}), .args = {"-q"}, .out = notASave},
        Case{.name = "MarkEight", .prepare = save(replaced(faceToFaceSave(), 0, "8")), .args = {"-q"}, .out = notASave},
        Case{.name = "MarkNotANumber", .prepare = save(replaced(faceToFaceSave(), 0, "nove")), .args = {"-q"}, .out = notASave},
        Case{.name = "MarkNinetyNine", .prepare = save(replaced(faceToFaceSave(), 0, "99")), .args = {"-q"}, .out = notASave},
        Case{.name = "PoolFileMissing", .prepare = all({save(faceToFaceSave()), remove("torneo.mes")}), .args = {"-q"},
             .out = "Manca il file di memoria torneo.mes\n"},
        Case{.name = "PoolFileEmpty", .prepare = all({save(faceToFaceSave()), write("torneo.mes", "")}), .args = {"-q"},
             .out = "\nErrore: il file di memoria torneo.mes non contiene nessun valore\n"},
        Case{.name = "RobotCountZero", .prepare = save(replaced(faceToFaceSave(), 2, "0")), .args = {"-q"}, .out = datError},
        Case{.name = "RobotCountNegative", .prepare = save(replaced(faceToFaceSave(), 2, "-4")), .args = {"-q"}, .out = datError},
        Case{.name = "RobotCount26", .prepare = save(replaced(faceToFaceSave(), 2, "26")), .args = {"-q"}, .out = datError},
        Case{.name = "MatchesZero", .prepare = save(replaced(faceToFaceSave(), 3, "0")), .args = {"-q"}, .out = datError},
        Case{.name = "MatchesNotANumber", .prepare = save(replaced(faceToFaceSave(), 3, "x")), .args = {"-q"}, .out = datError},
        Case{.name = "TruncatedInTheEntries", .prepare = save(cutAfter(faceToFaceSave(), 6)), .args = {"-q"}, .out = datError},
        // From here on the WorkDir has been made and staged: the refusal
        // must take it away again, or the next start would find it in use.
        Case{.name = "TruncatedBeforeTheRemainingCount", .prepare = save(cutAfter(faceToFaceSave(), 8)), .args = {"-q"},
             .out = datError},
        Case{.name = "TruncatedInTheSeatRows", .prepare = save(cutAfter(faceToFaceSave(), 11)), .args = {"-q"}, .out = datError},
        Case{.name = "TruncatedBeforeTheDoneCount", .prepare = save(cutAfter(faceToFaceSave(), 13)), .args = {"-q"},
             .out = datError},
        Case{.name = "MoreEntriesAnnouncedThanSaved", .prepare = save(replaced(faceToFaceSave(), 8, "3")), .args = {"-q"},
             .out = datError},
        Case{.name = "FewerEntriesAnnouncedThanSaved", .prepare = save(replaced(faceToFaceSave(), 8, "1")), .args = {"-q"},
             .out = datError},
        Case{.name = "RemainingNegative", .prepare = save(replaced(faceToFaceSave(), 8, "-1")), .args = {"-q"}, .out = datError},
        Case{.name = "RemainingBeyondTheList", .prepare = save(replaced(faceToFaceSave(), 8, "2147483647")), .args = {"-q"},
             .out = datError},
        Case{.name = "SeatEqualToRobotCount", .prepare = save(replaced(faceToFaceSave(), 10, "4")), .args = {"-q"},
             .out = datError},
        Case{.name = "SeatOf256", .prepare = save(replaced(faceToFaceSave(), 12, "256")), .args = {"-q"}, .out = datError},
        Case{.name = "SeatNegative", .prepare = save(replaced(faceToFaceSave(), 9, "-1")), .args = {"-q"}, .out = datError},
        Case{.name = "SeatNotANumber", .prepare = save(replaced(faceToFaceSave(), 9, "zero")), .args = {"-q"}, .out = datError},
        Case{.name = "DoneZero", .prepare = save(replaced(faceToFaceSave(), 13, "0")), .args = {"-q"}, .out = datError},
        Case{.name = "DoneOverflowingTheTotal", .prepare = save(replaced(faceToFaceSave(), 13, "2147483647")), .args = {"-q"},
             .out = datError},
        Case{.name = "UnknownRowAfterTheCounts", .prepare = save(plus(faceToFaceSave(), "X=1")), .args = {"-q"}, .out = datError},
        Case{.name = "ExtraSeatAfterTheCounts", .prepare = save(plus(faceToFaceSave(), "3")), .args = {"-q"}, .out = datError},
        Case{.name = "SwitchRobotFlagOfTwo", .prepare = save(replaced(twoPhaseSave(), 11, "2")), .args = {"-q"}, .out = datError},
        // These stops come after the staging and leave the WorkDir, as every
        // set-up failure does.
        Case{.name = "RobotGone", .prepare = save(replaced(faceToFaceSave(), 6, "gone.r")), .args = {"-q"},
             .out = "Robot: gone.r\n" + compileError},
        Case{.name = "MoreRobotsAnnouncedThanSaved", .prepare = save(replaced(faceToFaceSave(), 2, "5")), .args = {"-q"},
             .out = "Robot: 2\n" + compileError},
        Case{.name = "LogRowWithoutALog", .prepare = save(plus(faceToFaceSave(), "T")), .args = {"-q"},
             .out = "File di log non trovato\n"}),
    caseName);

// --- What the game prints ---

// A report that does not end with the robots' score groups, whatever it holds.
const std::string badReport = "\n\nErrore: il rapporto torneo\\L di crobots.exe non contiene i punteggi dei robot\n";

// Here the input files are mostly sound and the environment chooses what the game reports. Cases
// without `args` keep -f and play Face2Face; those with -q alone play 4vs4. A refused report comes
// after a draw, hence runValue at the end of each expected screen, and no result file may have
// been written.
INSTANTIATE_TEST_SUITE_P(
    GameReport, BadInput,
    ::testing::Values(
        Case{.name = "Empty", .env = gameReport(badFixture("report-empty.txt")), .out = badReport + runValue},
        Case{.name = "OneWord", .env = gameReport(badFixture("report-one-word.txt")), .out = badReport + runValue},
        Case{.name = "SevenWords", .env = gameReport(badFixture("report-seven-words.txt")), .out = badReport + runValue},
        // Counted as losses once: refused in both modes, nothing counted.
        Case{.name = "GarbageFaceToFace", .env = gameReport(badFixture("report-garbage.txt")), .out = badReport + runValue},
        Case{.name = "GarbageFourVsFour", .args = {"-q"}, .env = gameReport(badFixture("report-garbage.txt")),
             .out = badReport + runValue},
        Case{.name = "SevenWordsFourVsFour", .args = {"-q"}, .env = gameReport(badFixture("report-seven-words.txt")),
             .out = badReport + runValue},
        Case{.name = "FailedCompileFourVsFour", .args = {"-q"},
             .env = gameReport(std::string(SAMPLES_DIR) + "/game-report-4-robots-one-failed-compile.txt"),
             .out = "\n\nErrore a runtime nella compilazione di un robot!\n" + runValue},
        Case{.name = "AllByteValues", .prepare = write("report.bin", allBytes(4)), .env = gameReport("{dir}/report.bin"),
             .out = badReport + runValue},
        // A word far longer than any the reader keeps, before a sound report.
        Case{.name = "HugeWordFirst",
             .prepare = [](const TempDir& dir) {
                 // No blank is put between the 100000 letters and the report, so they run straight
                 // into its first characters. The run must still end with exit code 0 and its
                 // result files.
                 writeFile(dir / "report.txt", std::string(100000, 'w') + readFile(badFixture("report-both-win.txt")));
             },
             .env = gameReport("{dir}/report.txt"), .exitCode = 0, .writes = {"torneo.sco", "torneo.csv", "torneo.svg"}}),
    caseName);

// A robot name that fills its slot still stands apart from the next one on
// the game line: the game, which records its arguments here, gets each robot
// as an argument of its own.
TEST(BadInput, NameOf49CharactersKeepsItsBlankOnTheGameLine) {
    TempDir dir;
    layOutStandardTournament(dir);
    // 47 letters and ".r" make 49 characters, the longest name accepted.
    const std::string longName = std::string(47, 'a') + ".r";
    writeFile(dir / longName, "/* strength: 50 */\n");
    // Two robots and three matches, from which the three recorded game lines are expected at the
    // end.
    writeFile(dir / "torneo.rob", "2\n3\ntuned.pr\n" + longName + "\n");
    // Takes the game's place, notes each argument in its own brackets and then hands over to
    // CROBOTS_BIN with the same arguments. The notes go to a file because the game's output is its
    // report. The game runs inside the WorkDir, so "../args.txt" lands in the directory the test
    // reads. The quoted "$@" keeps the arguments' borders; two names run together would show up in
    // one pair of brackets.
    writeScript(dir / "crobots.exe", "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> ../args.txt\n"
                                     "echo >> ../args.txt\nexec '" + std::string(CROBOTS_BIN) + "' \"$@\"\n");

    RunResult r = tornix(dir.path(), {"-q", "-f"});

    EXPECT_EQ(r.exitCode, 0) << r.out;
    // The robot under test is listed as tuned.pr but reaches the game as tuned.r, its preprocessed
    // form. Each run plays one match, as -m0001 says.
    const std::string first = "[-l200000][-m0001][-g][tuned.r][" + longName + "]";
    // The same line with the seats exchanged. The test accepts either order in any run, since it
    // is about the border between the names and not about who sits first.
    const std::string second = "[-l200000][-m0001][-g][" + longName + "][tuned.r]";
    std::string args = readFile(dir / "args.txt");
    int runs = 0;
    // Counts one run per line. The script's echo ends each line with a newline, and the loop
    // relies on it: without one, find would give npos, and end + 1 would wrap to 0 and start over.
    for (std::size_t at = 0; at < args.size(); ++runs) {
        std::size_t end = args.find('\n', at);
        std::string line = args.substr(at, end - at);
        EXPECT_TRUE(line == first || line == second) << line;
        at = end + 1;
    }
    // Keeps the loop from passing on an empty or short record, in which no line or too few would
    // have been compared.
    EXPECT_EQ(runs, 3);
}

}  // namespace
