// Nothing of a tournament outlives it: a game that is a wrapper script
// starting the real game without exec is ended whole by every interrupt; a
// closed pipe on standard output and a file-size limit stop the tournament
// on the ordinary error path, its WorkDir removed.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

std::vector<int> pidsIn(const std::string& dir) {
    std::vector<int> pids;
    for (const auto& entry : fs::directory_iterator(dir)) pids.push_back(std::stoi(entry.path().filename().string()));
    return pids;
}

struct StopCase {
    const char* name;
    int signal;
    bool toGroup;  // to tornix's whole process group, as a terminal's Ctrl-C
    int times;
    int lanes;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class WrappedGame : public testing::TestWithParam<StopCase> {};

// The game is a script that runs a second script, which notes its own
// process number and hangs; the first notes its own and waits for it.
TEST_P(WrappedGame, NoProcessOfTheTournamentIsLeft) {
    const StopCase& c = GetParam();
    TempDir dir;
    layOutTournament(dir, 6, 1, "40\n");
    fs::create_directory(dir / "pids");
    writeFile(dir / "crobots.exe", "#!/bin/sh\necho > '" + dir.path() + "/pids/'$$\n'" + dir.path() + "/game' \"$@\"\necho ended\n");
    makeRunnable(dir / "crobots.exe");
    writeFile(dir / "game", "#!/bin/sh\necho > '" + dir.path() + "/pids/'$$\nexec sleep 600\n");
    makeRunnable(dir / "game");

    Background tournament(dir.path(), TORNIX_BIN, {"-f", "-q", "-j=" + std::to_string(c.lanes)});
    const std::size_t both = 2 * static_cast<std::size_t>(c.lanes);
    ASSERT_TRUE(waitUntil([&] { return pidsIn(dir / "pids").size() == both; }));
    for (int i = 0; i < c.times; ++i) {
        if (c.toGroup) tournament.signalGroup(c.signal);
        else tournament.signal(c.signal);
    }
    RunResult r = tournament.wait();

    EXPECT_EQ(r.exitCode, 128 + c.signal) << r.out;
    for (int pid : pidsIn(dir / "pids")) EXPECT_TRUE(waitUntil([&] { return noLongerRuns(pid); })) << pid;
    EXPECT_FALSE(exists(dir / "torneo"));
}

INSTANTIATE_TEST_SUITE_P(Stops, WrappedGame,
                         testing::Values(StopCase{"TermToTornixAloneInFourLanes", SIGTERM, false, 1, 4},
                                         StopCase{"HangUpToTornixAloneInFourLanes", SIGHUP, false, 1, 4},
                                         StopCase{"HangUpToTornixAloneInOneLane", SIGHUP, false, 1, 1},
                                         StopCase{"CtrlCToTheGroupInOneLane", SIGINT, true, 1, 1},
                                         StopCase{"SecondCtrlCToTheGroupInFourLanes", SIGINT, true, 2, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailedRunCase {
    const char* name;
    const char* tool;  // the program that fails, leaving a child running
    int lanes;
};

void PrintTo(const FailedRunCase& c, std::ostream* os) { *os << c.name; }

class FailedRun : public testing::TestWithParam<FailedRunCase> {};

// The failing program leaves a child in the background: the run's failure
// ends it with the rest of the program's process group.
TEST_P(FailedRun, EndsWhatItLeftRunning) {
    const FailedRunCase& c = GetParam();
    TempDir dir;
    layOutTournament(dir, 3, 1, "40\n");
    fs::create_directory(dir / "pids");
    writeFile(dir / c.tool, "#!/bin/sh\nsleep 600 &\necho > '" + dir.path() + "/pids/'$!\nexit 3\n");
    makeRunnable(dir / c.tool);

    RunResult r = tornix(dir.path(), {"-f", "-q", "-j=" + std::to_string(c.lanes)});

    EXPECT_EQ(r.exitCode, 255) << r.out;
    ASSERT_FALSE(pidsIn(dir / "pids").empty());
    for (int pid : pidsIn(dir / "pids")) EXPECT_TRUE(waitUntil([&] { return noLongerRuns(pid); })) << pid;
    EXPECT_FALSE(exists(dir / "torneo"));
}

INSTANTIATE_TEST_SUITE_P(Stops, FailedRun,
                         testing::Values(FailedRunCase{"GameInOneLane", "crobots.exe", 1},
                                         FailedRunCase{"GameInThreeLanes", "crobots.exe", 3},
                                         FailedRunCase{"PreprocessorInThreeLanes", "ppc.exe", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

class LeftBehind : public testing::TestWithParam<int> {};

// A game that ends well leaves two children behind: one that sleeps, and
// one that waits for the next run of its lane to begin and then writes a
// score group of its own into the report it inherited, which that run
// makes anew. Each run ends whole: no child outlives the tournament, and
// no report holds a word that is not its own game's.
TEST_P(LeftBehind, NoChildOutlivesItsRunNorWritesIntoTheNext) {
    const int lanes = GetParam();
    TempDir dir;
    layOutTournament(dir, 4, 2, "40\n", "T\n");
    fs::create_directory(dir / "pids");
    const std::string pids = dir / "pids";
    writeFile(dir / "crobots.exe",
              "#!/bin/sh\nrm -f began.*\n: > began.$$\n'" CROBOTS_BIN "' \"$@\" || exit $?\n"
              "sleep 600 &\necho > '" + pids + "/'$!\n"
              "me=$$\n"
              "( i=0; while [ $i -lt 6000 ]; do for f in began.*; do\n"
              "    if [ -e \"$f\" ] && [ \"$f\" != began.$me ]; then echo ' (1) foreign: wins=1 ties=0 (2) foreign: wins=1 ties=0'; exit 0; fi\n"
              "  done; sleep 0.01; i=$((i+1)); done ) &\n"
              "echo > '" + pids + "/'$!\n");
    makeRunnable(dir / "crobots.exe");

    RunResult r = tornix(dir.path(), {"-f", "-q", "-j=" + std::to_string(lanes)});

    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(pidsIn(pids).size(), 2u * 8u);
    for (int pid : pidsIn(pids)) EXPECT_TRUE(noLongerRuns(pid)) << pid;
    const std::string log = readFile(dir / "torneo.log");
    EXPECT_EQ(log.find("foreign"), std::string::npos) << log;
    EXPECT_FALSE(exists(dir / "torneo"));
}

INSTANTIATE_TEST_SUITE_P(Runs, LeftBehind, testing::Values(1, 3),
                         [](const auto& info) { return "Lanes" + std::to_string(info.param); });

// Runs tornix in `dir` with standard output on `outFd` and standard error
// into the file `errPath`, under a file-size limit of `fileLimit` bytes
// (0 = none), and gives its exit code.
int runTornix(const std::string& dir, const std::vector<std::string>& args, int outFd, const std::string& errPath,
              rlim_t fileLimit) {
    std::vector<std::string> argv = {TORNIX_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(outFd, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0)
            _exit(126);
        if (fileLimit != 0) {
            const struct rlimit limit = {fileLimit, fileLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Nobody reads the screen any more: the first write to it fails, and the
// tournament stops as after any failed write, saying why where it still can.
TEST(BrokenWrites, ClosedPipeOnStandardOutputStopsTheTournamentCleanly) {
    TempDir dir;
    layOutTournament(dir, 3, 2, "40\n");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);

    const int code = runTornix(dir.path(), {"-f", "-j=2"}, ends[1], dir / "err.txt", 0);
    close(ends[1]);

    EXPECT_EQ(code, 255);
    EXPECT_EQ(readFile(dir / "err.txt"), "Errore nella scrittura dello schermo\n");
    EXPECT_FALSE(exists(dir / "torneo"));
}

// The log grows past the limit in mid-tournament (every report is 8 KB, the
// tools small scripts): "Errore nella scrittura del log", the error stop's save of the
// entries played before (one at a time: with lanes the entries done by
// then depend on the order the runs end in), no WorkDir.
TEST(BrokenWrites, FileSizeLimitStopsTheLogWithItsMessage) {
    for (const char* lanes : {"-j=1", "-j=3"}) {
        SCOPED_TRACE(lanes);
        TempDir dir;
        layOutTournament(dir, 6, 1, "40\n", "T\n");
        writeScript(dir / "ppc.exe", "exec '" PPC_BIN "' \"$@\"\n");
        makeRunnable(dir / "ppc.exe");
        writeFile(dir / "crobots.exe", "#!/bin/sh\nyes 'a line the reader skips' | head -n 350\ncat '" +
                                           fixture("f2f-both-win.txt") + "'\n");
        makeRunnable(dir / "crobots.exe");
        const std::string outPath = dir / "out.txt";
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(out, 0);

        const int code = runTornix(dir.path(), {"-f", "-q", lanes}, out, dir / "err.txt", 20000);
        close(out);

        EXPECT_EQ(code, 255);
        const std::string screen = readFile(outPath);
        EXPECT_NE(screen.find("Errore nella scrittura del log\n"), std::string::npos) << screen;
        if (lanes == std::string("-j=1")) {
            EXPECT_NE(screen.find("\nTorneo salvato: "), std::string::npos) << screen;
            EXPECT_TRUE(exists(dir / "torneo.dat"));
        }
        EXPECT_FALSE(exists(dir / "torneo"));
    }
}

// The runs fill a small disk of its own with the log (every report is some
// 240 KB) after the first pairings: the error stop's save still fits in the
// room kept for it, though no save was taken before, and once the disk has
// room again the tournament resumes from it and plays to its end.
TEST(BrokenWrites, FullDiskWithNoEarlierSaveLeavesASaveThatResumes) {
    TempDir dir;
    if (mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=3m") != 0)
        GTEST_SKIP() << "no small disk can be mounted here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{dir.path()};
    layOutTournament(dir, 6, 4, "40\n", "T\n");
    writeScript(dir / "ppc.exe", "exec '" PPC_BIN "' \"$@\"\n");
    makeRunnable(dir / "ppc.exe");
    writeFile(dir / "crobots.exe", "#!/bin/sh\nyes 'a line the reader skips' | head -n 10000\ncat '" +
                                       fixture("f2f-both-win.txt") + "'\n");
    makeRunnable(dir / "crobots.exe");

    RunResult stopped = tornix(dir.path(), {"-f", "-q"});

    EXPECT_EQ(stopped.exitCode, 255);
    EXPECT_NE(stopped.out.find("\nTorneo salvato: "), std::string::npos) << stopped.out;
    EXPECT_EQ(stopped.out.find("Errore nel salvataggio"), std::string::npos) << stopped.out;
    ASSERT_TRUE(exists(dir / "torneo.dat"));
    EXPECT_FALSE(exists(dir / "torneo"));

    ASSERT_EQ(mount("tmpfs", dir.path().c_str(), "tmpfs", MS_REMOUNT, "size=64m"), 0) << std::strerror(errno);
    RunResult resumed = tornix(dir.path(), {"-f", "-q"});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.out;
    EXPECT_EQ(dosRows(readFile(dir / "torneo.sco")).at(0), " Migliori valori dopo 6 incontri su 6 (100 %):");
    EXPECT_EQ(occurrences(readFile(dir / "torneo.log"), "Cumulative score:"), 24);
}

}  // namespace
