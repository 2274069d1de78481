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

// The loop whose entries are under way, for the error stop's save and
// message: the error stop takes an action without arguments.
const Loop* loopUnderWay = nullptr;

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

void saveBeforeErrorStop() {
    if (loopUnderWay == nullptr) return;
    if (!loopUnderWay->failingValue.empty()) screenPrint("Valore del robot in prova: %s\n", loopUnderWay->failingValue.c_str());
    bool saved = loopUnderWay->interleaved ? writeInterleavedErrorSave(*loopUnderWay)
                                           : writeSnapshotSave(loopUnderWay->entryCount);
    if (!saved) return;
    screenPrint("\nTorneo salvato: rimossa la causa dell'errore, riprenderlo con tornix %s\n", state.tournamentName.c_str());
}

}  // namespace

void armErrorSave(const Loop& loop) {
    loopUnderWay = &loop;
    setErrorStopAction(saveBeforeErrorStop);
}

void disarmErrorSave() {
    setErrorStopAction(nullptr);
    loopUnderWay = nullptr;
}
