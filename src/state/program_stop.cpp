#include "state/program_stop.h"

#include <utility>

#include "platform/async_runner.h"
#include "platform/console.h"
#include "platform/program_end.h"

namespace {

void (*stopCleanUp)() = nullptr;      // the WorkDir's clean-up, once there is one
void (*errorStopAction)() = nullptr;  // run by fatalStop before the clean-up

void runCleanUp() {
    if (stopCleanUp != nullptr) stopCleanUp();
}

}  // namespace

void setStopCleanUp(void (*cleanUp)()) { stopCleanUp = cleanUp; }

void setErrorStopAction(void (*action)()) { errorStopAction = action; }

// A run that fails stops the tournament once the others under way have ended.
void fatalStop() {
    waitForAllCommands();
    // Taken once: a failing error save ends through here again.
    if (void (*action)() = std::exchange(errorStopAction, nullptr)) action();
    runCleanUp();
    endStop(255);
}

void interruptStop(int sig) {
    endAllCommands();
    errorStopAction = nullptr;
    runCleanUp();
    endProgramBySignal(sig);
}

void endStop(int code) {
    // A stop that an interrupt caused (its program ended by it) ends by the interrupt.
    if (int sig = pendingInterrupt()) endProgramBySignal(sig);
    endProgram(code);
}
