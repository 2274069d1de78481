/*
 * Ends the tournament when a run fails, an interrupt is pending or the screen is lost. Both run
 * failures note the failing value, let the other commands end, then print a message and the error
 * tail from the run's own lane before fatalStop. A pending interrupt goes before the failure
 * message.
 */
#include "match/run_failures.h"

#include <string>

#include "match/game_lines.h"
#include "platform/async_runner.h"
#include "platform/command_runner.h"
#include "platform/console.h"
#include "platform/interrupts.h"
#include "setup/error_file.h"
#include "setup/lanes.h"
#include "state/program_stop.h"

namespace {

void letOtherRunsEnd() {
    waitForAllCommands();
    // Checked after the wait, so that an interrupt arriving meanwhile still counts, and before the
    // caller prints its failure.
    stopIfInterrupted();
    clearScreen();
}

}  // namespace

void stopIfInterrupted() {
    if (Interrupt interrupt = pendingInterrupt()) interruptStop(interrupt);
}

void stopIfScreenLost() {
    if (!screenLost()) return;
    errorPrint("Errore nella scrittura dello schermo\n");
    fatalStop();
}

void preprocessorFailed(Loop& loop, const GameRun& run) {
    loop.failingValue = run.value;
    letOtherRunsEnd();
    screenPrint("Errore nell'uso del preprocessore\n");
    showErrorTail(laneFile(run.lane, errorFileName));
    fatalStop();
}

void gameFailed(Loop& loop, const GameRun& run) {
    loop.failingValue = run.value;
    letOtherRunsEnd();
    // Built again only to measure it: its length picks the message.
    const std::string line = gameLine(loop, run);
    if (line.size() > maxCommandLine)
        screenPrint("\nErrore DOS: riga di comando troppo lunga: %d caratteri\nRidurre la lunghezza dei path dei robot (max CMDLINE = 123 caratteri)\n",
                    static_cast<int>(line.size()));
    else
        screenPrint("\nErrore DOS nell'esecuzione di crobots.exe\nProgramma interrotto\n");
    showErrorTail(laneFile(run.lane, errorFileName));
    fatalStop();
}
