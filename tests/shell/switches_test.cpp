// The command line of a tournament start: the number after "=", every switch
// into its field, over-long values refused, and the tournament and report
// names derived from the command file name or from -d.
#include "shell/switches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#ifdef _WIN32
#include <thread>
#else
#include <sched.h>
#endif
#include <string>
#include <vector>

#include "persist/kept_switches.h"
#include "shell/switch_table.h"
#include "state/number_text.h"
#include "state/tournament_state.h"
#include "support/state_fixture.h"

namespace {

using unit::Outcome;
using unit::runCaught;

// Needs no fixture, because the function works on the text alone. The rows fix the order of its
// steps: find the first "=", skip white space, take at most one sign, then read digits. A text
// that breaks off before a digit gives 0, so the result cannot tell "=0" from "=x". Values too
// large for 32 bits wrap here, whereas readSwitches has to refuse them.
TEST(NumberAfterEqualsTest, ReadsTheNumberAfterTheFirstEquals) {
    struct Case {
        const char* text;
        int32_t expected;
    };
    // For "=99999999999" the wrap takes away 23 times 4294967296, which leaves 1215752191. White
    // space is skipped before the sign but not after it, so "= -7" gives -7 and "=- 7" gives 0.
    const Case cases[] = {
        {"", 0},
        {"wins", 0},              // no "="
        {"ties 5", 0},
        {"=", 0},                 // no digit
        {"=x", 0},
        {"=5", 5},
        {"wins=3", 3},
        {"ties=0", 0},
        {"-m=12abc", 12},         // digits up to the first other character
        {"=12 34", 12},
        {"=0x10", 0},
        {"= \t\n\v\f\r42", 42},   // every kind of white space skipped
        {"=+7", 7},
        {"=-7", -7},
        {"= -7", -7},
        {"=- 7", 0},              // a sign, then no digit
        {"=+-7", 0},
        {"a=1=2", 1},             // the first "=" counts
        {"==3", 0},
        {"=007", 7},
        {"=2147483647", 2147483647},
        {"=2147483648", INT32_MIN},          // modulo 2^32
        {"=-2147483648", INT32_MIN},
        {"=4294967295", -1},
        {"=4294967296", 0},
        {"=4294967297", 1},
        {"=99999999999", 1215752191},        // 99999999999 mod 2^32
    };
    // The text is printed in quotes on a failure, so the empty row and the one with leading white
    // space can still be recognised.
    for (const Case& c : cases) EXPECT_EQ(numberAfterEquals(c.text), c.expected) << '"' << c.text << '"';
}

// The switch fields of the record, for comparing whole outcomes at once.
struct Fields {
    // The defaults repeat what a reset record holds, so a row of the table names just the fields
    // its switches change. A new default in the record has to be repeated here, or every row that
    // leaves the field alone fails.
    int16_t faceToFace = 0;
    int16_t extraFirstRobot = 0;
    std::string robot0;
    int16_t matchesOverrideSet = 0;
    int16_t matchesOverride = 0;
    int16_t logMode = 0;
    int16_t quiet = 0;
    // The three rewards do not all start at zero: a win counts 3, a draw 0 and a loss 1. The row
    // without arguments checks that reading no switch leaves them so.
    int16_t winReward = 3;
    int16_t drawReward = 0;
    int16_t lossPenalty = 1;
    std::string outputBaseArg;
    std::string counterCommand;
    int16_t twoPhase = 0;
    int16_t phaseOneMatches = 0;
    std::string commandFileName = "torneo.rob";
    // Compares member by member, the strings by content. A field of the record that is missing
    // from this struct goes unchecked by the whole-outcome comparison.
    bool operator==(const Fields&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Fields.
// Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const Fields& f, std::ostream* os) {
    *os << "{f" << f.faceToFace << " r" << f.extraFirstRobot << "\"" << f.robot0 << "\" m" << f.matchesOverrideSet
        << "/" << f.matchesOverride << " t" << f.logMode << " q" << f.quiet << " w" << f.winReward << " p"
        << f.drawReward << " l" << f.lossPenalty << " d\"" << f.outputBaseArg << "\" c\"" << f.counterCommand
        << "\" a" << f.twoPhase << "/" << f.phaseOneMatches << " file\"" << f.commandFileName << "\"}";
}

Fields fieldsNow() {
    // The values are matched by position, so their order must follow the declaration of Fields.
    // Two int16_t members swapped here would still compile and would compare the wrong fields. The
    // texts are copied into strings, so the snapshot stays valid when the record is reset.
    return {state.faceToFace,  state.extraFirstRobot, std::string(state.robotEntries[0].view()),
            state.matchesOverrideSet, state.matchesOverride, state.logMode,
            state.quiet,       state.winReward,       state.drawReward,
            state.lossPenalty, std::string(state.outputBaseArg.view()),
            std::string(state.counterCommand.view()), state.twoPhase,
            state.phaseOneMatches, std::string(state.commandFileName.view())};
}

// Runs readSwitches on `args` as the arguments after the program's name.
Outcome readArgs(std::vector<std::string> args) {
    // readSwitches gets its arguments as main would, with the program's name at index 0. The
    // vector is taken by value, so this insertion leaves the caller's table row as it was.
    args.insert(args.begin(), "tornix");
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not grow or change from here until
    // the call is over. The insertion above therefore has to come first.
    for (std::string& a : args) argv.push_back(a.data());
    // The closing null pointer is part of what main receives but is not counted: for {"-f"} the
    // count is 2 and argv holds 3 pointers.
    argv.push_back(nullptr);
    return runCaught([&] { readSwitches(static_cast<int>(args.size()), argv.data()); });
}

// Adds nothing to the shared fixture but a suite name. The fixture's set-up runs once per test,
// not once per table row, which is why the loops below reset the record themselves.
class SwitchesTest : public unit::StateTest {};

// Each row compares all the fields and not just the one its switch sets, so a switch that also
// writes into a neighbouring field fails here.
TEST_F(SwitchesTest, EachSwitchSetsItsField) {
    struct Case {
        std::vector<std::string> args;
        Fields expected;
    };
    // An empty value does not mean the same for each text switch: "-r=" and "-c=" are ignored,
    // while "-d=" is taken and wipes out an earlier "-d=a". A bare "-a" and "-a=0" give the same
    // record. The command file name is stored as typed, since ".rob" is added later by
    // deriveNames.
    const Case cases[] = {
        {{}, {}},
        {{"-f"}, {.faceToFace = 1}},
        {{"-F"}, {.faceToFace = 1}},
        {{"-W=5"}, {.winReward = 5}},
        {{"-w=0"}, {.winReward = 0}},
        {{"-w=19000"}, {.winReward = 19000}},
        {{"-p=2"}, {.drawReward = 2}},
        {{"-l=0"}, {.lossPenalty = 0}},
        {{"-L= +4"}, {.lossPenalty = 4}},
        {{"-m=12abc"}, {.matchesOverrideSet = 1, .matchesOverride = 12}},
        {{"-m=1"}, {.matchesOverrideSet = 1, .matchesOverride = 1}},
        {{"-m=32767"}, {.matchesOverrideSet = 1, .matchesOverride = 32767}},
        {{"-a"}, {.twoPhase = 1, .phaseOneMatches = 0}},
        {{"-A=7"}, {.twoPhase = 1, .phaseOneMatches = 7}},
        {{"-a=0"}, {.twoPhase = 1, .phaseOneMatches = 0}},
        {{"-t"}, {.logMode = 1}},
        {{"-q"}, {.quiet = 1}},
        {{"-Q"}, {.quiet = 1}},
        {{"-r=bot.pr"}, {.extraFirstRobot = 1, .robot0 = "bot.pr"}},
        {{"-r:bot.pr"}, {.extraFirstRobot = 1, .robot0 = "bot.pr"}},
        {{"-rxbot.pr"}, {.extraFirstRobot = 1, .robot0 = "bot.pr"}},  // the third character is skipped, whatever it is
        {{"-R=x"}, {.extraFirstRobot = 1, .robot0 = "x"}},
        {{"-r="}, {}},                            // shorter than four characters: ignored
        {{"-r"}, {}},
        {{"-c=puntex torneo /a"}, {.counterCommand = "puntex torneo /a"}},
        {{"-c:x"}, {.counterCommand = "x"}},
        {{"-c="}, {}},
        {{"-c"}, {}},
        {{"-d=risultati"}, {.outputBaseArg = "risultati"}},
        {{"-d:x"}, {.outputBaseArg = "x"}},
        {{"-D=out/x.txt"}, {.outputBaseArg = "out/x.txt"}},
        {{"-d="}, {}},
        {{"prova"}, {.commandFileName = "prova"}},
        {{"aggiorna"}, {.commandFileName = "aggiorna"}},
        {{"Save"}, {.commandFileName = "Save"}},
        {{"..\\tornei\\prova"}, {.commandFileName = "..\\tornei\\prova"}},
        // Later arguments override earlier ones.
        {{"a.rob", "b.rob"}, {.commandFileName = "b.rob"}},
        {{"-w=5", "-w=7"}, {.winReward = 7}},
        {{"-d=a", "-d="}, {.outputBaseArg = ""}},
        {{"-c=first", "-c=second"}, {.counterCommand = "second"}},
        {{"-r=a.pr", "-r=b.pr"}, {.extraFirstRobot = 1, .robot0 = "b.pr"}},
        {{"-m=4", "-m=2"}, {.matchesOverrideSet = 1, .matchesOverride = 2}},
        {{"-f", "-q", "-t", "-p=1", "prova", "-l=2"},
         {.faceToFace = 1, .logMode = 1, .quiet = 1, .drawReward = 1, .lossPenalty = 2, .commandFileName = "prova"}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        // The rows share one global record. Without the reset, the 1 that "-f" leaves in
        // faceToFace would still be there when "-W=5" is compared.
        unit::resetState();
        Outcome o = readArgs(c.args);
        // In these tests -1 is the code of a call that came back without refusing anything, and
        // 255 that of a refusal.
        EXPECT_EQ(o.code, -1);
        EXPECT_EQ(o.out, "") << "switches are read silently";
        EXPECT_EQ(fieldsNow(), c.expected);
    }
}

// An unknown letter, or a number switch without its number or out of its
// range, is refused naming the switch; nothing after the refused switch is read.
TEST_F(SwitchesTest, RefusesUnknownSwitchesAndNumbersOutOfRange) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string unknown = "\nErrore: switch sconosciuto ";
    // Builds the whole expected message, with the argument exactly as typed, so "-m" and "-m="
    // need different texts although both lack a number.
    auto range = [](const std::string& arg, int lowest, int highest) {
        return "\nErrore: valore non valido nello switch " + arg + " (da " + std::to_string(lowest) + " a " +
               std::to_string(highest) + ")\n";
    };
    // The lowest value decides what a missing number means in the rows for -m and -a: "-m" is
    // refused, while "-a" alone is accepted in the test above and only "-a=x" is refused here.
    // "-w=4294967299" would wrap to 3, a valid reward, so the range must be checked on the
    // unwrapped number. For -x one decimal is the limit: 99.95 is refused although a cut to 99.9
    // would fit.
    const Case cases[] = {
        {{"-z"}, unknown + "-z\n"},
        {{"-f", "-z=4", "-q"}, unknown + "-z=4\n"},
        {{"-"}, unknown + "-\n"},
        {{"-9"}, unknown + "-9\n"},
        {{"--quiet"}, unknown + "--quiet\n"},
        {{"-m"}, range("-m", 1, 32767)},
        {{"-m="}, range("-m=", 1, 32767)},
        {{"-m=0"}, range("-m=0", 1, 32767)},
        {{"-m=-3"}, range("-m=-3", 1, 32767)},
        {{"-m=x3"}, range("-m=x3", 1, 32767)},
        {{"-m=32768"}, range("-m=32768", 1, 32767)},
        {{"-a=x"}, range("-a=x", 0, 32767)},
        {{"-a=-1"}, range("-a=-1", 0, 32767)},
        {{"-w"}, range("-w", 0, 19000)},
        {{"-w5"}, range("-w5", 0, 19000)},
        {{"-w=-1"}, range("-w=-1", 0, 19000)},
        {{"-w=19001"}, range("-w=19001", 0, 19000)},
        {{"-w=4294967299"}, range("-w=4294967299", 0, 19000)},  // never wraps into the range
        {{"-p=+"}, range("-p=+", 0, 19000)},
        {{"-l=-2"}, range("-l=-2", 0, 19000)},
        {{"-j=0"}, range("-j=0", 1, 64)},
        {{"-j=65"}, range("-j=65", 1, 64)},
        {{"-j="}, range("-j=", 1, 64)},
        {{"-jx"}, range("-jx", 1, 64)},
        {{"-x=79.9"}, "\nErrore: valore non valido nello switch -x=79.9 (da 80 a 99.9)\n"},
        {{"-x=100"}, "\nErrore: valore non valido nello switch -x=100 (da 80 a 99.9)\n"},
        {{"-x=99.95"}, "\nErrore: valore non valido nello switch -x=99.95 (da 80 a 99.9)\n"},
        {{"-x=95."}, "\nErrore: valore non valido nello switch -x=95. (da 80 a 99.9)\n"},
        {{"-x=9x"}, "\nErrore: valore non valido nello switch -x=9x (da 80 a 99.9)\n"},
        {{"-x="}, "\nErrore: valore non valido nello switch -x= (da 80 a 99.9)\n"},
        {{"-x95"}, "\nErrore: valore non valido nello switch -x95 (da 80 a 99.9)\n"},
    };
    for (const Case& c : cases) {
        // Shows the first argument, which for the row with three arguments is the valid "-f" and
        // not the refused "-z=4".
        SCOPED_TRACE(c.args.front());
        unit::resetState();
        Outcome o = readArgs(c.args);
        EXPECT_EQ(o.code, 255);
        // The output is compared as a whole, so a second message or any other text printed along
        // with the refusal fails the row.
        EXPECT_EQ(o.out, c.message);
    }
}

// -j=N from 1 to 64; -j alone: one lane per processor this process may use.
TEST_F(SwitchesTest, LaneSwitchSetsTheLanes) {
#ifdef _WIN32
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
#else
    // The affinity mask can hold fewer processors than the machine has, for instance when the
    // process was started under a restriction. The expected count must come from the mask too, or
    // the bare "-j" row would fail there.
    cpu_set_t usable;
    // Stops the test if the call fails, because CPU_COUNT would then read a mask that was never
    // filled.
    ASSERT_EQ(sched_getaffinity(0, sizeof usable, &usable), 0);
    const int processors = CPU_COUNT(&usable);
#endif
    struct Case {
        std::vector<std::string> args;
        int lanes;
    };
    // The bare switch is held to the same limit of 64 as a typed number: with 96 usable processors
    // the expected value is 64, with 8 it is 8.
    const Case cases[] = {
        {{}, 1},
        {{"-j=1"}, 1},
        {{"-J=4"}, 4},
        {{"-j=64"}, 64},
        {{"-j=8abc"}, 8},
        {{"-j=4", "-j=2"}, 2},
        {{"-j"}, processors < 64 ? processors : 64},
    };
    for (const Case& c : cases) {
        // The row without arguments needs its own case, since back() on an empty vector is
        // undefined.
        SCOPED_TRACE(c.args.empty() ? "" : c.args.back());
        unit::resetState();
        Outcome o = readArgs(c.args);
        EXPECT_EQ(o.code, -1) << o.out;
        EXPECT_EQ(state.laneCount, c.lanes);
    }
}

TEST_F(SwitchesTest, RefusesValuesLongerThanTheirFields) {
    struct Case {
        std::string arg;
        bool refused;
    };
    // The limits count the value without its prefix, so the longest accepted -d argument is 102
    // characters in all. The pairs lie on both sides of each limit: 99 and 100 for -d, -c and the
    // command file name, 49 and 50 for -r.
    const Case cases[] = {
        {"-d=" + std::string(99, 'd'), false},
        {"-d=" + std::string(100, 'd'), true},
        {"-c=" + std::string(99, 'c'), false},
        {"-c=" + std::string(100, 'c'), true},
        {"-r=" + std::string(49, 'r'), false},
        {"-r=" + std::string(50, 'r'), true},
        {std::string(99, 'n'), false},
        {std::string(100, 'n'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg.size());
        unit::resetState();
        Outcome o = readArgs({c.arg});
        if (c.refused) {
            EXPECT_EQ(o.code, 255);
            // A search with rfind from position 0 can match only at the start, so this tests for a
            // prefix. The rest of the wording is left open, apart from the value that must appear
            // in it.
            EXPECT_EQ(o.out.rfind("\nErrore: ", 0), 0u) << o.out;
            EXPECT_NE(o.out.find(c.arg), std::string::npos) << "the refused value is named";
        } else {
            EXPECT_EQ(o.code, -1);
        }
    }
}

TEST_F(SwitchesTest, DerivesTheTournamentAndReportNames) {
    struct Case {
        std::vector<std::string> args;
        const char* commandFile;
        const char* tournament;
        const char* report;
    };
    // Without -d the report is the tournament name plus ".sco" and loses the directories:
    // "x\y/prova" gives "prova.sco". With -d it keeps the path as typed, and a "." anywhere in it
    // keeps ".sco" off, so "c:\tmp.1\prova" stays unchanged. Had the name been cut at the first
    // "." before the directories were removed, that row would give "tmp" instead of "prova".
    const Case cases[] = {
        {{}, "torneo.rob", "torneo", "torneo.sco"},
        {{"prova"}, "prova.rob", "prova", "prova.sco"},
        {{"prova.rob"}, "prova.rob", "prova", "prova.sco"},
        {{"aggiorna"}, "aggiorna.rob", "aggiorna", "aggiorna.sco"},
        // A "." in a directory part keeps ".rob" off.
        {{"..\\tornei\\prova"}, "..\\tornei\\prova", "prova", "prova.sco"},
        {{"c:\\robot\\prova.rob"}, "c:\\robot\\prova.rob", "prova", "prova.sco"},
        {{"dir/sub/prova.x.rob"}, "dir/sub/prova.x.rob", "prova", "prova.sco"},
        {{"x\\y/prova"}, "x\\y/prova.rob", "prova", "prova.sco"},
        {{"-d=risultati"}, "torneo.rob", "risultati", "risultati.sco"},
        {{"-d="}, "torneo.rob", "torneo", "torneo.sco"},
        // The directories go before the cut at the first ".".
        {{"-d=c:\\tmp.1\\prova"}, "torneo.rob", "prova", "c:\\tmp.1\\prova"},
        {{"-d=../sib/keep.txt"}, "torneo.rob", "keep", "../sib/keep.txt"},
        {{"-d=a.b/c.d.e"}, "torneo.rob", "c", "a.b/c.d.e"},
        {{"-d=out/x.txt"}, "torneo.rob", "x", "out/x.txt"},
        {{"prova", "-d=out\\res"}, "prova.rob", "res", "out\\res.sco"},
        {{"-d=a/b\\c"}, "torneo.rob", "c", "a/b\\c.sco"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        unit::resetState();
        // deriveNames works on what readSwitches left in the record, so the reading must come
        // first and must succeed. The assertion ends the test rather than judge names derived from
        // half-read arguments.
        ASSERT_EQ(readArgs(c.args).code, -1);
        Outcome o = runCaught(deriveNames);
        EXPECT_EQ(o.code, -1);
        EXPECT_EQ(state.commandFileName.view(), c.commandFile);
        EXPECT_EQ(state.tournamentName.view(), c.tournament);
        EXPECT_EQ(state.reportFileName.view(), c.report);
    }
}

// A report name must fit its 49 characters, and the command file name its 99
// with ".rob" added: refused, not cut. A tournament name that would redirect
// a command line is refused too.
TEST_F(SwitchesTest, RefusesDerivedNamesThatDoNotFit) {
    struct Case {
        std::vector<std::string> args;
        bool refused;
    };
    // The suffix decides the limit. 45 characters plus ".sco" make 49 and fit, 46 make 50 and do
    // not. The row with 49 characters and ".txt" gets no suffix but is already 53 long. Of the
    // characters tried, "<" and ">" are refused in the tournament name and "|" is accepted.
    const Case cases[] = {
        {{std::string(45, 'n')}, false},                // n...n.sco is 49 characters
        {{std::string(46, 'n')}, true},
        {{"-d=" + std::string(49, 'd') + ".txt"}, true},
        {{"-d=" + std::string(45, 'd')}, false},
        {{"-d=" + std::string(46, 'd')}, true},
        {{std::string(95, 'n')}, true},                 // ".rob" makes 99: fits, but the report cannot
        {{std::string(96, 'n')}, true},                 // ".rob" would make 100
        // The tournament name goes on command lines, where these redirect.
        {{"-d=x>y"}, true},
        {{"a<b"}, true},
        {{"dir>1/prova"}, false},                       // only the directory holds one
        {{"x|y"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0].size());
        unit::resetState();
        // All these arguments must pass readSwitches, even the 96 characters that cannot take
        // ".rob", so a refusal in this test comes from deriveNames.
        ASSERT_EQ(readArgs(c.args).code, -1);
        Outcome o = runCaught(deriveNames);
        EXPECT_EQ(o.code, c.refused ? 255 : -1) << o.out;
        if (c.refused) {
            EXPECT_EQ(o.out.rfind("\nErrore: ", 0), 0u) << o.out;
        }
    }
}

// -s names how each run's value is drawn; anything but pool or bayes is refused.
TEST_F(SwitchesTest, DrawSwitchTakesPoolOrBayes) {
    struct Case {
        std::vector<std::string> args;
        int16_t policy;
    };
    // drawPolicySet must be 1 for pool as well. The policy value 0 is also the initial one, so the
    // flag alone tells a typed "-s=pool" from no switch at all.
    const Case taken[] = {{{"-s=bayes"}, 1}, {{"-S=BAYES"}, 1}, {{"-s:pool"}, 0}, {{"-s=bayes", "-s=pool"}, 0}};
    for (const Case& c : taken) {
        SCOPED_TRACE(c.args.back());
        unit::resetState();
        Outcome o = readArgs(c.args);
        EXPECT_EQ(o.code, -1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(state.drawPolicy, c.policy);
        EXPECT_EQ(state.drawPolicySet, 1);
    }
    // The word must match as a whole and follow a separator: "bayes2" is not taken for its
    // beginning, and "-sbayes" is refused although "-s:pool" passes.
    for (const char* arg : {"-s", "-s=", "-s=caso", "-sbayes", "-s=bayes2"}) {
        SCOPED_TRACE(arg);
        unit::resetState();
        Outcome o = readArgs({arg});
        EXPECT_EQ(o.code, 255);
        EXPECT_EQ(o.out, std::string("\nErrore: valore non valido nello switch ") + arg + " (pool o bayes)\n");
    }
    unit::resetState();
    EXPECT_EQ(state.drawPolicy, 0);  // the pool's draw unless -s says otherwise
    EXPECT_EQ(state.drawPolicySet, 0);
}

// The switches the table marks as kept in the side file are the ones with a
// row in the kept table, each once; no other switch has a row there.
TEST(SwitchTableTest, TheSwitchesMarkedKeptAreTheOnesWithAKeptRow) {
    std::string marked, rows;
    for (const SwitchRule& rule : switchRules())
        if (rule.kept == KeptIn::sideFile) {
            marked += rule.letter;
            // Looks the letter up as well, so a marked switch without a row is named by its letter
            // and not just seen as a difference between two strings.
            EXPECT_NE(keptSwitch(rule.letter), nullptr) << rule.letter;
        }
    // Rows whose letter is the null character belong to no switch and are left out of the
    // comparison.
    for (const KeptRow& kept : keptRows())
        if (kept.letter != '\0') rows += kept.letter;
    // Sorting makes the order of the two tables irrelevant but keeps duplicates: a letter listed
    // twice in one table makes its string longer and the comparison fails.
    std::sort(marked.begin(), marked.end());
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(marked, rows);
    // Pins the set itself. The comparison above would still pass if a letter were dropped from
    // both tables at once.
    EXPECT_EQ(rows, "elpswx");
}

}  // namespace

// -x alone stops at 95 %, -x=c at c to a tenth, from 80 to 99.9.
TEST_F(SwitchesTest, StopTakesItsConfidenceInTenths) {
    // The confidence is kept as a whole number of tenths, so 97.5 becomes 975 and can be compared
    // exactly, without floating-point rounding.
    const std::pair<const char*, int> cases[] = {{"-x", 950}, {"-X", 950}, {"-x=80", 800}, {"-x=99.9", 999}, {"-x=97.5", 975}};
    for (const auto& [arg, tenths] : cases) {
        SCOPED_TRACE(arg);
        unit::resetState();
        Outcome o = readArgs({arg});
        EXPECT_EQ(o.code, -1);
        EXPECT_EQ(state.stopTenths, tenths);
        EXPECT_EQ(state.stopSet, 1);
    }
}

// -e=P takes its points to a tenth, from 0 to 20; anything else is refused
// naming the switch, before any file is touched.
TEST_F(SwitchesTest, ToleranceTakesItsPointsInTenths) {
    // "-e=0" is a real choice and not an absent one: its tenths equal the initial 0, and
    // toleranceSet is what marks it as given.
    const std::pair<const char*, int> cases[] = {{"-e=0", 0}, {"-e=1", 10}, {"-E=2.5", 25}, {"-e=0.5", 5}, {"-e=20", 200}};
    for (const auto& [arg, tenths] : cases) {
        SCOPED_TRACE(arg);
        unit::resetState();
        Outcome o = readArgs({arg});
        EXPECT_EQ(o.code, -1);
        EXPECT_EQ(state.toleranceTenths, tenths);
        EXPECT_EQ(state.toleranceSet, 1);
    }
    // Unlike -x, a bare -e has no default and is refused. A decimal part needs a digit on both
    // sides of a point, and one digit at most: "1.", ".5", "1.25" and "1,5" all fail. 20.1 lies
    // one tenth above the limit.
    for (const char* arg : {"-e", "-e=", "-e1", "-e=21", "-e=20.1", "-e=-1", "-e=1.25", "-e=1.", "-e=.5", "-e=x", "-e=1,5"}) {
        SCOPED_TRACE(arg);
        unit::resetState();
        Outcome o = readArgs({arg});
        EXPECT_EQ(o.code, 255);
        EXPECT_EQ(o.out, std::string("\nErrore: valore non valido nello switch ") + arg + " (da 0 a 20)\n");
    }
    unit::resetState();
    EXPECT_EQ(state.toleranceTenths, 0);
    EXPECT_EQ(state.toleranceSet, 0);
}
