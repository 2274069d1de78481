// The smooth surface over a grid: its terms (numeric parameters curved,
// words a level each), a fit that finds a quadratic's top, sums that give
// the same fit whatever order the cells came in, and a spread that tells a
// smooth field from a cliff.
#include "tuning/grid_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::vector<std::string> numbers(int count) {
    std::vector<std::string> values;
    for (int v = 0; v < count; ++v) values.push_back(std::to_string(10 * v));
    return values;
}

ParameterGrid gridOf(std::vector<std::vector<std::string>> values) {
    ParameterGrid grid;
    for (std::size_t p = 0; p < values.size(); ++p) grid.names.push_back("p" + std::to_string(p));
    grid.values = std::move(values);
    return grid;
}

// A bowl on the logit, its top at coordinates (4, 2) of a 7 x 5 grid.
double bowl(const std::vector<int>& at) {
    const double dx = at[0] - 4, dy = at[1] - 2;
    return 1.0 - 0.05 * dx * dx - 0.08 * dy * dy + 0.02 * dx * dy;
}

double fittedAt(const GridSurface& surface, int64_t cell) {
    std::vector<float> beta;
    surface.fittedCoefficients(beta);
    return surface.at(cell, beta.data());
}

TEST(GridSurface, TermsByTheKindOfEachParameter) {
    struct Case {
        std::vector<std::vector<std::string>> values;
        int terms;
    };
    const Case cases[] = {
        {{numbers(7), numbers(5)}, 6},                      // 1, x, y, x^2, xy, y^2
        {{numbers(7), {"a", "b", "c"}}, 5},                 // 1, x, x^2, a level for b and for c
        {{numbers(2), numbers(5)}, 5},                      // two values: no square
        {{numbers(9)}, 3},                                  // one parameter: a curve
        {{{"a", "b", "c"}, {"d", "e"}}, 0},                 // words only: no surface
        {{numbers(2), numbers(2)}, 0},                      // no parameter of three values
        {{numbers(3), numbers(3), numbers(3), numbers(3)}, 15},
    };
    for (const Case& c : cases) {
        GridSurface surface;
        surface.build(gridOf(c.values));
        EXPECT_EQ(surface.termCount(), c.terms) << c.values.size() << " parameters, " << c.values[0].size() << " values first";
        EXPECT_EQ(surface.active(), c.terms > 0);
    }
}

TEST(GridSurface, FindsTheTopOfAQuadraticFromItsCells) {
    const ParameterGrid grid = gridOf({numbers(7), numbers(5)});
    GridSurface surface;
    surface.build(grid);
    for (int64_t c = 0; c < grid.cellCount(); ++c) surface.setCell(c, bowl(grid.coordinatesOf(c)), 1000);
    surface.fit();
    int64_t top = 0;
    for (int64_t c = 0; c < grid.cellCount(); ++c) {
        EXPECT_NEAR(fittedAt(surface, c), bowl(grid.coordinatesOf(c)), 0.01) << grid.cellText(c);
        if (fittedAt(surface, c) > fittedAt(surface, top)) top = c;
    }
    EXPECT_EQ(grid.cellText(top), "40,20");
    EXPECT_EQ(surface.spreadLevel(), 0);  // nothing about the surface to explain
}

TEST(GridSurface, AWordParameterShiftsTheSurfaceByItsLevel) {
    const ParameterGrid grid = gridOf({numbers(6), {"a", "b"}});
    GridSurface surface;
    surface.build(grid);
    for (int64_t c = 0; c < grid.cellCount(); ++c) {
        const std::vector<int> at = grid.coordinatesOf(c);
        surface.setCell(c, 0.1 * at[0] + (at[1] == 1 ? 0.5 : 0), 1000);
    }
    surface.fit();
    EXPECT_NEAR(fittedAt(surface, grid.cellOf("30,b")) - fittedAt(surface, grid.cellOf("30,a")), 0.5, 0.01);
}

TEST(GridSurface, NumbersAtTheFarEndsOfTheirRangeStillFit) {
    const ParameterGrid grid = gridOf({{"-1e308", "0", "1e308"}, numbers(3)});
    GridSurface surface;
    surface.build(grid);
    for (int64_t c = 0; c < grid.cellCount(); ++c) surface.setCell(c, 0.1 * static_cast<double>(c), 100);
    surface.fit();
    for (int64_t c = 0; c < grid.cellCount(); ++c) EXPECT_TRUE(std::isfinite(fittedAt(surface, c))) << grid.cellText(c);
    EXPECT_NEAR(fittedAt(surface, grid.cellOf("1e308,20")), 0.8, 0.05);
}

TEST(GridSurface, TheSameTalliesInAnyOrderGiveTheSameFit) {
    const ParameterGrid grid = gridOf({numbers(7), numbers(5)});
    GridSurface forward, backward;
    forward.build(grid);
    backward.build(grid);
    const int64_t cells = grid.cellCount();
    for (int64_t c = 0; c < cells; ++c) {
        forward.setCell(c, 0.3 * std::sin(static_cast<double>(c)), 1 + static_cast<double>(c % 7));
        forward.setCell(c, bowl(grid.coordinatesOf(c)) + 0.01 * static_cast<double>(c % 3), 0.5 + static_cast<double>(c % 11));  // read again, as a cell played on
    }
    for (int64_t c = cells; c-- > 0;) backward.setCell(c, bowl(grid.coordinatesOf(c)) + 0.01 * static_cast<double>(c % 3), 0.5 + static_cast<double>(c % 11));
    forward.fit();
    backward.fit();
    EXPECT_EQ(forward.spreadLevel(), backward.spreadLevel());
    std::vector<float> a, b;
    forward.fittedCoefficients(a);
    backward.fittedCoefficients(b);
    EXPECT_EQ(a, b);
}

TEST(GridSurface, ACliffWidensTheSpreadASmoothFieldKeepsAtItsFloor) {
    const ParameterGrid grid = gridOf({numbers(7), numbers(5)});
    GridSurface smooth, cliff;
    smooth.build(grid);
    cliff.build(grid);
    for (int64_t c = 0; c < grid.cellCount(); ++c) {
        const std::vector<int> at = grid.coordinatesOf(c);
        smooth.setCell(c, bowl(at), 400);
        cliff.setCell(c, bowl(at) + (at[0] >= 4 && at[1] >= 2 ? 0.8 : 0), 400);
    }
    smooth.fit();
    cliff.fit();
    EXPECT_EQ(smooth.spreadLevel(), 0);
    EXPECT_GE(cliff.spreadLevel(), 3);
    EXPECT_GT(cliff.spread(), 0.01);
}

}  // namespace
