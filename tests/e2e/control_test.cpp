// Steering a running tournament end-to-end: keys on standard input, "cmnd"
// files in the WorkDir and in StartDir, a second tornix sending a command,
// the save they ask for, and the counting program with its log prompt.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

RunOptions alwaysWins(const std::string& input = "") {
    return {.input = input, .env = gameReport(fixture("f2f-both-win.txt"))};
}

// A game of our own, run in the WorkDir: `firstRun` on its first run only,
// then the fixed report of a win for both seats.
void writeScriptGame(const TempDir& dir, const std::string& firstRun) {
    writeFile(dir / "crobots.exe", "#!/bin/sh\nif [ ! -e ../first-run-done ]; then\ntouch ../first-run-done\n" + firstRun +
                                       "\nfi\ncat '" + fixture("f2f-both-win.txt") + "'\n");
    makeRunnable(dir / "crobots.exe");
}

// Overlapping copies count too, which the shared e2e::occurrences skips.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::vector<std::string> dosLinesOf(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        out.push_back(text.substr(at, end - at));
    EXPECT_EQ(at, text.size()) << "a line without CR LF";
    return out;
}

bool noTemporaryFiles(const TempDir& dir) {
    for (const auto& name : listTree(dir.path()))
        if (name.find(".tmp") != std::string::npos) return false;
    return true;
}

const std::string savedMessage = "\n\n Situazione salvata nel file  torneo.dat\n";

// Face2Face, three opponents, two runs per entry; S typed during the first run.
TEST(Control, SaveKeyWritesTheSaveOnceTheEntrysRunsAreDone) {
    TempDir dir;
    layOutTournament(dir, 3, 2, "40\n");

    RunResult r = tornix(dir.path(), {"-f"}, alwaysWins("xS"));

    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find(savedMessage), std::string::npos) << r.out;
    std::vector<std::string> rows = dosLinesOf(readFile(dir / "torneo.dat"));
    ASSERT_EQ(rows.size(), 15u) << readFile(dir / "torneo.dat");
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 9),
              (std::vector<std::string>{"9", "1", "4", "2", "t.pr", "a.r", "b.r", "c.r", "2"}));
    // The two entries not played, each still as built: robot 0 first.
    EXPECT_EQ(rows[9], "0");
    EXPECT_EQ(rows[11], "0");
    EXPECT_NE(rows[10], rows[12]);
    for (const std::string& opponent : {rows[10], rows[12]}) EXPECT_TRUE(opponent >= "1" && opponent <= "3") << opponent;
    EXPECT_EQ(rows[13], "1");    // entries done
    EXPECT_EQ(rows[14], "M=1");  // three entries refresh after every one
    // Both runs of the entry were played before the save: 1 + 2 x 3 copies.
    EXPECT_EQ(readFile(dir / "torneo.mes"), "40\r\n40\r\n40\r\n40\r\n40\r\n40\r\n40\r\n");
    EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(1, 3, {{7, "40"}}));
    EXPECT_TRUE(noTemporaryFiles(dir));
    EXPECT_FALSE(exists(dir / "torneo"));
}

TEST(Control, QuitKeyStopsAtOnceWithoutSaving) {
    TempDir dir;
    layOutTournament(dir, 3, 2, "40\n");
    RunResult r = tornix(dir.path(), {"-f"}, alwaysWins("xQ"));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(1, 3, {{4, "40"}}));  // the second run was not played
    EXPECT_FALSE(exists(dir / "torneo.dat"));
    EXPECT_FALSE(exists(dir / "torneo.mes"));
    EXPECT_FALSE(exists(dir / "torneo"));
}

// Twenty 4vs4 entries refresh every second entry; a key after the first run
// brings a refresh that no interval gives.
TEST(Control, OtherKeyRefreshesTheStandings) {
    TempDir dir;
    layOutTournament(dir, 6, 1, "40\n");
    RunOptions options = {.input = "xz", .env = {{"CROBOTS_REPORT", fixture("4vs4-all-win.txt")}}};

    RunResult r = tornix(dir.path(), {}, options);

    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(occurrences(r.out, report(1, 20, {{4, "40"}})), 1u) << r.out;
    EXPECT_EQ(occurrences(r.out, " Migliori valori dopo"), 1u + 10u + 1u);
    EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(20, 20, {{61, "40"}}));
}

struct QuietKey {
    const char* name;
    const char* key;
    bool saved;
};

// Cases go by their names in test listings.
void PrintTo(const QuietKey& c, std::ostream* os) { *os << c.name; }

class QuietKeys : public testing::TestWithParam<QuietKey> {};

// Under -q the keyboard is looked at only after an entry's last run.
TEST_P(QuietKeys, ActOnlyAfterTheEntrysLastRun) {
    TempDir dir;
    layOutTournament(dir, 3, 3, "40\n");
    RunResult r = tornix(dir.path(), {"-q", "-f"}, alwaysWins(GetParam().key));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "");  // not even the save message
    EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(1, 3, {{10, "40"}}));
    EXPECT_EQ(exists(dir / "torneo.dat"), GetParam().saved);
    if (GetParam().saved) {
        EXPECT_EQ(dosLinesOf(readFile(dir / "torneo.mes")).size(), 10u);
    }
}

INSTANTIATE_TEST_SUITE_P(Control, QuietKeys,
                         testing::Values(QuietKey{"Quit", "Q", false}, QuietKey{"Save", "s", true}),
                         [](const testing::TestParamInfo<QuietKey>& info) { return std::string(info.param.name); });

// The second screen takes the first key; the resume question takes the next
// one only when there is a save to resume.
TEST(Control, ResumeQuestionTakesAKeyOnlyWhenASaveExists) {
    for (bool saveExists : {true, false}) {
        SCOPED_TRACE(saveExists ? "with a save" : "without a save");
        TempDir dir;
        layOutTournament(dir, 3, 3, "40\n");
        if (saveExists) {
            writeFile(dir / "torneo.dat", "9\r\n");
            writeFile(dir / "torneo.mes", "40\r\n");
        }
        RunResult r = tornix(dir.path(), {"-f"}, alwaysWins("xNQ"));
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out.find("\nHo trovato un salvataggio precedente !\n") != std::string::npos, saveExists);
        // N answers the question, or refreshes after the first run; then Q quits.
        EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(1, 3, {{saveExists ? 4 : 7, "40"}}));
        EXPECT_FALSE(exists(dir / "torneo.dat"));
        EXPECT_FALSE(exists(dir / "torneo.mes"));
    }
}

struct CommandCase {
    const char* name;
    std::string place;  // where the game writes the file: "cmnd" (WorkDir) or "../cmnd" (StartDir)
    std::string word;
    long copies;        // of the value at the end
    long entriesDone;
    bool saved;
    std::size_t refreshes;  // reports on the screen, the final one included
};

// Cases go by their names in test listings.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandFiles : public testing::TestWithParam<CommandCase> {};

// Face2Face, three opponents, two runs per entry, a refresh after every
// entry: three refreshes and the final report when nothing intervenes. The
// game drops the command file during its first run.
TEST_P(CommandFiles, ActAtTheLookAfterARun) {
    const CommandCase& c = GetParam();
    TempDir dir;
    layOutTournament(dir, 3, 2, "40\n");
    writeScriptGame(dir, "printf '" + c.word + (c.word.empty() ? "" : "\\n") + "' > " + c.place);

    RunResult r = tornix(dir.path(), {"-f"}, {.input = "x"});

    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(c.entriesDone, 3, {{c.copies, "40"}}));
    EXPECT_EQ(exists(dir / "torneo.dat"), c.saved);
    EXPECT_EQ(r.out.find(savedMessage) != std::string::npos, c.saved);
    EXPECT_EQ(occurrences(r.out, " Migliori valori dopo"), c.refreshes) << r.out;
    // The refresh the file brings after the first run, at 4 copies.
    EXPECT_GE(occurrences(r.out, report(1, 3, {{4, "40"}})), 1u);
    // StartDir's file is read, never deleted; the WorkDir's went with it.
    EXPECT_EQ(exists(dir / "cmnd"), c.place == "../cmnd");
    EXPECT_FALSE(exists(dir / "torneo"));
}

INSTANTIATE_TEST_SUITE_P(
    Control, CommandFiles,
    testing::Values(CommandCase{"SaveInWorkDir", "cmnd", "save", 7, 1, true, 2},
                    CommandCase{"QuitInWorkDir", "cmnd", "quit", 4, 1, false, 2},
                    CommandCase{"OtherWordInWorkDirRefreshesOnce", "cmnd", "aggiorna", 19, 3, false, 5},
                    CommandCase{"EmptyFileInWorkDirRefreshesOnce", "cmnd", "", 19, 3, false, 5},
                    CommandCase{"WordsAreCaseSensitive", "cmnd", "QUIT", 19, 3, false, 5},
                    CommandCase{"SaveInStartDir", "../cmnd", "save", 7, 1, true, 3},
                    CommandCase{"QuitInStartDir", "../cmnd", "quit", 4, 1, false, 2},
                    // Every one of the six looks reads it again.
                    CommandCase{"OtherWordInStartDirRefreshesAtEveryLook", "../cmnd", "aggiorna", 19, 3, false, 10}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST(Control, SaveRequestOutlastsAQuitKeyAtTheSameLook) {
    TempDir dir;
    layOutTournament(dir, 3, 2, "40\n");
    writeScriptGame(dir, "printf 'save\\n' > cmnd");
    RunResult r = tornix(dir.path(), {"-f"}, {.input = "xQ"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(exists(dir / "torneo.dat"));
    EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(1, 3, {{7, "40"}}));  // the entry's second run was played
}

TEST(Control, QuitSentByASecondTornixStopsTheRunningTournament) {
    TempDir dir;
    layOutTournament(dir, 3, 2, "40\n");
    writeScriptGame(dir, "touch ../running\nwhile [ ! -e ../release ]; do sleep 0.02; done");
    Background running(dir.path(), TORNIX_BIN, {"-q", "-f"});
    ASSERT_TRUE(waitUntil([&] { return exists(dir / "running"); }));

    RunResult sent = tornix(dir.path(), {"quit", "torneo"});
    EXPECT_EQ(sent.exitCode, 0) << sent.out;
    EXPECT_NE(sent.out.find("Inviato comando quit\n"), std::string::npos) << sent.out;
    writeFile(dir / "release", "");

    RunResult r = running.wait();
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // Under -q the look comes after the entry's second run.
    EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(1, 3, {{7, "40"}}));
    EXPECT_FALSE(exists(dir / "torneo"));
}

// The pool file is put in place first, the save file last: a save that
// cannot be completed leaves no save file to resume.
TEST(Control, SaveThatCannotBeCompletedStopsWithoutASaveFile) {
    TempDir dir;
    layOutTournament(dir, 3, 2, "40\n");
    fs::create_directory(dir / "torneo.mes");

    RunResult r = tornix(dir.path(), {"-f"}, alwaysWins("xS"));

    EXPECT_EQ(r.exitCode, 255);
    EXPECT_NE(r.out.find("Errore nel salvataggio!\n"), std::string::npos) << r.out;
    EXPECT_FALSE(exists(dir / "torneo.dat"));
    EXPECT_TRUE(noTemporaryFiles(dir));
    EXPECT_FALSE(exists(dir / "torneo"));
}

// A counting program that records its arguments, the size of the log and the
// first line of the report file at each call.
void writeCounter(const TempDir& dir) {
    writeFile(dir / "conta",
              "#!/bin/sh\n{\necho \"$*\"\nwc -c < torneo.log\n"
              "if [ -e risult.txt ]; then head -n 1 risult.txt | tr -d '\\r'; else echo none; fi\n} >> conta.txt\n");
    makeRunnable(dir / "conta");
}

const std::string logPrompt =
    "\n\n Per utilizzare un programma di conteggio esterno e' necessario creare il log\n"
    "degli incontri. Inserire la riga\n\n  T\n\n nel .rob\n\noppure, su linea di comando\n\n  -t\n"
    "\n\n Digitare S per abilitare la creazione del log\n";

const std::string logHeader = "Torneo gestito da Tornix v1.0 - metodo Sarvel di Dravenko\nNumero incontri=3";

TEST(Control, CounterPromptAnsweredYesKeepsTheLogForTheCounter) {
    TempDir dir;
    layOutTournament(dir, 3, 1, "40\n", "D=risult.txt\n");
    writeCounter(dir);
    const std::string game = readFile(fixture("f2f-both-win.txt"));

    RunResult r = tornix(dir.path(), {"-f", "-c=conta torneo /a"}, alwaysWins("xS"));

    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find(logPrompt), std::string::npos) << r.out;
    EXPECT_EQ(readFile(dir / "torneo.log"), logHeader + game + game + game);
    // Before each of the three refreshes and the final report, with the log
    // flushed up to the run before, and the report file not yet rewritten.
    std::string expected;
    const char* firstLines[] = {"none", " Migliori valori dopo 1 incontri su 3 (33 %):",
                                " Migliori valori dopo 2 incontri su 3 (66 %):", " Migliori valori dopo 3 incontri su 3 (100 %):"};
    for (int call = 0; call < 4; ++call) {
        std::size_t logSize = logHeader.size() + game.size() * static_cast<std::size_t>(call < 3 ? call + 1 : 3);
        expected += "torneo /a\n" + std::to_string(logSize) + "\n" + firstLines[call] + "\n";
    }
    EXPECT_EQ(readFile(dir / "conta.txt"), expected);
    EXPECT_EQ(readFile(dir / "risult.txt"), reportFile(3, 3, {{10, "40"}}));
}

// A C= line brings its line end along, which never reaches the command; the
// -c switch wins over it.
TEST(Control, CounterFromTheCommandFileRunsWithTheLog) {
    for (bool switchToo : {false, true}) {
        SCOPED_TRACE(switchToo ? "with -c" : "without -c");
        TempDir dir;
        layOutTournament(dir, 3, 1, "40\n", "T\r\nC=conta torneo /a\r\nC=conta altro\r\n");
        writeCounter(dir);
        std::vector<std::string> args = {"-q", "-f"};
        if (switchToo) args.push_back("-c=conta switch");

        RunResult r = tornix(dir.path(), args, alwaysWins());

        EXPECT_EQ(r.exitCode, 0) << r.out;
        std::vector<std::string> lines;
        std::string recorded = readFile(dir / "conta.txt");
        for (std::size_t at = 0, end; (end = recorded.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(recorded.substr(at, end - at));
        // Three lines a call: three refreshes and the final report.
        ASSERT_EQ(lines.size(), 12u) << recorded;
        for (std::size_t i = 0; i < lines.size(); i += 3) EXPECT_EQ(lines[i], switchToo ? "switch" : "torneo /a");
    }
}

TEST(Control, CounterPromptAnsweredNoStopsAndRemovesTheWorkDir) {
    TempDir dir;
    layOutTournament(dir, 3, 1, "40\n");
    writeCounter(dir);
    auto before = snapshot(dir.path());

    RunResult r = tornix(dir.path(), {"-f", "-c=conta"}, alwaysWins("xN"));

    EXPECT_EQ(r.exitCode, 255);
    ASSERT_GE(r.out.size(), logPrompt.size());
    EXPECT_EQ(r.out.substr(r.out.size() - logPrompt.size()), logPrompt);  // nothing after it
    EXPECT_EQ(snapshot(dir.path()), before);
    EXPECT_FALSE(exists(dir / "torneo"));
}

TEST(Control, CounterWithoutLogIsDroppedSilentlyUnderQuiet) {
    TempDir dir;
    layOutTournament(dir, 3, 1, "40\n");
    writeCounter(dir);
    RunResult r = tornix(dir.path(), {"-q", "-f", "-c=conta"}, alwaysWins());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(exists(dir / "conta.txt"));
    EXPECT_FALSE(exists(dir / "torneo.log"));
    EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(3, 3, {{10, "40"}}));
}

}  // namespace
