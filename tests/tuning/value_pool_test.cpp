// The value pool: loading a value file, the draw's mapping of a random number
// to a slot, rewards up to the 19000-slot limit, penalties that never take a
// value's last copy, the unsigned byte order of the sort, and the value lines
// a save writes.
#include "tuning/value_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "persist/pool_file.h"
#include "platform/clock_random.h"
#include "state/tournament_state.h"
#include "support/e2e.h"
#include "support/state_fixture.h"

namespace {

using unit::Outcome;
using unit::runCaught;
using Values = std::vector<std::string>;

class ValuePoolTest : public unit::StateTest {
protected:
    void SetUp() override {
        unit::StateTest::SetUp();
        state.tournamentName.set("torneo");
    }

    Outcome load(const std::string& content, bool resume = false) {
        e2e::writeFile(path(resume ? "torneo.mes" : "torneo.mem"), content);
        return runCaught([resume] { loadValueFile(resume); });
    }
};

TEST_F(ValuePoolTest, LoadsEveryWordAsOneSlot) {
    struct Case {
        const char* content;
        Values slots;
    };
    const Case cases[] = {
        {"3 5 3", {"3", "5", "3"}},
        {"3\n5\n3\n", {"3", "5", "3"}},
        {"3\r\n5\r\n3\r\n", {"3", "5", "3"}},
        {"  \t3\n\n 5\t\t3  \n", {"3", "5", "3"}},
        {"-1 0.25 abc x_y", {"-1", "0.25", "abc", "x_y"}},  // texts, not numbers
        {"12345678901234567890", {"12345678901234567890"}},  // 20 characters fit a slot
        {"7 7 7 7", {"7", "7", "7", "7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.content)));
        unit::resetState();
        state.tournamentName.set("torneo");
        Outcome o = load(c.content);
        ASSERT_EQ(o.code, -1) << o.out;
        EXPECT_EQ(pool(), c.slots);
    }
}

TEST_F(ValuePoolTest, ResumeLoadsTheSavedValues) {
    e2e::writeFile(path("torneo.mem"), "1 2\n");
    Outcome o = load("4\r\n4\r\n9\r\n", true);
    ASSERT_EQ(o.code, -1) << o.out;
    EXPECT_EQ(pool(), (Values{"4", "4", "9"}));
}

TEST_F(ValuePoolTest, RefusesMissingEmptyAndOversizedValueFiles) {
    Outcome missing = runCaught([] { loadValueFile(false); });
    EXPECT_EQ(missing.code, 255);
    EXPECT_EQ(missing.out, "Manca il file di memoria torneo.mem\n");
    missing = runCaught([] { loadValueFile(true); });
    EXPECT_EQ(missing.code, 255);
    EXPECT_EQ(missing.out, "Manca il file di memoria torneo.mes\n");

    std::string tooMany;
    for (int i = 0; i < poolSlots + 1; ++i) tooMany += "1\n";
    std::string exactlyFull = tooMany.substr(2);
    struct Case {
        const char* name;
        std::string content;
        bool refused;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"only blanks", " \n\t\r\n", true},
        {"a value of 21 characters", "1 123456789012345678901 2", true},
        {"19001 values", tooMany, true},
        {"a NUL byte in a value", std::string("1 2\0003 4", 8), true},
        {"19000 values", exactlyFull, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unit::resetState();
        state.tournamentName.set("torneo");
        Outcome o = load(c.content);
        EXPECT_EQ(o.code, c.refused ? 255 : -1) << o.out;
        if (c.refused) {
            EXPECT_EQ(o.out.rfind("\nErrore: il file di memoria torneo.mem ", 0), 0u) << o.out;
        }
    }
    EXPECT_EQ(state.poolCount, poolSlots);
}

// The slot drawn = r mod poolCount, for the generator's next number r.
TEST_F(ValuePoolTest, DrawMapsTheRandomNumberOntoASlot) {
    for (int32_t count : {1, 3, 7, 10, 16384, 19000}) {
        SCOPED_TRACE(count);
        Values values;
        for (int32_t i = 0; i < count; ++i) values.push_back(std::to_string(i));
        setPool(values);
        seedRandom(31337);
        uint32_t next = 31337;
        for (int i = 0; i < 200; ++i) {
            next = next * 1103515245u + 12345u;
            int r = static_cast<int>((next / 65536u) % 32768u);
            int32_t slot = -1;
            const char* drawn = drawValue(slot);
            ASSERT_EQ(slot, r % count);
            ASSERT_STREQ(drawn, poolSlot(r % count));
        }
    }
    // Slots 3, 5, 3: the value 3 is drawn for 21845 of the 32768 numbers.
    setPool({"3", "5", "3"});
    int threes = 0;
    for (int r = 0; r < 32768; ++r) threes += std::strcmp(poolSlot(r % 3), "3") == 0;
    EXPECT_EQ(threes, 21845);
}

TEST_F(ValuePoolTest, RewardAppendsCopiesOfTheDrawnValue) {
    setPool({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
    PoolSlots record = recordPool();
    rewardValue(record, 4, 3);
    EXPECT_EQ(pool(), (Values{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "e", "e", "e"}));
    for (int16_t nothing : {0, -1, -32768}) {
        rewardValue(record, 4, nothing);
        EXPECT_EQ(state.poolCount, 13);
    }
}

TEST_F(ValuePoolTest, RewardFillsThePoolToExactlyItsSlots) {
    standInWorkDir();
    Values values(18997, "v");
    values[5] = "w";
    setPool(values);
    Outcome o = runCaught([] {
        PoolSlots record = recordPool();
        rewardValue(record, 5, 3);
    });
    EXPECT_EQ(o.code, -1);
    EXPECT_EQ(state.poolCount, 19000);
    EXPECT_STREQ(poolSlot(18999), "w");

    // A reward that does not fit adds the copies that fit, and the
    // tournament goes on; a full pool takes none.
    values = Values(18998, "v");
    values[7] = "w";
    setPool(values);
    o = runCaught([] {
        PoolSlots record = recordPool();
        rewardValue(record, 7, 3);
    });
    EXPECT_EQ(o.code, -1) << o.out;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(state.poolCount, 19000);
    EXPECT_STREQ(poolSlot(18998), "w");
    EXPECT_STREQ(poolSlot(18999), "w");
    o = runCaught([] {
        PoolSlots record = recordPool();
        rewardValue(record, 7, 32767);
    });
    EXPECT_EQ(o.code, -1);
    EXPECT_EQ(state.poolCount, 19000);
    EXPECT_TRUE(workDirExists());
}

TEST_F(ValuePoolTest, PenaltyRemovesCopiesButNeverTheLast) {
    struct Case {
        const char* name;
        Values before;
        int32_t pick;
        int16_t steps;
        Values after;
    };
    const Case cases[] = {
        {"one copy is kept", {"a", "b", "c"}, 0, 1, {"a", "b", "c"}},
        {"the last slot moves into the drawn one", {"a", "b", "a", "c"}, 0, 1, {"c", "b", "a"}},
        {"three steps, two copies: one goes", {"x", "y", "x", "y"}, 0, 3, {"y", "y", "x"}},
        {"the drawn slot is the last one", {"a", "b", "a"}, 2, 1, {"a", "b"}},
        {"no steps", {"a", "a"}, 0, 0, {"a", "a"}},
        {"negative steps", {"a", "a"}, 1, -2, {"a", "a"}},
        {"a single value", {"7", "7", "7"}, 1, 5, {"7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setPool(c.before);
        int32_t slot = c.pick;
        PoolSlots record = recordPool();
        penaliseValue(record, slot, c.steps);
        EXPECT_EQ(pool(), c.after);
    }
}

// Whatever the slots: a loss of m steps removes min(m, copies - 1) copies of
// the drawn value and leaves every other value's copies alone.
TEST_F(ValuePoolTest, PenaltyChangesOnlyTheDrawnValuesCount) {
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        Values values(1 + random() % 30);
        for (std::string& v : values) v = std::string(1, static_cast<char>('a' + random() % 4));
        setPool(values);
        int32_t slot = static_cast<int32_t>(random() % values.size());
        int16_t steps = static_cast<int16_t>(random() % 8) - 1;
        std::string drawn = values[static_cast<std::size_t>(slot)];

        std::map<std::string, int> expected;
        for (const std::string& v : values) ++expected[v];
        int steps0 = steps < 0 ? 0 : steps;
        expected[drawn] -= std::min(steps0, expected[drawn] - 1);

        PoolSlots record = recordPool();
        penaliseValue(record, slot, steps);
        std::map<std::string, int> counts;
        for (const std::string& v : pool()) ++counts[v];
        ASSERT_EQ(counts, expected) << "round " << round;
    }
}

// A damaged save can seat the robot under test twice in one entry: the
// second seat's penalty must still act on the drawn value, whatever slots
// the first one moved.
TEST_F(ValuePoolTest, SecondPenaltyOfOneRunActsOnTheDrawnValueAgain) {
    setPool({"a", "b", "a", "a", "c"});
    int32_t slot = 2;
    PoolSlots record = recordPool();
    penaliseValue(record, slot, 1);
    penaliseValue(record, slot, 1);
    std::map<std::string, int> counts;
    for (const std::string& v : pool()) ++counts[v];
    EXPECT_EQ(counts, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 1}}));
    EXPECT_EQ(std::string(poolSlot(slot)), "a");
}

TEST_F(ValuePoolTest, SortsByUnsignedBytes) {
    struct Case {
        Values before, after;
    };
    const Case cases[] = {
        {{"9", "10", "b", "B", "-1"}, {"-1", "10", "9", "B", "b"}},
        {{"\xe9", "z", "a", "\x80", "~"}, {"a", "z", "~", "\x80", "\xe9"}},  // above 127 after ASCII
        {{"abc", "ab", "a", "abd"}, {"a", "ab", "abc", "abd"}},                // a prefix first
        {{"5", "3", "5", "3", "5"}, {"3", "3", "5", "5", "5"}},
        {{"x"}, {"x"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        setPool(c.before);
        sortValues();
        EXPECT_EQ(pool(), c.after);
    }
}

TEST_F(ValuePoolTest, FullPoolSortsLikeStrcmp) {
    std::mt19937 random(12345);
    Values values(poolSlots);
    for (std::string& v : values) {
        v.resize(1 + random() % 20);
        for (char& ch : v) ch = static_cast<char>(1 + random() % 255);  // every byte but the terminator
    }
    setPool(values);
    std::sort(values.begin(), values.end(),
              [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    sortValues();
    EXPECT_EQ(pool(), values);
}

// The sort of a report's pool counts its distinct values: values that share
// their first 8 bytes, every length from 1 to 20, bytes above 127, and slots
// with leftovers after their terminator (a shorter value copied over a longer).
TEST_F(ValuePoolTest, FewDistinctValuesSortLikeStrcmp) {
    const Values distinct = {"1", "12345678", "123456789", "12345678a", "1234567", "12345678901234567890",
                             "12345678901234567891", "\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9", "\xe9", "b", "B", "-1", "zz"};
    std::mt19937 random(7);
    Values values(poolSlots);
    for (std::string& v : values) v = distinct[random() % distinct.size()];
    setPool(values);
    for (int32_t k = 0; k < state.poolCount; k += 7) {
        char* slot = poolSlot(k);
        std::string value = slot;
        std::memset(slot, 'x', poolSlotChars - 1);  // leftovers after the terminator
        std::memcpy(slot, value.c_str(), value.size() + 1);
    }
    std::sort(values.begin(), values.end(),
              [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    sortValues();
    EXPECT_EQ(pool(), values);
}

// The lines of a save's pool file: sorted, one value a line, CR LF.
TEST_F(ValuePoolTest, WritesTheSortedValueLines) {
    setPool({"9", "10", "9", "-1"});
    ASSERT_TRUE(writeValueLines("torneo.mes"));
    EXPECT_EQ(e2e::readFile(path("torneo.mes")), "-1\r\n10\r\n9\r\n9\r\n");
    // Read back, the same multiset.
    setPool({});
    ASSERT_EQ(runCaught([] { loadValueFile(true); }).code, -1);
    EXPECT_EQ(pool(), (Values{"-1", "10", "9", "9"}));
    EXPECT_FALSE(writeValueLines("nodir/torneo.mes"));
}

}  // namespace
