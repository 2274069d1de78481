// Several outside programs at once on Windows. The caller's thread creates
// each one (CreateProcessW makes no copy of this process, and the run's
// directory is given to it, so nothing is gained by a thread of its own),
// and a thread of the system's pool loads its clock and resumes it: the
// load waits for the new process's whole start-up, which would otherwise
// hold back every other lane's start. The pool also waits for each
// process's end and hands it back through a queue and one event. The caller
// waits on that event and on the interrupts' event together, so that any
// number of lanes (64 and more, past the 64 handles one wait may take) and
// an interrupt wake one wait.
#include "platform/async_runner.h"

#include <windows.h>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/host_programs.h"
#include "platform/interrupts.h"
#include "platform/running_programs.h"
#include "platform/running_programs_win32.h"
#include "platform/spawn_win32.h"

namespace {

struct Running {
    int command = 0;         // the number the caller knows it by
    StartedProgram program;  // its process and job
    HANDLE wait = nullptr;   // the pool's wait for its end
};

// What the caller and the pool's callbacks share, under `lock`.
struct Ends {
    std::mutex lock;
    std::deque<int> ended;  // commands that have ended, not yet taken by the caller
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // set when an end is queued
};

// Never destroyed: a callback may still come while the process ends.
Ends& ends = *new Ends;
std::vector<std::unique_ptr<Running>> running;  // started, not yet taken back
int lastCommand = 0;

void CALLBACK onEnd(void* context, BOOLEAN) {
    const int command = static_cast<int>(reinterpret_cast<intptr_t>(context));
    {
        std::lock_guard<std::mutex> held(ends.lock);
        ends.ended.push_back(command);
    }
    SetEvent(ends.event);
}

std::optional<int> takeEnded() {
    std::lock_guard<std::mutex> held(ends.lock);
    if (ends.ended.empty()) return std::nullopt;
    const int command = ends.ended.front();
    ends.ended.pop_front();
    return command;
}

DWORD WINAPI resumeOnPool(void* context) {
    const std::unique_ptr<ProgramToResume> resume(static_cast<ProgramToResume*>(context));
    resumeProgram(*resume);
    return 0;
}

// A program without a clock to load is resumed at once; with one, on a
// thread of the pool (here, where the pool has none to give).
void resumeAside(std::unique_ptr<ProgramToResume> resume) {
    if (resume->clock.dll.empty() || !QueueUserWorkItem(resumeOnPool, resume.get(), WT_EXECUTELONGFUNCTION)) {
        resumeProgram(*resume);
        return;
    }
    resume.release();  // the pool's thread frees it
}

// The result of `command`, which has ended; its wait, handles and place freed.
int takeBack(int command) {
    for (auto it = running.begin(); it != running.end(); ++it) {
        if ((*it)->command != command) continue;
        // Waits for the callback to have returned, so that none runs later.
        UnregisterWaitEx((*it)->wait, INVALID_HANDLE_VALUE);
        const int result = endOfProgram((*it)->program);
        running.erase(it);
        return result;
    }
    return programNotStarted;
}

// Sleeps until an end is handed back or, when `heedInterrupts`, an
// interrupt is noted.
CommandEnd waitForEnds(bool heedInterrupts) {
    for (;;) {
        if (heedInterrupts && pendingInterrupt()) return {0, 0};
        if (std::optional<int> command = takeEnded()) return {*command, takeBack(*command)};
        if (running.empty()) return {0, 0};
        const HANDLE events[2] = {ends.event, interruptEvent()};
        WaitForMultipleObjects(heedInterrupts ? 2 : 1, events, FALSE, INFINITE);
    }
}

}  // namespace

int startCommand(std::string_view line, const RunOptions& options, int& failure) {
    const std::optional<CommandLine> command = parseCommandLine(line);
    failure = lineNotRun;
    if (!command || isBuiltinCopy(*command)) return 0;
    failure = programNotStarted;
    catchInterrupts();
    const std::optional<std::string> path = lookUpProgram(*command, options);
    auto run = std::make_unique<Running>();
    auto resume = std::make_unique<ProgramToResume>();
    if (!path || !createProgram(*path, *command, options, run->program, *resume)) {
        clearErrorFile(options);
        return 0;
    }
    resumeAside(std::move(resume));
    lastCommand = lastCommand == 0x7fffffff ? 1 : lastCommand + 1;
    run->command = lastCommand;
    if (!RegisterWaitForSingleObject(&run->wait, run->program.process, onEnd,
                                     reinterpret_cast<void*>(static_cast<intptr_t>(run->command)), INFINITE,
                                     WT_EXECUTEONLYONCE)) {
        // No wait can be had: the program is ended and counts as not started.
        TerminateProcess(run->program.process, static_cast<UINT>(programNotStarted));
        WaitForSingleObject(run->program.process, INFINITE);
        endOfProgram(run->program);
        return 0;
    }
    running.push_back(std::move(run));
    failure = 0;
    return lastCommand;
}

CommandEnd waitForFirstEnd() { return waitForEnds(true); }

int commandsRunning() { return static_cast<int>(running.size()); }

void endAllCommands() {
    for (const std::unique_ptr<Running>& run : running) killProgram(run->program);
    while (!running.empty()) waitForEnds(false);
}

void waitForAllCommands() {
    while (commandsRunning() > 0)
        if (waitForFirstEnd().command == 0) endAllCommands();
}

int usableProcessors() {
    DWORD_PTR mine = 0, system = 0;
    int count = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &mine, &system))
        for (; mine != 0; mine &= mine - 1) ++count;
    return count > 0 ? count : 1;
}
