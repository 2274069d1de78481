// Remote commands end-to-end: what `tornix save|quit|agg [nometorneo]`
// writes, and what a tournament running in the background does with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;

namespace {

constexpr auto npos = std::string::npos;

const std::string bannerStart = "\n\n\n\n\nCROBOTS Tornix v1.0 - metodo Sarvel\n";

// "prova": a 4vs4 tournament of eight robots, 35 entries of one match. With
// the game slowed down it runs for seconds, while a command takes effect
// after at most one entry.
void layOutLongTournament(const TempDir& dir) { layOutProvaTournament(dir, 7, 1); }

const RunOptions slowGame = {.env = {{"CROBOTS_MATCH_MS", "100"}}};
constexpr long scheduleLength = 35;

// The entries done that a report file names, or -1 while it is not (yet)
// complete.
long reportedDone(const std::string& report) {
    const std::string head = " Migliori valori dopo ";
    if (report.rfind(head, 0) != 0 || report.find("):\r\n") == npos) return -1;
    return std::stol(report.substr(head.size()));
}

// The entries done that a save records (row 12 of a 4vs4 save of eight robots).
long savedDone(const std::string& save) {
    std::vector<std::string> rows = dosRows(save);
    long remaining = std::stol(rows.at(12));
    return std::stol(rows.at(13 + remaining * 4));
}

}  // namespace

struct SendCase {
    std::vector<std::string> args;
    std::vector<std::string> directories;  // present before the sender runs
    int exitCode;
    std::string file;   // the command file it leaves
    std::string bytes;  // and its content
    std::string message;
    bool marked = true;  // the directories hold a tournament's mark
    bool held = true;    // and its program runs, holding the mark's lock
};

void PrintTo(const SendCase& c, std::ostream* os) {
    *os << "tornix";
    for (const std::string& a : c.args) *os << " \"" << a << "\"";
}

class Sender : public ::testing::TestWithParam<SendCase> {};

TEST_P(Sender, WritesTheWordWhereTheNameSays) {
    const SendCase& c = GetParam();
    TempDir dir;
    std::vector<std::string> expectedTree;
    std::vector<std::unique_ptr<HeldMark>> running;
    for (const std::string& d : c.directories) {
        std::filesystem::create_directory(dir / d);
        expectedTree.push_back(d + "/");
        if (c.marked) {
            if (c.held) running.push_back(std::make_unique<HeldMark>(dir / d));
            else writeFile(dir / (d + "/tornix.run"), d + "\n");  // as a killed tournament left it
            expectedTree.push_back(d + "/tornix.run");
        }
    }
    if (!c.file.empty()) expectedTree.push_back(c.file);
    std::sort(expectedTree.begin(), expectedTree.end());
    RunResult r = tornix(dir.path(), c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    // The banner comes first, even when a -q follows: no switch is read.
    EXPECT_EQ(r.out.rfind(bannerStart, 0), 0u) << r.out;
    EXPECT_TRUE(r.out.size() >= c.message.size() && r.out.compare(r.out.size() - c.message.size(), npos, c.message) == 0)
        << r.out;
    // Nothing else is left behind, no temporary file either.
    EXPECT_EQ(listTree(dir.path()), expectedTree);
    if (!c.file.empty()) {
        EXPECT_EQ(readFile(dir / c.file), c.bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Invocations, Sender,
    ::testing::Values(
        SendCase{{"save", "torneo"}, {"torneo"}, 0, "torneo/cmnd", "save\r\n", "\n\n\n\nInviato comando save\n"},
        SendCase{{"save", "torneo/"}, {"torneo"}, 0, "torneo/cmnd", "save\r\n", "Inviato comando save\n"},
        SendCase{{"quit", "torneo", "altro"}, {"torneo"}, 0, "torneo/cmnd", "quit\r\n", "Inviato comando quit\n"},
        SendCase{{"agg", "torneo"}, {"torneo"}, 0, "torneo/cmnd", "aggiorna\r\n", "Inviato comando aggiorna\n"},
        SendCase{{"quit"}, {}, 0, "cmnd", "quit\r\n", "Inviato comando quit\n"},
        SendCase{{"save"}, {}, 0, "cmnd", "save\r\n", "Inviato comando save\n"},
        // An empty name names no tournament.
        SendCase{{"save", ""}, {}, 0, "cmnd", "save\r\n", "Inviato comando save\n"},
        SendCase{{"save", "-q"}, {"-q"}, 0, "-q/cmnd", "save\r\n", "Inviato comando save\n"},
        SendCase{{"agg"}, {}, 255, "", "", "Errore\nSpecificare il nome del torneo\n"},
        SendCase{{"agg", ""}, {}, 255, "", "", "Errore\nSpecificare il nome del torneo\n"},
        SendCase{{"save", "nessuno"}, {}, 255, "", "", "Errore\nFile nessuno/cmnd non creato\nNessun torneo in corso nella directory nessuno\n"},
        SendCase{{"agg", "nessuno/"}, {}, 255, "", "", "Errore\nFile nessuno/cmnd non creato\nNessun torneo in corso nella directory nessuno/\n"},
        // A directory of the name without the mark holds no tournament: its
        // own file called cmnd is not touched.
        SendCase{{"save", "altro"}, {"altro"}, 255, "", "", "Errore\nFile altro/cmnd non creato\nNessun torneo in corso nella directory altro\n", false},
        // A mark whose lock nobody holds was left by a tournament that no
        // longer runs: nothing is written there either.
        SendCase{{"quit", "torneo"}, {"torneo"}, 255, "", "", "Errore\nFile torneo/cmnd non creato\nNessun torneo in corso nella directory torneo\n", true, false}));

TEST(Sender, PathOfAtMost127CharactersIsWritten) {
    for (std::string name : {std::string(122, 'n'), std::string(122, 'n') + "/"}) {
        TempDir dir;
        std::filesystem::create_directory(dir / std::string(122, 'n'));
        HeldMark running(dir / std::string(122, 'n'));
        RunResult r = tornix(dir.path(), {"save", name});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(readFile(dir / (std::string(122, 'n') + "/cmnd")), "save\r\n");
    }
}

TEST(Sender, LongerPathIsRefused) {
    for (std::size_t length : {123u, 1000u}) {
        TempDir dir;
        std::string name(length, 'n');
        if (length < 255) std::filesystem::create_directory(dir / name);
        RunResult r = tornix(dir.path(), {"quit", name});
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_NE(r.out.find("\nErrore: il percorso del torneo troppo lungo (max 127 caratteri)\n"), npos) << r.out;
        EXPECT_EQ(listTree(dir.path()), length < 255 ? std::vector<std::string>{name + "/"} : std::vector<std::string>{});
    }
}

TEST(Sender, OtherWordsStartATournament) {
    for (const char* word : {"Save", "aggiorna", "QUIT"}) {
        TempDir dir;
        std::filesystem::create_directory(dir / "torneo");
        // The word is a command file name like any other; "torneo" is the
        // last one named, and there is no torneo.rob.
        RunResult r = tornix(dir.path(), {word, "torneo", "-q"});
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_EQ(r.out, "Errore - digitare tornix ? per ottenere l'aiuto\n") << word;
        EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{"torneo/"});
    }
}

struct StopCase {
    std::vector<std::string> sender;
    bool saved;
    std::string sharedFile;  // a command sent to StartDir stays there: its bytes
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << "tornix";
    for (const std::string& a : c.sender) *os << " " << a;
}

class RunningTournament : public ::testing::TestWithParam<StopCase> {};

TEST_P(RunningTournament, StopsAtTheNextLook) {
    const StopCase& c = GetParam();
    TempDir dir;
    layOutLongTournament(dir);
    Background game(dir.path(), TORNIX_BIN, {"-q", "prova"}, slowGame);
    ASSERT_TRUE(waitUntil([&] { return exists(dir / "prova/tornix.run"); }));
    RunResult sent = tornix(dir.path(), c.sender);
    ASSERT_EQ(sent.exitCode, 0) << sent.out;
    RunResult r = game.wait();
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_FALSE(exists(dir / "prova"));
    long done = reportedDone(readFile(dir / "prova.sco"));
    EXPECT_GE(done, 1);
    EXPECT_LT(done, scheduleLength);
    EXPECT_EQ(exists(dir / "prova.dat"), c.saved);
    EXPECT_EQ(exists(dir / "prova.mes"), c.saved);
    if (c.saved) {
        EXPECT_EQ(savedDone(readFile(dir / "prova.dat")), done);
    }
    EXPECT_EQ(exists(dir / "cmnd"), !c.sharedFile.empty());
    if (c.sharedFile.empty()) return;

    // The shared file stays until the next tournament started here deletes
    // it: a short one of a single entry then plays to its end.
    EXPECT_EQ(readFile(dir / "cmnd"), c.sharedFile);
    writeFile(dir / "corto.rob", "2\n1\nprova.pr\na.r\n");
    writeFile(dir / "corto.mem", "37\n");
    RunResult next = tornix(dir.path(), {"-q", "-f", "corto"});
    EXPECT_EQ(next.exitCode, 0) << next.out;
    EXPECT_EQ(reportedDone(readFile(dir / "corto.sco")), 1);
    EXPECT_FALSE(exists(dir / "corto.dat"));
    EXPECT_FALSE(exists(dir / "cmnd"));
}

INSTANTIATE_TEST_SUITE_P(Commands, RunningTournament,
                         ::testing::Values(StopCase{{"save", "prova"}, true, ""}, StopCase{{"save", "prova/"}, true, ""},
                                           StopCase{{"quit", "prova"}, false, ""}, StopCase{{"save"}, true, "save\r\n"},
                                           StopCase{{"quit"}, false, "quit\r\n"}));

TEST(RunningTournament, RefreshGoesOnPlaying) {
    TempDir dir;
    layOutLongTournament(dir);
    // A resumed schedule keeps the refresh interval of its save: with 1000
    // no refresh comes by itself, and with D= every refresh writes the
    // report file, which names the entries done at that moment.
    std::string save = "9\r\n0\r\n8\r\n1\r\nprova.pr\r\n";
    for (char name = 'a'; name < 'h'; ++name) save += std::string(1, name) + ".r\r\n";
    save += std::to_string(scheduleLength - 1) + "\r\n";
    bool first = true;
    for (int j = 1; j < 8; ++j)
        for (int k = j + 1; k < 8; ++k)
            for (int l = k + 1; l < 8; ++l) {
                if (!first) save += "0\r\n" + std::to_string(j) + "\r\n" + std::to_string(k) + "\r\n" + std::to_string(l) + "\r\n";
                first = false;
            }
    writeFile(dir / "prova.dat", save + "1\r\nM=1000\r\nD=out.sco\r\n");
    writeFile(dir / "prova.mes", "37\r\n");

    Background game(dir.path(), TORNIX_BIN, {"-q", "prova"}, slowGame);
    ASSERT_TRUE(waitUntil([&] { return exists(dir / "prova/tornix.run"); }));
    ASSERT_EQ(tornix(dir.path(), {"agg", "prova"}).exitCode, 0);
    // The file is deleted once read, after the refresh.
    ASSERT_TRUE(waitUntil([&] { return !exists(dir / "prova/cmnd"); }));
    ASSERT_TRUE(waitUntil([&] { return reportedDone(readFile(dir / "out.sco")) >= 2; }));
    long before = reportedDone(readFile(dir / "out.sco"));
    EXPECT_LT(before, scheduleLength);
    // A second refresh comes at a later look: the tournament went on.
    ASSERT_EQ(tornix(dir.path(), {"agg", "prova"}).exitCode, 0);
    ASSERT_TRUE(waitUntil([&] { return !exists(dir / "prova/cmnd"); }));
    ASSERT_TRUE(waitUntil([&] { return reportedDone(readFile(dir / "out.sco")) > before; }));
    ASSERT_EQ(tornix(dir.path(), {"quit", "prova"}).exitCode, 0);
    RunResult r = game.wait();
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_LT(reportedDone(readFile(dir / "out.sco")), scheduleLength);
    EXPECT_FALSE(exists(dir / "prova.dat"));
    EXPECT_FALSE(exists(dir / "prova"));
}
