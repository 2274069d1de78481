#include "state/program_stop.h"

#include <functional>
#include <utility>

#include "platform/async_runner.h"
#include "platform/interrupts.h"
#include "platform/console.h"
#include "platform/program_end.h"
#include "state/tournament_state.h"

namespace {

StopCleanUps cleanUps;                // the WorkDir's, once there is one
std::function<void()> errorStopAction;  // run by fatalStop before the clean-up

void run(void (*cleanUp)()) {
    if (cleanUp != nullptr) cleanUp();
}

}  // namespace

void setStopCleanUps(const StopCleanUps& given) { cleanUps = given; }

void setErrorStopAction(std::function<void()> action) { errorStopAction = std::move(action); }

// A run that fails stops the tournament once the others under way have ended.
void fatalStop() {
    waitForAllCommands();
    // Taken once: a failing error save ends through here again.
    if (std::function<void()> action = std::exchange(errorStopAction, nullptr)) action();
    run(cleanUps.whole);
    endStop(255);
}

void fatalStopFromStartDir() {
    run(cleanUps.intoWorkDir);
    fatalStop();
}

void interruptStop(Interrupt interrupt) {
    endAllCommands();
    errorStopAction = nullptr;
    run(cleanUps.whole);
    endProgramByInterrupt(interrupt);
}

void endStop(int code) {
    // A stop that an interrupt caused (its program ended by it) ends by the interrupt.
    if (Interrupt interrupt = pendingInterrupt()) endProgramByInterrupt(interrupt);
    endProgram(code);
}

void setupError(int kind) {
    if (state.workDirCreated) run(cleanUps.stagedTools);
    if (kind == commandFileError) screenPrint("\nErrore nel file .rob\n");
    else if (kind == saveFileError) screenPrint("\nErrore nel file .dat\n");
    else screenPrint("\nErrore nella compilazione\n");
    endProgram(255);
}

void refusedFileStop() {
    run(cleanUps.workDir);
    endProgram(255);
}

void cannotMakeFileStop() {
    run(cleanUps.stagedTools);
    endProgram(255);
}
