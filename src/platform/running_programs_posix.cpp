// The interrupts and the programs they end. The table of running programs
// is a fixed array of lock-free atomic slots, since the signal handler reads
// it while the runner's threads change it. A slot holds the target of
// kill(): the pid, or minus the pid for a program that leads a process group
// of its own (a whole run).
#include "platform/interrupts.h"
#include "platform/interrupts_posix.h"
#include "platform/running_programs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <limits.h>
#include <pthread.h>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/files.h"

namespace {

constexpr int slots = 80;  // the most lanes (64), the counting program, and room to spare
std::atomic<pid_t> running[slots] = {};
static_assert(std::atomic<pid_t>::is_always_lock_free);

// The programs that run as whole runs lead process groups of their own,
// where the terminal's Ctrl-C does not reach them: every interrupt is passed
// on to them.
void passSignalToGroups(int sig) {
    for (std::atomic<pid_t>& slot : running) {
        const pid_t target = slot.load();
        if (target < 0) kill(target, sig);
    }
}

volatile sig_atomic_t deferring = 0;      // interrupts are noted, not obeyed
volatile sig_atomic_t pendingSignal = 0;  // the interrupt noted meanwhile

// While deferring, the first interrupt is noted for the loop to act on. A
// second one (a user out of patience, or `timeout` sending to the program
// and then to its whole group) ends every outside program at once, so that
// the loop, which only ever waits for those, gets to its clean-up at once.
void onFatalSignal(int sig) {
    restoreTerminal();
    if (deferring && sig != SIGQUIT) {
        if (pendingSignal != 0) {
            killRunningPrograms();
        } else {
            pendingSignal = sig;
            passSignalToGroups(sig);
        }
        return;
    }
    passSignalToGroups(sig);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

sigset_t interruptSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void catchInterrupts() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Each handler runs with the others held, so that two interrupts at once
    // are still taken one after the other: the first noted, the second seen.
    struct sigaction action = {};
    action.sa_handler = onFatalSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&action.sa_mask, sig);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &action, nullptr);
}

void deferInterrupts(bool on) {
    catchInterrupts();
    deferring = on ? 1 : 0;
}

Interrupt pendingInterrupt() { return Interrupt{pendingSignal}; }

int interruptExitCode(Interrupt interrupt) { return 128 + interrupt.kind; }

void endProcessByInterrupt(Interrupt interrupt) {
    leaveScreen();
    std::signal(interrupt.kind, SIG_DFL);
    std::raise(interrupt.kind);
    _exit(interruptExitCode(interrupt));
}

// Programs started from here get both signals back at their defaults (the
// runner's spawn resets every signal).
void ignoreBrokenWrites() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

static_assert(sizeof(sigset_t) <= sizeof(unsigned char[128]));

InterruptsHeld::InterruptsHeld() {
    const sigset_t held = interruptSignals();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &held, &before);
    std::memcpy(saved_, &before, sizeof before);
}

InterruptsHeld::~InterruptsHeld() {
    sigset_t before;
    std::memcpy(&before, saved_, sizeof before);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// --- The record of the groups, for a start after this process was killed ---

// The record's descriptor, -1 while none is kept. Once open its number never
// changes (a new record takes its place with dup2), so that a starter thread
// writing to it never meets another file.
std::atomic<int> recordFd{-1};
constexpr int recordLine = 12;  // a group's number in eleven places and a line end, at its slot's place

void recordGroup(int slot, pid_t group) {
    const int fd = recordFd.load();
    if (fd < 0) return;
    char line[recordLine + 1];
    std::snprintf(line, sizeof line, "%11d\n", static_cast<int>(group));
    (void)!pwrite(fd, line, recordLine, static_cast<off_t>(slot) * recordLine);
}

void noteProgramStarted(ProgramId program, bool wholeRun) {
    const pid_t pid = static_cast<pid_t>(program);
    const pid_t target = wholeRun ? -pid : pid;
    for (int slot = 0; slot < slots; ++slot) {
        pid_t empty = 0;
        if (!running[slot].compare_exchange_strong(empty, target)) continue;
        if (wholeRun) recordGroup(slot, pid);
        return;
    }
}

// A look at each slot first: only the one that holds the program is written.
void noteProgramEnded(ProgramId program) {
    const pid_t pid = static_cast<pid_t>(program);
    for (std::atomic<pid_t>& slot : running) {
        pid_t target = slot.load(std::memory_order_relaxed);
        if (target == pid || target == -pid) slot.compare_exchange_strong(target, 0);
    }
}

void killRunningPrograms() {
    for (std::atomic<pid_t>& slot : running) {
        const pid_t target = slot.load();
        if (target != 0) kill(target, SIGKILL);
    }
}

namespace {

bool onHostFiles() { return &fileSystem() == &hostFileSystem(); }

std::vector<pid_t> recordedGroups(const std::string& record) {
    std::vector<pid_t> groups;
    std::ifstream in(record);
    for (long group = 0; in >> group;)
        if (group > 1 && group <= INT_MAX) groups.push_back(static_cast<pid_t>(group));
    return groups;
}

// The process group of process `pid` and whether it still runs (is no zombie).
bool groupOf(const std::string& pid, pid_t& group) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = all.rfind(')');
    if (close == std::string::npos) return false;
    char runState = 0;
    long parent = 0, pgrp = 0;
    if (std::sscanf(all.c_str() + close + 1, " %c %ld %ld", &runState, &parent, &pgrp) != 3 || runState == 'Z') return false;
    group = static_cast<pid_t>(pgrp);
    return true;
}

bool worksIn(const std::string& pid, const std::string& directory) {
    char cwd[PATH_MAX];
    const ssize_t n = readlink(("/proc/" + pid + "/cwd").c_str(), cwd, sizeof cwd - 1);
    if (n <= 0) return false;
    const std::string here(cwd, static_cast<std::size_t>(n));
    return here == directory || here.starts_with(directory + "/");
}

// The processes of `groups` that still run with their current directory in
// `directory`: a number the system has since given to someone else's
// program is not taken for one of ours.
std::vector<pid_t> recordedRunning(const std::vector<pid_t>& groups, const std::string& directory) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return found;
    while (const dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        pid_t group = 0;
        if (!groupOf(pid, group) || std::find(groups.begin(), groups.end(), group) == groups.end()) continue;
        if (worksIn(pid, directory)) found.push_back(static_cast<pid_t>(std::atol(pid.c_str())));
    }
    closedir(proc);
    return found;
}

}  // namespace

void recordProgramsIn(std::string_view path) {
    if (!onHostFiles()) return;
    const int made = path.empty() ? -1 : ::open(hostPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (made < 0) return;
    int kept = recordFd.load();
    if (kept < 0) {
        recordFd.store(made);
        return;
    }
    dup2(made, kept);
    ::close(made);
}

void endRecordedPrograms(std::string_view record, std::string_view directory) {
    if (!onHostFiles()) return;
    const std::vector<pid_t> groups = recordedGroups(hostPath(record));
    char real[PATH_MAX];
    if (groups.empty() || realpath(hostPath(directory).c_str(), real) == nullptr) return;
    std::vector<pid_t> left = recordedRunning(groups, real);
    for (pid_t pid : left) kill(pid, SIGKILL);
    // They are not ours to reap: gone, or zombies of their own parents, soon.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!left.empty() && std::chrono::steady_clock::now() < giveUpAt) {
        std::erase_if(left, [](pid_t pid) {
            pid_t group = 0;
            return !groupOf(std::to_string(pid), group);
        });
        if (!left.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
