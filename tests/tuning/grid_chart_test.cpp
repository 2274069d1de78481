// The heat map of a grid from a small table of cells: a square per cell on
// the map at its place, coloured by its balanced share, the cells with too
// few runs marked, the named cell framed and its interval written out; with
// three parameters the two that matter most across and down.
#include "tuning/grid_chart.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "state/parameter_grid.h"

namespace {

ParameterGrid gridOf(std::vector<std::string> names, std::vector<std::vector<std::string>> values) {
    ParameterGrid grid;
    grid.names = std::move(names);
    grid.values = std::move(values);
    return grid;
}

ValueResult cell(const std::string& text, int seats, double share) {
    ValueResult r;
    r.value = text;
    r.counts.wins = seats / 2;
    r.counts.losses = seats - seats / 2;
    if (seats > 0) {
        r.balanced.known = true;
        r.balanced.share = share;
        r.balanced.low = share - 0.1;
        r.balanced.high = share + 0.1;
    }
    return r;
}

std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) found.push_back((*it)[0]);
    return found;
}

// range 10, 2 (numbers: 2 stands first) across, back 5, 6, 7 down.
ChartInput twoByThree() {
    ChartInput in;
    in.tournamentName = "torneo";
    in.verdict = "10,6 in testa";
    in.results = {cell("10,6", 100, 0.75), cell("2,5", 40, 0.25), cell("10,5", 10, 0.5), cell("2,6", 0, 0),
                  cell("10,7", 31, 1.0), cell("2,7", 29, 0.0)};
    in.named = 0;
    return in;
}

TEST(GridChart, ASquarePerCellAtItsPlaceColouredByItsShare) {
    const ParameterGrid grid = gridOf({"range", "back"}, {{"10", "2"}, {"5", "6", "7"}});
    const std::string svg = gridChartSvg(twoByThree(), grid);
    const std::vector<std::string> squares = matches(svg, "<rect x=\"[0-9.]+\" y=\"[0-9.]+\" width=\"[0-9.]+\" height=\"[0-9.]+\" class=\"cell[^\"]*\" fill=\"#[0-9a-f]{6}\"");
    ASSERT_EQ(squares.size(), 6u) << svg;
    // 560 / 3 values a side gives cells of 64 (the most): 2 in column 0, 10 in column 1.
    auto square = [&](int column, int row, const std::string& rest) {
        return "<rect x=\"" + std::to_string(120 + 64 * column) + "\" y=\"" + std::to_string(150 + 64 * row) +
               "\" width=\"64\" height=\"64\" " + rest;
    };
    // The colours: #313695 at 0 %, #ffffbf at 50 %, #a50026 at 100 %, halfway between at 25 and 75 %.
    EXPECT_NE(svg.find(square(1, 1, "class=\"cell\" fill=\"#d28073\"")), std::string::npos) << "10,6 at 75 %";
    EXPECT_NE(svg.find(square(0, 0, "class=\"cell\" fill=\"#989baa\"")), std::string::npos) << "2,5 at 25 %";
    EXPECT_NE(svg.find(square(1, 0, "class=\"cell few\" fill=\"#ffffbf\"")), std::string::npos) << "10,5: 10 runs";
    EXPECT_NE(svg.find(square(0, 1, "class=\"cell few\" fill=\"#e4e7eb\"")), std::string::npos) << "2,6: never played";
    EXPECT_NE(svg.find(square(1, 2, "class=\"cell\" fill=\"#a50026\"")), std::string::npos) << "10,7: 31 runs";
    EXPECT_NE(svg.find(square(0, 2, "class=\"cell few\" fill=\"#313695\"")), std::string::npos) << "2,7: 29 runs";
    // A dot on each cell played with too few runs, none on the one never played.
    EXPECT_EQ(matches(svg, "<circle class=\"few\"").size(), 2u);
    // The named cell framed, its interval readable under the map.
    EXPECT_NE(svg.find(square(1, 1, "class=\"named\" fill=\"none\"")), std::string::npos);
    EXPECT_NE(svg.find(">Cella nominata: range=10, back=6: 75.0 % (95 %: 65.0 - 85.0 %), 100 partite</text>"), std::string::npos);
    EXPECT_NE(svg.find("<title>range=2, back=5: 25.0 % (95 %: 15.0 - 35.0 %), 40 partite</title>"), std::string::npos);
}

TEST(GridChart, ThreeParametersMapTheTwoThatMatterMostAtTheNamedCell) {
    // a does nothing, b and c do: the map is b across, c down, a held at the named cell's 1.
    const ParameterGrid grid = gridOf({"a", "b", "c"}, {{"0", "1"}, {"0", "1"}, {"0", "1"}});
    ChartInput in;
    in.tournamentName = "t";
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int c = 0; c < 2; ++c)
                in.results.push_back(cell(std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c), 50,
                                          0.2 + 0.3 * b + 0.2 * c));
    in.named = 7;  // 1,1,1
    const MapAxes axes = mapAxes(in, grid);
    EXPECT_EQ(axes.across, 1u);
    EXPECT_EQ(axes.down, 2u);
    const std::string svg = gridChartSvg(in, grid);
    EXPECT_EQ(matches(svg, "class=\"cell").size(), 4u);
    EXPECT_NE(svg.find("Gli altri parametri alla cella nominata: a=1."), std::string::npos);
    EXPECT_NE(svg.find("<title>a=1, b=0, c=1:"), std::string::npos);
    EXPECT_EQ(svg.find("<title>a=0,"), std::string::npos);
}

}  // namespace

namespace {

// A value in UTF-8 stands in the map as written, as in the per-value chart;
// markup in a value is escaped.
TEST(GridChart, ValuesInUtf8StandAsWrittenAndMarkupIsEscaped) {
    const ParameterGrid grid = gridOf({"modo", "x"}, {{"prov\xC3\xA0", "a&b"}, {"1"}});
    ChartInput in;
    in.tournamentName = "torneo";
    in.verdict = "";
    in.results = {cell("prov\xC3\xA0,1", 40, 0.6), cell("a&b,1", 40, 0.4)};
    in.named = 0;
    const std::string svg = gridChartSvg(in, grid);
    EXPECT_NE(svg.find("modo=prov\xC3\xA0, x=1"), std::string::npos) << svg;
    EXPECT_EQ(svg.find("&#195;"), std::string::npos);
    EXPECT_NE(svg.find("a&amp;b"), std::string::npos);
}

}  // namespace
