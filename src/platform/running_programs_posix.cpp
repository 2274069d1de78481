// The interrupts and the programs they end. The table of running programs
// is a fixed array of lock-free atomic slots, since the signal handler reads
// it while the runner's threads change it. A slot holds the target of
// kill(): the pid, or minus the pid for a program that leads a process group
// of its own (a whole run).
#include "platform/interrupts.h"
#include "platform/interrupts_posix.h"
#include "platform/running_programs.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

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

void noteProgramStarted(ProgramId program, bool wholeRun) {
    const pid_t pid = static_cast<pid_t>(program);
    const pid_t target = wholeRun ? -pid : pid;
    for (std::atomic<pid_t>& slot : running) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, target)) return;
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
