// A new tournament or the resumed one, up to the first run: the set-up, the
// schedule, the check of the game line's match count, the log and the table.
#include "match/tournament_start.h"

#include <memory>
#include <string>

#include "match/match_list.h"
#include "persist/match_log.h"
#include "persist/run_table.h"
#include "persist/save_file.h"
#include "platform/console.h"
#include "platform/interrupts.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "setup/command_file.h"
#include "setup/input_checks.h"
#include "setup/workdir.h"
#include "state/arith.h"
#include "state/program_stop.h"
#include "state/refusals.h"
#include "state/tournament_state.h"

namespace {

// A new tournament refreshes its standings every tenth of its schedule,
// whatever interval an M= line asked for: the M= interval is read (and a
// save keeps the interval in force), but a new schedule replaces it.
constexpr int32_t refreshPercentOfSchedule = 10;

const char* const duringTournament = "\n\n\nDurante il torneo:\nS: salva la situazione\nQ: abbandona il torneo";

int32_t prepareNewTournament(void (*usageScreens)()) {
    if (!state.quiet) {
        screenPrint("\nInizio un nuovo torneo\n\n");
        screenPrint("%s", duringTournament);
        screenPrint("\nAltro tasto: aggiorna la classifica\n");
    }
    requireRegularIfPresent(state.commandFileName.view());
    std::unique_ptr<File> commands = File::open(state.commandFileName.view(), "rb");
    if (commands == nullptr) {
        if (usageScreens != nullptr) usageScreens();
        endProgram(255);
    }
    setUpTournament(*commands, fromCommandFile);
    commands.reset();
    int32_t entryCount = buildMatchList();
    state.reportInterval = low16(mul32(entryCount, refreshPercentOfSchedule) / 100);
    return entryCount;
}

int32_t prepareResumedTournament() {
    if (!state.quiet) {
        screenPrint("\nContinuo il torneo salvato in precedenza\n\n");
        screenPrint("%s", duringTournament);
        screenPrint("\nAltro tasto: aggiorna la classifica");
    }
    std::string name = std::string(state.tournamentName.view()) + ".dat";
    std::unique_ptr<File> save = File::open(name, "rt");
    if (save == nullptr) {
        screenPrint("\nErrore nel file .dat\n");
        endProgram(255);
    }
    setUpTournament(*save, fromSaveFile);
    return readSaveTail(*save);
}

// The game line's -m field has four digits in Face2Face and two in 4vs4.
// Checked before the log set-up, so that a refused start leaves an earlier
// log alone, on the count that settleRunsPerEntry will leave.
void checkMatchDigits() {
    int limit = state.faceToFace ? 9999 : 99;
    int16_t matches = state.repeatsPerEntry == 0 ? 1 : state.matchesPerRun;
    if (matches <= limit) return;
    screenPrint("\nErrore: troppi incontri per partita: %d (max %d)\n", matches, limit);
    fatalStop();
}

}  // namespace

void settleRunsPerEntry() {
    if (state.reportInterval == 0) state.reportInterval = 1;
    if (state.repeatsPerEntry == 0) {
        state.repeatsPerEntry = state.matchesPerRun;
        state.matchesPerRun = 1;
    }
}

// Every stop of the set-up after the WorkDir was made takes away what this
// run created, so the next start does not find a tournament "in progress".
void setUpOrAbandon(Loop& loop, bool fresh, void (*usageScreens)()) {
    // The second phase of -a goes on with the first phase's table.
    const bool newTable = fresh && !(state.twoPhase && !state.faceToFace);
    try {
        loop.entryCount = fresh ? prepareNewTournament(usageScreens) : prepareResumedTournament();
        checkMatchDigits();
        settleRunsPerEntry();
        openMatchLog(loop.entryCount);
        openRunTable(newTable);
    } catch (const ProgramExit& stop) {
        abandonWorkDir();
        if (Interrupt interrupt = pendingInterrupt(); interrupt && !stop.interrupt) endProgramByInterrupt(interrupt);
        throw;
    }
}
