// Set-up end-to-end: robots staged into the WorkDir, the guard of an existing
// WorkDir, the staged tools and the patched game copy, and every set-up stop
// with what it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t patchableLength = 60224;
constexpr int patchRecords = 1056;

std::string lines(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& w : words) text += w + "\n";
    return text;
}

// The tools, the robot under test t.pr, the opponents a.r and b.r, one value,
// and a command file naming `robots` with one match per pairing.
void layOutTournament(const TempDir& dir, const std::vector<std::string>& robots) {
    layOutTools(dir.path(), true);
    writeFile(dir / "t.pr", "/* strength: mem */\n");
    writeFile(dir / "a.r", "/* strength: 10 */\n");
    writeFile(dir / "b.r", "/* strength: 20 */\n");
    writeFile(dir / "torneo.mem", "40\n");
    writeFile(dir / "torneo.rob", std::to_string(robots.size()) + "\n1\n" + lines(robots));
}

// Our own game: a shell script that runs `body` in the WorkDir and prints the
// fixed report `reportName`, padded by a comment after its end to `length`
// bytes. Gives the offset where the padding's filler letters begin.
std::size_t writeScriptGame(const std::string& path, const std::string& body, const std::string& reportName,
                            std::size_t length) {
    std::string text = "#!/bin/sh\n" + body + "cat '" + fixture(reportName) + "'\nexit 0\n#";
    std::size_t filler = text.size();
    text += std::string(length - text.size() - 1, 'a') + "\n";
    writeFile(path, text);
    makeRunnable(path);
    return filler;
}

// A patch.dat whose records replace every other filler letter from `from` on
// with capitals; gives the game as the patch should leave it.
std::string writePatchFor(const std::string& path, const std::string& game, std::size_t from) {
    std::string records, patched = game;
    for (int k = 0; k < patchRecords; ++k) {
        uint32_t at = static_cast<uint32_t>(from + 2 * k);
        char replacement = static_cast<char>('A' + k % 26);
        for (int b = 0; b < 4; ++b) records += static_cast<char>((at >> (8 * b)) & 0xff);
        records += replacement;
        patched[at] = replacement;
    }
    writeFile(path, records);
    return patched;
}

// The game arguments of a Face2Face run with its two seats exchanged.
std::string seatsExchanged(const std::string& run) {
    std::size_t last = run.rfind(' '), first = run.rfind(' ', last - 1);
    return run.substr(0, first + 1) + run.substr(last + 1) + " " + run.substr(first + 1, last - first - 1);
}

// Whether `recorded` holds, a line per run, exactly the runs `runs`: in any
// order, each with its two seats either way round.
bool playedAsOneOf(const std::string& recorded, const std::vector<std::string>& runs) {
    std::vector<std::string> played;
    for (std::size_t at = 0, end; (end = recorded.find('\n', at)) != std::string::npos; at = end + 1)
        played.push_back(recorded.substr(at, end - at));
    for (const auto& run : runs) {
        auto it = std::find_if(played.begin(), played.end(),
                               [&](const std::string& line) { return line == run || line == seatsExchanged(run); });
        if (it == played.end()) return false;
        played.erase(it);
    }
    return played.empty();
}

// What a game script records: its arguments, one run per line, and a copy
// of itself as staged.
const std::string recordingBody =
    "echo \"$*\" >> ../args.txt\n"
    "cp \"$0\" ../staged-game\n";

TEST(Staging, PatchedGameCopyDiffersOnlyAtThePatchRecords) {
    TempDir dir;
    layOutTournament(dir, {"t.pr", "a.r"});
    std::size_t filler = writeScriptGame(dir / "crobots.exe", recordingBody, "f2f-both-win.txt", patchableLength);
    std::string game = readFile(dir / "crobots.exe");
    std::string patched = writePatchFor(dir / "patch.dat", game, filler);
    ASSERT_EQ(game.size(), patchableLength);
    ASSERT_EQ(readFile(dir / "patch.dat").size(), 5u * patchRecords);

    RunResult r = tornix(dir.path(), {"-q", "-f"});

    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "");  // no progress line for a patched game
    EXPECT_TRUE(readFile(dir / "staged-game") == patched);
    EXPECT_TRUE(playedAsOneOf(readFile(dir / "args.txt"), {"-l200000 -m0001 t.r a.r"})) << readFile(dir / "args.txt");
    EXPECT_EQ(readFile(dir / "crobots.exe"), game);  // StartDir's game is left as it was
}

TEST(Staging, UnpatchedGameIsCopiedAsItIsAndGetsTheQuietSwitch) {
    TempDir dir;
    layOutTournament(dir, {"t.pr", "a.r", "b.r"});
    writeScriptGame(dir / "crobots.exe", recordingBody, "f2f-both-win.txt", patchableLength + 1);
    std::string game = readFile(dir / "crobots.exe");

    RunResult r = tornix(dir.path(), {"-q", "-f"});

    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(readFile(dir / "staged-game") == game);
    EXPECT_TRUE(playedAsOneOf(readFile(dir / "args.txt"), {"-l200000 -m0001 -g t.r a.r", "-l200000 -m0001 -g t.r b.r"}))
        << readFile(dir / "args.txt");
    // The progress line is shown under -q too.
    EXPECT_NE(r.out.find("In corso: Match 1 su 2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("In corso: Match 2 su 2"), std::string::npos) << r.out;
}

TEST(Staging, KeepOrderOptionPlaysTheScheduleAsBuilt) {
    TempDir dir;
    layOutTournament(dir, {"t.pr", "a.r", "b.r", "c.r"});
    writeFile(dir / "c.r", "/* strength: 30 */\n");
    writeFile(dir / "torneo.rob", readFile(dir / "torneo.rob") + "O\n");
    writeScriptGame(dir / "crobots.exe", recordingBody, "f2f-both-win.txt", 1000);

    RunResult r = tornix(dir.path(), {"-q", "-f"});

    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::string args = readFile(dir / "args.txt");
    std::size_t a = args.find("a.r"), b = args.find("b.r"), c = args.find("c.r");
    EXPECT_TRUE(a < b && b < c && c != std::string::npos) << args;
    EXPECT_TRUE(playedAsOneOf(args, {"-l200000 -m0001 -g t.r a.r", "-l200000 -m0001 -g t.r b.r", "-l200000 -m0001 -g t.r c.r"}))
        << args;
}

// Entries with directories, a source opponent preprocessed at set-up, and
// the names that reach the game line.
TEST(Staging, RobotsAreStagedUnderTheirBareNames) {
    TempDir root;
    fs::create_directories(root / "start/robots");
    fs::create_directories(root / "robots");
    const std::string start = root / "start";
    layOutTools(start, true);
    writeFile(start + "/t.pr", "/* strength: mem */\n");
    writeFile(root / "robots/b.r", "/* strength: 20 */\n");
    writeFile(start + "/robots/c.r", "/* strength: 30 */\n");
    writeFile(start + "/my.bot.pr", "/* strength: 5 + mem */\n");
    writeFile(start + "/Z.R", "/* strength: 40 */\n");
    writeFile(start + "/torneo.mem", "40\n");
    writeFile(start + "/torneo.rob", "5 1\nt.pr ..\\robots\\b.r\nrobots/c.r\nmy.bot.pr Z.R\n");
    writeScriptGame(start + "/crobots.exe", "echo \"$*\" | tr ' ' '\\n' >> ../names.txt\nls > ../workdir.txt\n",
                    "f2f-both-win.txt", 1000);
    auto before = snapshot(root.path());

    RunResult r = tornix(start, {"-q", "-f"}, {.env = {{"LC_ALL", "C"}}});

    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::string names = readFile(start + "/names.txt");
    for (const char* name : {"t.r", "b.r", "c.r", "my.r", "Z.R"})
        EXPECT_NE(names.find(std::string("\n") + name + "\n"), std::string::npos) << name << " in\n" << names;
    EXPECT_EQ(names.find("/"), std::string::npos) << names;
    EXPECT_EQ(names.find("\\"), std::string::npos) << names;
    // Every run sees the opponents compiled and the robot under test built
    // afresh; the source copy of the opponent is gone.
    std::string listing = readFile(start + "/workdir.txt");
#ifdef _WIN32
    const std::string record;  // a job ends the programs there: no groups are noted
#else
    const std::string record = "tornix.gruppi\n";
#endif
    EXPECT_EQ(listing, "E\nL\nZ.R\nb.r\nc.r\ncrobots.exe\nmy.r\nppc.exe\nt.pr\nt.r\n" + record + "tornix.riserva\ntornix.run\n");
    auto after = snapshot(root.path());
    for (const char* added : {"start/names.txt", "start/workdir.txt", "start/torneo.sco", "start/torneo.csv", "start/torneo.svg",
                              "start/torneo.partite.csv"})
        after.erase(added);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(exists(start + "/torneo"));
}

struct RefusedRobot {
    const char* name;
    std::vector<std::string> robots;
    std::string out;
};

// Cases go by their names in test listings.
void PrintTo(const RefusedRobot& c, std::ostream* os) { *os << c.name; }

class RefusedRobots : public testing::TestWithParam<RefusedRobot> {};

TEST_P(RefusedRobots, StopTheSetUpAndTakeTheWorkDirAway) {
    const RefusedRobot& c = GetParam();
    TempDir dir;
    layOutTournament(dir, c.robots);
    writeFile(dir / "x.txt", "not a robot\n");
    writeFile(dir / "x.Pr", "/* strength: 10 */\n");
    writeFile(dir / "a<b.r", "/* strength: 10 */\n");
    fs::create_directory(dir / "sub.r");
    auto before = snapshot(dir.path());

    RunResult r = tornix(dir.path(), {"-q", "-f"});

    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, c.out);
    EXPECT_FALSE(exists(dir / "torneo"));
    EXPECT_EQ(snapshot(dir.path()), before);
}

const std::string compileError = "\nErrore nella compilazione\n";

INSTANTIATE_TEST_SUITE_P(
    Staging, RefusedRobots,
    testing::Values(
        RefusedRobot{"NotARobot", {"t.pr", "x.txt", "a.r"}, "Robot: x.txt \n" + compileError},
        RefusedRobot{"Missing", {"t.pr", "a.r", "nothere.r", "b.r"}, "Robot: nothere.r\n" + compileError},
        RefusedRobot{"Redirection", {"t.pr", "a<b.r"}, "Robot: a<b.r\n" + compileError},
        RefusedRobot{"FirstIsNoSource", {"a.r", "b.r", "t.pr"}, "Errore\n Il primo robot non e' del tipo *.pr\nRobot:a.r \n"},
        RefusedRobot{"CaseOfTheExtensionCounts", {"t.pr", "x.Pr"}, "Robot: x.Pr \n" + compileError},
        // Refused at the door: no directory is a robot.
        RefusedRobot{"Directory", {"t.pr", "sub.r"}, "\nErrore: sub.r non e' un file regolare\n"},
        // An entry naming the copy the other one would stage.
        RefusedRobot{"StagedUnderTheSameName", {"t.pr", "a.r", "torneo/a.r"},
                     "\nErrore: i robot a.r e torneo/a.r avrebbero lo stesso nome nella directory del torneo\n"}),
    [](const testing::TestParamInfo<RefusedRobot>& info) { return std::string(info.param.name); });

// A WorkDir of the tournament's name means another tournament is running.
const std::string workDirInUse =
    "E' in corso un'altro torneo nella directory torneo !\n"
    "\nSe la directory torneo e' stata creata da una esecuzione non andata a buon fine,\n"
    " eliminarla prima di lanciare Tornix v1.0 - metodo Sarvel\n"
    "\n\nAltrimenti utilizzare -d=xxxx per cambiare directory di destinazione\n";

TEST(Staging, SecondStartWhileTheFirstRunsTouchesNothingOfIt) {
    TempDir dir;
    layOutTournament(dir, {"t.pr", "a.r"});
    // The first tournament's game holds its first run until released.
    writeScriptGame(dir / "crobots.exe",
                    "touch ../running\nwhile [ ! -e ../release ]; do sleep 0.02; done\n", "f2f-both-win.txt", 1000);
    Background first(dir.path(), TORNIX_BIN, {"-q", "-f"});
    ASSERT_TRUE(waitUntil([&] { return exists(dir / "running"); }));
    auto running = snapshot(dir / "torneo");

    RunResult second = tornix(dir.path(), {"-q", "-f"});
    EXPECT_EQ(second.exitCode, 255);
    EXPECT_EQ(second.out, workDirInUse);
    EXPECT_EQ(snapshot(dir / "torneo"), running);

    // A save beside it (the one it was resumed from, say) is neither offered,
    // resumed, finished nor deleted: the refusal comes first.
    for (const char* file : {"torneo.dat", "torneo.mes", "torneo.esi", "torneo.conferma"}) writeFile(dir / file, "kept\n");
    const auto saved = snapshot(dir.path());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-f"}, std::vector<std::string>{"-q", "-f"}}) {
        RunResult refused = tornix(dir.path(), args, {.input = " N"});
        EXPECT_EQ(refused.exitCode, 255);
        EXPECT_EQ(refused.out.substr(refused.out.find("E' in corso")), workDirInUse) << refused.out;
        EXPECT_EQ(refused.out.find("salvataggio"), std::string::npos) << refused.out;
        EXPECT_EQ(snapshot(dir.path()), saved);
    }
    for (const char* file : {"torneo.dat", "torneo.mes", "torneo.esi", "torneo.conferma"}) fs::remove(dir / file);

    // A start whose command file is missing shows the usage and leaves it alone too.
    RunResult usage = tornix(dir.path(), {"-q", "-d=torneo", "missing.rob"});
    EXPECT_EQ(usage.exitCode, 255);
    EXPECT_EQ(usage.out, "Errore - digitare tornix ? per ottenere l'aiuto\n");
    EXPECT_EQ(snapshot(dir / "torneo"), running);

    writeFile(dir / "release", "");
    RunResult done = first.wait();
    EXPECT_EQ(done.exitCode, 0) << done.out;
    EXPECT_FALSE(exists(dir / "torneo"));
    EXPECT_TRUE(exists(dir / "torneo.sco"));
}

TEST(Staging, LeftoverWorkDirStopsTheStartUntouched) {
    TempDir dir;
    layOutTournament(dir, {"t.pr", "a.r"});
    fs::create_directory(dir / "torneo");
    writeFile(dir / "torneo/L", "from a run that went wrong\n");
    auto before = snapshot(dir.path());

    RunResult r = tornix(dir.path(), {"-q", "-f"});

    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, workDirInUse);
    EXPECT_EQ(snapshot(dir.path()), before);
    EXPECT_EQ(listTree(dir / "torneo"), std::vector<std::string>{"L"});
}

struct ToolCase {
    const char* name;
    bool patchable;
    std::string patchDat;  // "missing", or the length to give it
    const char* removed;   // a tool taken away, or nullptr
    std::string out;
};

// Cases go by their names in test listings.
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

class ToolStops : public testing::TestWithParam<ToolCase> {};

TEST_P(ToolStops, EndTheSetUpAndTakeTheWorkDirAway) {
    const ToolCase& c = GetParam();
    TempDir dir;
    layOutTournament(dir, {"t.pr", "a.r"});
    if (!c.patchable) {
        fs::remove(dir / "crobots.exe");  // MinGW's copy_file refuses to overwrite
        fs::copy_file(CROBOTS_BIN, dir / "crobots.exe");
    }
    if (c.patchDat == "missing") {
        fs::remove(dir / "patch.dat");
    } else {
        std::string patch = readFile(dir / "patch.dat");
        patch.resize(std::stoul(c.patchDat), 'x');
        writeFile(dir / "patch.dat", patch);
    }
    if (c.removed != nullptr) fs::remove(dir / c.removed);
    auto before = snapshot(dir.path());

    RunResult r = tornix(dir.path(), {"-q", "-f"});

    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, c.out);
    EXPECT_FALSE(exists(dir / "torneo"));
    EXPECT_EQ(snapshot(dir.path()), before);
}

const std::string newPatchWanted = "E' necesaria la nuova versione del file PATCH.DAT\n";

INSTANTIATE_TEST_SUITE_P(
    Staging, ToolStops,
    testing::Values(
        ToolCase{"PatchOneByteShort", true, "5279", nullptr, newPatchWanted},
        ToolCase{"PatchOneByteLong", true, "5281", nullptr, newPatchWanted},
        ToolCase{"PatchWrongForAnUnpatchedGameToo", false, "5279", nullptr, newPatchWanted},
        ToolCase{"PatchMissing", true, "missing", nullptr, "Il file PATCH.DAT deve essere nella directory corrente!\n"},
        ToolCase{"GameMissing", true, "5280", "crobots.exe", "Il file CROBOTS.EXE deve essere nella directory corrente!\n"},
        ToolCase{"PreprocessorMissing", true, "5280", "ppc.exe", "Il file PPC.EXE deve essere nella directory corrente!\n"}),
    [](const testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

TEST(Staging, OpponentSourceThatDoesNotPreprocessStopsTheSetUp) {
    TempDir dir;
    layOutTournament(dir, {"t.pr", "k.pr"});
    writeFile(dir / "k.pr", "/* strength: 10 */\n");
    writeFile(dir / "ppc.exe", "#!/bin/sh\nexit 1\n");
    makeRunnable(dir / "ppc.exe");

    RunResult r = tornix(dir.path(), {"-q", "-f"});

    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, "Errore nel file torneo.rob\no nell'utilizzo del preprocessore\n");
    EXPECT_FALSE(exists(dir / "torneo"));
}

}  // namespace
