// Commands that run alone (one lane) are child processes started by this
// thread; the wait blocks SIGCHLD and the interrupts and sleeps in
// sigsuspend, so that neither a child's end nor an interrupt can slip in
// between the look and the sleep.
//
// Commands that overlap are each handed to a starter thread, one per command
// under way, which starts the program (posix_spawn: no copy of this process),
// waits for that child alone and hands its end back through a queue and a
// wake-up pipe. The caller's thread does everything else: it looks the
// program up, and takes the ends one at a time in the order they came. The
// starters block every signal, so that the interrupts reach the caller.
#include "platform/async_runner.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <system_error>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/interrupts.h"
#include "platform/interrupts_posix.h"
#include "platform/files.h"
#include "platform/running_programs.h"
#include "platform/spawn_posix.h"

namespace {

// --- Commands run alone, by this thread ---

std::vector<pid_t> running;  // started, not yet reaped
std::vector<int> endSignals;  // for each, a descriptor readable once it has ended, or -1
std::vector<char> wholeRuns;  // for each, whether it leads a process group of its own

// Where the system gives no such descriptor, a child's end only has to wake
// sigsuspend; the reaping is done by the wait.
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

void noteOwnChild(pid_t pid, bool wholeRun) {
    const int endSignal = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (endSignal < 0) catchChildEnds();  // (it is closed on exec by itself)
    running.push_back(pid);
    endSignals.push_back(endSignal);
    wholeRuns.push_back(wholeRun ? 1 : 0);
}

// Reaps `pid`, forgotten first by the table of running programs, so that
// an interrupt never kills a process that has since taken over its number.
int reap(pid_t pid) {
    const auto at = std::find(running.begin(), running.end(), pid) - running.begin();
    if (endSignals[static_cast<std::size_t>(at)] >= 0) close(endSignals[static_cast<std::size_t>(at)]);
    const bool wholeRun = wholeRuns[static_cast<std::size_t>(at)] != 0;
    running.erase(running.begin() + at);
    endSignals.erase(endSignals.begin() + at);
    wholeRuns.erase(wholeRuns.begin() + at);
    return waitForProgram(pid, wholeRun, [pid] { noteProgramEnded(pid); });
}

// The started child that has ended, reaped, if it has.
std::optional<CommandEnd> reapEnded() {
    for (pid_t pid : running) {
        siginfo_t ended = {};
        if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid)
            return CommandEnd{static_cast<int>(pid), reap(pid)};
    }
    return std::nullopt;
}

// Sleeps until a child's descriptor shows its end or a signal of `during`
// comes; the one that ended, reaped, if one has.
std::optional<CommandEnd> awaitEndSignal(const sigset_t& during) {
    std::vector<struct pollfd> ends;
    for (int fd : endSignals) ends.push_back({fd, POLLIN, 0});
    if (ppoll(ends.data(), ends.size(), nullptr, &during) <= 0) return std::nullopt;
    for (std::size_t i = 0; i < ends.size(); ++i)
        if (ends[i].revents != 0) return CommandEnd{static_cast<int>(running[i]), reap(running[i])};
    return std::nullopt;
}

bool everyEndSignalled() { return std::find(endSignals.begin(), endSignals.end(), -1) == endSignals.end(); }

CommandEnd waitForOwnChild() {
    const sigset_t waking = wakingSignals();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &waking, &before);
    sigset_t during = before;
    for (int sig : {SIGCHLD, SIGINT, SIGTERM, SIGHUP}) sigdelset(&during, sig);
    CommandEnd end = {0, 0};
    while (!pendingInterrupt() && !running.empty()) {
        std::optional<CommandEnd> ended = everyEndSignalled() ? awaitEndSignal(during) : reapEnded();
        if (ended) {
            end = *ended;
            break;
        }
        if (!everyEndSignalled()) sigsuspend(&during);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return end;
}

void endOwnChildren() {
    for (pid_t pid : running) {
        kill(-pid, SIGKILL);  // the group it leads, when it leads one
        kill(pid, SIGKILL);
    }
    while (!running.empty()) reap(running.front());
}

// --- Commands that overlap, each started and waited for by a starter ---

struct Job {
    int command = 0;  // the number the caller knows it by
    CommandLine line;
    RunOptions options;
    std::string path;  // the program's file, looked up by the caller
};

struct Starter {
    std::thread thread;
    std::condition_variable jobReady;
    std::optional<Job> job;  // handed over, not yet taken
    bool busy = false;       // a job is handed over or under way
    pid_t pid = 0;           // its program while it runs and is not yet reaped
};

// Everything the caller and the starters share, under `lock`.
struct Starters {
    std::mutex lock;
    std::vector<std::unique_ptr<Starter>> all;
    std::deque<CommandEnd> ends;  // ended, not yet taken by the caller
    bool ending = false;          // every program is being ended: start none, kill any just started
    int wakeRead = -1, wakeWrite = -1;  // a byte when an end comes to an empty queue, to wake the caller's poll
};

// Never destroyed: the starters wait on it until the process ends.
Starters& starters = *new Starters;
int overlappingUnderWay = 0;  // handed to a starter and not yet taken back by the caller
int lastCommand = 0;

void wakeCaller() {
    const char byte = 1;
    while (write(starters.wakeWrite, &byte, 1) < 0 && errno == EINTR) {
    }
}

// A program that does not lead a group of its own is no group's leader, and
// no group can have taken its number meanwhile: both kills are safe.
void killProgram(pid_t pid) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
}

// Kept until the starter has forgotten the pid, and only then reaped: a kill
// from the caller never meets a process that took over its number.
int waitForChild(Starter& self, pid_t pid, bool wholeRun) {
    return waitForProgram(pid, wholeRun, [&self, pid] {
        {
            std::lock_guard<std::mutex> held(starters.lock);
            self.pid = 0;
        }
        noteProgramEnded(pid);
    });
}

// Starts the job's program, noted at once; one started while every program
// is being ended is killed at once.
pid_t startJob(Starter& self, const Job& job) {
    const pid_t pid = spawnProgram(job.path, job.line, job.options);
    if (pid <= 0) return pid;
    noteProgramStarted(pid, job.options.wholeRun);
    std::lock_guard<std::mutex> held(starters.lock);
    self.pid = pid;
    if (starters.ending) killProgram(pid);
    return pid;
}

int runJob(Starter& self, const Job& job) {
    const pid_t pid = startJob(self, job);
    if (pid > 0) return waitForChild(self, pid, job.options.wholeRun);
    // A program that starts replaces its error file itself; one that does
    // not must leave no earlier run's words in it.
    clearErrorFile(job.options);
    return programNotStarted;
}

void serve(Starter* self) {
    std::unique_lock<std::mutex> held(starters.lock);
    for (;;) {
        self->jobReady.wait(held, [&] { return self->job.has_value(); });
        Job job = std::move(*self->job);
        self->job.reset();
        const bool ending = starters.ending;
        held.unlock();
        const int result = ending ? programNotStarted : runJob(*self, job);
        held.lock();
        // Free before the caller hears of the end, so that the next run it
        // starts finds this starter idle.
        self->busy = false;
        // The caller sleeps only after it found no end waiting: one byte
        // for the first end of a batch wakes it for them all.
        const bool firstWaiting = starters.ends.empty();
        starters.ends.push_back({job.command, result});
        if (firstWaiting) wakeCaller();
    }
}

bool openWakePipe() {
    if (starters.wakeRead >= 0) return true;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    starters.wakeRead = ends[0];
    starters.wakeWrite = ends[1];
    return true;
}

// A new starter is made with every signal blocked, and keeps them so; null
// when the system gives no thread more (the run then fails to start).
Starter* newStarter() {
    auto made = std::make_unique<Starter>();
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        made->thread = std::thread(serve, made.get());
    } catch (const std::system_error&) {
        made.reset();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (made == nullptr) return nullptr;
    made->thread.detach();  // serves until the process ends
    starters.all.push_back(std::move(made));
    return starters.all.back().get();
}

Starter* idleStarter() {
    for (const std::unique_ptr<Starter>& starter : starters.all)
        if (!starter->busy) return starter.get();
    return newStarter();
}

// The caller's thread may change the current directory while a starter
// starts the program (a refresh of the standings steps out of the WorkDir
// and back): what the options name from here is named from the root.
bool fromTheRoot(RunOptions& options) {
    const std::string here = hostFileSystem().currentDirectory();
    if (here.empty()) return false;
    for (std::string* path : {&options.directory, &options.errorFile})
        if (!path->empty() && !hostPath(*path).starts_with('/')) *path = here + "/" + hostPath(*path);
    return true;
}

int handOver(const CommandLine& line, RunOptions options, std::string path) {
    if (!openWakePipe() || !fromTheRoot(options)) return 0;
    lastCommand = lastCommand == 0x7fffffff ? 1 : lastCommand + 1;
    Starter* starter = nullptr;
    {
        std::lock_guard<std::mutex> held(starters.lock);
        starter = idleStarter();
        if (starter == nullptr) return 0;
        starter->busy = true;
        starter->job = Job{lastCommand, line, std::move(options), std::move(path)};
    }
    starter->jobReady.notify_one();
    ++overlappingUnderWay;
    return lastCommand;
}

std::optional<CommandEnd> takeEnd() {
    std::lock_guard<std::mutex> held(starters.lock);
    if (starters.ends.empty()) return std::nullopt;
    CommandEnd end = starters.ends.front();
    starters.ends.pop_front();
    --overlappingUnderWay;
    return end;
}

// A read that gives less than it asked for has emptied the pipe.
void drainWakePipe() {
    char bytes[64];
    ssize_t got;
    do got = read(starters.wakeRead, bytes, sizeof bytes);
    while (got == static_cast<ssize_t>(sizeof bytes) || (got < 0 && errno == EINTR));
}

// Sleeps until a starter hands an end back or, unless `heedInterrupts` is
// false, an interrupt is noted; the interrupts are held between the look at
// the note and the sleep, so that none slips in between.
CommandEnd waitForStarters(bool heedInterrupts) {
    // An end already handed back needs no sleep, so no interrupts held.
    if (!(heedInterrupts && pendingInterrupt()))
        if (std::optional<CommandEnd> ended = takeEnd()) return *ended;
    const sigset_t interrupts = interruptSignals();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &interrupts, &before);
    sigset_t during = before;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&during, sig);
    CommandEnd end = {0, 0};
    while (!(heedInterrupts && pendingInterrupt()) && overlappingUnderWay > 0) {
        if (std::optional<CommandEnd> ended = takeEnd()) {
            end = *ended;
            break;
        }
        struct pollfd wake = {starters.wakeRead, POLLIN, 0};
        if (ppoll(&wake, 1, nullptr, &during) > 0) drainWakePipe();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return end;
}

void endOverlapping() {
    {
        std::lock_guard<std::mutex> held(starters.lock);
        starters.ending = true;
        for (const std::unique_ptr<Starter>& starter : starters.all)
            if (starter->pid > 0) killProgram(starter->pid);
    }
    while (overlappingUnderWay > 0) waitForStarters(false);
    std::lock_guard<std::mutex> held(starters.lock);
    starters.ending = false;
}

}  // namespace

int startCommand(std::string_view line, const RunOptions& options, int& failure) {
    const std::optional<CommandLine> command = parseCommandLine(line);
    failure = lineNotRun;
    if (!command || isBuiltinCopy(*command)) return 0;
    failure = programNotStarted;
    // The screen's last words (the "In corso" line) show now, not later;
    // the files are left to the refresh, not flushed at every start.
    std::fflush(stdout);
    if (options.overlapping) {
        std::optional<std::string> path = lookUpProgram(*command, options);
        const int started = path ? handOver(*command, options, std::move(*path)) : 0;
        if (started == 0) clearErrorFile(options);
        else failure = 0;
        return started;
    }
    // An interrupt that comes before the note below is still seen: the
    // caller's next wait gives way to it, and its stop ends every child
    // noted here. So the interrupts need not be held around the start.
    const pid_t pid = startProgram(*command, options);
    if (pid <= 0) {
        clearErrorFile(options);
        return 0;
    }
    noteProgramStarted(pid, options.wholeRun);
    failure = 0;
    noteOwnChild(pid, options.wholeRun);
    return static_cast<int>(pid);
}

CommandEnd waitForFirstEnd() { return running.empty() ? waitForStarters(true) : waitForOwnChild(); }

int commandsRunning() { return static_cast<int>(running.size()) + overlappingUnderWay; }

void endAllCommands() {
    endOwnChildren();
    endOverlapping();
}

void waitForAllCommands() {
    while (commandsRunning() > 0)
        if (waitForFirstEnd().command == 0) endAllCommands();
}

int usableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return 1;
}
