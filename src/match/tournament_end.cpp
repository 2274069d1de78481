#include "match/tournament_end.h"

#include "match/error_save.h"
#include "match/clock_mark.h"
#include "match/report_refresh.h"
#include "match/run_stop.h"
#include "persist/entry_snapshot.h"
#include "persist/run_table.h"
#include "persist/save_file.h"
#include "platform/console.h"
#include "platform/interrupts.h"
#include "platform/program_end.h"
#include "setup/workdir.h"
#include "state/arith.h"
#include "state/tournament_state.h"
#include "tuning/value_results.h"

bool endTournament(Loop& loop, bool fresh) {
    disarmErrorSave();
    dropEntrySnapshot(loop.snapshot);
    if (state.matchIndex == loop.entryCount) state.matchIndex = sub32(loop.entryCount, 1);
    // Interleaved, the entries were played part by part: the header counts runs instead.
    if (loop.interleaved) state.matchIndex = sub32(loop.entryCount, 1);
    if (loop.bestKnown) announceStop(stopLineText(interleavedRunsDone(), loop.plan.budget, std::string(state.bestNamed.view())));
    if (state.logMode != 0 && state.logStream != nullptr) {
        state.logStream->close();
        state.logStream.reset();
    }
    closeRunTable();
    finalReport(loop.entryCount);
    repeatClockNotice();
    // The save resumed is spent once the tournament has ended or saved anew.
    if (!fresh && loop.stopRequest != StopRequest::save) {
        enterStartDir();
        deleteSaveFiles();
        enterWorkDir();
    }
    cleanUpWorkDir();
    deferInterrupts(false);
    if (Interrupt interrupt = pendingInterrupt()) endProgramByInterrupt(interrupt);
    // A stop of -x ends the tournament: no second phase follows it.
    return loop.stopRequest == StopRequest::none && !loop.bestKnown;
}
