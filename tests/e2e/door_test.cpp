// Starts refused at the door: every input that could never give a result, or
// that would hurt the user's files, is refused before anything is created.
// Each case runs in a fresh StartDir and checks the exit code, the one
// message that names the input at fault, that no WorkDir was made and that
// every file of StartDir is as it was, byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

using Prepare = std::function<void(const TempDir&)>;

struct Refusal {
    const char* name;
    Prepare prepare;                                 // after the standard tournament is laid out
    std::vector<std::string> args = {"-q", "-f"};
    std::string out;                                 // the whole screen
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

Prepare write(const std::string& name, const std::string& bytes) {
    return [=](const TempDir& dir) {
        fs::create_directories(fs::path(dir / name).parent_path());
        writeFile(dir / name, bytes);
    };
}

Prepare fifo(const std::string& name) {
    return [=](const TempDir& dir) {
        fs::remove(dir / name);
        ASSERT_EQ(mkfifo((dir / name).c_str(), 0644), 0);
    };
}

Prepare link(const std::string& name, const std::string& target) {
    return [=](const TempDir& dir) {
        fs::remove(dir / name);
        fs::create_symlink(target, dir / name);
    };
}

Prepare all(const std::vector<Prepare>& steps) {
    return [=](const TempDir& dir) {
        for (const auto& step : steps) step(dir);
    };
}

// A save of the standard tournament taken after its first entry.
Prepare save() {
    return all({write("torneo.dat", dosLines({"9", "1", "4", "1", "tuned.pr", "rook.r", "sniper.r", "counter.r", "2", "0",
                                                "2", "0", "3", "1"})),
                write("torneo.mes", dosLines({"35", "36", "37", "38", "39"}))});
}

std::string distinctValues(int count) {
    std::string values;
    for (int i = 0; i < count; ++i) values += std::to_string(100 + i) + " ";
    return values;
}

std::string unknownSwitch(const std::string& arg) { return "\nErrore: switch sconosciuto " + arg + "\n"; }

std::string badNumber(const std::string& arg, int lowest, int highest) {
    return "\nErrore: valore non valido nello switch " + arg + " (da " + std::to_string(lowest) + " a " +
           std::to_string(highest) + ")\n";
}

const std::string splitValue =
    "\nErrore: il file di memoria torneo.mem contiene un valore con un carattere non ammesso (virgola, virgolette o Ctrl-Z)\n";

std::string badValue(const std::string& value) {
    return "\nErrore: il file di memoria torneo.mem contiene il valore " + value +
           ", con un carattere non ammesso (< > | \\)\n";
}

std::string badTournamentName(const std::string& name) {
    return "\nErrore: il nome del torneo " + name + " contiene un carattere non ammesso (< >)\n";
}

std::string notRegular(const std::string& name) { return "\nErrore: " + name + " non e' un file regolare\n"; }

std::string reportOver(const std::string& report, const std::string& input) {
    return "\nErrore: il file dei risultati " + report + " sovrascriverebbe " + input + "\n";
}

std::string overTool(const std::string& file, const std::string& tournament, const std::string& tool) {
    return "\nErrore: il file " + file + " del torneo " + tournament + " sovrascriverebbe " + tool + "\n";
}

std::string tooFew(const std::string& mode, int robots, int needed) {
    return "\nErrore nel file torneo.rob\nTroppo pochi robot per la modalita' " + mode + ": " + std::to_string(robots) +
           " (min " + std::to_string(needed) + ")\n";
}

class AtTheDoor : public ::testing::TestWithParam<Refusal> {};

TEST_P(AtTheDoor, RefusesNamingTheInputAndCreatesNothing) {
    const Refusal& c = GetParam();
    TempDir dir;
    layOutStandardTournament(dir);
    writeFile(dir / "x.txt", "a file of the user's\n");
    writeFile(dir / "torneo.sco", "the standings of an earlier tournament\n");
    if (c.prepare) c.prepare(dir);
    auto before = snapshot(dir.path());
    auto tree = listTree(dir.path());

    RunResult r = tornix(dir.path(), c.args, {.timeoutSeconds = 20});

    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, c.out);
    EXPECT_FALSE(fs::exists(dir / "torneo")) << "a WorkDir was made";
    EXPECT_EQ(listTree(dir.path()), tree);
    EXPECT_EQ(snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Door, AtTheDoor,
    ::testing::Values(
        // Switches: an unknown letter no longer rewrites the report unasked.
        Refusal{"UnknownSwitch", nullptr, {"-q", "-z"}, unknownSwitch("-z")},
        Refusal{"UnknownSwitchAfterGoodOnes", nullptr, {"-q", "-f", "-t", "-z=4"}, unknownSwitch("-z=4")},
        Refusal{"LongSwitch", nullptr, {"--quiet"}, unknownSwitch("--quiet")},
        Refusal{"MatchesWithoutNumber", nullptr, {"-q", "-m"}, badNumber("-m", 1, 32767)},
        Refusal{"MatchesZero", nullptr, {"-q", "-m=0"}, badNumber("-m=0", 1, 32767)},
        Refusal{"MatchesNegative", nullptr, {"-q", "-m=-2"}, badNumber("-m=-2", 1, 32767)},
        Refusal{"TwoPhaseWithoutNumber", nullptr, {"-q", "-a=x"}, badNumber("-a=x", 0, 32767)},
        Refusal{"WinAbovePool", nullptr, {"-q", "-w=19001"}, badNumber("-w=19001", 0, 19000)},
        Refusal{"DrawNegative", nullptr, {"-q", "-p=-1"}, badNumber("-p=-1", 0, 19000)},
        Refusal{"LossWithoutNumber", nullptr, {"-q", "-l="}, badNumber("-l=", 0, 19000)},
        // Values the preprocessor's line would take as redirections or paths.
        Refusal{"ValueRedirectingOutput", write("torneo.mem", "37 >../x.txt 38\n"), {"-q", "-f"}, badValue(">../x.txt")},
        Refusal{"ValueRedirectingInput", write("torneo.mem", "37\n<x.txt\n"), {"-q", "-f"}, badValue("<x.txt")},
        Refusal{"ValueWithAPipe", write("torneo.mem", "3|7\n"), {"-q", "-f"}, badValue("3|7")},
        Refusal{"ValueWithABackslash", write("torneo.mem", "..\\37\n"), {"-q", "-f"}, badValue("..\\37")},
        // Values the preprocessor's line would end or split: the robot would be built with another one.
        Refusal{"ValueWithAComma", write("torneo.mem", "37 3,7\n"), {"-q", "-f"}, splitValue},
        Refusal{"ValueWithAQuote", write("torneo.mem", "37 \"37\"\n"), {"-q", "-f"}, splitValue},
        Refusal{"ValueWithACtrlZ", write("torneo.mem", "37 3\x1a\n"), {"-q", "-f"}, splitValue},
        // A file of NUL bytes (or a UTF-16 one) is told as such, not as a long value.
        Refusal{"ValuesOfNullBytes", write("torneo.mem", std::string(64, '\0')), {"-q", "-f"},
                "\nErrore: il file di memoria torneo.mem contiene un carattere nullo\n"},
        // A tournament name stands on the copy and preprocessor lines: "<" or ">"
        // there would read or replace a file of StartDir.
        Refusal{"TournamentNameRedirectingOutput", write("x>y.mem", "37\n"), {"-q", "-f", "-d=x>y"},
                badTournamentName("x>y")},
        Refusal{"CommandFileNameRedirectingInput",
                all({write("a<x.txt.rob", "4\n1\ntuned.pr\nrook.r\nsniper.r\ncounter.r\n"), write("a<x.mem", "37\n")}),
                {"-q", "-f", "a<x.txt.rob"}, badTournamentName("a<x")},
        Refusal{"FortyOneDistinctValues", write("torneo.mem", distinctValues(41)), {"-q", "-f"},
                "\nErrore: il file di memoria torneo.mem contiene piu' di 40 valori diversi\n"},
        // Inputs that are no regular files.
        Refusal{"ValueFileLinkedToAnEndlessDevice", link("torneo.mem", "/dev/zero"), {"-q", "-f"}, notRegular("torneo.mem")},
        Refusal{"ValueFileAFifo", fifo("torneo.mem"), {"-q", "-f"}, notRegular("torneo.mem")},
        Refusal{"CommandFileAFifo", fifo("torneo.rob"), {"-q", "-f"}, notRegular("torneo.rob")},
        Refusal{"RobotAFifo", fifo("sniper.r"), {"-q", "-f"}, notRegular("sniper.r")},
        Refusal{"RobotUnderTestAFifo", fifo("tuned.pr"), {"-q", "-f"}, notRegular("tuned.pr")},
        Refusal{"GameAFifo", fifo("crobots.exe"), {"-q", "-f"}, notRegular("crobots.exe")},
        Refusal{"PatchADevice", link("patch.dat", "/dev/zero"), {"-q", "-f"}, notRegular("patch.dat")},
        Refusal{"SaveFileAFifo", fifo("torneo.dat"), {"-q"}, notRegular("torneo.dat")},
        Refusal{"PoolFileOfASaveAFifo", all({save(), fifo("torneo.mes")}), {"-q"}, notRegular("torneo.mes")},
        Refusal{"SideFileOfASaveADirectory",
                all({save(), [](const TempDir& dir) { fs::create_directory(dir / "torneo.esi"); }}), {"-q"},
                notRegular("torneo.esi")},
        // Two robots staged under one name.
        Refusal{"TwoRobotsOfOneName",
                all({write("sub/sniper.r", "/* strength: 5 */\n"),
                     write("torneo.rob", "4\n1\ntuned.pr\nsniper.r\nrook.r\nsub\\sniper.r\n")}),
                {"-q", "-f"},
                "\nErrore: i robot sniper.r e sub\\sniper.r avrebbero lo stesso nome nella directory del torneo\n"},
        Refusal{"TwoRobotsOfOneNameOneThroughTheWorkDir",
                all({write("sub/sniper.r", "/* strength: 5 */\n"),
                     write("torneo.rob", "3\n1\ntuned.pr\nsub/sniper.r\ntorneo/../sniper.r\n")}),
                {"-q", "-f"},
                "\nErrore: i robot sub/sniper.r e torneo/../sniper.r avrebbero lo stesso nome nella directory del torneo\n"},
        // A robot that is not there is reported as missing, whatever its name.
        Refusal{"MissingRobotOfATakenName", write("torneo.rob", "3\n1\ntuned.pr\nsniper.r\nsub\\sniper.r\n"), {"-q", "-f"},
                "Robot: sub\\sniper.r\n\nErrore nella compilazione\n"},
        Refusal{"MissingOpponentOfTheTestedRobotsName", write("torneo.rob", "2\n1\ntuned.pr\nsub/tuned.r\n"), {"-q", "-f"},
                "Robot: sub/tuned.r\n\nErrore nella compilazione\n"},
        Refusal{"OpponentSourceOverACompiledOpponent",
                all({write("rook.pr", "/* strength: 5 */\n"), write("torneo.rob", "3\n1\ntuned.pr\nrook.r\nrook.pr\n")}),
                {"-q", "-f"},
                "\nErrore: i robot rook.r e rook.pr avrebbero lo stesso nome nella directory del torneo\n"},
        Refusal{"OpponentTakingTheTestedRobotsName",
                all({write("sub/tuned.r", "/* strength: 5 */\n"), write("torneo.rob", "2\n1\ntuned.pr\nsub/tuned.r\n")}),
                {"-q", "-f"}, "\nErrore: il robot sub/tuned.r prende il nome del robot in prova tuned.pr\n"},
        // A first robot that is no source is refused in the words kept for
        // it, also when it is seated twice.
        Refusal{"RobotUnderTestNoSourceSeatedTwice", write("torneo.rob", "3\n1\nrook.r\nrook.r\nsniper.r\n"), {"-q", "-f"},
                "Errore\n Il primo robot non e' del tipo *.pr\nRobot:rook.r \n"},
        // Output over input, and a report that could never be written.
        Refusal{"ReportOverTheCommandFile", nullptr, {"-q", "-f", "-d=torneo.rob"}, reportOver("torneo.rob", "torneo.rob")},
        Refusal{"ReportOverTheValueFile", nullptr, {"-q", "-f", "-d=torneo.mem"}, reportOver("torneo.mem", "torneo.mem")},
        Refusal{"ReportOverTheRobotUnderTest", write("torneo.rob", "4\n1\ntuned.pr\nrook.r\nsniper.r\ncounter.r\nD=tuned.pr\n"),
                {"-q", "-f"}, reportOver("tuned.pr", "tuned.pr")},
        Refusal{"ReportOverTheLog", write("torneo.rob", "4\n1\ntuned.pr\nrook.r\nsniper.r\ncounter.r\nD=torneo.log\n"),
                {"-q", "-f"}, reportOver("torneo.log", "torneo.log")},
        Refusal{"ReportOverTheSave", nullptr, {"-q", "-f", "-d=torneo.dat"}, reportOver("torneo.dat", "torneo.dat")},
        // The per-value files would replace the report, or the report the side file of a save.
        Refusal{"ReportOverTheValueTable", nullptr, {"-q", "-f", "-d=torneo.csv"}, reportOver("torneo.csv", "torneo.csv")},
        Refusal{"ReportOverTheValueChart", nullptr, {"-q", "-f", "-d=torneo.svg"}, reportOver("torneo.svg", "torneo.svg")},
        Refusal{"ReportOverTheSideFile", nullptr, {"-q", "-f", "-d=torneo.esi"}, reportOver("torneo.esi", "torneo.esi")},
        Refusal{"ReportOverTheRunTable", nullptr, {"-q", "-f", "-d=torneo.partite.csv"},
                reportOver("torneo.partite.csv", "torneo.partite.csv")},
        // Found only once the WorkDir is made, which the stop takes away again.
        Refusal{"RunTableADirectory", [](const TempDir& dir) { fs::create_directory(dir / "torneo.partite.csv"); },
                {"-q", "-f"}, "\n\nNon riesco a creare il file torneo.partite.csv.\n"},
        Refusal{"ReportOverTheGameThroughAPath",
                write("torneo.rob", "4\n1\ntuned.pr\nrook.r\nsniper.r\ncounter.r\nD=sub/../crobots.exe\n"), {"-q", "-f"},
                reportOver("sub/../crobots.exe", "crobots.exe")},
        Refusal{"ReportInAMissingDirectory", nullptr, {"-q", "-f", "-d=altrove/torneo"},
                "\nErrore: la directory del file dei risultati altrove/torneo.sco non esiste\n"},
        // A tournament whose own files would be a tool of StartDir, its name
        // compared as DOS compares names: "patch" would take the game's
        // patch.dat for its save.
        Refusal{"TournamentNamedPatch", nullptr, {"-q", "-f", "-d=patch"}, overTool("patch.dat", "patch", "patch.dat")},
        Refusal{"ReportNamedPatchDat", nullptr, {"-q", "-f", "-d=patch.dat"}, overTool("patch.dat", "patch", "patch.dat")},
        Refusal{"TournamentNamedPatchInCapitals", nullptr, {"-q", "-f", "-d=PATCH.txt"},
                overTool("PATCH.dat", "PATCH", "patch.dat")},
        Refusal{"CommandFileNamedPatch",
                all({write("Patch.rob", "4\n1\ntuned.pr\nrook.r\nsniper.r\ncounter.r\n"), write("Patch.mem", "37\n")}),
                {"-q", "-f", "Patch"}, overTool("Patch.dat", "Patch", "patch.dat")},
        Refusal{"ReportNamedLikeTheGame", nullptr, {"-q", "-f", "-d=Crobots.EXE"},
                overTool("Crobots.EXE", "Crobots", "crobots.exe")},
        Refusal{"ReportOptionNamedLikeThePreprocessor",
                write("torneo.rob", "4\n1\ntuned.pr\nrook.r\nsniper.r\ncounter.r\nD=PPC.EXE\n"), {"-q", "-f"},
                overTool("PPC.EXE", "torneo", "ppc.exe")},
        // Too few robots for the mode: nothing would be played.
        Refusal{"ThreeRobotsFourVsFour", write("torneo.rob", "3\n1\ntuned.pr\nrook.r\nsniper.r\n"), {"-q"},
                tooFew("4vs4", 3, 4)},
        Refusal{"OneRobotFaceToFace", write("torneo.rob", "1\n1\ntuned.pr\n"), {"-q", "-f"}, tooFew("Face2Face", 1, 2)},
        Refusal{"ThreeRobotsTwoPhases", write("torneo.rob", "3\n1\ntuned.pr\nrook.r\nsniper.r\n"), {"-q", "-a"},
                tooFew("4vs4", 3, 4)}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// What is allowed stays allowed: one robot seated twice, and a link to a
// regular file (players link crobots.exe to the game they built).
TEST(Door, SameRobotTwiceAndLinkedToolsStillPlay) {
    TempDir dir;
    layOutStandardTournament(dir);
    writeFile(dir / "torneo.rob", "3\n1\ntuned.pr\nrook.r\nrook.r\n");
    fs::rename(dir / "crobots.exe", dir / "game.bin");
    fs::create_symlink("game.bin", dir / "crobots.exe");
    RunResult r = tornix(dir.path(), {"-q", "-f"}, {.env = {{"CROBOTS_INSTANT", "1"}}});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(exists(dir / "torneo.sco"));
    EXPECT_FALSE(exists(dir / "torneo"));
}

// -h, --help and -? show the usage screens and end with 0, touching no file
// (not even the shared command file that a start would delete).
TEST(Door, HelpShowsTheUsageScreensAndTouchesNothing) {
    for (const char* help : {"-h", "--help", "-?"}) {
        SCOPED_TRACE(help);
        TempDir dir;
        layOutStandardTournament(dir);
        writeFile(dir / "cmnd", "quit\r\n");
        auto before = snapshot(dir.path());
        RunResult r = tornix(dir.path(), {"-q", help});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out.rfind("Uso: tornix [switches] [file di comando[.rob]]\n", 0), 0u) << r.out;
        EXPECT_TRUE(r.out.ends_with("DEVE essere quello da testare\n\n Premi un tasto\n")) << r.out;
        EXPECT_EQ(snapshot(dir.path()), before);
        EXPECT_FALSE(exists(dir / "torneo"));
    }
}

// A StartDir where no directory can be made: the reason, not "another
// tournament is running".
TEST(Door, WorkDirThatCannotBeMadeIsReportedWithItsReason) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    TempDir dir;
    layOutStandardTournament(dir);
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    RunResult r = tornix(dir.path(), {"-q", "-f"});
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, "\nErrore: non riesco a creare la directory torneo\npermesso negato\n");
}

}  // namespace
