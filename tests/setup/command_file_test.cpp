// The command file reader: option lines one by one, then whole set-ups from
// command files (and save-file heads) in a temporary StartDir with the
// stand-in tools: counts, overrides, robot slots, staged files, and the
// faulty heads that stop the program before anything is created.
#include "setup/command_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "state/tournament_state.h"
#include "support/e2e.h"
#include "support/state_fixture.h"

namespace fs = std::filesystem;

namespace {

using unit::Outcome;
using unit::runCaught;

// The fields the option lines set.
struct Options {
    int16_t reportInterval = 7;  // a value no line gives, to see a line ignored
    std::string reportFileName = "torneo.sco";
    int16_t outputNameSet = 0;
    int16_t logMode = 0;
    int16_t keepOrder = 0;
    std::string counterCommand;
    // Comparing whole sets makes each case check two things: that the line set its own option and
    // that it left the others alone.
    bool operator==(const Options&) const = default;
};

// GoogleTest finds this function through the namespace of its argument, so it must stay in the
// same namespace as Options. Without it a failed comparison would not print readable fields.
void PrintTo(const Options& o, std::ostream* os) {
    *os << "{M" << o.reportInterval << " D\"" << o.reportFileName << "\"/" << o.outputNameSet << " T" << o.logMode
        << " O" << o.keepOrder << " C\"" << o.counterCommand << "\"}";
}

// The values follow the order of the fields in Options. Three of them are int16_t, so two swapped
// ones would still compile and compare the wrong options. The strings are copies and do not change
// with state afterwards.
Options optionsNow() {
    return {state.reportInterval, std::string(state.reportFileName.view()), state.outputNameSet, state.logMode,
            state.keepOrder, std::string(state.counterCommand.view())};
}

void presetOptions(const Options& o) {
    state.reportInterval = o.reportInterval;
    state.reportFileName.set(o.reportFileName);
    state.outputNameSet = o.outputNameSet;
    state.logMode = o.logMode;
    state.keepOrder = o.keepOrder;
    state.counterCommand.set(o.counterCommand);
}

class OptionLineTest : public unit::StateTest {};

TEST_F(OptionLineTest, EachLineIsJudgedByItsFirstCharacter) {
    struct Case {
        const char* line;
        Options expected;
    };
    // A case names only the fields its line changes; the others keep the preset values. Numbers
    // are cut to 16 bits, 70000 - 65536 = 4464, and a result of 0 becomes 100, as for 65536 or
    // "x". In "MD=x" the M decides, so the report name stays. A D= value ends at the first CR or
    // LF, while a C= value keeps its line end.
    const Case cases[] = {
        {"M=50\n", {.reportInterval = 50}},
        {"m=20\r\n", {.reportInterval = 20}},
        {"M20\n", {}},                               // no "=": ignored
        {"M=0\n", {.reportInterval = 100}},
        {"M=x\n", {.reportInterval = 100}},
        {"M=65536\n", {.reportInterval = 100}},      // 16 bits of it are 0
        {"M=70000\n", {.reportInterval = 4464}},
        {"Mx=5\n", {.reportInterval = 5}},           // the "=" may stand anywhere
        {"M = 5\n", {.reportInterval = 5}},
        {"MD=x\n", {.reportInterval = 100}},         // the first test that fits decides
        {"D=risult.txt\n", {.reportFileName = "risult.txt", .outputNameSet = 1}},
        {"Dir=x.txt\n", {.reportFileName = "x.txt", .outputNameSet = 1}},
        {"d=out.txt\r\n", {.reportFileName = "out.txt", .outputNameSet = 1}},
        {"D=out.txt", {.reportFileName = "out.txt", .outputNameSet = 1}},  // last line, no line end
        {"D=a\rb\n", {.reportFileName = "a", .outputNameSet = 1}},
        {"D=a=b\n", {.reportFileName = "a=b", .outputNameSet = 1}},
        {"D\n", {}},                                 // no "=": nothing to name
        {"DT\n", {}},
        {"T\n", {.logMode = 1}},
        {"t\r\n", {.logMode = 1}},
        {"Tempo\n", {.logMode = 1}},
        {"T", {.logMode = 1}},
        {"O\n", {.keepOrder = 1}},
        {"ordine\n", {.keepOrder = 1}},
        {"C=puntex torneo /a\r\n", {.counterCommand = "puntex torneo /a\r\n"}},
        {"c=x\n", {.counterCommand = "x\n"}},
        {"C\n", {}},
        {" T\n", {}},                                // a blank first: ignored
        {"\tO\n", {}},
        {"\n", {}},
        {"\r\n", {}},
        {"", {}},
        {"X=1\n", {}},
        {"#T\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.line)));
        unit::resetState();
        // resetState alone leaves the interval at 0 and the report name empty. The preset puts 7
        // and "torneo.sco" there, so that a line wrongly obeyed or wrongly ignored shows up
        // against them.
        presetOptions({});
        applyOptionLine(c.line);
        EXPECT_EQ(optionsNow(), c.expected);
    }
}

TEST_F(OptionLineTest, FirstCounterCommandWinsLastReportNameWins) {
    presetOptions({});
    // C= fills the command only while it is empty, whereas D= overwrites the name each time. The
    // four lines therefore leave the first command and the last name.
    for (const char* line : {"C=first\n", "D=a.txt\n", "C=second\n", "D=b.txt\n"}) applyOptionLine(line);
    EXPECT_EQ(state.counterCommand.view(), "first\n");
    EXPECT_EQ(state.reportFileName.view(), "b.txt");

    // The -c switch has already filled it: no C= line counts.
    presetOptions({.counterCommand = "switch"});
    applyOptionLine("C=line\n");
    EXPECT_EQ(state.counterCommand.view(), "switch");
}

// --- Whole set-ups in a temporary StartDir ---

class SetUpTest : public unit::StateTest {
protected:
    // This replaces the base class's SetUp, so that one must be called by hand. torneo.mem belongs
    // to every test here by default: without the value file a set-up stops with exit code 255
    // before it looks at the command file.
    void SetUp() override {
        unit::StateTest::SetUp();
        state.tournamentName.set("torneo");
        e2e::writeFile(path("torneo.mem"), "1 2 3\n");
        e2e::writeFile(path("t.pr"), "/* strength: mem */\n");
        for (const char* r : {"b.r", "c.r", "d.r", "e.R"}) e2e::writeFile(path(r), "/* strength: 5 */\n");
    }

    void layOutTools() {
        // Table tests call setUpFrom many times in one directory; the flag has the tools laid out
        // once per test.
        if (!toolsLaidOut_) e2e::layOutTools(dir());
        toolsLaidOut_ = true;
    }

    // Writes the command file and runs the set-up on it, as the match loop does.
    Outcome setUpFrom(const std::string& content, int source = fromCommandFile) {
        layOutTools();
        std::string name = source == fromCommandFile ? "torneo.rob" : "torneo.dat";
        e2e::writeFile(path(name), content);
        // A command file is read in binary, so the CR of a CR LF reaches the option lines and a C=
        // command keeps it. A save file is read as text and its CR LF arrives as LF. The open uses
        // the bare name while the write uses the full path, so the current directory must be the
        // StartDir.
        std::unique_ptr<File> in = File::open(name, source == fromCommandFile ? "rb" : "rt");
        // runCaught gives code -1 when the set-up returns normally, and otherwise the code with
        // which it ended the program, such as 255.
        return runCaught([&] { setUpTournament(*in, source); });
    }

    std::vector<std::string> workDirFiles() { return e2e::listTree(path("torneo")); }

private:
    bool toolsLaidOut_ = false;
};

TEST_F(SetUpTest, ReadsACompleteCommandFile) {
    fs::create_directory(path("sub"));
    e2e::writeFile(path("sub/k.pr"), "/* strength: 7 */\n");
    e2e::writeFile(path("sub/f.R"), "/* strength: 8 */\n");
    // The head on separate lines or all on one: the same tournament.
    const std::string heads[] = {
        "4\n10\nt.pr\nb.r\nsub\\k.pr\nsub/f.R\n",
        "4 10 t.pr b.r\tsub\\k.pr  sub/f.R\r\n",
    };
    for (const std::string& head : heads) {
        SCOPED_TRACE(head);
        unit::resetState();
        // resetState also clears the name given in SetUp, so it has to be set again before the
        // files named after it can be found. The WorkDir left by the previous pass is removed for
        // the same reason: both heads must start from nothing.
        state.tournamentName.set("torneo");
        fs::remove_all(path("torneo"));
        Outcome o = setUpFrom(head + "M=50\nD=risult.txt\nT\nO\nC=puntex torneo /a\n");
        ASSERT_EQ(o.code, -1) << o.out;
        // The pool comes from torneo.mem, whose "1 2 3" gives three values; it has nothing to do
        // with the four robots.
        EXPECT_EQ(state.poolCount, 3);
        EXPECT_EQ(state.robotCount, 4);
        EXPECT_EQ(state.matchesPerRun, 10);
        EXPECT_EQ(state.leaderCount, 1);
        const char* entries[] = {"t.pr", "b.r", "sub\\k.pr", "sub/f.R"};
        // The argument is the entry without its directory, with .pr turned into .r and a blank at
        // the end: "sub\\k.pr" becomes "k.r ". An entry that is already .r or .R keeps its letter
        // case. Both separators, backslash and slash, are cut.
        const char* args[] = {"t.r ", "b.r ", "k.r ", "f.R "};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(state.robotEntries[i].view(), entries[i]);
            EXPECT_EQ(state.robotArgs[i].view(), args[i]);
        }
        EXPECT_EQ(state.testedSourceName.view(), "t.pr ");
        // The command ends in LF because the C= line is stored with its line end, unlike the
        // report name.
        EXPECT_EQ(optionsNow(), (Options{.reportInterval = 50, .reportFileName = "risult.txt", .outputNameSet = 1,
                                         .logMode = 1, .keepOrder = 1, .counterCommand = "puntex torneo /a\n"}));
        // The opponent's source copy is gone once preprocessed; the robot under
        // test is staged as its source; the mark says a tournament runs there.
#ifdef _WIN32
        const std::vector<std::string> staged = {"b.r", "crobots.exe", "f.R", "k.r", "ppc.exe", "t.pr", "tornix.riserva", "tornix.run"};
#else
        // With the record of the runs' process groups.
        const std::vector<std::string> staged = {"b.r",  "crobots.exe",   "f.R",           "k.r",       "ppc.exe",
                                                 "t.pr", "tornix.gruppi", "tornix.riserva", "tornix.run"};
#endif
        // The whole listing is compared, so a file left over in the WorkDir fails the test just as
        // a missing one does.
        EXPECT_EQ(workDirFiles(), staged);
    }
}

TEST_F(SetUpTest, SettlesTheMatchCountFromFileSwitchesAndPhase) {
    struct Case {
        const char* name;
        int fileCount;
        int16_t overrideSet, override, phaseOne, twoPhase, faceToFace;
        int16_t matchesPerRun, keptOverride, keptOverrideSet;
    };
    // With a -a count in the Face2Face phase, that count is played now and the other one is stored
    // as the override for later: 10 in the file and -a=2 give matchesPerRun 2 and matchesOverride
    // 10 with its flag set. If -m=4 was given, 4 is stored instead of 10. A 0 in the file,
    // otherwise an error, passes when -m replaces it.
    const Case cases[] = {
        {"file count", 10, 0, 0, 0, 0, 0, 10, 0, 0},
        {"-m replaces it", 10, 1, 4, 0, 0, 0, 4, 4, 1},
        {"-m replaces a 0", 0, 1, 4, 0, 0, 0, 4, 4, 1},
        {"-a=2 in Face2Face keeps the file's count", 10, 0, 0, 2, 1, 1, 2, 10, 1},
        {"-a=2 in Face2Face keeps -m", 10, 1, 4, 2, 1, 1, 2, 4, 1},
        {"-a alone: the file's count", 10, 0, 0, 0, 1, 1, 10, 0, 0},
        {"-a=2 without Face2Face", 10, 0, 0, 2, 0, 0, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unit::resetState();
        state.tournamentName.set("torneo");
        fs::remove_all(path("torneo"));
        state.matchesOverrideSet = c.overrideSet;
        state.matchesOverride = c.override;
        // A phaseOneMatches of 0 stands for no -a count. Then the file's count is played even in
        // Face2Face, and no override is stored.
        state.phaseOneMatches = c.phaseOne;
        state.twoPhase = c.twoPhase;
        state.faceToFace = c.faceToFace;
        Outcome o = setUpFrom("4 " + std::to_string(c.fileCount) + " t.pr b.r c.r d.r\n");
        ASSERT_EQ(o.code, -1) << o.out;
        EXPECT_EQ(state.matchesPerRun, c.matchesPerRun);
        EXPECT_EQ(state.matchesOverride, c.keptOverride);
        EXPECT_EQ(state.matchesOverrideSet, c.keptOverrideSet);
    }
}

// The 4vs4 phase of a two-phase run goes on with the pool the first phase left.
TEST_F(SetUpTest, SecondPhaseKeepsThePool) {
    setPool({"7", "7", "8"});
    // With the value file gone, a set-up that tried to read the pool again would stop with 255.
    // Success therefore shows that the pool set above was used, its repeated 7 included.
    fs::remove(path("torneo.mem"));
    state.twoPhase = 1;
    state.faceToFace = 0;
    // This is the state a Face2Face phase leaves behind: its stored count, 6, must win over the 3
    // in the file.
    state.matchesOverrideSet = 1;
    state.matchesOverride = 6;
    Outcome o = setUpFrom("4 3 t.pr b.r c.r d.r\n");
    ASSERT_EQ(o.code, -1) << o.out;
    EXPECT_EQ(pool(), (std::vector<std::string>{"7", "7", "8"}));
    EXPECT_EQ(state.matchesPerRun, 6);
}

TEST_F(SetUpTest, RobotOfTheSwitchTakesSlotZero) {
    // The file announces 3 robots and the switch adds one, so the count becomes 4 and the entries
    // from the file start at slot 1. Slot 0 goes through the same treatment as the others: its
    // argument and the tested source are derived from it.
    state.extraFirstRobot = 1;
    state.robotEntries[0].set("t.pr");
    Outcome o = setUpFrom("3 5 b.r c.r d.r\n");
    ASSERT_EQ(o.code, -1) << o.out;
    EXPECT_EQ(state.robotCount, 4);
    EXPECT_EQ(state.robotEntries[0].view(), "t.pr");
    EXPECT_EQ(state.robotEntries[1].view(), "b.r");
    EXPECT_EQ(state.robotEntries[2].view(), "c.r");
    EXPECT_EQ(state.robotArgs[0].view(), "t.r ");
    EXPECT_EQ(state.testedSourceName.view(), "t.pr ");
}

TEST_F(SetUpTest, LeaderCountIsBoundedByTheRobots) {
    struct Case {
        int16_t before, after;
    };
    // With three robots, 0 and anything above 3 become 3; values from 1 to 3 stay as they are.
    for (const Case& c : {Case{1, 1}, Case{0, 3}, Case{4, 3}, Case{3, 3}, Case{2, 2}}) {
        SCOPED_TRACE(c.before);
        unit::resetState();
        state.tournamentName.set("torneo");
        fs::remove_all(path("torneo"));
        state.leaderCount = c.before;
        state.faceToFace = 1;  // three robots play Face2Face only
        ASSERT_EQ(setUpFrom("3 1 t.pr b.r c.r\n").code, -1);
        EXPECT_EQ(state.leaderCount, c.after);
    }
}

TEST_F(SetUpTest, OptionLinesStartTheirOwnLineInPiecesOf79) {
    struct Case {
        const char* name;
        std::string rest;  // everything after the last robot entry
        Options expected;
    };
    // There is no preset here, so untouched options show what resetState leaves: interval 0 and an
    // empty report name. In the first case " T" is the rest of the robots' line and is dropped,
    // while O has a line of its own. 78 x and a T make 79 characters, one piece starting with x;
    // with 79 x the T opens the second piece and counts as an option. 158 is twice 79, so "Ordine"
    // opens the third.
    const Case cases[] = {
        {"an option on the last robot's line is not one", " T\nO\n", {.reportInterval = 0, .reportFileName = "", .keepOrder = 1}},
        {"lower case, no \"=\", free text, CR LF, two C= lines, a blank first",
         "\nm=20\nM20\nDir=x.txt\r\nd=out.txt\r\nC=first\r\nC=second\r\n\n   T\n",
         {.reportInterval = 20, .reportFileName = "out.txt", .outputNameSet = 1, .counterCommand = "first\r\n"}},
        {"a line of 79 characters is one piece", "\n" + std::string(78, 'x') + "T\n",
         {.reportInterval = 0, .reportFileName = ""}},
        {"the 80th character starts a piece of its own", "\n" + std::string(79, 'x') + "T\n",
         {.reportInterval = 0, .reportFileName = "", .logMode = 1}},
        {"every 79 characters", "\n" + std::string(158, 'x') + "Ordine\n",
         {.reportInterval = 0, .reportFileName = "", .keepOrder = 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unit::resetState();
        state.tournamentName.set("torneo");
        fs::remove_all(path("torneo"));
        state.faceToFace = 1;  // two robots play Face2Face only
        ASSERT_EQ(setUpFrom("2 1 t.pr b.r" + c.rest).code, -1);
        EXPECT_EQ(optionsNow(), c.expected);
    }
}

TEST_F(SetUpTest, SwitchCounterCommandWinsOverTheFile) {
    // Set before the file is read, as the -c switch would; the C= line then finds the command
    // filled and leaves it.
    state.counterCommand.set("puntex -x");
    state.faceToFace = 1;  // two robots play Face2Face only
    ASSERT_EQ(setUpFrom("2 1 t.pr b.r\nC=other\n").code, -1);
    EXPECT_EQ(state.counterCommand.view(), "puntex -x");
}

// A faulty command file stops the program before the WorkDir or anything in
// it exists.
TEST_F(SetUpTest, FaultyCommandFilesStopBeforeAnythingIsCreated) {
    struct Case {
        const char* name;
        std::string content;
        std::string message;  // the whole screen text; empty: only the exit is checked
    };
    const std::string fileError = "\nErrore nel file .rob\n";
    // Where only the exit is checked, the entry is 48 r and ".r", 50 characters in all, and the D=
    // name is also 50 long. Both end the program with a message that starts with "Errore: ". With
    // 25 robots the general error is printed first and the limit of 24 after it.
    const Case cases[] = {
        {"robot count 0", "0 5 t.pr\n", fileError},
        {"empty file", "", fileError},
        {"robot count not a number", "x 5 t.pr b.r\n", fileError},
        {"negative robot count", "-2 5 t.pr b.r\n", fileError},
        {"match count 0", "2 0 t.pr b.r\n", fileError},
        {"match count not a number", "2 x t.pr b.r\n", fileError},
        {"3 announced, 2 listed", "3 5 t.pr b.r\n", fileError},
        {"25 robots", "25 5 t.pr b.r\n", "\nErrore nel file .rob\nTroppi robot: 25 (max 24)\n"},
        {"robot entry of 50 characters", "2 5 t.pr " + std::string(48, 'r') + ".r\n", ""},
        {"D= of 50 characters", "2 5 t.pr b.r\nD=" + std::string(50, 'x') + "\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unit::resetState();
        state.tournamentName.set("torneo");
        Outcome o = setUpFrom(c.content);
        EXPECT_EQ(o.code, 255);
        if (!c.message.empty()) {
            EXPECT_EQ(o.out, c.message);
        } else {
            // rfind with position 0 can match only at the very start, so this tests for a prefix.
            EXPECT_EQ(o.out.rfind("\nErrore: ", 0), 0u) << o.out;
        }
        // No pass removes the WorkDir, since none may create it. One made by mistake would fail
        // this check here and in the cases that follow.
        EXPECT_FALSE(fs::exists(path("torneo")));
    }
}

TEST_F(SetUpTest, MissingValueFileStopsFirst) {
    fs::remove(path("torneo.mem"));
    // The content is faulty as well, with both counts 0. Getting the message about the value file,
    // and not the one about the .rob, shows which check comes first.
    Outcome o = setUpFrom("0 0\n");
    EXPECT_EQ(o.code, 255);
    EXPECT_EQ(o.out, "Manca il file di memoria torneo.mem\n");
    EXPECT_FALSE(fs::exists(path("torneo")));
}

// The head of a save file through the same set-up.
TEST_F(SetUpTest, ReadsTheHeadOfASaveFile) {
    // A resume takes its values from torneo.mes. torneo.mem, with 1 2 3, is still there from
    // SetUp, so a pool of 4 4 9 tells which of the two was read.
    e2e::writeFile(path("torneo.mes"), "4\n4\n9\n");
    struct Case {
        const char* name;
        std::string content;
        int16_t phaseOneBefore;  // the start-up value, kept unless the save has the row
        int16_t twoPhase, faceToFace, phaseOneMatches, leaderCount, extraFirstRobot;
        const char* commandFile;
        int16_t matchesPerRun, matchesOverrideSet;
    };
    // After the 9 comes the kind of run: 0 is 4vs4, 1 Face2Face, 2 and 3 the 4vs4 and Face2Face
    // phases of a two-phase run. Only kinds 2 and 3 then have rows for the -a count, the command
    // file and the leader count, and a last row after the robots for extraFirstRobot. In the third
    // case 3, prova.rob and 2 are those rows, followed by 2 robots, 5 matches, the two names and
    // the 1.
    const Case cases[] = {
        {"4vs4", "9\n0\n2\n5\nt.pr\nb.r\n", 1, 0, 0, 1, 4, 0, "mine.rob", 5, 0},
        {"Face2Face: the two-phase rows are not there", "9\r\n1\r\n2\r\n5\r\nt.pr\r\nb.r\r\n", 0, 0, 1, 0, 4, 0,
         "mine.rob", 5, 0},
        {"4vs4 phase of a two-phase run", "9\n2\n3\nprova.rob\n2\n2\n5\nt.pr\nb.r\n1\n", 1, 1, 0, 3, 2, 1, "prova.rob",
         5, 0},
        // The saved count waits for the 4vs4 phase; the Face2Face phase plays the -a count.
        {"Face2Face phase of a two-phase run", "9\n3\n3\nprova.rob\n1\n2\n5\nt.pr\nb.r\n0\n", 0, 1, 1, 3, 1, 0,
         "prova.rob", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unit::resetState();
        state.tournamentName.set("torneo");
        fs::remove_all(path("torneo"));
        // Start-up values that only a two-phase save replaces.
        state.phaseOneMatches = c.phaseOneBefore;
        state.commandFileName.set("mine.rob");
        state.leaderCount = 4;
        // Switches of the resuming run that the save replaces.
        state.matchesOverrideSet = 1;
        state.matchesOverride = 8;
        state.logMode = 1;
        state.extraFirstRobot = 1;
        // The save lists every robot itself, so this entry must be overwritten: the robots start
        // at slot 0 even though the switch is set.
        state.robotEntries[0].set("x.pr");
        Outcome o = setUpFrom(c.content, fromSaveFile);
        ASSERT_EQ(o.code, -1) << o.out;
        EXPECT_EQ(pool(), (std::vector<std::string>{"4", "4", "9"}));
        EXPECT_EQ(state.twoPhase, c.twoPhase);
        EXPECT_EQ(state.faceToFace, c.faceToFace);
        EXPECT_EQ(state.phaseOneMatches, c.phaseOneMatches);
        EXPECT_EQ(state.leaderCount, c.leaderCount);
        EXPECT_EQ(state.commandFileName.view(), c.commandFile);
        EXPECT_EQ(state.extraFirstRobot, c.extraFirstRobot);
        // The count stays 2 even where the save sets extraFirstRobot to 1: on a resume the flag is
        // only restored and adds no slot.
        EXPECT_EQ(state.robotCount, 2);
        // The 8 set above must not appear. 5 is the saved count, and the last case plays the 3
        // from its -a row.
        EXPECT_EQ(state.matchesPerRun, c.matchesPerRun) << "-m has no effect on a resume";
        EXPECT_EQ(state.matchesOverrideSet, c.matchesOverrideSet);
        EXPECT_EQ(state.logMode, 0);
        EXPECT_EQ(state.robotEntries[0].view(), "t.pr");
        EXPECT_EQ(state.robotEntries[1].view(), "b.r");
    }
}

TEST_F(SetUpTest, FaultySaveHeadsStopBeforeAnythingIsCreated) {
    // The value file is present so that the fault in the head is what stops the program; its
    // absence is tried separately at the end.
    e2e::writeFile(path("torneo.mes"), "4\n");
    struct Case {
        std::string content;
        std::string message;
    };
    const std::string notASave = "Errore: questo non e' un salvataggio di Tornix v1.0 - metodo Sarvel\n";
    // A first row that is not 9, or no row at all, is refused as not being a save. Past that, the
    // faults are those of a command file: no robots, no matches, or 3 robots announced and 2
    // listed. The message then names .dat in place of .rob.
    const Case cases[] = {
        {"8\n0\n2\n5\nt.pr\nb.r\n", notASave},
        {"x\n", notASave},
        {"", notASave},
        {"9\n0\n0\n5\nt.pr\n", "\nErrore nel file .dat\n"},
        {"9\n0\n2\n0\nt.pr\nb.r\n", "\nErrore nel file .dat\n"},
        {"9\n0\n3\n5\nt.pr\nb.r\n", "\nErrore nel file .dat\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        unit::resetState();
        state.tournamentName.set("torneo");
        Outcome o = setUpFrom(c.content, fromSaveFile);
        EXPECT_EQ(o.code, 255);
        EXPECT_EQ(o.out, c.message);
        EXPECT_FALSE(fs::exists(path("torneo")));
    }
    fs::remove(path("torneo.mes"));
    // This head has no fault, so the missing torneo.mes is the one thing left to stop the set-up.
    Outcome o = setUpFrom("9\n0\n2\n5\nt.pr\nb.r\n", fromSaveFile);
    EXPECT_EQ(o.code, 255);
    EXPECT_EQ(o.out, "Manca il file di memoria torneo.mes\n");
}

}  // namespace
