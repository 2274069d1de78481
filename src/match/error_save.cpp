// Classic order: the tournament as it stood when the earliest unfinished
// entry began (the entry snapshot). Interleaved: with the results applied so
// far.
#include "match/error_save.h"

#include "persist/entry_snapshot.h"
#include "persist/run_table.h"
#include "persist/save_file.h"
#include "platform/console.h"
#include "state/program_stop.h"
#include "state/tournament_state.h"

namespace {

// Interleaved, the results applied are the ones the save keeps: the runs
// under way and the failing one are owed to the resume. The failing run's
// report may already stand in the log, so the log is kept only up to the
// last report applied, as the per-run table is.
bool writeInterleavedErrorSave(const Loop& loop) {
    if (interleavedRunsDone() == 0) return false;
    state.matchIndex = -1;
    SaveRollback applied;
    applied.logStart = loop.appliedLogEnd;
    applied.tableStart = runTableLength();
    applied.rowsStart = state.runsInTable;
    writeSaveFile(loop.entryCount, &applied);
    return true;
}

void saveBeforeErrorStop(Loop& loop) {
    if (!loop.failingValue.empty()) screenPrint("Valore del robot in prova: %s\n", loop.failingValue.c_str());
    bool saved = loop.interleaved ? writeInterleavedErrorSave(loop) : writeSnapshotSave(loop.snapshot, loop.entryCount);
    if (!saved) return;
    screenPrint("\nTorneo salvato: rimossa la causa dell'errore, riprenderlo con tornix %s\n", state.tournamentName.c_str());
}

}  // namespace

void armErrorSave(Loop& loop) {
    setErrorStopAction([&loop] { saveBeforeErrorStop(loop); });
}

void disarmErrorSave() { setErrorStopAction(nullptr); }
