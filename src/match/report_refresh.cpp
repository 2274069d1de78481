/*
 * Both reports switch to the start directory, run the counter before anything is written, and go
 * back to the WorkDir on every path, including just before fatalStop.
 */
#include "match/report_refresh.h"

#include "persist/match_log.h"
#include "persist/results_files.h"
#include "persist/run_table.h"
#include "platform/console.h"
#include "setup/workdir.h"
#include "state/program_stop.h"
#include "state/tournament_state.h"
#include "tuning/report.h"
#include "tuning/value_results.h"

void refreshReport(int32_t entryCount) {
    enterStartDir();
    runCounter();
    // Without an output name the && skips the write, so a refresh stops the program here only when
    // a report file was asked for.
    if (state.outputNameSet && !writeReportFile(entryCount)) {
        deleteStagedTools();
        screenPrint("Errore nella scrittura dei risultati\n");
        enterWorkDir();
        fatalStop();
    }
    writeValueResults();
    if (!state.quiet) {
        clearScreen();
        gotoXY(1, 1);
        writeBestValues(nullptr, 18, entryCount);
    }
    tellCounterMissing();
    enterWorkDir();
    flushRunTable();
}

void finalReport(int32_t entryCount) {
    enterStartDir();
    runCounter();
    clearScreen();
    // Done after the counter has run and before the write that may stop the program, so the
    // failure branch needs no deletion of its own.
    deleteStagedTools();
    if (!writeReportFile(entryCount)) {
        screenPrint("\nRisultati non salvati!\n");
        enterWorkDir();
        fatalStop();
    }
    bool valueResults = writeValueResults();
    if (!state.quiet) {
        writeBestValues(nullptr, 20, entryCount);
        screenPrint("\n\n I risultati sono stati salvati nel file %s\n", state.reportFileName.c_str());
        showValueVerdict(valueResults);
    }
    tellCounterMissing();
    // Quiet mode skipped the verdict above, so the stop line is shown separately.
    if (state.quiet) showStopLine();
    enterWorkDir();
}
