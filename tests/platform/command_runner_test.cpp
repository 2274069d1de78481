// Tests of the command interpreter: how a line is read into words and
// redirections, and what running it does, with small shell scripts standing
// in for the outside programs in a fresh temporary directory.
#include "platform/command_line.h"
#include "platform/command_runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// Checks first how parseCommandLine splits a line into program, arguments and redirections, then
// what runCommand does with such a line: finding the program, opening its files, starting it and
// returning its status. The running tests share a fixture that moves into a fresh directory and
// replaces PATH; small scripts leave marker files there, which show what ran and what reached it.
// PrintTo gives GoogleTest a readable form of a CommandLine when a comparison fails, and stands
// outside the unnamed namespace so that argument-dependent lookup finds it.
void PrintTo(const CommandLine& c, std::ostream* os) {
    *os << "{program \"" << c.program << "\", args [";
    for (const std::string& arg : c.args) *os << " \"" << arg << "\"";
    *os << " ], input \"" << c.input << "\", output \"" << c.output << "\"}";
}

namespace {

// --- Reading the line ---

struct ParseCase {
    const char* line;
    // An empty input or output means that the line has no such redirection.
    CommandLine expected;
};

// The parser puts this name in place of nul in any case, so the expected values below use it too.
const std::string null(nullDevice);

TEST(CommandLineTest, ReadsWordsAndRedirections) {
    // A redirection sign ends the word before it and takes the next word as its target, with or
    // without blanks between: "prog a<in>out b" gives the arguments a and b, input in and output
    // out. The last of two redirections of one kind wins. Backslashes become slashes, and only the
    // whole word nul is the null device, so nul.txt stays a file. Quotes, semicolons, pipes and
    // the like are ordinary characters.
    const ParseCase cases[] = {
        {"crobots<nul>L -l200000 -m0001 a.r b.r ",
         {"crobots", {"-l200000", "-m0001", "a.r", "b.r"}, null, "L"}},
        {"copy >nul ppc.exe torneo", {"copy", {"ppc.exe", "torneo"}, "", null}},
        {"ppc <nul >nul x.pr -v=mem:12", {"ppc", {"x.pr", "-v=mem:12"}, null, null}},
        {"prog < NUL >\t Nul x", {"prog", {"x"}, null, null}},
        {"prog a>out b", {"prog", {"a", "b"}, "", "out"}},
        {"prog a<in>out b", {"prog", {"a", "b"}, "in", "out"}},
        {">L prog x", {"prog", {"x"}, "", "L"}},
        {"prog >nul.txt", {"prog", {}, "", "nul.txt"}},
        {"prog >a >b", {"prog", {}, "", "b"}},
        {"\t prog\t\ta  b\t ", {"prog", {"a", "b"}, "", ""}},
        {"tour\\ppc tour\\x.pr >out\\L <in\\f", {"tour/ppc", {"tour/x.pr"}, "in/f", "out/L"}},
        {"prog a;b |c &d $(e) 'f g' \"h\" * %PATH%",
         {"prog", {"a;b", "|c", "&d", "$(e)", "'f", "g'", "\"h\"", "*", "%PATH%"}, "", ""}},
        {"prog a\rb", {"prog", {"a"}, "", ""}},
        {"prog a\nb", {"prog", {"a"}, "", ""}},
        {"prog a\r\n", {"prog", {"a"}, "", ""}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<CommandLine> got = parseCommandLine(c.line);
        // Stops the test here on a refused line, since the next check reads the value.
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.expected);
    }
}

TEST(CommandLineTest, ZeroByteEndsTheLine) {
    // The length 8 is given because a plain C string would end at the zero byte, and the parser
    // would never see the b behind it.
    const std::optional<CommandLine> got = parseCommandLine(std::string_view("prog a\0b", 8));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->args, std::vector<std::string>{"a"});
}

TEST(CommandLineTest, RefusesLinesWithoutProgramOrTarget) {
    // A line end counts as the end here too: "\rprog" has no program and "prog > \r L" no target.
    // In "prog >>L" the second sign stands where the first one's target should be, so appending is
    // not supported.
    for (const char* line : {"", "   \t", "\rprog", "<nul >nul", ">L", "prog >", "prog < ", "prog >>L",
                             "prog <>L", "prog > \r L"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(parseCommandLine(line).has_value());
    }
}

TEST(CommandLineTest, LengthIsMeasuredUpToTheLineEnd) {
    // "prog " takes 5 characters, so the a's fill the line to exactly maxCommandLine, which is
    // 123.
    const std::string longest = "prog " + std::string(maxCommandLine - 5, 'a');
    ASSERT_EQ(longest.size(), 123u);
    EXPECT_TRUE(parseCommandLine(longest).has_value());
    // 325 characters in all, yet accepted: the 202 from the carriage return on do not count.
    EXPECT_TRUE(parseCommandLine(longest + "\r\n" + std::string(200, 'b')).has_value());
    EXPECT_FALSE(parseCommandLine(longest + "a").has_value());
    // The 124th character stands before the line end, so this one is too long.
    EXPECT_FALSE(parseCommandLine(longest + "a\r\n").has_value());
}

TEST(CommandLineTest, CopyIsKnownInAnyCase) {
    for (const char* line : {"copy a b", "COPY a b", "Copy a b", "cOpY a b"}) {
        EXPECT_TRUE(isBuiltinCopy(*parseCommandLine(line))) << line;
    }
    // An extension or a directory makes it an outside program; only the bare word is built in.
    for (const char* line : {"copy.exe a b", "sub\\copy a b", "copyx a b", "xcopy a b"}) {
        EXPECT_FALSE(isBuiltinCopy(*parseCommandLine(line))) << line;
    }
}

// --- Running the line ---

// Each test runs in its own temporary directory, with PATH holding only its
// bin and bin2 subdirectories so that nothing of the machine's is found.
class CommandRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tornix-runner-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so it needs a string that it may
        // change.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        oldDir_ = fs::current_path();
        const char* path = std::getenv("PATH");
        // An unset PATH and an empty one differ, so TearDown has to know which of them to restore.
        hadPath_ = path != nullptr;
        if (path) oldPath_ = path;
        enter(root_);
    }
    void TearDown() override {
        // Leaves the temporary directory before it is removed.
        fs::current_path(oldDir_);
        if (hadPath_) {
            setenv("PATH", oldPath_.c_str(), 1);
        } else {
            unsetenv("PATH");
        }
        fs::remove_all(root_);
    }

    // Makes `dir` the current directory and its bin, bin2 the PATH.
    static void enter(const fs::path& dir) {
        fs::create_directories(dir);
        fs::current_path(dir);
        // The directories need not exist yet; a test makes them when it puts a program there. With
        // an absolute `dir` the entries hold wherever the program is started.
        const std::string path = (dir / "bin").string() + ":" + (dir / "bin2").string();
        setenv("PATH", path.c_str(), 1);
    }

    static void writeFile(const fs::path& file, const std::string& bytes) {
        // A bare name has no parent, and there is then nothing to create.
        if (file.has_parent_path()) fs::create_directories(file.parent_path());
        // The stream is closed at the end of the statement, so the bytes are in the file before
        // anything runs it. An existing file is emptied first but keeps its permissions.
        std::ofstream(file, std::ios::binary) << bytes;
    }

    // A file that does not exist reads as an empty string.
    static std::string readFile(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    static void script(const fs::path& file, const std::string& body,
                       fs::perms perms = fs::perms::owner_all) {
        writeFile(file, "#!/bin/sh\n" + body + "\n");
        // Sets exactly these permissions, replacing what the file had. The lookup test passes read
        // permission alone to get a file that must not be run.
        fs::permissions(file, perms);
    }

    // A program that writes each argument in brackets to the file "args".
    static void argsRecorder(const fs::path& file) {
        // The brackets show where each argument begins and ends, so "[a b]" and "[a][b]" cannot be
        // confused.
        script(file, "for a in \"$@\"; do printf '[%s]' \"$a\"; done > args");
    }

    static std::set<std::string> entries(const fs::path& dir) {
        std::set<std::string> names;
        // A directory is listed in no fixed order; the set lets tests compare the names regardless
        // of it.
        for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
        return names;
    }

    fs::path root_;

private:
    fs::path oldDir_;
    std::string oldPath_;
    bool hadPath_ = false;
};

TEST_F(CommandRunnerTest, GameLineWithGluedRedirections) {
    // The -ef test compares the files themselves, not their names, so it tells whether standard
    // input really is the null device.
    script("crobots",
           "for a in \"$@\"; do printf '[%s]' \"$a\"; done > args\n"
           "[ /dev/fd/0 -ef /dev/null ] && : > stdin-was-null\n"
           "echo report");
    // Longer than the new report, so any old text left behind it would show.
    writeFile("L", "an older and much longer report\n");
    EXPECT_EQ(runCommand("crobots<nul>L -l200000 -m0001 a.r b.r "), 0);
    EXPECT_EQ(readFile("args"), "[-l200000][-m0001][a.r][b.r]");
    EXPECT_TRUE(fs::exists("stdin-was-null"));
    EXPECT_EQ(readFile("L"), "report\n");
}

TEST_F(CommandRunnerTest, NulIsTheNullDeviceInAnyCase) {
    script("ppc",
           "[ /dev/fd/0 -ef /dev/null ] && : > in-null\n"
           "[ /dev/fd/1 -ef /dev/null ] && : > out-null\n"
           "echo noise");
    for (const char* line : {"ppc <nul >nul x.pr -v=mem:3", "ppc<NUL>Nul x.pr", "ppc < nul > nUL"}) {
        SCOPED_TRACE(line);
        // Marks of the line before would otherwise pass for those of this one.
        fs::remove("in-null");
        fs::remove("out-null");
        EXPECT_EQ(runCommand(line), 0);
        EXPECT_TRUE(fs::exists("in-null"));
        EXPECT_TRUE(fs::exists("out-null"));
        // The word must not have been taken for a file name in any of its spellings.
        EXPECT_FALSE(fs::exists("nul") || fs::exists("NUL") || fs::exists("Nul"));
    }
}

TEST_F(CommandRunnerTest, InputAndOutputFiles) {
    script("upper", "read line; echo \"got $line\"");
    writeFile("in.txt", "hello\nsecond\n");
    writeFile("sub/out", "old text that is longer than the new\n");
    // The script reads one line and answers with it, so "got hello" shows that the input arrived
    // and that the longer old output was cut.
    EXPECT_EQ(runCommand("upper <in.txt > sub\\out"), 0);
    EXPECT_EQ(readFile("sub/out"), "got hello\n");
}

TEST_F(CommandRunnerTest, RedirectionThatCannotBeOpenedRunsNothing) {
    script("mark", ": > ran");
    // The files are opened before the program runs, and a failure there gives 127, the same result
    // as a program that is not found.
    EXPECT_EQ(runCommand("mark <missing.txt"), 127);
    EXPECT_EQ(runCommand("mark >nodir\\L"), 127);
    EXPECT_FALSE(fs::exists("ran"));
}

TEST_F(CommandRunnerTest, LinesThatAreNotRun) {
    script("mark", ": > ran");
    for (const char* line : {"", "  \t ", "<nul >nul", ">L", "\r\nmark", "mark >"}) {
        SCOPED_TRACE(line);
        // 255 marks a line that cannot be read at all, unlike the 127 of one that was read but
        // could not be started.
        EXPECT_EQ(runCommand(line), 255);
    }
    EXPECT_FALSE(fs::exists("ran"));
    // ">L" names a target but no program, so the line is refused before the output file is
    // created.
    EXPECT_FALSE(fs::exists("L"));
}

TEST_F(CommandRunnerTest, LongestLineRunsAndOneMoreDoesNot) {
    script("mark", ": > ran");
    const std::string longest = "mark " + std::string(maxCommandLine - 5, 'a');
    ASSERT_EQ(longest.size(), 123u);
    // The long line goes first: the mark is still absent afterwards, so its later presence can
    // only come from the accepted line.
    EXPECT_NE(runCommand(longest + "a"), 0);
    EXPECT_FALSE(fs::exists("ran"));
    EXPECT_EQ(runCommand(longest + "\r\n"), 0);
    EXPECT_TRUE(fs::exists("ran"));
}

TEST_F(CommandRunnerTest, LineEndsAtCarriageReturnOrLineFeed) {
    argsRecorder("show");
    for (const char* line : {"show a\rmark b", "show a\nmark b", "show a\r\n"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(runCommand(line), 0);
        // What follows the line end is neither an argument nor a second command.
        EXPECT_EQ(readFile("args"), "[a]");
    }
}

TEST_F(CommandRunnerTest, NoShellReadsTheLine) {
    argsRecorder("show");
    writeFile("star", "");
    // A shell would run touch for x, y, z, w and v here, expand the star to file names and replace
    // $HOME. The program must get all of it as plain words split at blanks.
    const std::string line = "show a;touch x $(touch y) `touch z` |touch w &touch v \"q\" * $HOME";
    EXPECT_EQ(runCommand(line), 0);
    EXPECT_EQ(readFile("args"),
              "[a;touch][x][$(touch][y)][`touch][z`][|touch][w][&touch][v][\"q\"][*][$HOME]");
    // No file beyond the three known ones: none of the touch commands ran.
    EXPECT_EQ(entries(root_), (std::set<std::string>{"show", "args", "star"}));
    // The semicolon belongs to the program's name, and no file is called "touch;x".
    EXPECT_EQ(runCommand("touch;x"), 127);
    EXPECT_EQ(runCommand("show$(touch u)"), 127);
    EXPECT_EQ(entries(root_), (std::set<std::string>{"show", "args", "star"}));
}

TEST_F(CommandRunnerTest, FileWithoutInterpreterLineIsNotHandedToAShell) {
    writeFile("plain", ": > made\nexit 0\n");
    fs::permissions("plain", fs::perms::owner_all);
    script("broken", "exit 0");
    // Overwriting keeps the execute permission that script() gave, so the file fails only for its
    // interpreter, which does not exist.
    writeFile("broken", "#!/nonexistent/interpreter\nexit 0\n");
    // The system cannot execute such a file by itself. execvp would then pass it to the shell,
    // which would create "made"; the runner gives 127 instead.
    EXPECT_EQ(runCommand("plain"), 127);
    EXPECT_EQ(runCommand("broken"), 127);
    EXPECT_FALSE(fs::exists("made"));
}

TEST_F(CommandRunnerTest, ResultIsTheExitStatus) {
    // A program killed by a signal gives 128 plus the signal's number, so SIGKILL (9) gives 137
    // and SIGTERM (15) gives 143. An exit status of 255 passes through unchanged and looks the
    // same as a refused line.
    const struct {
        const char* body;
        int expected;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        {"kill -KILL $$", 128 + SIGKILL},
        {"kill -TERM $$", 128 + SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        script("prog", c.body);
        EXPECT_EQ(runCommand("prog"), c.expected);
    }
    EXPECT_EQ(runCommand("nothere"), 127);
}

TEST_F(CommandRunnerTest, ArgumentsAndEnvironmentReachTheProgram) {
    script("probe", "printf '%s|%s' \"$0\" \"$TORNIX_PROBE\" > seen");
    setenv("TORNIX_PROBE", "yes", 1);
    EXPECT_EQ(runCommand("probe"), 0);
    // The environment belongs to the whole test process, so the variable is taken out before later
    // tests run.
    unsetenv("TORNIX_PROBE");
    // $0 is the path the script was started by: a program found in the current directory runs as
    // "./probe".
    EXPECT_EQ(readFile("seen"), "./probe|yes");
}

// Each case builds its files in a fresh directory: scripts that write their
// own path to "who", plain files without the execute bit, and directories.
struct LookupCase {
    const char* line;
    std::vector<const char*> programs;
    std::vector<const char*> plainFiles;
    std::vector<const char*> directories;
    const char* expected;  // the program that ran, or nullptr for none
};

TEST_F(CommandRunnerTest, ProgramLookupOrder) {
    // The current directory comes before bin, and bin before bin2. Within one directory the name
    // as given comes before the name with .exe, and both are tried before the next directory:
    // bin/tool.exe wins over bin2/tool. Directories and files without execute permission are
    // passed over and the search goes on. A name with a slash or backslash is looked up only where
    // it points, never along PATH, so sub\tool does not find bin/sub/tool.
    const LookupCase cases[] = {
        {"tool", {"tool", "bin/tool"}, {}, {}, "tool"},
        {"tool", {"tool", "tool.exe"}, {}, {}, "tool"},
        {"tool", {"tool.exe", "bin/tool"}, {}, {}, "tool.exe"},
        {"tool", {"bin/tool"}, {}, {}, "bin/tool"},
        {"tool", {"bin2/tool.exe"}, {}, {}, "bin2/tool.exe"},
        {"tool", {"bin/tool.exe", "bin2/tool"}, {}, {}, "bin/tool.exe"},
        {"tool", {"tool.exe", "bin/tool"}, {"tool"}, {}, "tool.exe"},
        {"tool", {"bin/tool"}, {}, {"tool", "tool.exe"}, "bin/tool"},
        {"tool.exe", {"tool", "tool.exe"}, {}, {}, "tool.exe"},
        {"sub\\tool", {"sub/tool", "tool"}, {}, {}, "sub/tool"},
        {"sub/tool", {"sub/tool.exe", "bin/tool"}, {}, {}, "sub/tool.exe"},
        {"sub\\tool", {"bin/tool", "bin/sub/tool"}, {}, {"sub"}, nullptr},
        {"tool", {}, {"tool", "tool.exe", "bin/tool"}, {}, nullptr},
    };
    int index = 0;
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(std::string(c.line) + ", case " + std::to_string(index));
        // A directory for each case keeps the programs of earlier ones out of the search.
        enter(root_ / ("case" + std::to_string(index++)));
        // Each script writes the path it was created under, so "who" names the one that was
        // chosen.
        for (const char* program : c.programs) script(program, std::string("printf ") + program + " > who");
        // If one of these were run after all, "who" would hold "wrong".
        for (const char* file : c.plainFiles) script(file, "printf wrong > who", fs::perms::owner_read);
        for (const char* dir : c.directories) fs::create_directories(dir);
        const int result = runCommand(c.line);
        if (c.expected) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(readFile("who"), c.expected);
        } else {
            EXPECT_EQ(result, 127);
            EXPECT_FALSE(fs::exists("who"));
        }
    }
}

// --- The built-in copy ---

TEST_F(CommandRunnerTest, CopyIntoDirectoryKeepsPermissions) {
    // Mode 750, which a newly created file would not get by default, so it must have been carried
    // over from the source.
    const fs::perms mode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
    script("tools/prog", "exit 3", mode);
    for (const char* line : {"copy >nul tools\\prog work", "COPY >nul tools\\prog work\\", "Copy tools/prog work"}) {
        SCOPED_TRACE(line);
        // Starts each spelling with an empty target, so a copy made by the line before cannot pass
        // for this one's.
        fs::remove_all("work");
        fs::create_directory("work");
        EXPECT_EQ(runCommand(line), 0);
        EXPECT_EQ(readFile("work/prog"), readFile("tools/prog"));
        EXPECT_EQ(fs::status("work/prog").permissions() & fs::perms::all, mode);
        // The copy can be run at once and gives the status of the original.
        EXPECT_EQ(runCommand("work\\prog"), 3);
    }
}

TEST_F(CommandRunnerTest, CopyToFileReplacesIt) {
    // The length 16 keeps the zero byte and what follows it in the string. Together with the line
    // end and the byte 255 it shows that the copy changes nothing.
    const std::string bytes("line\r\nzero\0byte\xff", 16);
    writeFile("a.dat", bytes);
    // Far longer than the source, so the old end must be cut off and not just overwritten at the
    // start.
    writeFile("b.dat", std::string(1000, 'x'));
    EXPECT_EQ(runCommand("copy >nul a.dat b.dat"), 0);
    EXPECT_EQ(readFile("b.dat"), bytes);
    fs::create_directory("work");
    EXPECT_EQ(runCommand("copy >nul a.dat work\\c.dat"), 0);
    EXPECT_EQ(readFile("work/c.dat"), bytes);
}

TEST_F(CommandRunnerTest, CopyFailures) {
    writeFile("a.txt", "source");
    fs::create_directory("work");
    // Every failure of the copy gives 1, even a redirection that cannot be opened, which gives 127
    // for an outside program. Copying a file onto itself is refused, by its name or through its
    // own directory "."; so are a directory as source and any number of names other than two.
    for (const char* line : {"copy >nul missing.txt work", "copy >nul a.txt nodir\\b.txt", "copy >nul a.txt nodir\\",
                             "copy >nul a.txt", "copy >nul", "copy >nul a.txt work extra", "copy >nul work b.txt",
                             "copy >nul a.txt a.txt", "copy >nul a.txt .", "copy >nodir\\L a.txt b.txt",
                             "copy <missing a.txt b.txt", "copy >nul a.txt a.txt\\b.txt"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(runCommand(line), 1);
    }
    // Truncating the target before noticing that it is the source would leave this file empty.
    EXPECT_EQ(readFile("a.txt"), "source");
    // Neither b.txt nor the directory nodir may appear after a failed copy.
    EXPECT_EQ(entries(root_), (std::set<std::string>{"a.txt", "work"}));
    EXPECT_TRUE(fs::is_empty("work"));
}

TEST_F(CommandRunnerTest, CopyIntoReadOnlyDirectoryFails) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    writeFile("a.txt", "source");
    fs::create_directory("locked");
    // Without write permission no file can be created inside, while the directory can still be
    // listed.
    fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(runCommand("copy >nul a.txt locked"), 1);
    fs::permissions("locked", fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty("locked"));
}

}  // namespace

// --- Per-run options ---

TEST_F(CommandRunnerTest, ErrorFileTakesStandardErrorAndIsReplacedEachRun) {
    script("noisy", "echo \"out $1\"; echo \"err $1\" >&2");
    // The first member names the error file, the second lists environment settings.
    const RunOptions options{"E", {}};
    EXPECT_EQ(runCommand("noisy >out long-first-text", options), 0);
    EXPECT_EQ(readFile("E"), "err long-first-text\n");
    EXPECT_EQ(runCommand("noisy >out b", options), 0);
    // The second text is shorter than the first, so neither appending nor a leftover end would
    // pass.
    EXPECT_EQ(readFile("E"), "err b\n");
    EXPECT_EQ(readFile("out"), "out b\n");
}

TEST_F(CommandRunnerTest, ErrorFileIsEmptiedWhateverRuns) {
    script("mark", ": > ran");
    const RunOptions options{"E", {}};
    // A line that cannot be read, a program that is not found, an input that cannot be opened, and
    // the built-in copy: no outside program starts in any of these, yet the error file is still
    // emptied.
    for (const char* line : {"mark >", "nothere", "mark <missing.txt", "copy >nul mark sub"}) {
        SCOPED_TRACE(line);
        // Filled again for each line, so that the emptiness seen below is the work of this run.
        writeFile("E", "an earlier run's complaint\n");
        runCommand(line, options);
        EXPECT_EQ(readFile("E"), "");
    }
    EXPECT_FALSE(fs::exists("ran"));
}

TEST_F(CommandRunnerTest, ErrorFileThatCannotBeOpenedRunsNothing) {
    script("mark", ": > ran");
    // Handled like any other redirection that cannot be opened: 127, and the program is not
    // started.
    EXPECT_EQ(runCommand("mark", RunOptions{"nodir/E", {}}), 127);
    EXPECT_FALSE(fs::exists("ran"));
}

TEST_F(CommandRunnerTest, ExtraEnvironmentReachesThatProgramOnly) {
    // ${TORNIX_NEW-unset} prints "unset" only when the variable does not exist, so it would tell
    // an empty value from none.
    script("probe", "printf '%s|%s|%s' \"$TORNIX_PROBE\" \"$TORNIX_OTHER\" \"${TORNIX_NEW-unset}\" > seen");
    setenv("TORNIX_PROBE", "ours", 1);
    setenv("TORNIX_OTHER", "kept", 1);
    // One setting replaces a variable we have and the other adds a new one; TORNIX_OTHER is passed
    // on untouched. A setting is split at its first equals sign, so the value of TORNIX_NEW is
    // "a=b".
    EXPECT_EQ(runCommand("probe", RunOptions{"", {"TORNIX_PROBE=theirs", "TORNIX_NEW=a=b"}}), 0);
    EXPECT_EQ(readFile("seen"), "theirs|kept|a=b");
    // The same program without options sees our own values again, so nothing of the first run has
    // stayed behind.
    EXPECT_EQ(runCommand("probe"), 0);
    EXPECT_EQ(readFile("seen"), "ours|kept|unset");
    EXPECT_STREQ(std::getenv("TORNIX_PROBE"), "ours");
    unsetenv("TORNIX_PROBE");
    unsetenv("TORNIX_OTHER");
}

TEST_F(CommandRunnerTest, WithoutErrorFileStandardErrorStaysOurs) {
    // /proc/$PPID/fd/2 is the standard error of the process that started the script, here the test
    // itself. The mark is made only if both are the same file.
    script("noisy", "[ /dev/fd/2 -ef \"/proc/$PPID/fd/2\" ] && : > same");
    // An empty error file name means no redirection, even when other options are given.
    EXPECT_EQ(runCommand("noisy", RunOptions{"", {"TORNIX_PROBE=x"}}), 0);
    EXPECT_TRUE(fs::exists("same"));
}
