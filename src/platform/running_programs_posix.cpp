// The table of running programs is a fixed array of atomic slots, since the
// signal handler reads it while the runner changes it.
#include "platform/running_programs.h"

#include <csignal>
#include <cstring>
#include <pthread.h>
#include <sys/types.h>

namespace {

constexpr int slots = 80;  // the most lanes (64), the counting program, and room to spare
volatile sig_atomic_t running[slots] = {};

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

void noteProgramStarted(int pid) {
    for (volatile sig_atomic_t& slot : running)
        if (slot == 0) {
            slot = pid;
            return;
        }
}

void noteProgramEnded(int pid) {
    for (volatile sig_atomic_t& slot : running)
        if (slot == pid) slot = 0;
}

void killRunningPrograms() {
    for (volatile sig_atomic_t& slot : running) {
        const pid_t pid = slot;
        if (pid > 0) kill(pid, SIGKILL);
    }
}
