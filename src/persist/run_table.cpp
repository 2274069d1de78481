// The table is written raw with CR LF line ends of its own, so that the
// bytes counted for each row are the bytes in the file.
#include "persist/run_table.h"

#include <memory>

#include "platform/console.h"
#include "platform/files.h"
#include "persist/kept_bytes.h"
#include "state/arith.h"
#include "state/csv_text.h"
#include "state/match_list_data.h"
#include "state/program_stop.h"
#include "state/tournament_state.h"

namespace {


// The header with a column per parameter in the place of "valore".
std::string runTableHeaderLine() {
    std::string header = runTableHeader;
    if (state.parameterGrid.active()) header.replace(header.find("valore"), 6, valueCsvHeader(state.parameterGrid));
    return header + "\r\n";
}

std::string tableName() { return std::string(state.tournamentName.view()) + runTableExtension; }

[[noreturn]] void tableFailed() {
    state.runTableBroken = 1;
    screenPrint("Errore nella scrittura di %s\n", tableName().c_str());
    fatalStop();
}

std::string robotsText(const uint8_t* seats) {
    std::string names;
    for (int seat = 0; seat < seatsPerEntry(state.faceToFace); ++seat) {
        std::string_view name = state.robotArgs[seats[seat]].view();
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        if (seat > 0) names += ' ';
        names += name;
    }
    return names;
}

const char* outcomeWord(SeatOutcome outcome) {
    return outcome == SeatOutcome::win ? "vittoria" : outcome == SeatOutcome::tie ? "pareggio" : "sconfitta";
}

std::string outcomesText(const RunOutcomes& outcomes) {
    std::string words;
    for (int k = 0; k < outcomes.count; ++k) {
        if (k > 0) words += ' ';
        words += outcomeWord(outcomes.seats[k]);
    }
    return words;
}

}  // namespace

std::string runRowText(int64_t number, const TableRun& run) {
    const int32_t entry = add32(add32(state.matchesBefore, run.entry), 1);
    return std::to_string(number) + "," + (state.faceToFace ? "Face2Face" : "4vs4") + "," + std::to_string(entry) + "," +
           csvField(robotsText(run.seats)) + "," + valueCsvFields(state.parameterGrid, run.value) + "," + outcomesText(run.outcomes) + "," +
           std::to_string(run.clockSecond) + "\r\n";
}

namespace {

// As for the log: the staged tools go, the WorkDir stays for the set-up's
// own clean-up.
[[noreturn]] void cannotOpen(const std::string& name) {
    screenPrint("\n\nNon riesco a creare il file %s.\n", name.c_str());
    cannotMakeFileStop();
}

// The table as a resumed save counts it. One that lacks some of its rows,
// or ends inside one, would go on from a row that is not there; one that is
// gone starts again, its rows numbered from 1.
void checkKeptTable(const std::string& name) {
    switch (keptShape(name, state.keptTableBytes)) {
    case KeptShape::whole: return;
    case KeptShape::missing:
        screenPrint("\nAvviso: manca il file %s: le sue righe ricominciano da 1\n", name.c_str());
        state.runsInTable = 0;
        state.keptTableBytes = -1;
        return;
    case KeptShape::shorter: screenPrint("\nErrore: il file %s e' piu' corto di quanto conta il salvataggio\n", name.c_str()); break;
    case KeptShape::midLine: screenPrint("\nErrore: il file %s e' troncato a meta' di una riga\n", name.c_str()); break;
    }
    refusedFileStop();
}

}  // namespace

void openRunTable(bool fresh) {
    const std::string name = tableName();
    if (!fresh && state.keptTableBytes > 0) checkKeptTable(name);
    if (!fresh && state.keptTableBytes >= 0 && !cutBackTo(name, state.keptTableBytes)) cannotOpen(name);
    // Cut back once: the second phase of -a goes on with the rows of the first.
    state.keptTableBytes = -1;
    if (fresh) state.runsInTable = 0;
    state.runTableBroken = 0;
    state.runTableStream = File::open(name, fresh ? "wb" : "ab");
    if (state.runTableStream == nullptr) cannotOpen(name);
    state.runTableBytes = state.runTableStream->length();
    // A table gone since the save starts again with its header.
    if (state.runTableBytes == 0 && !state.runTableStream->write(runTableHeaderLine())) cannotOpen(name);
    state.runTableBytes = state.runTableStream->length();
    if (state.runTableBytes < 0) cannotOpen(name);
}

ByteSpan addRunRow(const TableRun& run) {
    if (state.runTableStream == nullptr || state.runTableBroken) return {};
    state.runsInTable += 1;
    const std::string row = runRowText(state.runsInTable, run);
    if (!state.runTableStream->write(row)) tableFailed();
    ByteSpan span{state.runTableBytes, state.runTableBytes + static_cast<int64_t>(row.size())};
    state.runTableBytes = span.end;
    return span;
}

void flushRunTable() {
    if (state.runTableStream != nullptr && !state.runTableBroken && !state.runTableStream->flush()) tableFailed();
}

bool runTableOpen() { return state.runTableStream != nullptr; }

// Asked by a save under way, which a stop of its own must not interrupt.
bool runTableWritable() {
    if (state.runTableStream == nullptr || state.runTableBroken) return false;
    if (!state.runTableStream->flush()) state.runTableBroken = 1;
    return !state.runTableBroken;
}

int64_t runTableLength() {
    flushRunTable();
    return state.runTableStream == nullptr ? 0 : state.runTableBytes;
}

void closeRunTable() {
    if (state.runTableStream == nullptr) return;
    bool closed = state.runTableStream->close() && !state.runTableBroken;
    state.runTableStream.reset();
    if (!closed) {
        screenPrint("Errore nella scrittura di %s\n", tableName().c_str());
        fatalStop();
    }
}
