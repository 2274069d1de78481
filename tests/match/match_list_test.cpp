// The schedule: its size for every mode and robot count, the order of
// generation, the list shuffle and the seat shuffle replayed from a seeded
// generator computed here on its own, and a schedule too big for the block.
#include "match/match_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/clock_random.h"
#include "state/tournament_state.h"
#include "support/state_fixture.h"

namespace {

using Entry = std::vector<int>;
using Schedule = std::vector<Entry>;

// The generator on its own: next = next * 1103515245 + 12345 mod 2^32.
struct Reference {
    uint32_t next;
    int draw() {
        next = next * 1103515245u + 12345u;
        return static_cast<int>((next / 65536u) % 32768u);
    }
};

// Every entry in generation order, built here by plain enumeration.
Schedule generated(bool faceToFace, int robots, int leaders) {
    Schedule list;
    for (int i = 0; i < leaders; ++i)
        for (int j = i + 1; j < robots; ++j) {
            if (faceToFace) {
                list.push_back({i, j});
                continue;
            }
            for (int k = j + 1; k < robots; ++k)
                for (int l = k + 1; l < robots; ++l) list.push_back({i, j, k, l});
        }
    return list;
}

Schedule scheduleNow(int32_t entryCount) {
    Schedule list;
    int seats = seatsPerEntry(state.faceToFace);
    for (int32_t e = 0; e < entryCount; ++e) {
        Entry entry;
        for (int s = 0; s < seats; ++s) entry.push_back(seatOf(e, s));
        list.push_back(entry);
    }
    return list;
}

class MatchListTest : public unit::StateTest {
protected:
    int32_t build(bool faceToFace, int robots, int leaders = 1, bool keepOrder = false) {
        state.faceToFace = faceToFace;
        state.robotCount = static_cast<int16_t>(robots);
        state.leaderCount = static_cast<int16_t>(leaders);
        state.keepOrder = keepOrder;
        return buildMatchList();
    }
};

TEST_F(MatchListTest, CountsTheEntriesOfEveryMode) {
    struct Case {
        bool faceToFace;
        int robots, leaders;
        int32_t entries;
    };
    const Case cases[] = {
        {true, 5, 1, 4},     {false, 5, 1, 4},     {false, 25, 1, 2024}, {true, 25, 1, 24},
        {false, 3, 1, 0},    {false, 1, 1, 0},     {true, 1, 1, 0},      {false, 4, 1, 1},
        {true, 2, 1, 1},     {true, 5, 2, 7},      {false, 6, 2, 14},    {false, 6, 6, 15},
        {true, 25, 25, 300}, {false, 24, 24, 10626},                     // the block's exact capacity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.faceToFace ? "Face2Face " : "4vs4 ") << c.robots << " robots, "
                                        << c.leaders << " leaders");
        unit::resetState();
        int32_t count = build(c.faceToFace, c.robots, c.leaders, true);
        EXPECT_EQ(count, c.entries);
        // Generated in order, the same entries as plain enumeration.
        EXPECT_EQ(scheduleNow(count), generated(c.faceToFace, c.robots, c.leaders));
    }
}

TEST_F(MatchListTest, KeepOrderGivesTheGenerationOrder) {
    EXPECT_EQ(build(true, 5, 1, true), 4);
    EXPECT_EQ(scheduleNow(4), (Schedule{{0, 1}, {0, 2}, {0, 3}, {0, 4}}));
    EXPECT_EQ(build(false, 5, 1, true), 4);
    EXPECT_EQ(scheduleNow(4), (Schedule{{0, 1, 2, 3}, {0, 1, 2, 4}, {0, 1, 3, 4}, {0, 2, 3, 4}}));
    // No random number is drawn for an ordered list.
    seedRandom(99);
    build(false, 7, 1, true);
    Reference ref{99};
    EXPECT_EQ(nextRandom(), ref.draw());
}

// The list shuffle, step by step: q = p + r mod (entryCount - p).
TEST_F(MatchListTest, ShuffleReplaysTheSeededExchanges) {
    struct Case {
        bool faceToFace;
        int robots;
    };
    for (const Case& c : {Case{true, 25}, Case{false, 9}, Case{false, 25}, Case{true, 2}}) {
        for (uint32_t seed : {1u, 4242u, 65535u}) {
            SCOPED_TRACE(testing::Message() << c.robots << " robots, seed " << seed);
            unit::resetState();
            seedRandom(seed);
            int32_t count = build(c.faceToFace, c.robots);
            Schedule expected = generated(c.faceToFace, c.robots, 1);
            Reference ref{seed};
            for (int32_t p = 0; p < count; ++p) std::swap(expected[p], expected[p + ref.draw() % (count - p)]);
            Schedule shuffled = scheduleNow(count);
            EXPECT_EQ(shuffled, expected);
            // Exactly entryCount numbers were drawn.
            EXPECT_EQ(nextRandom(), ref.draw());

            // Whatever the draws: every entry still holds its robots in
            // ascending order, and the multiset of entries is unchanged.
            for (const Entry& e : shuffled) EXPECT_TRUE(std::is_sorted(e.begin(), e.end()));
            std::sort(shuffled.begin(), shuffled.end());
            Schedule ordered = generated(c.faceToFace, c.robots, 1);
            std::sort(ordered.begin(), ordered.end());
            EXPECT_EQ(shuffled, ordered);
        }
    }
}

TEST_F(MatchListTest, SwapExchangesWholeEntries) {
    build(false, 6, 1, true);
    Schedule before = scheduleNow(10);
    swapEntries(2, 7);
    Schedule after = scheduleNow(10);
    std::swap(before[2], before[7]);
    EXPECT_EQ(after, before);
    swapEntries(3, 3);
    EXPECT_EQ(scheduleNow(10), before);
}

// A seat pass over a two-seat entry: seat 0 with seat r1 mod 2, then seat 1
// with seat r2 mod 2. The seats end exchanged when both draws are odd (1 then
// 1) and also when both are even (0 then 0): when the two draws agree.
TEST_F(MatchListTest, TwoSeatShuffleExchangesWhenTheDrawsAgree) {
    build(true, 2, 1, true);
    int exchanged = 0;
    const int seeds = 4096;
    for (uint32_t seed = 0; seed < seeds; ++seed) {
        seatOf(0, 0) = 0;
        seatOf(0, 1) = 1;
        seedRandom(seed);
        shuffleSeats(0);
        Reference ref{seed};
        int r1 = ref.draw(), r2 = ref.draw();
        bool expectExchange = r1 % 2 == r2 % 2;
        ASSERT_EQ(seatOf(0, 0) == 1, expectExchange) << "seed " << seed << ": draws " << r1 << ", " << r2;
        ASSERT_EQ(seatOf(0, 0) + seatOf(0, 1), 1);
        if (expectExchange) ++exchanged;
    }
    // Over many seeds, about one case in two.
    EXPECT_GT(exchanged, seeds * 2 / 5);
    EXPECT_LT(exchanged, seeds * 3 / 5);
}

TEST_F(MatchListTest, FourSeatShuffleReplaysTheExchangesAndKeepsTheRobots) {
    build(false, 7, 1, true);
    Schedule before = scheduleNow(20);
    const int e = 13;
    seedRandom(2024);
    Reference ref{2024};
    Entry expected = before[e];
    for (int round = 0; round < 200; ++round) {
        shuffleSeats(e);
        // Each run starts from the order the last one left.
        for (int s = 0; s < 4; ++s) std::swap(expected[s], expected[ref.draw() % 4]);
        Schedule now = scheduleNow(20);
        ASSERT_EQ(now[e], expected) << "round " << round;
        Entry robots = now[e];
        std::sort(robots.begin(), robots.end());
        ASSERT_EQ(robots, before[e]);
        for (int other = 0; other < 20; ++other) {
            if (other != e) {
                ASSERT_EQ(now[other], before[other]) << "entry " << other << " moved";
            }
        }
    }
}

// Only a save file can bring a leaderCount that makes the schedule too big.
TEST_F(MatchListTest, RefusesAScheduleTooBigForTheBlock) {
    standInWorkDir();
    state.faceToFace = 0;
    state.robotCount = 25;
    state.leaderCount = 25;
    unit::Outcome o = unit::runCaught([] { buildMatchList(); });
    EXPECT_EQ(o.code, 255);
    EXPECT_EQ(o.out, "\nErrore: il calendario di 12650 incontri supera il massimo di 10626\n");
    EXPECT_FALSE(workDirExists());
}

}  // namespace
