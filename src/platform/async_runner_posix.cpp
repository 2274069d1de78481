// The running commands are child processes; the wait blocks SIGCHLD and the
// interrupts and sleeps in sigsuspend, so that neither a child's end nor an
// interrupt can slip in between the look and the sleep.
#include "platform/async_runner.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <sched.h>
#include <sys/wait.h>
#include <vector>

#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/running_programs.h"
#include "platform/spawn_posix.h"

namespace {

constexpr int lineNotRun = 255;
constexpr int programNotStarted = 127;

std::vector<pid_t> running;  // started, not yet reaped

// A child's end only has to wake sigsuspend; the reaping is done by the wait.
void onChildEnd(int) {}

void catchChildEnds() {
    static bool caught = false;
    if (caught) return;
    caught = true;
    struct sigaction action = {};
    action.sa_handler = onChildEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, nullptr);
}

sigset_t wakingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGCHLD, SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
    return set;
}

// Reaps `pid`, forgotten first by the table of running programs, so that
// an interrupt never kills a process that has since taken over its number.
int reap(pid_t pid) {
    noteProgramEnded(pid);
    running.erase(std::find(running.begin(), running.end(), pid));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return resultOfStatus(status);
}

bool isRunning(pid_t pid) { return std::find(running.begin(), running.end(), pid) != running.end(); }

// One started child that has ended, reaped, if there is one: any child's
// end first, in one call however many run; every started one in turn only
// when that names a child not started here.
std::optional<CommandEnd> reapEnded() {
    siginfo_t any = {};
    if (waitid(P_ALL, 0, &any, WEXITED | WNOHANG | WNOWAIT) != 0 || any.si_pid == 0) return std::nullopt;
    if (isRunning(any.si_pid)) return CommandEnd{static_cast<int>(any.si_pid), reap(any.si_pid)};
    for (pid_t pid : running) {
        siginfo_t ended = {};
        if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid)
            return CommandEnd{static_cast<int>(pid), reap(pid)};
    }
    return std::nullopt;
}

}  // namespace

int startCommand(std::string_view line, const RunOptions& options, int& failure) {
    const std::optional<CommandLine> command = parseCommandLine(line);
    failure = lineNotRun;
    if (!command || isBuiltinCopy(*command)) return 0;
    catchChildEnds();
    failure = programNotStarted;
    std::fflush(nullptr);  // the screen's last words (the "In corso" line) show now, not later
    // Noted before an interrupt can be taken, so that one never misses it.
    InterruptsHeld held;
    const pid_t pid = options.overlapping ? forkProgram(*command, options) : startProgram(*command, options);
    // A program that starts replaces its error file itself; one that does
    // not must leave no earlier run's words in it.
    if (pid <= 0) {
        clearErrorFile(options);
        return 0;
    }
    noteProgramStarted(pid);
    failure = 0;
    running.push_back(pid);
    return static_cast<int>(pid);
}

CommandEnd waitForFirstEnd() {
    catchChildEnds();
    const sigset_t waking = wakingSignals();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &waking, &before);
    sigset_t during = before;
    for (int sig : {SIGCHLD, SIGINT, SIGTERM, SIGHUP}) sigdelset(&during, sig);
    CommandEnd end = {0, 0};
    while (pendingInterrupt() == 0 && !running.empty()) {
        if (std::optional<CommandEnd> ended = reapEnded()) {
            end = *ended;
            break;
        }
        sigsuspend(&during);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return end;
}

int commandsRunning() { return static_cast<int>(running.size()); }

void endAllCommands() {
    for (pid_t pid : running) kill(pid, SIGKILL);
    while (!running.empty()) {
        const pid_t pid = running.front();
        siginfo_t ended;
        while (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        reap(pid);
    }
}

void waitForAllCommands() {
    while (!running.empty())
        if (waitForFirstEnd().command == 0) endAllCommands();
}

int usableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return 1;
}
