// The interrupts and the programs they end, on Windows. Ctrl-C and
// Ctrl-Break come to a handler on a thread of the system's own; closing the
// console, logging off and shutting down do too. While deferred, the first
// is noted and ends the whole runs under way (the games and preprocessors,
// which take no Ctrl-C from the console: as on POSIX, where it is passed to
// their process groups), and a second ends every program at once. Waits
// give way to an interrupt through one event that the handler sets.
//
// The handler and the runners share one lock around the table of running
// programs: a program is noted and forgotten under it, and its handles are
// closed only once it is forgotten, so that the handler never ends a
// handle the system has since given to something else.
#include "platform/interrupts.h"
#include "platform/running_programs.h"
#include "platform/running_programs_win32.h"
#include "platform/spawn_win32.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

constexpr int slots = 80;  // the most lanes (64), the counting program, and room to spare
std::atomic<ProgramId> running[slots] = {};

std::recursive_mutex& heldLock() {
    // Never destroyed: the handler may run at exit. Recursive: a start noted
    // under InterruptsHeld takes it again.
    static std::recursive_mutex* const lock = new std::recursive_mutex;
    return *lock;
}

void end(ProgramId slot) {
    const ProgramId handle = slot & ~(processNotJob | wholeRunMark);
    if ((slot & processNotJob) != 0) TerminateProcess(reinterpret_cast<HANDLE>(handle), windowsInterruptedCode);
    else TerminateJobObject(reinterpret_cast<HANDLE>(handle), windowsInterruptedCode);
}

// Every program noted, under the lock.
void endEveryProgram() {
    for (std::atomic<ProgramId>& slot : running) {
        const ProgramId target = slot.load();
        if (target != 0) end(target);
    }
}

void endWholeRuns() {
    for (std::atomic<ProgramId>& slot : running) {
        const ProgramId target = slot.load();
        if (target != 0 && (target & wholeRunMark) != 0) end(target);
    }
}

std::atomic<bool> deferring{false};
std::atomic<int> pending{0};  // the interrupt noted meanwhile: its event's number + 1

HANDLE wakeEvent() {
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

// The thread that reads the keys, whose read of a pipe an interrupt cancels.
HANDLE keyReader = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event) {
    std::lock_guard<std::recursive_mutex> held(heldLock());
    if (!deferring.load()) {
        endWholeRuns();
        return FALSE;  // the system's own handling: the process ends
    }
    int none = 0;
    if (!pending.compare_exchange_strong(none, static_cast<int>(event) + 1)) {
        endEveryProgram();
    } else {
        endWholeRuns();
        SetEvent(wakeEvent());
        if (keyReader != nullptr) CancelSynchronousIo(keyReader);
    }
    // The console closing ends the process once this returns: the clean-up
    // gets the little time the system gives.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(5000);
    return TRUE;
}

}  // namespace

void catchInterrupts() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    wakeEvent();
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &keyReader, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

HANDLE interruptEvent() { return wakeEvent(); }

void deferInterrupts(bool on) {
    catchInterrupts();
    deferring = on;
}

Interrupt pendingInterrupt() { return Interrupt{pending.load()}; }

int interruptExitCode(Interrupt) { return static_cast<int>(windowsInterruptedCode); }

void endProcessByInterrupt(Interrupt interrupt) {
    leaveConsole();
    ExitProcess(static_cast<UINT>(interruptExitCode(interrupt)));
}

// Windows has no signal for either: a failed write fails the call.
void ignoreBrokenWrites() {}

InterruptsHeld::InterruptsHeld() { heldLock().lock(); }

InterruptsHeld::~InterruptsHeld() { heldLock().unlock(); }

void noteProgramStarted(ProgramId program, bool wholeRun) {
    const ProgramId target = wholeRun ? (program | wholeRunMark) : program;
    std::lock_guard<std::recursive_mutex> held(heldLock());
    for (std::atomic<ProgramId>& slot : running) {
        ProgramId empty = 0;
        if (slot.compare_exchange_strong(empty, target)) return;
    }
}

void noteProgramEnded(ProgramId program) {
    std::lock_guard<std::recursive_mutex> held(heldLock());
    for (std::atomic<ProgramId>& slot : running) {
        ProgramId target = slot.load(std::memory_order_relaxed);
        if ((target & ~wholeRunMark) == program) slot.compare_exchange_strong(target, 0);
    }
}

void killRunningPrograms() {
    std::lock_guard<std::recursive_mutex> held(heldLock());
    endEveryProgram();
}

// Every program of a run lives in a job that ends with this process: no
// group is left running for a later start to end.
void recordProgramsIn(std::string_view) {}
void endRecordedPrograms(std::string_view, std::string_view) {}
