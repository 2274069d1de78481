// The parameters a tournament tunes together and their grid: the product of
// their lists of values, one cell per combination. A tournament of a .mem
// file tunes the one parameter `mem` and has no grid here: its values are
// the pool's own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int maxParameters = 4;             // parameters of a .par file
constexpr int parameterNameChars = 20;       // a parameter's name
constexpr int parameterValueChars = 20;      // a value, in a .mem or .par file
constexpr int64_t maxGridCells = 10000;      // cells of a grid
constexpr int64_t maxPoolDrawCells = 40;     // cells -s=pool plays: the standings' rows

struct ParameterGrid {
    std::vector<std::string> names;                 // the parameters in the file's order; empty without a .par
    std::vector<std::vector<std::string>> values;   // per parameter, its values in the file's order

    // True when the tournament tunes a .par file's parameters.
    bool active() const { return !names.empty(); }
    // Cells of the grid: the product of the lists; 0 without a .par.
    int64_t cellCount() const;
    // The text of `cell` (0 to cellCount() - 1, the last parameter's value
    // changing fastest): its values joined by commas.
    std::string cellText(int64_t cell) const;
    // The cell whose text is `text`, or -1.
    int64_t cellOf(std::string_view text) const;
    // Per parameter, the position of `cell`'s value in its list.
    std::vector<int> coordinatesOf(int64_t cell) const;
};

// The values a cell's text joins by commas, in the parameters' order; a
// value of a .mem (no comma) gives itself.
std::vector<std::string_view> cellValues(std::string_view text);
// The preprocessor's options that build the robot under test with `value`,
// the text of a pool slot: "-v=mem:VALUE" for a .mem, else one
// "-v=NAME:VALUE" per parameter of `grid`, in its order, blank between.
std::string valueOptions(const ParameterGrid& grid, std::string_view value);

// The header fields that stand for the value in a CSV table: "valore", or
// the parameters' names, comma between.
std::string valueCsvHeader(const ParameterGrid& grid);
// The fields of `value` in a CSV table: the value as one field, or for a
// grid one field per parameter, comma between.
std::string valueCsvFields(const ParameterGrid& grid, std::string_view value);
