// The floor of the per-run cost: spawns the preprocessor and the game the
// way a tournament does for every run, with the same redirections, and
// nothing else (no pool, no result reading, no files of its own).
//
//   spawn_floor RUNS PPC GAME SOURCE ROBOT OPPONENT...
//
// Run i rebuilds ROBOT from SOURCE ("PPC SOURCE -v=mem:45", standard input
// and output on /dev/null), then plays "GAME -l200000 -m0001 ROBOT OPP" with
// standard input on /dev/null and standard output replacing the file L. The
// opponents take the runs in equal blocks, as the entries of a schedule do.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

int spawnAndWait(const std::vector<std::string>& args, const char* output, int outputFlags) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "uso: spawn_floor RUNS PPC GAME SOURCE ROBOT OPPONENT...\n");
        return 2;
    }
    long runs = std::atol(argv[1]);
    std::string ppc = argv[2], game = argv[3], source = argv[4], robot = argv[5];
    std::vector<std::string> opponents(argv + 6, argv + argc);
    long block = (runs + static_cast<long>(opponents.size()) - 1) / static_cast<long>(opponents.size());
    for (long run = 0; run < runs; ++run) {
        const std::string& opponent = opponents[static_cast<size_t>(run / block)];
        if (spawnAndWait({ppc, source, "-v=mem:45"}, "/dev/null", O_WRONLY) != 0 ||
            spawnAndWait({game, "-l200000", "-m0001", robot, opponent}, "L", O_WRONLY | O_CREAT | O_TRUNC) != 0) {
            std::fprintf(stderr, "spawn_floor: run %ld failed\n", run);
            return 1;
        }
    }
    return 0;
}
