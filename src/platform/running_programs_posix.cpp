// The table of running programs is a fixed array of lock-free atomic slots,
// since the signal handler reads it while the runner's threads change it.
// A slot holds the target of kill(): the pid, or minus the pid for a program
// that leads a process group of its own.
#include "platform/running_programs.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <sys/types.h>

namespace {

constexpr int slots = 80;  // the most lanes (64), the counting program, and room to spare
std::atomic<int> running[slots] = {};
static_assert(std::atomic<int>::is_always_lock_free);

sigset_t interrupts() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

static_assert(sizeof(sigset_t) <= sizeof(unsigned char[128]));

InterruptsHeld::InterruptsHeld() {
    const sigset_t held = interrupts();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &held, &before);
    std::memcpy(saved_, &before, sizeof before);
}

InterruptsHeld::~InterruptsHeld() {
    sigset_t before;
    std::memcpy(&before, saved_, sizeof before);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void noteProgramStarted(int pid, bool ownGroup) {
    const int target = ownGroup ? -pid : pid;
    for (std::atomic<int>& slot : running) {
        int empty = 0;
        if (slot.compare_exchange_strong(empty, target)) return;
    }
}

// A look at each slot first: only the one that holds the program is written.
void noteProgramEnded(int pid) {
    for (std::atomic<int>& slot : running) {
        int target = slot.load(std::memory_order_relaxed);
        if (target == pid || target == -pid) slot.compare_exchange_strong(target, 0);
    }
}

void killRunningPrograms() {
    for (std::atomic<int>& slot : running) {
        const pid_t target = slot.load();
        if (target != 0) kill(target, SIGKILL);
    }
}

void passSignalToGroups(int sig) {
    for (std::atomic<int>& slot : running) {
        const pid_t target = slot.load();
        if (target < 0) kill(target, sig);
    }
}
