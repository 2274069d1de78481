// The chart of a grid of two or more parameters: a heat map of the cells,
// two parameters across and down, each cell coloured by its balanced share
// of wins, the cells with too few runs marked and the cell the verdict
// names framed, with its interval written under the map. With more than
// two parameters the map shows the two that matter most (the widest spread
// of their values' mean shares), the others held at the named cell's values.
#pragma once

#include <string>

#include "state/parameter_grid.h"
#include "tuning/value_chart.h"

// The two parameters the map shows, across and down, in `grid`'s numbering.
struct MapAxes {
    std::size_t across = 0;
    std::size_t down = 1;
};
MapAxes mapAxes(const ChartInput& input, const ParameterGrid& grid);

// Plain SVG 1.1, for a grid of at least two parameters.
std::string gridChartSvg(const ChartInput& input, const ParameterGrid& grid);
