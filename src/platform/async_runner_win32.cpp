// Several outside programs at once on Windows. Each start (the process
// created suspended, the clock DLL loaded into it, its main thread resumed)
// runs on a thread of the system's pool, so that the lanes start side by
// side: a start waits for the new process to come up and, with the clock,
// for the DLL's load, which runs the game's whole start-up. The system's
// thread pool also waits for each process's end and hands it back through a
// queue and one event. The caller waits on that event and on the
// interrupts' event together, so that any number of lanes (64 and more,
// past the 64 handles one wait may take) and an interrupt wake one wait. A
// start that fails comes back as an end with the result of a program not
// started.
#include "platform/async_runner.h"

#include <windows.h>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/host_programs.h"
#include "platform/interrupts.h"
#include "platform/interrupts_win32.h"
#include "platform/running_programs.h"
#include "platform/spawn_win32.h"

namespace {

constexpr int lineNotRun = 255;
constexpr int programNotStarted = 127;

struct Running {
    int command = 0;         // the number the caller knows it by
    std::string path;        // the program's file, as found
    CommandLine line;        // the command, its redirections
    RunOptions options;      // its run's options
    StartedProgram program;  // its process and job, once started
    HANDLE wait = nullptr;   // the pool's wait for its end
    // Under `ends.lock`:
    bool settled = false;      // its start is over, started or not
    bool started = false;      // it started and its end is awaited
    bool endAsked = false;     // to be ended as soon as it has started
};

// What the caller and the pool's callbacks share, under `lock`.
struct Ends {
    std::mutex lock;
    std::deque<int> ended;  // commands that have ended, not yet taken by the caller
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // set when an end is queued
};

// Never destroyed: a callback may still come while the process ends.
Ends& ends = *new Ends;
std::vector<std::unique_ptr<Running>> running;  // given to start, not yet taken back
int lastCommand = 0;

void queueEnd(int command) {
    ends.ended.push_back(command);
    SetEvent(ends.event);
}

void CALLBACK onEnd(void* context, BOOLEAN) {
    const int command = static_cast<int>(reinterpret_cast<intptr_t>(context));
    std::lock_guard<std::mutex> held(ends.lock);
    queueEnd(command);
}

// A program started whose end no wait can be had for is ended, and counts
// as not started.
void giveUp(StartedProgram& program) {
    TerminateProcess(program.process, static_cast<UINT>(programNotStarted));
    WaitForSingleObject(program.process, INFINITE);
    endOfProgram(program);
}

// On a thread of the pool: starts the program and has its end awaited, or
// queues its failure. Its end can only be queued once it has settled.
DWORD WINAPI startRun(void* context) {
    Running& run = *static_cast<Running*>(context);
    bool started = startProgram(run.path, run.line, run.options, run.program);
    std::lock_guard<std::mutex> held(ends.lock);
    if (started && !RegisterWaitForSingleObject(&run.wait, run.program.process, onEnd,
                                                reinterpret_cast<void*>(static_cast<intptr_t>(run.command)),
                                                INFINITE, WT_EXECUTEONLYONCE)) {
        giveUp(run.program);
        started = false;
    }
    run.started = started;
    run.settled = true;
    if (!started) queueEnd(run.command);
    else if (run.endAsked) killProgram(run.program);
    return 0;
}

std::optional<int> takeEnded() {
    std::lock_guard<std::mutex> held(ends.lock);
    if (ends.ended.empty()) return std::nullopt;
    const int command = ends.ended.front();
    ends.ended.pop_front();
    return command;
}

// The result of `command`, which has ended; its wait, handles and place freed.
int takeBack(int command) {
    for (auto it = running.begin(); it != running.end(); ++it) {
        Running& run = **it;
        if (run.command != command) continue;
        int result = programNotStarted;
        if (run.started) {
            // Waits for the callback to have returned, so that none runs later.
            UnregisterWaitEx(run.wait, INVALID_HANDLE_VALUE);
            result = endOfProgram(run.program);
        } else {
            clearErrorFile(run.options);
        }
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
    if (!path) {
        clearErrorFile(options);
        return 0;
    }
    auto run = std::make_unique<Running>();
    lastCommand = lastCommand == 0x7fffffff ? 1 : lastCommand + 1;
    run->command = lastCommand;
    run->path = *path;
    run->line = *command;
    run->options = options;
    Running* const starting = run.get();
    running.push_back(std::move(run));
    if (!QueueUserWorkItem(startRun, starting, WT_EXECUTELONGFUNCTION)) startRun(starting);
    failure = 0;
    return lastCommand;
}

CommandEnd waitForFirstEnd() { return waitForEnds(true); }

int commandsRunning() { return static_cast<int>(running.size()); }

void endAllCommands() {
    for (const std::unique_ptr<Running>& run : running) {
        std::lock_guard<std::mutex> held(ends.lock);
        run->endAsked = true;
        if (run->started) killProgram(run->program);
    }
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
