// The floor of the per-run cost: spawns the preprocessor and the game the
// way a tournament does for every run, with the same redirections, and
// nothing else (no pool, no result reading, no files of its own).
//
//   spawn_floor [-j LANES] RUNS PPC GAME SOURCE ROBOT OPPONENT...
//
// Run i rebuilds ROBOT from SOURCE ("PPC SOURCE -v=mem:45", standard input
// and output on /dev/null), then plays "GAME -l200000 -m0001 ROBOT OPP" with
// standard input on /dev/null and standard output replacing the file L. The
// opponents take the runs in equal blocks, as the entries of a schedule do.
//
// With -j, LANES threads play the runs, each taking the next one as soon as
// its last has ended, each in a directory of its own (l1 ... lLANES under the
// current one, made by the caller) where the names are seen: the most that
// starting the same programs side by side can give on this machine.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

int spawnAndWait(const std::vector<std::string>& args, const char* output, int outputFlags, const std::string& dir) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output, outputFlags, 0666);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return 127;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

struct Runs {
    long count;                           // runs to play in all
    std::string ppc, game, source, robot;  // as seen from the lane's directory
    std::vector<std::string> opponents;   // each takes one block of runs
};

// Plays runs in `dir` until none is left; false when one fails.
bool playRuns(const Runs& runs, std::atomic<long>& next, const std::string& dir) {
    const long opponents = static_cast<long>(runs.opponents.size());
    const long block = (runs.count + opponents - 1) / opponents;
    for (long run = next++; run < runs.count; run = next++) {
        const std::string& opponent = runs.opponents[static_cast<size_t>(run / block)];
        if (spawnAndWait({runs.ppc, runs.source, "-v=mem:45"}, "/dev/null", O_WRONLY, dir) != 0 ||
            spawnAndWait({runs.game, "-l200000", "-m0001", runs.robot, opponent}, "L", O_WRONLY | O_CREAT | O_TRUNC,
                         dir) != 0) {
            std::fprintf(stderr, "spawn_floor: run %ld failed\n", run);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long lanes = 0;
    if (argc > 2 && std::strcmp(argv[1], "-j") == 0) {
        lanes = std::atol(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc < 7 || lanes < 0) {
        std::fprintf(stderr, "uso: spawn_floor [-j LANES] RUNS PPC GAME SOURCE ROBOT OPPONENT...\n");
        return 2;
    }
    const Runs runs{std::atol(argv[1]), argv[2], argv[3], argv[4], argv[5], {argv + 6, argv + argc}};
    std::atomic<long> next{0};
    if (lanes == 0) return playRuns(runs, next, "") ? 0 : 1;
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (long lane = 1; lane <= lanes; ++lane)
        threads.emplace_back([&, lane] {
            std::string dir = "l";
            dir += std::to_string(lane);
            if (!playRuns(runs, next, dir)) failed = true;
        });
    for (std::thread& thread : threads) thread.join();
    return failed ? 1 : 0;
}
