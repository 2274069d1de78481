// Faults end to end: outside programs that die, fail or do nothing, a disk
// that fills up under the report, the log or the save, the program itself
// killed while it saves, and the terminal after Ctrl-C or SIGTERM.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"
#include "e2e/on_terminal.h"

extern char** environ;

using namespace e2e;
namespace fs = std::filesystem;

namespace {

// The line below a run failure's message: the value drawn for that run,
// which the comparisons take as "{value}" whatever it was.
const std::string runValue = "Valore del robot in prova: {value}\n";
const std::string gameFailed = "\nErrore DOS nell'esecuzione di crobots.exe\nProgramma interrotto\n" + runValue;
// The same with the last lines the game wrote on standard error between.
std::string gameFailedWith(const std::string& gameErrors) {
    return "\nErrore DOS nell'esecuzione di crobots.exe\nProgramma interrotto\n" + gameErrors + runValue;
}

std::string anyValue(const std::string& out) {
    return std::regex_replace(out, std::regex("Valore del robot in prova: [^\n]*\n"), runValue);
}

// Every file the user had is still there, byte for byte.
void expectKept(const std::map<std::string, std::string>& before, const TempDir& dir) {
    auto after = snapshot(dir.path());
    for (const auto& [name, sum] : before) {
        ASSERT_EQ(after.count(name), 1u) << name << " was deleted";
        EXPECT_EQ(after[name], sum) << name << " was changed";
    }
}

// --- Outside programs that fail while the tournament runs ---

struct ProgramFault {
    std::string name;
    std::string game;                  // script standing in for crobots.exe, "" for the stand-in
    std::string preprocessor;          // script standing in for ppc.exe, "" for the stand-in
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string out;
};

void PrintTo(const ProgramFault& f, std::ostream* os) { *os << f.name; }

class ProgramFaults : public ::testing::TestWithParam<ProgramFault> {};

TEST_P(ProgramFaults, StopTheTournamentAndTakeTheWorkDirAway) {
    const ProgramFault& f = GetParam();
    TempDir dir;
    layOutStandardTournament(dir);
    if (!f.game.empty()) {
        // A script of its own length: the game goes unpatched and shows the
        // progress line of its first run.
        writeScript(dir / "crobots.exe", f.game);
    }
    if (!f.preprocessor.empty()) writeScript(dir / "ppc.exe", f.preprocessor);
    auto before = snapshot(dir.path());

    RunResult r = tornix(dir.path(), f.args, {.env = f.env});

    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(anyValue(r.out), f.out);
    EXPECT_FALSE(exists(dir / "torneo")) << "the WorkDir was left behind";
    expectKept(before, dir);
    EXPECT_FALSE(exists(dir / "torneo.sco")) << "a stopped tournament has no final report";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ProgramFaults,
    ::testing::Values(
        ProgramFault{.name = "GameKilledMidRun",
                     .game = "echo '\nMatch      1:  cycles = 15000:'\nkill -KILL $$\n",
                     .args = {"-q", "-f"},
                     .out = "In corso: Match 1 su 3\n" + gameFailed},
        ProgramFault{.name = "GameCrashes", .game = "kill -SEGV $$\n", .args = {"-q", "-f"},
                     .out = "In corso: Match 1 su 3\n" + gameFailed},
        // The game's own last words on standard error come under the message.
        ProgramFault{.name = "GameExitsNonZero", .args = {"-q", "-f"}, .env = {{"CROBOTS_EXIT", "1"}},
                     .out = gameFailedWith("Match play finished.\n")},
        // A sound report counts for nothing when the game says it failed.
        ProgramFault{.name = "GameExitsNonZeroAfterAReport", .args = {"-q"},
                     .env = {{"CROBOTS_EXIT", "3"}, {"CROBOTS_INSTANT", "1"}}, .out = gameFailed},
        ProgramFault{.name = "PreprocessorFails", .preprocessor = "exit 1\n", .args = {"-q", "-f"},
                     .out = "Errore nell'uso del preprocessore\n" + runValue},
        ProgramFault{.name = "PreprocessorKilled", .preprocessor = "kill -KILL $$\n", .args = {"-q", "-f"},
                     .out = "Errore nell'uso del preprocessore\n" + runValue},
        // A preprocessor that succeeds without writing the robot: the game
        // cannot load it. Face to face one robot is left and the game gives up.
        ProgramFault{.name = "PreprocessorWritesNothingFaceToFace", .preprocessor = "exit 0\n", .args = {"-q", "-f"},
                     .out = gameFailedWith("Cannot play without at least 2 robots.\n")},
        // Four to a match the game plays on with three, and the report's
        // last group has no name.
        ProgramFault{.name = "PreprocessorWritesNothingFourVsFour", .preprocessor = "exit 0\n", .args = {"-q"},
                     .out = "\n\nErrore a runtime nella compilazione di un robot!\nMatch play finished.\n" + runValue}),
    [](const auto& info) { return info.param.name; });

TEST(Faults, LogKeepsWhatWasPlayedWhenTheGameDies) {
    TempDir dir;
    layOutStandardTournament(dir);
    // The first run succeeds, the second dies.
    writeScript(dir / "crobots.exe", "if [ -e ../second ]; then kill -KILL $$; fi\n: > ../second\n"
                                     "exec '" + std::string(CROBOTS_BIN) + "' \"$@\"\n");
    RunResult r = tornix(dir.path(), {"-q", "-f", "-t"});
    EXPECT_EQ(r.exitCode, 255);
    // The first entry was played: the stop saves the tournament before it goes.
    EXPECT_TRUE(anyValue(r.out).ends_with(gameFailed + "\nTorneo salvato: rimossa la causa dell'errore, riprenderlo con tornix torneo\n"))
        << r.out;
    EXPECT_TRUE(exists(dir / "torneo.dat"));
    EXPECT_FALSE(exists(dir / "torneo"));
    std::string log = readFile(dir / "torneo.log");
    EXPECT_TRUE(log.starts_with("Torneo gestito da Tornix v1.0 - metodo Sarvel di Dravenko\nNumero incontri=3\nMatch"))
        << log;
    EXPECT_TRUE(log.ends_with("\n\n")) << "the first run's report is complete";
}

// --- A full disk ---

struct FullDisk {
    std::string name;
    std::string fullFile;           // linked to /dev/full
    std::string commands;           // the command file
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::vector<std::string> absent;  // files that must not be there afterwards
};

void PrintTo(const FullDisk& f, std::ostream* os) { *os << f.name; }

class DiskFull : public ::testing::TestWithParam<FullDisk> {};

TEST_P(DiskFull, StopsWithItsMessageAndTakesTheWorkDirAway) {
    const FullDisk& f = GetParam();
    TempDir dir;
    layOutStandardTournament(dir);
    if (!f.commands.empty()) writeFile(dir / "torneo.rob", f.commands);
    if (!f.fullFile.empty()) fs::create_symlink("/dev/full", dir / f.fullFile);
    auto before = snapshot(dir.path());

    RunResult r = tornix(dir.path(), f.args, {.input = f.input, .env = {{"CROBOTS_INSTANT", "1"}}});

    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(anyValue(r.out), f.out);
    EXPECT_FALSE(exists(dir / "torneo")) << "the WorkDir was left behind";
    expectKept(before, dir);
    for (const auto& name : f.absent) EXPECT_FALSE(fs::exists(fs::symlink_status(dir / name))) << name;
}

const std::string faceToFace = "4\n1\ntuned.pr\nrook.r\nsniper.r\ncounter.r\n";

INSTANTIATE_TEST_SUITE_P(
    Faults, DiskFull,
    ::testing::Values(
        FullDisk{.name = "UnderTheRefreshedReport", .commands = faceToFace + "D=/dev/full\n", .args = {"-q", "-f"},
                 .out = "Errore nella scrittura dei risultati\n"},
        FullDisk{.name = "UnderTheFinalReport", .fullFile = "torneo.sco", .args = {"-q", "-f"},
                 .out = "\nRisultati non salvati!\n"},
        FullDisk{.name = "UnderTheLog", .fullFile = "torneo.log", .args = {"-q", "-f", "-t"},
                 .out = "Errore nella scrittura del log\n" + runValue},
        // The save is written beside its final name first; nothing of it
        // may stay when that fails, so no later start resumes half a save.
        FullDisk{.name = "UnderTheSave", .fullFile = "torneo.dat.tmp", .args = {"-q", "-f"}, .input = "S",
                 .out = "Errore nel salvataggio!\n",
                 .absent = {"torneo.dat", "torneo.mes", "torneo.dat.tmp", "torneo.mes.tmp", "torneo.sco"}},
        FullDisk{.name = "UnderThePoolOfTheSave", .fullFile = "torneo.mes.tmp", .args = {"-q", "-f"}, .input = "S",
                 .out = "Errore nel salvataggio!\n",
                 .absent = {"torneo.dat", "torneo.mes", "torneo.dat.tmp", "torneo.mes.tmp", "torneo.sco"}}),
    [](const auto& info) { return info.param.name; });

// --- Killed while saving ---

constexpr int opponents = 12;
constexpr int distinct = 40, copies = 475;  // a full pool: 19000 values

// A Face2Face tournament of 12 entries whose pool never changes (no reward,
// no penalty), so a resumed save must give back the very pool it started with.
void layOutLongTournament(const TempDir& dir) {
    layOutTools(dir.path(), true);
    writeFile(dir / "tuned.pr", "/* strength: mem */\n");
    std::string rob = std::to_string(opponents + 1) + "\n1\ntuned.pr\n";
    for (int i = 0; i < opponents; ++i) {
        std::string name = "o" + std::to_string(10 + i) + ".r";
        writeFile(dir / name, "/* strength: 30 */\n");
        rob += name + "\n";
    }
    writeFile(dir / "torneo.rob", rob);
    std::string values;
    for (int c = 0; c < copies; ++c)
        for (int v = 0; v < distinct; ++v) values += std::to_string(10 + v) + "\n";
    writeFile(dir / "torneo.mem", values);
}

std::string finalReportOfTheLongTournament() {
    Rows rows;
    for (int v = 0; v < distinct; ++v) rows.push_back({copies, std::to_string(10 + v)});
    return reportFile(opponents, opponents, rows);
}

const std::vector<std::string> unchangingPool = {"-q", "-f", "-w=0", "-p=0", "-l=0"};

// Whatever moment the kill comes at, a save is there whole or not at all: a
// save file never without its pool file, and every save there is resumes and
// plays the tournament to its end with the pool it was saved with. The next
// start leaves nothing of the interrupted save behind.
TEST(Faults, KilledWhileSavingLeavesAWholeSaveOrNone) {
    int resumed = 0, noSave = 0;
    for (int attempt = 0; attempt < 12; ++attempt) {
        TempDir dir;
        layOutLongTournament(dir);
        bool byKey = attempt % 2 == 0;
        std::optional<Background> running;
        running.emplace(dir.path(), TORNIX_BIN, unchangingPool,
                        RunOptions{.input = byKey ? "S" : "", .env = {{"CROBOTS_MATCH_MS", "20"}}});
        ASSERT_TRUE(waitUntil([&] { return exists(dir / "torneo/L") || !running->running(); })) << "no game ran";
        if (!byKey) tornix(dir.path(), {"save", "torneo"});
        std::this_thread::sleep_for(std::chrono::milliseconds(4 * attempt));
        running.reset();  // SIGKILL to the program and its game

        // As the user is told to: a WorkDir left by a crash goes first. The
        // next start finishes a save whose commit had begun, or starts anew.
        ASSERT_TRUE(removeLeftWorkDir(dir / "torneo"));
        bool saved = exists(dir / "torneo.dat") || exists(dir / "torneo.conferma");
        if (exists(dir / "torneo.dat")) {
            EXPECT_TRUE(exists(dir / "torneo.mes")) << "attempt " << attempt << ": a save without its pool";
        }
        ++(saved ? resumed : noSave);
        RunResult r = tornix(dir.path(), unchangingPool, {.env = {{"CROBOTS_INSTANT", "1"}}});
        EXPECT_EQ(r.exitCode, 0) << "attempt " << attempt << ": " << r.out;
        EXPECT_EQ(readFile(dir / "torneo.sco"), finalReportOfTheLongTournament()) << "attempt " << attempt;
        EXPECT_FALSE(exists(dir / "torneo.dat"));
        EXPECT_FALSE(exists(dir / "torneo.mes"));
        EXPECT_FALSE(exists(dir / "torneo"));
        // Nothing of an interrupted save is left.
        for (const auto& name : listTree(dir.path()))
            EXPECT_TRUE(name.find(".tmp") == std::string::npos && name.find(".conferma") == std::string::npos)
                << "attempt " << attempt << ": " << name;
    }
    std::printf("killed while saving: %d saves resumed, %d runs left none\n", resumed, noSave);
    RecordProperty("resumed", resumed);
    RecordProperty("noSave", noSave);
}

// --- The terminal after Ctrl-C and SIGTERM ---

// The program on a pseudo-terminal of its own; the test holds the other side
// and keeps a descriptor of the terminal itself to look at its mode.
class OnTerminal {
public:
    OnTerminal(const std::string& dir, const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
        if (openpty(&master_, &terminal_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
        tcgetattr(terminal_, &initial_);
        pid_ = startOnTerminal(dir, TORNIX_BIN, args, env, master_, terminal_);
        reader_ = std::thread([this] { drain(); });
    }

    ~OnTerminal() {
        if (!ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
        stopReader();
        close(master_);
        close(terminal_);
    }

    void type(const std::string& keys) { (void)!write(master_, keys.data(), keys.size()); }
    void signal(int sig) { kill(pid_, sig); }
    struct termios mode() const {
        struct termios t {};
        tcgetattr(terminal_, &t);
        return t;
    }
    const struct termios& initialMode() const { return initial_; }
    bool inKeyMode() const { return (mode().c_lflag & ICANON) == 0; }
    std::string screen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return screen_;
    }
    // Waits for the program's end; gives its wait status, or nothing.
    std::optional<int> end(int seconds = 30) {
        bool done = waitUntil([&] { return waitpid(pid_, &status_, WNOHANG) == pid_; }, seconds);
        ended_ = done;
        if (done) takeTheRest();
        return done ? std::optional<int>(status_) : std::nullopt;
    }

private:
    void stopReader() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
    }
    // Once the program has ended, everything it wrote already waits in the
    // terminal: the reader stops and the rest is read here, so that the
    // screen is whole when the test looks at it.
    void takeTheRest() {
        stopReader();
        char buf[4096];
        struct pollfd p = {master_, POLLIN, 0};
        while (poll(&p, 1, 0) > 0) {
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) break;
            std::lock_guard<std::mutex> lock(mutex_);
            screen_.append(buf, static_cast<std::size_t>(n));
        }
    }
    // Reads what the program writes, so that it never blocks on a full terminal.
    void drain() {
        char buf[4096];
        while (!stop_) {
            struct pollfd p = {master_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            screen_.append(buf, static_cast<std::size_t>(n));
        }
    }

    int master_ = -1, terminal_ = -1;
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
    struct termios initial_ {};
    std::atomic<bool> stop_{false};
    std::thread reader_;
    std::mutex mutex_;
    std::string screen_;
};

void expectNormalMode(const OnTerminal& t) {
    struct termios now = t.mode();
    EXPECT_NE(now.c_lflag & ICANON, 0u) << "line editing is still off";
    EXPECT_NE(now.c_lflag & ECHO, 0u) << "echo is still off";
    EXPECT_EQ(now.c_lflag, t.initialMode().c_lflag);
}

// An interrupt in mid-run ends the program by that signal, but only once the
// running game is over and the WorkDir is gone: the next start is not
// refused as if a tournament were still running.
TEST(InterruptedRun, RemovesTheWorkDirBeforeEndingBySignal) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        layOutStandardTournament(dir);
        writeFile(dir / "torneo.rob", "4\n1000\ntuned.pr\nrook.r\nsniper.r\ncounter.r\nT\n");
        auto before = snapshot(dir.path());
        Background run(dir.path(), TORNIX_BIN, {"-q", "-f"}, {.env = {{"CROBOTS_MATCH_MS", "20"}}});
        ASSERT_TRUE(waitUntil([&] { return exists(dir / "torneo/L"); })) << "the tournament never ran";
        run.signal(sig);
        RunResult r = run.wait();
        EXPECT_EQ(r.exitCode, 128 + sig) << r.out;
        EXPECT_FALSE(exists(dir / "torneo"));
        EXPECT_FALSE(exists(dir / "torneo.dat"));
        auto after = snapshot(dir.path());
        after.erase("torneo.log");  // the log the tournament kept
        after.erase("torneo.partite.csv");  // and its table of the runs
        EXPECT_EQ(after, before);
        // Nothing stands in the way of the next start.
        RunResult next = tornix(dir.path(), {"-q", "-f", "-m=1"}, {.env = {{"CROBOTS_MATCH_MS", "0"}}});
        EXPECT_EQ(next.exitCode, 0) << next.out;
    }
}

enum class Moment { firstKeyWait, resumeQuestion, matchLoop };

struct Interruption {
    std::string name;
    Moment moment;
    bool ctrlC;  // typed on the terminal; otherwise SIGTERM sent to the program
};

void PrintTo(const Interruption& i, std::ostream* os) { *os << i.name; }

class Interrupted : public ::testing::TestWithParam<Interruption> {};

TEST_P(Interrupted, LeavesTheTerminalInItsNormalMode) {
    const Interruption& c = GetParam();
    TempDir dir;
    layOutStandardTournament(dir);
    if (c.moment == Moment::resumeQuestion)
        writeFile(dir / "torneo.dat", "9\r\n1\r\n4\r\n1\r\ntuned.pr\r\nrook.r\r\nsniper.r\r\ncounter.r\r\n0\r\n1\r\n");
    // Many slow matches, so the loop is still running when the signal comes.
    writeFile(dir / "torneo.rob", "4\n1000\ntuned.pr\nrook.r\nsniper.r\ncounter.r\n");
    OnTerminal t(dir.path(), {"-f"}, {{"CROBOTS_MATCH_MS", "20"}});

    ASSERT_TRUE(waitUntil([&] { return t.inKeyMode(); }, 30)) << "the program never waited for a key";
    if (c.moment == Moment::resumeQuestion) {
        t.type("x");
        ASSERT_TRUE(waitUntil([&] { return t.screen().find("Ho trovato un salvataggio precedente") != std::string::npos; }));
    }
    if (c.moment == Moment::matchLoop) {
        t.type("x");
        ASSERT_TRUE(waitUntil([&] { return exists(dir / "torneo/L"); })) << t.screen();
        // Between runs the keys are read in key mode, during them not. The
        // short spells of key mode are looked for without a pause, so the
        // signal mostly finds one; it may find either, and the terminal must
        // come back from both.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!t.inKeyMode() && std::chrono::steady_clock::now() < deadline) {
        }
    }
    if (c.ctrlC) {
        t.type("\x03");
    } else {
        t.signal(SIGTERM);
    }

    std::optional<int> status = t.end();
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_TRUE(WIFSIGNALED(*status)) << "ended with " << *status;
    if (WIFSIGNALED(*status)) {
        EXPECT_EQ(WTERMSIG(*status), c.ctrlC ? SIGINT : SIGTERM);
    }
    expectNormalMode(t);
    // In mid-run the program removes its WorkDir before it goes.
    if (c.moment == Moment::matchLoop) {
        EXPECT_FALSE(exists(dir / "torneo"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Interrupted,
    ::testing::Values(Interruption{"CtrlCAtTheFirstKey", Moment::firstKeyWait, true},
                      Interruption{"SigtermAtTheFirstKey", Moment::firstKeyWait, false},
                      Interruption{"SigtermAtTheResumeQuestion", Moment::resumeQuestion, false},
                      Interruption{"CtrlCInTheMatchLoop", Moment::matchLoop, true},
                      Interruption{"SigtermInTheMatchLoop", Moment::matchLoop, false}),
    [](const auto& info) { return info.param.name; });

// After Ctrl-C the shell's prompt must not land over the progress line: the
// program's last bytes put the cursor on the lowest row the screen used
// since it was last cleared, and go down one line.
TEST(InterruptedRun, LeavesTheCursorBelowTheScreensLastUsedRow) {
    TempDir dir;
    layOutProvaTournament(dir, 3, 1000);
    OnTerminal t(dir.path(), {"-f", "prova"}, {{"CROBOTS_MATCH_MS", "20"}});
    ASSERT_TRUE(waitUntil([&] { return t.screen().find("Premi un tasto") != std::string::npos; }, 30)) << t.screen();
    t.type("x");
    ASSERT_TRUE(waitUntil([&] { return t.screen().find("In corso: Match 1 su 3") != std::string::npos; }, 30)) << t.screen();
    t.type("\x03");
    std::optional<int> status = t.end();
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    ASSERT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT) << *status;

    const std::string screen = t.screen();
    const std::string shown = screen.substr(screen.rfind("\x1b[2J"));
    int lowest = 0;
    const std::regex placement("\x1b\\[([0-9]+);[0-9]+H");
    for (auto it = std::sregex_iterator(shown.begin(), shown.end(), placement); it != std::sregex_iterator(); ++it)
        lowest = std::max(lowest, std::stoi((*it)[1]));
    EXPECT_GE(lowest, 21) << "the progress line's row";
    const std::string ending = "\x1b[" + std::to_string(lowest) + ";1H\r\n";
    ASSERT_GE(shown.size(), ending.size());
    EXPECT_EQ(shown.substr(shown.size() - ending.size()), ending);
}

}  // namespace
