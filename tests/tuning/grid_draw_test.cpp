// The model of a grid's cells: a cell borrows a few seats' worth from its
// neighbours along the numeric parameters, its own runs soon outweigh them
// (a cliff stays a cliff), tallies that go back rebuild it, and the draw
// plays the leader of a sample, its runner-up or the cell the verdict names.
#include "tuning/grid_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "state/tournament_state.h"
#include "support/state_fixture.h"
#include "tuning/value_evidence.h"
#include "tuning/value_tallies.h"

namespace {

class GridDrawTest : public unit::StateTest {
protected:
    void SetUp() override {
        unit::StateTest::SetUp();
        state.robotCount = 3;  // two opponents
        state.faceToFace = 1;
        grid.names = {"x", "y"};
        grid.values = {{"0", "1", "2", "3"}, {"a", "b"}};  // x numeric, y not
    }
    void play(const std::string& cell, int opponent, int wins, int losses) {
        const std::string stratum = "0-" + std::to_string(opponent + 1);
        for (int i = 0; i < wins; ++i) tallySeat(tallies, cell, stratum, SeatOutcome::win);
        for (int i = 0; i < losses; ++i) tallySeat(tallies, cell, stratum, SeatOutcome::loss);
    }
    ParameterGrid grid;
    ValueTallies tallies;
    GridModel model;
};

TEST_F(GridDrawTest, ACellBorrowsFromItsNumericNeighboursOnly) {
    play("1,a", 0, 40, 0);
    play("1,a", 1, 40, 0);
    model.update(grid, 2, tallies);
    // 0,a and 2,a lie next to 1,a along x; 1,b differs only in y, whose values are words.
    EXPECT_GT(model.mean(grid.cellOf("0,a")), 0.6);
    EXPECT_GT(model.mean(grid.cellOf("2,a")), 0.6);
    EXPECT_DOUBLE_EQ(model.mean(grid.cellOf("1,b")), 0.5);
    EXPECT_DOUBLE_EQ(model.mean(grid.cellOf("3,a")), 0.5);
    // At most a few seats' worth: 1 + 6 of 2 + 6 per opponent.
    EXPECT_NEAR(model.mean(grid.cellOf("0,a")), (1 + neighbourSeats * 41.0 / 42) / (2 + neighbourSeats), 1e-9);
}

TEST_F(GridDrawTest, ACellsOwnRunsOutweighItsNeighboursAtACliff) {
    play("1,a", 0, 100, 0);
    play("1,a", 1, 100, 0);
    play("2,a", 0, 5, 95);
    play("2,a", 1, 5, 95);
    model.update(grid, 2, tallies);
    EXPECT_LT(model.mean(grid.cellOf("2,a")), 0.12);
    EXPECT_GT(model.mean(grid.cellOf("1,a")), 0.9);
}

TEST_F(GridDrawTest, TalliesThatGoBackRebuildTheModel) {
    play("1,a", 0, 20, 0);
    model.update(grid, 2, tallies);
    const ValueTallies before = tallies;
    play("1,a", 0, 0, 200);
    model.update(grid, 2, tallies);
    EXPECT_LT(model.mean(grid.cellOf("1,a")), 0.5);
    tallies = before;  // an error save's tallies
    model.update(grid, 2, tallies);
    GridModel fresh;
    fresh.update(grid, 2, tallies);
    for (int64_t c = 0; c < grid.cellCount(); ++c) EXPECT_DOUBLE_EQ(model.mean(c), fresh.mean(c)) << c;
}

TEST_F(GridDrawTest, PlaysTheLeaderOrItsClosestRival) {
    // 1,a and 2,a close at the top, every other cell far below and well known.
    for (const char* cell : {"0,a", "3,a", "0,b", "1,b", "2,b", "3,b"}) {
        play(cell, 0, 10, 190);
        play(cell, 1, 10, 190);
    }
    play("1,a", 0, 150, 50);
    play("1,a", 1, 150, 50);
    play("2,a", 0, 145, 55);
    play("2,a", 1, 145, 55);
    model.update(grid, 2, tallies);
    BayesRandom random(5);
    std::set<std::string> played;
    const int opponents[] = {0};
    for (int i = 0; i < 200; ++i) played.insert(grid.cellText(model.draw(random, opponents)));
    EXPECT_EQ(played, (std::set<std::string>{"1,a", "2,a"}));
}

TEST_F(GridDrawTest, TheCellTheVerdictWouldNameIsPlayedUntilItsOwnRunsSettleIt) {
    // 3,b leads the model on too few seats to be named; 0,a, of 30 seats,
    // is the cell the verdict names, and it must be played for its lead to
    // be borne out or lost, though the unplayed cells often place second.
    play("3,b", 0, 14, 0);
    play("3,b", 1, 14, 0);
    play("0,a", 0, 11, 4);
    play("0,a", 1, 11, 4);
    model.update(grid, 2, tallies);
    BayesRandom random(9);
    const int opponents[] = {1};
    int named = 0;
    const int draws = 400;
    for (int i = 0; i < draws; ++i) named += model.draw(random, opponents) == grid.cellOf("0,a");
    EXPECT_GT(named, draws / 4);
}

TEST_F(GridDrawTest, TheNamedCellIsTheVerdictsCautiousLeader) {
    // 1,a leads on 30 lucky seats, 2,b is borne out by 400 a little lower:
    // the verdict names 2,b, and the model, which plays the named cell
    // until its own runs settle it, follows the verdict.
    play("1,a", 0, 13, 2);
    play("1,a", 1, 13, 2);
    play("2,b", 0, 164, 36);
    play("2,b", 1, 164, 36);
    model.update(grid, 2, tallies);
    std::vector<std::string> cells;
    for (int64_t c = 0; c < grid.cellCount(); ++c) cells.push_back(grid.cellText(c));
    const int leader = evidenceLeader(evidenceOf(tallies, cells), verdictMinSeats, LeaderChoice::cautiousShare);
    EXPECT_EQ(cells[static_cast<std::size_t>(leader)], "2,b");
    EXPECT_EQ(model.named(), grid.cellOf("2,b"));
    // Its lead lost to more runs, a pass finds the cell the verdict names now.
    play("2,b", 0, 0, 200);
    model.update(grid, 2, tallies);
    EXPECT_EQ(model.named(), grid.cellOf("1,a"));
}

// A 7 x 5 grid of numbers, its shares a smooth bowl with the top at 40,20.
class GridSurfaceDrawTest : public GridDrawTest {
protected:
    void SetUp() override {
        GridDrawTest::SetUp();
        grid.values = {{"0", "10", "20", "30", "40", "50", "60"}, {"0", "10", "20", "30", "40"}};
    }
    static double share(const std::vector<int>& at) {
        const double dx = at[0] - 4, dy = at[1] - 2;
        return 0.8 - 0.012 * dx * dx - 0.02 * dy * dy;
    }
    // Every cell but `except` played `seats` times an opponent at its share.
    void playTheBowl(int seats, int64_t except = -1) {
        for (int64_t c = 0; c < grid.cellCount(); ++c) {
            if (c == except) continue;
            const int wins = static_cast<int>(std::lround(share(grid.coordinatesOf(c)) * seats));
            for (int j = 0; j < 2; ++j) play(grid.cellText(c), j, wins, seats - wins);
        }
    }
};

TEST_F(GridSurfaceDrawTest, ACellNeverPlayedBorrowsFromTheSurfaceOfASmoothField) {
    const int64_t top = grid.cellOf("40,20");
    playTheBowl(200, top);
    model.update(grid, 2, tallies);
    // Its neighbours alone lend it a few seats' worth, drawn to the middle;
    // the surface over all the cells puts it where the bowl's top is.
    EXPECT_NEAR(model.surfaceMean(top), share(grid.coordinatesOf(top)), 0.02);
    EXPECT_LT(model.mean(top), 0.75);
}

TEST_F(GridSurfaceDrawTest, ACellsOwnRunsOutweighTheSurfaceAtACliff) {
    const int64_t corner = grid.cellOf("0,0");
    playTheBowl(200, corner);
    play("0,0", 0, 1350, 150);
    play("0,0", 1, 1350, 150);
    model.update(grid, 2, tallies);
    EXPECT_GT(model.surfaceMean(corner), 0.87);
    EXPECT_NEAR(model.surfaceMean(grid.cellOf("40,20")), 0.8, 0.03);
}

TEST_F(GridSurfaceDrawTest, AModelBuiltAfreshFromTheTalliesDrawsAsTheOneThatPlayedOn) {
    // As a resume: the model kept up run by run and one made from the
    // saved tallies alone hold the same surface, mixes and verdict's cell,
    // so they draw alike.
    BayesRandom luck(3);
    const int opponents[] = {0};
    for (int run = 0; run < 600; ++run) {
        model.update(grid, 2, tallies);
        const int64_t cell = model.draw(luck, opponents);
        const bool win = luck.unit() < share(grid.coordinatesOf(cell));
        play(grid.cellText(cell), run % 2, win ? 1 : 0, win ? 0 : 1);
    }
    model.update(grid, 2, tallies);
    GridModel fresh;
    fresh.update(grid, 2, tallies);
    EXPECT_EQ(model.named(), fresh.named());
    for (int64_t c = 0; c < grid.cellCount(); ++c) EXPECT_EQ(model.surfaceMean(c), fresh.surfaceMean(c)) << grid.cellText(c);
    BayesRandom a(17), b(17);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(model.draw(a, opponents), fresh.draw(b, opponents)) << i;
}

TEST_F(GridSurfaceDrawTest, TheDrawKeepsToTheTopOfASmoothField) {
    playTheBowl(100);
    model.update(grid, 2, tallies);
    BayesRandom random(21);
    const int opponents[] = {1};
    int nearTheTop = 0;
    const int draws = 400;
    for (int i = 0; i < draws; ++i) {
        const std::vector<int> at = grid.coordinatesOf(model.draw(random, opponents));
        nearTheTop += std::abs(at[0] - 4) <= 1 && std::abs(at[1] - 2) <= 1;
    }
    EXPECT_GT(nearTheTop, draws * 3 / 4);
}

}  // namespace
