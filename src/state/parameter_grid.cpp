// A cell's text is its values joined by commas, which no value holds: the
// text names the cell wherever a value's text stands for a .mem.
#include "state/parameter_grid.h"

#include "state/csv_text.h"

int64_t ParameterGrid::cellCount() const {
    // Without names the product below would be 1, the value of an empty product, not 0.
    if (names.empty()) return 0;
    int64_t cells = 1;
    for (const std::vector<std::string>& list : values) cells *= static_cast<int64_t>(list.size());
    return cells;
}

// Reads the cell as a number whose digits are the positions, last parameter first: with lists of 2
// and 3 values, cell 5 gives 5 % 3 = 2, then 5 / 3 = 1, so {1, 2}. Each list needs a value, since
// its size divides.
std::vector<int> ParameterGrid::coordinatesOf(int64_t cell) const {
    std::vector<int> at(values.size(), 0);
    for (std::size_t p = values.size(); p-- > 0;) {
        const int64_t n = static_cast<int64_t>(values[p].size());
        at[p] = static_cast<int>(cell % n);
        cell /= n;
    }
    return at;
}

std::string ParameterGrid::cellText(int64_t cell) const {
    std::vector<int> at = coordinatesOf(cell);
    std::string text;
    for (std::size_t p = 0; p < values.size(); ++p) {
        if (p > 0) text += ',';
        text += values[p][static_cast<std::size_t>(at[p])];
    }
    return text;
}

int64_t ParameterGrid::cellOf(std::string_view text) const {
    std::vector<std::string_view> parts = cellValues(text);
    if (names.empty() || parts.size() != values.size()) return -1;
    int64_t cell = 0;
    for (std::size_t p = 0; p < values.size(); ++p) {
        // The search stops at the first equal text, so a value listed twice gives its earlier
        // position.
        int64_t found = -1;
        for (std::size_t v = 0; v < values[p].size() && found < 0; ++v)
            if (values[p][v] == parts[p]) found = static_cast<int64_t>(v);
        if (found < 0) return -1;
        // Undoes coordinatesOf: positions 1 and 2 in lists of 2 and 3 values give 0 * 2 + 1 = 1,
        // then 1 * 3 + 2 = 5.
        cell = cell * static_cast<int64_t>(values[p].size()) + found;
    }
    return cell;
}

// The parts point into the caller's text, which must outlive them. An empty text gives one empty
// part, and "a," gives "a" and an empty one.
std::vector<std::string_view> cellValues(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        std::size_t comma = text.find(',');
        parts.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) return parts;
        text.remove_prefix(comma + 1);
    }
}

std::string valueOptions(const ParameterGrid& grid, std::string_view value) {
    if (!grid.active()) return "-v=mem:" + std::string(value);
    std::vector<std::string_view> parts = cellValues(value);
    std::string options;
    for (std::size_t p = 0; p < grid.names.size() && p < parts.size(); ++p) {
        if (p > 0) options += ' ';
        options += "-v=" + grid.names[p] + ":" + std::string(parts[p]);
    }
    return options;
}

std::string valueCsvHeader(const ParameterGrid& grid) {
    if (!grid.active()) return "valore";
    std::string header;
    for (std::size_t p = 0; p < grid.names.size(); ++p) header += (p > 0 ? "," : "") + grid.names[p];
    return header;
}

// The cell is split before quoting, because csvField on the whole text would see its commas and
// make a single quoted field.
std::string valueCsvFields(const ParameterGrid& grid, std::string_view value) {
    if (!grid.active()) return csvField(value);
    std::vector<std::string_view> parts = cellValues(value);
    std::string fields;
    for (std::size_t p = 0; p < parts.size(); ++p) fields += (p > 0 ? "," : "") + csvField(parts[p]);
    return fields;
}
