// The heat map. Plain SVG 1.1 like the per-value chart: every colour and
// size on the element, no script, no style sheet. Outside texts (values, the
// tournament's name) are escaped as the per-value chart escapes them.
#include "tuning/grid_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "tuning/svg_text.h"
#include "tuning/value_tallies.h"

namespace {

constexpr double left = 120;        // room for the values down the side and their parameter
// header writes at fixed heights down to 132 and axesLabels puts the values at top - 6, so a line
// added to the legend needs this raised too.
constexpr double top = 150;         // under the title, the verdict and the legend
constexpr double mapSide = 560;     // the map's width at most
// This floor outranks mapSide: 100 values would give cells of 5.6, lifted to 6, and a map 600
// wide.
constexpr double minCell = 6;
constexpr double maxCell = 64;
constexpr const char* inkColour = "#1f2933";
constexpr const char* greyColour = "#6b7785";
constexpr const char* unplayedColour = "#e4e7eb";
constexpr const char* frameColour = "#e07b24";

// `body` goes in as it is: a caller passing a value, a name or the verdict escapes it with xmlText
// first, or a "<" in it would break the document.
std::string text(double x, double y, const std::string& body, const std::string& attributes) {
    return "<text x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(y) + "\" " + attributes + ">" + body + "</text>\n";
}

// Leaves the tag open: `attributes` must end with "/>", or with ">" when the caller nests
// something inside and writes the closing tag itself, as cellSquare does.
std::string rect(double x, double y, double w, double h, const std::string& attributes) {
    return "<rect x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(y) + "\" width=\"" + svgNumber(w) + "\" height=\"" + svgNumber(h) + "\" " + attributes;
}

// A share's colour: blue at 0 %, pale yellow at 50 %, red at 100 %.
std::string shareColour(double share) {
    const double low[3] = {49, 54, 149}, mid[3] = {255, 255, 191}, high[3] = {165, 0, 38};
    share = std::clamp(share, 0.0, 1.0);
    const double* from = share < 0.5 ? low : mid;
    const double* to = share < 0.5 ? mid : high;
    // How far along its half the share lies, from 0 to 1. A share of 0.75 gives 0.5, halfway from
    // yellow to red: 210, 128, 115, so #d28073.
    const double t = share < 0.5 ? share * 2 : share * 2 - 1;
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", static_cast<int>(std::lround(from[0] + (to[0] - from[0]) * t)),
                  static_cast<int>(std::lround(from[1] + (to[1] - from[1]) * t)),
                  static_cast<int>(std::lround(from[2] + (to[2] - from[2]) * t)));
    return colour;
}

// The positions of a parameter's values along its axis: by number when
// every value is one, else in the file's order.
std::vector<std::size_t> axisOrder(const std::vector<std::string>& values) {
    std::vector<std::size_t> order(values.size());
    std::vector<double> numbers(values.size());
    bool numeric = true;
    for (std::size_t i = 0; i < values.size(); ++i) {
        order[i] = i;
        char* end = nullptr;
        numbers[i] = std::strtod(values[i].c_str(), &end);
        // The whole text must be read as a number: "10x" stops short and sends the axis back to
        // the file's order. Infinities and NaN are refused too, as a NaN would leave the sort
        // below without a consistent order.
        numeric = numeric && end == values[i].c_str() + values[i].size() && std::isfinite(numbers[i]);
    }
    if (numeric) std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return numbers[a] < numbers[b]; });
    std::vector<std::size_t> position(values.size());
    // Turns the order round, from which value sits at a position to which position a value has.
    // Values 10, 5, 7 sort as indices 1, 2, 0, so the positions returned are 2, 0, 1.
    for (std::size_t p = 0; p < order.size(); ++p) position[order[p]] = p;
    return position;
}

// Per result, its cell's coordinates; -1 for a text that is no cell.
std::vector<std::vector<int>> coordinatesOf(const ChartInput& in, const ParameterGrid& grid) {
    std::vector<std::vector<int>> at;
    for (const ValueResult& r : in.results) {
        const int64_t cell = grid.cellOf(r.value);
        // An entry is added even for a text that is no cell, so that at[i] goes on matching
        // in.results[i]; readers test it for empty before indexing.
        at.push_back(cell < 0 ? std::vector<int>{} : grid.coordinatesOf(cell));
    }
    return at;
}

// How much a parameter matters: the spread of its values' mean balanced
// shares over the cells played.
double spreadOf(const ChartInput& in, const std::vector<std::vector<int>>& at, std::size_t parameter, std::size_t values) {
    std::vector<double> sum(values, 0), count(values, 0);
    for (std::size_t i = 0; i < in.results.size(); ++i) {
        if (at[i].empty() || !in.results[i].balanced.known) continue;
        const std::size_t v = static_cast<std::size_t>(at[i][parameter]);
        sum[v] += in.results[i].balanced.share;
        count[v] += 1;
    }
    double lowest = 1, highest = 0;
    // Without a played cell, lowest and highest would keep their starting values and give -1, the
    // mark mapAxes uses for a parameter of one value.
    bool any = false;
    for (std::size_t v = 0; v < values; ++v) {
        if (count[v] == 0) continue;
        any = true;
        lowest = std::min(lowest, sum[v] / count[v]);
        highest = std::max(highest, sum[v] / count[v]);
    }
    return any ? highest - lowest : 0;
}

struct MapLayout {
    MapAxes axes;
    // Indexed by a value's place in grid.values, not by where it is drawn: a cell's coordinate
    // must pass through these before it becomes an x or y.
    std::vector<std::size_t> across, down;  // per value of each, its position
    double cell = 0;
    double width = 0, height = 0;
    std::vector<int> named;                 // the named cell's coordinates, empty when it is none
};

std::string intervalText(const ValueResult& r) {
    if (!r.balanced.known) return "mai giocata";
    return percentText(r.balanced.share) + " % (95 %: " + percentText(r.balanced.low) + " - " + percentText(r.balanced.high) +
           " %), " + std::to_string(r.counts.seats()) + " partite";
}

// Returns raw names and values; both callers escape the result.
std::string cellName(const ParameterGrid& grid, const std::vector<int>& at) {
    std::string name;
    for (std::size_t p = 0; p < grid.names.size(); ++p)
        name += (p > 0 ? ", " : "") + grid.names[p] + "=" + grid.values[p][static_cast<std::size_t>(at[p])];
    return name;
}

std::string header(const ChartInput& in, const ParameterGrid& grid, const MapLayout& l) {
    int64_t seats = 0;
    for (const ValueResult& r : in.results) seats += r.counts.seats();
    const std::string grey = "font-size=\"12\" fill=\"" + std::string(greyColour) + "\"";
    const std::string title = xmlText(in.tournamentName) + ": " + std::to_string(seats) + " partite del robot in prova";
    std::string svg = "<title>" + title + ". " + xmlText(in.verdict) + "</title>\n";
    svg += rect(0, 0, l.width, l.height, "fill=\"#ffffff\"/>\n");
    svg += text(24, 30, title, "font-size=\"18\" font-weight=\"bold\" fill=\"" + std::string(inkColour) + "\"");
    svg += text(24, 54, xmlText(in.verdict), "class=\"verdict\" font-size=\"14\" fill=\"" + std::string(inkColour) + "\"");
    svg += text(24, 78, "Colore: vittorie in %, bilanciate sugli incontri (blu 0 %, giallo 50 %, rosso 100 %).", grey);
    svg += text(24, 96, "Punto: cella con meno di " + std::to_string(verdictMinSeats) + " partite. Grigio: mai giocata.", grey);
    std::string held;
    for (std::size_t p = 0; p < grid.names.size(); ++p) {
        // Only parameters off the map are listed. A grid of two leaves `held` empty and its line
        // unwritten, as does a chart with no named cell, where l.named has no coordinates to read.
        if (p == l.axes.across || p == l.axes.down || l.named.empty()) continue;
        held += (held.empty() ? "" : ", ") + xmlText(grid.names[p]) + "=" + xmlText(grid.values[p][static_cast<std::size_t>(l.named[p])]);
    }
    if (!held.empty()) svg += text(24, 114, "Gli altri parametri alla cella nominata: " + held + ".", grey);
    svg += rect(24, 122, 11, 11, "fill=\"none\" stroke=\"" + std::string(frameColour) + "\" stroke-width=\"2\"/>\n");
    svg += text(40, 132, "la cella nominata dal verdetto", grey);
    return svg;
}

std::string axesLabels(const ParameterGrid& grid, const MapLayout& l) {
    const std::vector<std::string>& across = grid.values[l.axes.across];
    const std::vector<std::string>& down = grid.values[l.axes.down];
    const std::string label = "font-size=\"11\" fill=\"" + std::string(inkColour) + "\"";
    // Labels only where they have room: every k-th value.
    const std::size_t everyAcross = static_cast<std::size_t>(std::max(1.0, std::ceil(16 / l.cell)));
    std::string svg;
    for (std::size_t v = 0; v < across.size(); ++v) {
        // Tested on the drawn position, not the index in the file, so the labels stay evenly
        // spaced after sorting.
        if (l.across[v] % everyAcross != 0) continue;
        const double x = left + l.cell * (static_cast<double>(l.across[v]) + 0.5);
        svg += text(x, top - 6, xmlText(across[v]), "class=\"across\" text-anchor=\"middle\" " + label);
    }
    const std::size_t everyDown = static_cast<std::size_t>(std::max(1.0, std::ceil(14 / l.cell)));
    for (std::size_t v = 0; v < down.size(); ++v) {
        if (l.down[v] % everyDown != 0) continue;
        const double y = top + l.cell * (static_cast<double>(l.down[v]) + 0.5) + 4;
        svg += text(left - 6, y, xmlText(down[v]), "class=\"down\" text-anchor=\"end\" " + label);
    }
    const std::string name = "font-size=\"13\" font-weight=\"bold\" fill=\"" + std::string(inkColour) + "\"";
    svg += text(left + l.cell * static_cast<double>(across.size()) / 2, top - 22, xmlText(grid.names[l.axes.across]),
                "text-anchor=\"middle\" " + name);
    const double mid = top + l.cell * static_cast<double>(down.size()) / 2;
    // Turned about its own anchor point, so the name stays centred on the map's height and reads
    // upwards.
    svg += text(20, mid, xmlText(grid.names[l.axes.down]), "text-anchor=\"middle\" transform=\"rotate(-90 20 " + svgNumber(mid) + ")\" " + name);
    return svg;
}

std::string cellSquare(const ValueResult& r, const ParameterGrid& grid, const std::vector<int>& at, const MapLayout& l) {
    const double x = left + l.cell * static_cast<double>(l.across[static_cast<std::size_t>(at[l.axes.across])]);
    const double y = top + l.cell * static_cast<double>(l.down[static_cast<std::size_t>(at[l.axes.down])]);
    const std::string fill = r.balanced.known ? shareColour(r.balanced.share) : unplayedColour;
    const bool few = r.counts.seats() < verdictMinSeats;
    // Ends with ">" and not "/>", as the title written next must sit inside the rectangle to
    // become its tooltip.
    std::string svg = rect(x, y, l.cell, l.cell, "class=\"" + std::string(few ? "cell few" : "cell") + "\" fill=\"" + fill +
                                                     "\" stroke=\"#ffffff\" stroke-width=\"0.5\">");
    svg += "<title>" + xmlText(cellName(grid, at)) + ": " + intervalText(r) + "</title></rect>\n";
    // A cell whose share is not known keeps its grey without a dot, however few its seats. The
    // radius is an eighth of the cell, 8 for a cell of 64, and at least 1.
    if (few && r.balanced.known)
        svg += "<circle class=\"few\" cx=\"" + svgNumber(x + l.cell / 2) + "\" cy=\"" + svgNumber(y + l.cell / 2) + "\" r=\"" +
               svgNumber(std::max(1.0, l.cell / 8)) + "\" fill=\"" + inkColour + "\"/>\n";
    return svg;
}

std::string frame(const MapLayout& l) {
    if (l.named.empty()) return "";
    const double x = left + l.cell * static_cast<double>(l.across[static_cast<std::size_t>(l.named[l.axes.across])]);
    const double y = top + l.cell * static_cast<double>(l.down[static_cast<std::size_t>(l.named[l.axes.down])]);
    return rect(x, y, l.cell, l.cell, "class=\"named\" fill=\"none\" stroke=\"" + std::string(frameColour) + "\" stroke-width=\"3\"/>\n");
}

// The named cell and its interval under the map, where it can be read.
std::string namedLine(const ChartInput& in, const ParameterGrid& grid, const MapLayout& l) {
    if (l.named.empty() || in.named >= in.results.size()) return "";
    const double y = top + l.cell * static_cast<double>(grid.values[l.axes.down].size()) + 28;
    return text(24, y, "Cella nominata: " + xmlText(cellName(grid, l.named)) + ": " + intervalText(in.results[in.named]),
                "class=\"named\" font-size=\"13\" font-weight=\"bold\" fill=\"" + std::string(inkColour) + "\"");
}

MapLayout layOut(const ChartInput& in, const ParameterGrid& grid, const std::vector<std::vector<int>>& at) {
    MapLayout l;
    l.axes = mapAxes(in, grid);
    l.across = axisOrder(grid.values[l.axes.across]);
    l.down = axisOrder(grid.values[l.axes.down]);
    const double columns = static_cast<double>(l.across.size()), rows = static_cast<double>(l.down.size());
    // One size for both directions keeps the cells square, set by the longer axis: 20 columns by 8
    // rows give 28, and 5 by 4 give 112, cut to 64.
    l.cell = std::clamp(mapSide / std::max(columns, rows), minCell, maxCell);
    // The floor of 640 leaves the title and legend room above a small map: five columns of 64 need
    // only 480.
    l.width = std::max(left + l.cell * columns + 40, 640.0);
    l.height = top + l.cell * rows + 56;
    // in.named may point past the results, or at a text that is no cell; in both cases l.named
    // stays empty, and frame and namedLine draw nothing.
    if (in.named < at.size()) l.named = at[in.named];
    return l;
}

// Whether a result's cell lies on the map: the parameters off the map at
// the named cell's values (every cell when none is named).
bool onMap(const std::vector<int>& at, const MapLayout& l) {
    if (at.empty()) return false;
    if (l.named.empty()) return true;
    // With the map on parameters 0 and 2 and the named cell at 2, 1, 0, the cell 4, 1, 3 is on it,
    // since parameter 1 agrees; 4, 0, 3 is not.
    for (std::size_t p = 0; p < at.size(); ++p)
        if (p != l.axes.across && p != l.axes.down && at[p] != l.named[p]) return false;
    return true;
}

}  // namespace

MapAxes mapAxes(const ChartInput& in, const ParameterGrid& grid) {
    MapAxes axes;
    const std::size_t n = grid.names.size();
    if (n <= 2) return axes;
    const std::vector<std::vector<int>> at = coordinatesOf(in, grid);
    std::vector<std::size_t> order(n);
    std::vector<double> spread(n);
    for (std::size_t p = 0; p < n; ++p) {
        order[p] = p;
        // A parameter of one value has nothing to compare: -1 puts it behind every real spread,
        // even 0, so it reaches the map only when fewer than two others have more values.
        spread[p] = grid.values[p].size() > 1 ? spreadOf(in, at, p, grid.values[p].size()) : -1;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return spread[a] > spread[b]; });
    // The spreads choose the pair, not its direction: if parameter 2 comes first and 0 second, 0
    // still goes across and 2 down.
    axes.across = std::min(order[0], order[1]);
    axes.down = std::max(order[0], order[1]);
    return axes;
}

std::string gridChartSvg(const ChartInput& in, const ParameterGrid& grid) {
    const std::vector<std::vector<int>> at = coordinatesOf(in, grid);
    const MapLayout l = layOut(in, grid, at);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + svgNumber(l.width) + "\" height=\"" + svgNumber(l.height) +
           "\" viewBox=\"0 0 " + svgNumber(l.width) + " " + svgNumber(l.height) + "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\">\n";
    svg += header(in, grid, l);
    svg += axesLabels(grid, l);
    for (std::size_t i = 0; i < in.results.size(); ++i)
        if (onMap(at[i], l)) svg += cellSquare(in.results[i], grid, at[i], l);
    // SVG paints in document order, so the frame comes after all the cells, or neighbours painted
    // later would cover part of its stroke. It is unfilled and leaves the cell's colour visible.
    svg += frame(l);
    svg += namedLine(in, grid, l);
    return svg + "</svg>\n";
}
