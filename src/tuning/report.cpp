// Best-values report. The ordering of rows by count is the fixed exchange
// procedure, not a stable sort: it decides where rows of equal count go.
#include "tuning/report.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "state/arith.h"
#include "state/program_stop.h"
#include "state/tournament_state.h"
#include "tuning/balanced_standings.h"
#include "tuning/value_pool.h"

namespace {

using ValueRow = StandingsRow;

// A row per distinct value: at most 40, or a grid's cells under the bayes
// draw, whose standings list the best 40 of them.
struct ValueTable {
    std::vector<ValueRow> rows = std::vector<ValueRow>(static_cast<std::size_t>(rowLimit()));
    std::vector<int16_t> order = std::vector<int16_t>(static_cast<std::size_t>(rowLimit()));
    int rowCount = 0;

    static int rowLimit() {
        const bool grid = state.parameterGrid.active() && standingsByBalancedShare();
        return grid ? static_cast<int>(std::max<int64_t>(state.parameterGrid.cellCount(), maxDistinctValues)) : maxDistinctValues;
    }
};

// The report line goes to the file, or to the screen.
void emit(File* file, const char* text) {
    if (file != nullptr) file->write(text);
    else screenPrint("%s", text);
}

[[noreturn]] void tooManyValues(File* file) {
    char text[64];
    std::snprintf(text, sizeof text, "Errore:\nTroppi records!\nMax = %d", maxDistinctValues);
    emit(file, text);
    if (file != nullptr) file->close();
    fatalStopFromStartDir();
}

// One pass over the sorted pool: a row per distinct value, ascending. False
// when a 41st value would need a row.
bool countValues(ValueTable& table) {
    for (int32_t k = 0; k < state.poolCount; ++k) {
        const char* value = poolSlot(k);
        if (table.rowCount > 0 && std::strcmp(table.rows[table.rowCount - 1].value, value) == 0) {
            ++table.rows[table.rowCount - 1].copies;
            continue;
        }
        if (table.rowCount == ValueTable::rowLimit()) return false;
        table.rows[table.rowCount++] = {value, 1};
    }
    return true;
}

// The rows of a grid's cells, found through a hash table: a pass over the
// rows per slot would take the pool's slots times the cells.
bool countCellsInPlace(ValueTable& table) {
    std::unordered_map<std::string_view, int> rowOf;
    const int limit = ValueTable::rowLimit();
    for (int32_t k = 0; k < state.poolCount; ++k) {
        const char* value = poolSlot(k);
        auto [at, added] = rowOf.try_emplace(value, table.rowCount);
        if (!added) {
            ++table.rows[at->second].copies;
            continue;
        }
        if (table.rowCount == limit) return false;
        table.rows[table.rowCount++] = {value, 1};
    }
    std::sort(table.rows.begin(), table.rows.begin() + table.rowCount,
              [](const ValueRow& a, const ValueRow& b) { return std::strcmp(a.value, b.value) < 0; });
    return true;
}

// The same rows as countValues gives on the sorted pool, ascending, without
// sorting it: a pass per slot over the at most 40 rows, then the rows sorted.
bool countValuesInPlace(ValueTable& table) {
    if (ValueTable::rowLimit() > maxDistinctValues) return countCellsInPlace(table);
    for (int32_t k = 0; k < state.poolCount; ++k) {
        const char* value = poolSlot(k);
        int row = 0;
        while (row < table.rowCount && std::strcmp(table.rows[row].value, value) != 0) ++row;
        if (row < table.rowCount) {
            ++table.rows[row].copies;
            continue;
        }
        if (table.rowCount == ValueTable::rowLimit()) return false;
        table.rows[table.rowCount++] = {value, 1};
    }
    std::sort(table.rows.begin(), table.rows.begin() + table.rowCount,
              [](const ValueRow& a, const ValueRow& b) { return std::strcmp(a.value, b.value) < 0; });
    return true;
}

void orderByCopies(ValueTable& table) {
    for (int i = 0; i < table.rowCount; ++i) table.order[i] = static_cast<int16_t>(i);
    // A grid's thousands of cells: the same order of copies, found faster
    // (rows of equal copies may stand otherwise than the exchange puts them).
    if (table.rowCount > maxDistinctValues) {
        std::stable_sort(table.order.begin(), table.order.begin() + table.rowCount,
                         [&](int16_t a, int16_t b) { return table.rows[a].copies > table.rows[b].copies; });
        return;
    }
    for (int t = 0; t + 1 < table.rowCount; ++t)
        for (int u = t + 1; u < table.rowCount; ++u)
            if (table.rows[table.order[t]].copies < table.rows[table.order[u]].copies) std::swap(table.order[t], table.order[u]);
}

// An interleaved schedule plays every entry part by part: its progress is
// the runs played of all planned.
bool writeRunsHeader(File* file, int32_t entryCount) {
    if (state.entryRunsDone.empty()) return false;
    const long long done = interleavedRunsDone();
    long long total = static_cast<long long>(entryCount) * state.repeatsPerEntry;
    long long percent = total <= 0 ? 100 : done * 100 / total;
    char text[128];
    std::snprintf(text, sizeof text, " Migliori valori dopo %lld partite su %lld (%lld %%):\n", done, total, percent);
    emit(file, text);
    emit(file, standingsByBalancedShare() ? balancedStandingsHeader() : " Ripetizioni   -   Valore\n");
    return true;
}

void writeHeader(File* file, int32_t entryCount) {
    if (writeRunsHeader(file, entryCount)) return;
    int32_t done = add32(add32(state.matchesBefore, state.matchIndex), 1);
    int32_t total = add32(state.matchesBefore, entryCount);
    // Nothing scheduled and nothing played: the schedule is complete.
    int32_t percent = total == 0 ? 100 : static_cast<int32_t>(static_cast<int64_t>(mul32(done, 100)) / total);
    char text[128];
    std::snprintf(text, sizeof text, " Migliori valori dopo %ld incontri su %ld (%ld %%):\n", static_cast<long>(done),
                  static_cast<long>(total), static_cast<long>(percent));
    emit(file, text);
    emit(file, standingsByBalancedShare() ? balancedStandingsHeader() : " Ripetizioni   -   Valore\n");
}

// The classic order by copies, or under the bayes draw the balanced share's.
void orderRows(ValueTable& table) {
    orderByCopies(table);
    if (standingsByBalancedShare()) orderByBalancedShare(table.order.data(), table.rowCount, table.rows.data());
}

}  // namespace

void writeBestValues(File* file, int16_t maxLines, int32_t entryCount) {
    sortValues();
    ValueTable table;
    if (!countValues(table)) tooManyValues(file);
    writeHeader(file, entryCount);
    orderRows(table);
    char text[64];
    for (int i = 0; i < table.rowCount && i < maxLines; ++i) {
        const ValueRow& row = table.rows[table.order[i]];
        if (standingsByBalancedShare()) {
            emit(file, balancedStandingsRow(row).c_str());
            continue;
        }
        std::snprintf(text, sizeof text, "%6ld         - %20s\n", static_cast<long>(row.copies), row.value);
        emit(file, text);
    }
}

bool readStandings(std::vector<StandingsRow>& rows) {
    rows.clear();
    // The pool keeps its slot order: a refresh that writes no report (quiet,
    // no "D=") leaves the pool's draw mapping each number to the same slot.
    ValueTable table;
    if (!countValuesInPlace(table)) return false;
    orderRows(table);
    for (int i = 0; i < table.rowCount; ++i) rows.push_back({table.rows[table.order[i]].value, table.rows[table.order[i]].copies});
    return true;
}
