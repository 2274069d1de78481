// Saving and resuming end-to-end: a tournament saved by the S key, resumed
// by a later start, the question before a resume, and the saves that a
// resume refuses without touching anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;

namespace {

constexpr auto npos = std::string::npos;

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Every line of a pool file is `value`.
bool poolOnlyHolds(const std::string& pool, const std::string& value) {
    return !pool.empty() && occurrences(pool, value + "\r\n") * (value.size() + 2) == pool.size();
}

const std::string logHeader = "Torneo gestito da Tornix v1.0 - metodo Sarvel di Dravenko\nNumero incontri=";

void copyFixture(const std::string& name, const std::string& to) { writeFile(to, readFile(std::string(FIXTURES_DIR) + "/resume/" + name)); }

}  // namespace

TEST(Resume, SavedByKeyThenResumedUnderQuietPlaysTheRest) {
    TempDir dir;
    layOutProvaTournament(dir, 3, 2, "O\nT\n");
    // The first key leaves the second screen; S at the first look asks for a
    // save, taken once entry 0 has had both its runs.
    RunResult first = tornix(dir.path(), {"-f", "prova"}, {.input = "xS"});
    ASSERT_EQ(first.exitCode, 0) << first.out;
    EXPECT_NE(first.out.find("\n\n Situazione salvata nel file  prova.dat\n"), npos);
    EXPECT_EQ(readFile(dir / "prova.dat"),
              dosLines({"9", "1", "4", "2", "prova.pr", "a.r", "b.r", "c.r", "2", "0", "2", "0", "3", "1", "M=1", "T"}));
    EXPECT_TRUE(poolOnlyHolds(readFile(dir / "prova.mes"), "37"));
    EXPECT_EQ(readFile(dir / "prova.sco").rfind(reportHead(1, 3), 0), 0u);
    EXPECT_FALSE(exists(dir / "prova"));
    std::string log = readFile(dir / "prova.log");
    EXPECT_EQ(log.rfind(logHeader + "6", 0), 0u);
    EXPECT_EQ(occurrences(log, "Cumulative score:"), 2);

    RunResult second = tornix(dir.path(), {"-q", "prova"});
    ASSERT_EQ(second.exitCode, 0) << second.out;
    // Progress goes on from the entries done before the save.
    EXPECT_EQ(second.out.find("In corso: Match 1 su 3"), npos);
    EXPECT_NE(second.out.find("In corso: Match 2 su 3"), npos);
    EXPECT_NE(second.out.find("In corso: Match 3 su 3"), npos);
    EXPECT_EQ(readFile(dir / "prova.sco").rfind(reportHead(3, 3), 0), 0u);
    EXPECT_FALSE(exists(dir / "prova.dat"));
    EXPECT_FALSE(exists(dir / "prova.mes"));
    EXPECT_FALSE(exists(dir / "prova"));
    // The log goes on without a second header: two runs for each of the two
    // remaining entries.
    log = readFile(dir / "prova.log");
    EXPECT_EQ(occurrences(log, logHeader), 1);
    EXPECT_EQ(occurrences(log, "Cumulative score:"), 6);
}

TEST(Resume, SwitchesOfTheResumingStartChangeNoSavedSetting) {
    TempDir dir;
    layOutProvaTournament(dir, 4, 3, "O\n");
    // Under -q the look comes after the entry's last run.
    ASSERT_EQ(tornix(dir.path(), {"-q", "prova"}, {.input = "S"}).exitCode, 0);
    ASSERT_EQ(readFile(dir / "prova.dat"), dosLines({"9", "0", "5", "3", "prova.pr", "a.r", "b.r", "c.r", "d.r", "3", "0", "1", "2",
                                                     "4", "0", "1", "3", "4", "0", "2", "3", "4", "1", "M=1"}));
    std::string pool = readFile(dir / "prova.mes");

    // -f, -m, -t and -r are the save's business (x.pr does not even exist);
    // -w, -p and -l apply, so no result changes the pool.
    RunResult again = tornix(dir.path(), {"-q", "-f", "-m=9", "-t", "-r=x.pr", "-w=0", "-p=0", "-l=0", "prova"}, {.input = "S"});
    ASSERT_EQ(again.exitCode, 0) << again.out;
    EXPECT_EQ(readFile(dir / "prova.dat"),
              dosLines({"9", "0", "5", "3", "prova.pr", "a.r", "b.r", "c.r", "d.r", "2", "0", "1", "3", "4", "0", "2", "3", "4", "2", "M=1"}));
    EXPECT_EQ(readFile(dir / "prova.mes"), pool);
    EXPECT_FALSE(exists(dir / "prova.log"));
    EXPECT_FALSE(exists(dir / "prova"));
}

struct CounterCase {
    std::vector<std::string> resumeSwitches;
    std::string markRun;      // the file the counting program makes
    std::string markNotRun;
    std::string savedAgain;   // the rows that end the next save
};

void PrintTo(const CounterCase& c, std::ostream* os) { *os << "mark " << c.markRun; }

class ResumeCounter : public ::testing::TestWithParam<CounterCase> {};

TEST_P(ResumeCounter, SavedCountingProgramRunsUnlessReplaced) {
    const CounterCase& c = GetParam();
    TempDir dir;
    layOutProvaTournament(dir, 4, 1, "O\nT\n");
    // The stand-in preprocessor serves as counting program: it leaves a mark.
    writeFile(dir / "oldmark.pr", "old\n");
    writeFile(dir / "newmark.pr", "new\n");
    ASSERT_EQ(tornix(dir.path(), {"-q", "-c=ppc oldmark.pr", "prova"}, {.input = "S"}).exitCode, 0);
    ASSERT_TRUE(endsWith(readFile(dir / "prova.dat"), "\r\nM=1\r\nT\r\nC=ppc oldmark.pr\r\n"));
    std::filesystem::remove(dir / "oldmark.r");

    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), c.resumeSwitches.begin(), c.resumeSwitches.end());
    args.push_back("prova");
    ASSERT_EQ(tornix(dir.path(), args, {.input = "S"}).exitCode, 0);
    EXPECT_TRUE(exists(dir / c.markRun));
    EXPECT_FALSE(exists(dir / c.markNotRun));
    EXPECT_TRUE(endsWith(readFile(dir / "prova.dat"), c.savedAgain)) << readFile(dir / "prova.dat");

    // The save written by a resumed tournament resumes in its turn.
    RunResult last = tornix(dir.path(), {"-q", "prova"});
    ASSERT_EQ(last.exitCode, 0) << last.out;
    EXPECT_EQ(readFile(dir / "prova.sco").rfind(reportHead(4, 4), 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResumeCounter,
    ::testing::Values(
        // Read back from its row, the command keeps that row's line break, so
        // the next save has an empty line after it.
        CounterCase{{}, "oldmark.r", "newmark.r", "\r\nT\r\nC=ppc oldmark.pr\r\n\r\n"},
        CounterCase{{"-c=ppc newmark.pr"}, "newmark.r", "oldmark.r", "\r\nT\r\nC=ppc newmark.pr\r\n"}));

struct QuestionCase {
    std::string keys;  // the second screen's key, then the answer
    bool anew;
};

void PrintTo(const QuestionCase& c, std::ostream* os) { *os << "keys \"" << c.keys << "\""; }

class ResumeQuestion : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(ResumeQuestion, OnlyNStartsANewTournament) {
    const QuestionCase& c = GetParam();
    TempDir dir;
    layOutProvaTournament(dir, 3, 1);
    copyFixture("face2face.dat", dir / "prova.dat");
    // The saved pool holds another value than the value file.
    writeFile(dir / "prova.mes", "42\r\n42\r\n");
    RunResult r = tornix(dir.path(), {"prova"}, {.input = c.keys});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("\nHo trovato un salvataggio precedente !\n"
                         "Digitare N se si vuole iniziare un nuovo torneo (i vecchi dati saranno persi)\n"),
              npos);
    std::string report = readFile(dir / "prova.sco");
    if (c.anew) {
        // Without -f the command file gives a 4vs4 tournament of one entry.
        EXPECT_NE(r.out.find("\nInizio un nuovo torneo\n"), npos);
        EXPECT_EQ(report.rfind(reportHead(1, 1), 0), 0u);
        EXPECT_NE(report.find(" 37\r\n"), npos);
    } else {
        EXPECT_NE(r.out.find("\nContinuo il torneo salvato in precedenza\n"), npos);
        EXPECT_EQ(report.rfind(reportHead(3, 3), 0), 0u);
        EXPECT_NE(report.find(" 42\r\n"), npos);
    }
    EXPECT_FALSE(exists(dir / "prova.dat"));
    EXPECT_FALSE(exists(dir / "prova.mes"));
}

INSTANTIATE_TEST_SUITE_P(Keys, ResumeQuestion,
                         ::testing::Values(QuestionCase{"xN", true}, QuestionCase{"xn", true}, QuestionCase{"xy", false},
                                           QuestionCase{"xS", false},
                                           // The input ends before an answer: no key is no N.
                                           QuestionCase{"x", false}));

TEST(Resume, SaveAfterTheLastEntryResumesToTheFinalReportWithoutARun) {
    TempDir dir;
    layOutProvaTournament(dir, 1, 1);
    ASSERT_EQ(tornix(dir.path(), {"-f", "prova"}, {.input = "xS"}).exitCode, 0);
    ASSERT_EQ(readFile(dir / "prova.dat"), dosLines({"9", "1", "2", "1", "prova.pr", "a.r", "0", "1", "M=1"}));
    // A game that fails would stop any run with exit code 255.
    RunResult r = tornix(dir.path(), {"-q", "prova"}, {.env = {{"CROBOTS_EXIT", "1"}}});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(readFile(dir / "prova.sco").rfind(reportHead(1, 1), 0), 0u);
    EXPECT_FALSE(exists(dir / "prova.dat"));
    EXPECT_FALSE(exists(dir / "prova.mes"));
    EXPECT_FALSE(exists(dir / "prova"));
}

TEST(Resume, QuitAfterAResumeLeavesNoSave) {
    TempDir dir;
    layOutProvaTournament(dir, 3, 1);
    copyFixture("face2face.dat", dir / "prova.dat");
    writeFile(dir / "prova.mes", "37\r\n");
    RunResult r = tornix(dir.path(), {"-q", "prova"}, {.input = "Q"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(readFile(dir / "prova.sco").rfind(reportHead(2, 3), 0), 0u);
    EXPECT_FALSE(exists(dir / "prova.dat"));
    EXPECT_FALSE(exists(dir / "prova.mes"));
    EXPECT_FALSE(exists(dir / "prova"));
}

struct DamageCase {
    std::string fixture;
    std::string message;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.fixture; }

class DamagedSave : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedSave, IsRefusedWithNothingCreatedOrDeleted) {
    TempDir dir;
    layOutProvaTournament(dir, 3, 1);
    copyFixture(GetParam().fixture, dir / "prova.dat");
    writeFile(dir / "prova.mes", "37\r\n");
    auto filesBefore = snapshot(dir.path());
    auto treeBefore = listTree(dir.path());
    RunResult r = tornix(dir.path(), {"-q", "prova"});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_NE(r.out.find(GetParam().message), npos) << r.out;
    EXPECT_EQ(snapshot(dir.path()), filesBefore);
    EXPECT_EQ(listTree(dir.path()), treeBefore);
}

const std::string damaged = "\nErrore nel file .dat\n";

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DamagedSave,
    ::testing::Values(DamageCase{"entries-missing.dat", damaged}, DamageCase{"seat-left-over.dat", damaged},
                      DamageCase{"seat-out-of-range.dat", damaged}, DamageCase{"trailing-garbage.dat", damaged},
                      DamageCase{"counter-missing.dat", damaged}, DamageCase{"no-robots.dat", damaged},
                      DamageCase{"robot-missing.dat", damaged},
                      DamageCase{"not-a-save.dat", "Errore: questo non e' un salvataggio di Tornix v1.0 - metodo Sarvel\n"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) {
        std::string name = info.param.fixture.substr(0, info.param.fixture.find('.'));
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

TEST(Resume, MissingLogStopsTheResumeAndKeepsTheSave) {
    TempDir dir;
    layOutProvaTournament(dir, 3, 1);
    copyFixture("with-log.dat", dir / "prova.dat");
    writeFile(dir / "prova.mes", "37\r\n");
    std::string save = readFile(dir / "prova.dat");
    RunResult r = tornix(dir.path(), {"-q", "prova"});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_NE(r.out.find("File di log non trovato\n"), npos) << r.out;
    EXPECT_EQ(readFile(dir / "prova.dat"), save);
    EXPECT_EQ(readFile(dir / "prova.mes"), "37\r\n");
    // The WorkDir the set-up made goes, so that the mended resume can start.
    EXPECT_FALSE(exists(dir / "prova"));
}

TEST(Resume, RefusedLogPromptStopsTheResumeAndKeepsTheSave) {
    TempDir dir;
    layOutProvaTournament(dir, 3, 1);
    copyFixture("face2face.dat", dir / "prova.dat");
    writeFile(dir / "prova.mes", "37\r\n");
    writeFile(dir / "mark.pr", "x\n");
    // Second screen, resume answer; the prompt for a log then finds no key.
    RunResult r = tornix(dir.path(), {"-c=ppc mark.pr", "prova"}, {.input = "xy"});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_NE(r.out.find("\n\n Digitare S per abilitare la creazione del log\n"), npos) << r.out;
    EXPECT_EQ(readFile(dir / "prova.dat"), readFile(std::string(FIXTURES_DIR) + "/resume/face2face.dat"));
    EXPECT_EQ(readFile(dir / "prova.mes"), "37\r\n");
    EXPECT_FALSE(exists(dir / "prova"));
    EXPECT_FALSE(exists(dir / "prova.log"));
}

namespace {

struct RewardCase {
    const char* name;
    std::string values;                // the pool at the start
    std::string report;                // the game's report at every run
    std::vector<std::string> first;    // the rewards of the tournament saved
    std::vector<std::string> resumed;  // those the resuming start gives
    long copies;                       // of the value 40 at the end
};

void PrintTo(const RewardCase& c, std::ostream* os) { *os << c.name; }

class ResumeRewards : public ::testing::TestWithParam<RewardCase> {};

// Three entries of two runs, saved after the first: the resumed four runs
// move the pool by the saved rewards, or by the resuming start's own.
TEST_P(ResumeRewards, GoOnWithTheSavedOnesUnlessGivenAgain) {
    const RewardCase& c = GetParam();
    TempDir dir;
    layOutTournament(dir, 3, 2, c.values);
    std::vector<std::string> args = {"-f"};
    args.insert(args.end(), c.first.begin(), c.first.end());
    ASSERT_EQ(tornix(dir.path(), args, {.input = "xS", .env = gameReport(fixture(c.report))}).exitCode, 0);
    ASSERT_TRUE(exists(dir / "torneo.dat"));

    args = {"-q"};
    args.insert(args.end(), c.resumed.begin(), c.resumed.end());
    RunResult r = tornix(dir.path(), args, {.env = gameReport(fixture(c.report))});

    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(readFile(dir / "torneo.sco"), reportFile(3, 3, {{c.copies, "40"}}));
}

const std::string twentyCopies = repeated("40\n", 20);

INSTANTIATE_TEST_SUITE_P(
    Resume, ResumeRewards,
    ::testing::Values(RewardCase{"WinRewardKept", "40\n", "f2f-both-win.txt", {"-w=5", "-l=2"}, {}, 1 + 6 * 5},
                      RewardCase{"LossPenaltyKept", twentyCopies, "f2f-both-lose.txt", {"-w=5", "-l=2"}, {}, 20 - 6 * 2},
                      RewardCase{"DrawRewardKept", "40\n", "f2f-both-tie.txt", {"-p=4"}, {}, 1 + 6 * 4},
                      RewardCase{"WinRewardGivenAgain", "40\n", "f2f-both-win.txt", {"-w=5"}, {"-w=7"}, 1 + 2 * 5 + 4 * 7},
                      RewardCase{"PenaltyGivenAgain", twentyCopies, "f2f-both-lose.txt", {"-l=2"}, {"-l=1"}, 20 - 2 * 2 - 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

struct KeptDamage {
    const char* name;
    std::function<void(const TempDir&)> damage;
    std::string message;  // the resume's refusal, naming the file that is wrong
};

void PrintTo(const KeptDamage& c, std::ostream* os) { *os << c.name; }

// The file `name` of `dir` without its last `bytes` bytes.
std::function<void(const TempDir&)> cutShort(const std::string& name, std::size_t bytes) {
    return [=](const TempDir& dir) {
        const std::string whole = readFile(dir / name);
        writeFile(dir / name, whole.substr(0, whole.size() - bytes));
    };
}

class DamagedKeptFile : public testing::TestWithParam<KeptDamage> {};

// A save taken after the first entry, with a log; one of the files it
// counts is then damaged: the resume names that file and changes nothing.
TEST_P(DamagedKeptFile, IsNamedAtTheResumeAndTheSaveKept) {
    const KeptDamage& c = GetParam();
    TempDir dir;
    layOutProvaTournament(dir, 3, 2, "O\nT\n");
    ASSERT_EQ(tornix(dir.path(), {"-f", "prova"}, {.input = "xS"}).exitCode, 0);
    c.damage(dir);
    const auto before = snapshot(dir.path());

    RunResult r = tornix(dir.path(), {"-q", "prova"});

    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, c.message);
    EXPECT_EQ(snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Resume, DamagedKeptFile,
    testing::Values(
        KeptDamage{"PoolFileCutInALine", cutShort("prova.mes", 1),
                   "\nErrore: il file di memoria prova.mes e' troncato: la sua ultima riga non finisce\n"},
        KeptDamage{"RunTableCutInARow", cutShort("prova.partite.csv", 9),
                   "\nErrore: il file prova.partite.csv e' piu' corto di quanto conta il salvataggio\n"},
        KeptDamage{"LogCutShort", cutShort("prova.log", 9),
                   "\nErrore: il file di log prova.log e' piu' corto di quanto conta il salvataggio\n"},
        KeptDamage{"RowCountPastTheLimit",
                   [](const TempDir& dir) {
                       std::string esi = readFile(dir / "prova.esi");
                       const std::size_t at = esi.find("\npartite ") + 9;
                       esi.replace(at, esi.find('\r', at) - at, "2147483648");
                       writeFile(dir / "prova.esi", esi);
                   },
                   "\nErrore nel file prova.esi\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// A per-run table gone since the save starts again: said once, its rows
// numbered from 1, the resume playing on.
TEST(Resume, RunTableGoneStartsAgainFromItsFirstRow) {
    TempDir dir;
    layOutProvaTournament(dir, 3, 2, "O\n");
    ASSERT_EQ(tornix(dir.path(), {"-f", "prova"}, {.input = "xS"}).exitCode, 0);
    std::filesystem::remove(dir / "prova.partite.csv");

    RunResult r = tornix(dir.path(), {"-q", "prova"});

    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.rfind("\nAvviso: manca il file prova.partite.csv: le sue righe ricominciano da 1\n", 0), 0u) << r.out;
    const std::vector<std::string> rows = dosRows(readFile(dir / "prova.partite.csv"));
    ASSERT_EQ(rows.size(), 5u);  // the header and the four runs played after the save
    EXPECT_EQ(rows[1].rfind("1,", 0), 0u) << rows[1];
    EXPECT_EQ(rows[4].rfind("4,", 0), 0u) << rows[4];
}
