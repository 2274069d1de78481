// Match log set-up and the counting program. The log is a raw file: every
// line break written here is a single LF, whatever the game writes.
#include "persist/match_log.h"

#include <string>

#include "platform/command_runner.h"
#include "persist/kept_bytes.h"
#include "platform/console.h"
#include "platform/files.h"
#include "state/arith.h"
#include "state/program_stop.h"
#include "state/tournament_state.h"

namespace {

bool inSecondPhase() { return state.twoPhase && !state.faceToFace; }

// A counting program needs the log: ask for it, or drop the program under -q.
void requireLogForCounter() {
    if (state.counterCommand.empty() || state.logMode != 0) return;
    if (state.quiet) {
        state.counterCommand.clear();
        return;
    }
    discardKeys();
    clearScreen();
    screenPrint("\n\n Per utilizzare un programma di conteggio esterno e' necessario creare il log\n");
    screenPrint("degli incontri. Inserire la riga\n\n  T\n\n nel .rob\n\noppure, su linea di comando\n\n  -t\n");
    screenPrint("\n\n Digitare S per abilitare la creazione del log\n");
    int key = readKey();
    if (key == 'S' || key == 's') {
        state.logMode = 1;
        return;
    }
    fatalStopFromStartDir();
}

void writeLogHeader(int32_t entryCount) {
    File& log = *state.logStream;
    if (inSecondPhase()) {
        log.write("\n\n----------\n\n\n");
        state.twoPhase = 0;
    }
    log.print("Torneo gestito da %s di Dravenko\n", state.programTitle.c_str());
    int32_t matches = mul32(state.repeatsPerEntry, mul32(entryCount, state.matchesPerRun));
    log.print("Numero incontri=%ld", static_cast<long>(matches));
    log.flush();
}

}  // namespace

void openMatchLog(int32_t entryCount) {
    requireLogForCounter();
    if (state.logMode == 0) return;
    std::string name = std::string(state.tournamentName.view()) + ".log";
    bool append = state.logMode == 2 || inSecondPhase();
    // A resumed save's log goes on from the runs the save counts: what a run
    // after that save added, and never saved, goes. One that lacks some of
    // them would hold fewer reports than the runs counted.
    if (state.logMode == 2 && state.keptLogBytes > 0 && keptShape(name, state.keptLogBytes) == KeptShape::shorter) {
        screenPrint("\nErrore: il file di log %s e' piu' corto di quanto conta il salvataggio\n", name.c_str());
        refusedFileStop();
    }
    bool kept = state.logMode != 2 || state.keptLogBytes < 0 || cutBackTo(name, state.keptLogBytes);
    state.keptLogBytes = -1;
    if (kept) state.logStream = File::open(name, append ? "ab" : "wb");
    if (state.logStream == nullptr) {
        screenPrint("\n\nNon riesco a creare il file di log.\n");
        cannotMakeFileStop();
    }
    if (state.logMode == 1) writeLogHeader(entryCount);
}

int64_t matchLogLength() {
    if (state.logMode == 0 || state.logStream == nullptr) return 0;
    return state.logStream->length();
}

void runCounter() {
    if (state.counterCommand.empty()) return;
    // The result is the user's program's own; only "not found" is ours.
    if (runCommand(state.counterCommand.view()) == programNotStarted && state.counterNotice == CounterNotice::none)
        state.counterNotice = CounterNotice::due;
}

void tellCounterMissing() {
    if (state.counterNotice != CounterNotice::due) return;
    state.counterNotice = CounterNotice::given;
    std::string_view command = state.counterCommand.view();
    command = command.substr(0, command.find_first_of("\r\n"));
    screenPrint("\nProgramma di conteggio non trovato: %s\n", std::string(command).c_str());
}
