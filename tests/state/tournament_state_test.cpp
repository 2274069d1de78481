// The tournament record's initial values and capacities, the zero-filled
// storage blocks, and the known sequence of the program's random generator.
#include "state/tournament_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/clock_random.h"
#include "shell/startup.h"
#include "support/state_fixture.h"

namespace {

TEST(TournamentStateTest, StartsWithTheFixedInitialValues) {
    // A record made here, not the global one, so nothing another test left behind can influence
    // the values.
    const TournamentState fresh{};
    EXPECT_EQ(fresh.commandFileName.view(), "torneo.rob");
    EXPECT_EQ(fresh.programTitle.view(), "Tornix v1.0 - metodo Sarvel");
    EXPECT_EQ(fresh.leaderCount, 1);
    EXPECT_EQ(fresh.winReward, 3);
    EXPECT_EQ(fresh.drawReward, 0);
    EXPECT_EQ(fresh.lossPenalty, 1);

    // Everything else starts at zero or empty.
    const int16_t zeros[] = {fresh.robotCount,     fresh.matchesPerRun,   fresh.matchesOverride,
                             fresh.twoPhase,       fresh.phaseOneMatches, fresh.reportInterval,
                             fresh.outputNameSet,  fresh.logMode,         fresh.keepOrder,
                             fresh.repeatsPerEntry, fresh.extraFirstRobot, fresh.matchesOverrideSet,
                             fresh.quiet,          fresh.faceToFace,      fresh.unpatchedCrobots};
    // A failure shows the value but not which field held it; the position in the array has to be
    // found by hand.
    for (int16_t z : zeros) EXPECT_EQ(z, 0);
    EXPECT_EQ(fresh.matchIndex, 0);
    EXPECT_EQ(fresh.matchesBefore, 0);
    EXPECT_EQ(fresh.poolCount, 0);
    EXPECT_EQ(fresh.logStream, nullptr);
    EXPECT_TRUE(fresh.outputBaseArg.empty());
    EXPECT_TRUE(fresh.tournamentName.empty());
    EXPECT_TRUE(fresh.counterCommand.empty());
    EXPECT_TRUE(fresh.reportFileName.empty());
    EXPECT_TRUE(fresh.testedSourceName.empty());
    EXPECT_TRUE(fresh.crobotsExtraArgs.empty());
    for (int i = 0; i < robotSlots; ++i) {
        EXPECT_TRUE(fresh.robotArgs[i].empty());
        EXPECT_TRUE(fresh.robotEntries[i].empty());
    }
}

TEST(TournamentStateTest, CapacitiesOfTheTextsAndBlocks) {
    EXPECT_EQ(NameText::capacity, 99u);
    EXPECT_EQ(ShortText::capacity, 49u);
    EXPECT_EQ(TitleText::capacity, 49u);
    EXPECT_EQ(robotSlots, 25);
    // The pool is 19000 slots of 84 bytes: 19000 * 84 = 1596000.
    EXPECT_EQ(valuePoolBytes, 1596000);
    EXPECT_EQ(matchListBytes, 42505);
    // Slot k of the pool starts at byte 84 k of the block.
    unit::resetState();
    EXPECT_EQ(poolSlot(0), state.valuePool.data());
    // The last slot starts at byte 1595916, and its 84 bytes end exactly at the end of the block.
    EXPECT_EQ(poolSlot(18999) - state.valuePool.data(), 84 * 18999);
}

TEST(TournamentStateTest, StorageIsZeroFilledAndAllocatedOnce) {
    unit::resetState();
    char* pool = state.valuePool.data();
    uint8_t* list = state.matchList.data();
    ASSERT_NE(pool, nullptr);
    ASSERT_NE(list, nullptr);
    // Both blocks are filled with non-zero bytes first, so the zeros found below must come from
    // allocateStorage and not from the earlier reset.
    std::memset(pool, 'x', valuePoolBytes);
    std::memset(list, 7, matchListBytes);
    allocateStorage();
    // A second call must clear the blocks in place: pointers taken before it stay valid.
    EXPECT_EQ(state.valuePool.data(), pool);
    EXPECT_EQ(state.matchList.data(), list);
    // The assertion stops at the first wrong byte instead of reporting up to 1596000 failures.
    for (int i = 0; i < valuePoolBytes; ++i) ASSERT_EQ(pool[i], 0) << "pool byte " << i;
    for (int i = 0; i < matchListBytes; ++i) ASSERT_EQ(list[i], 0) << "list byte " << i;
}

// The generator computed here on its own: next = next * 1103515245 + 12345
// modulo 2^32, each number (next / 65536) % 32768.
int referenceNext(uint64_t& next) {
    // The 64-bit product cannot overflow, since next stays below 2^32; the mask then does the
    // modulo. From seed 1 the state becomes 1103527590, and divided by 65536 that gives 16838, the
    // first number expected below.
    next = (next * 1103515245u + 12345u) & 0xffffffffu;
    return static_cast<int>((next / 65536u) % 32768u);
}

TEST(RandomTest, FollowsTheKnownSequenceOfASeed) {
    // The well-known first numbers from seed 1.
    seedRandom(1);
    const int fromOne[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
    for (int expected : fromOne) EXPECT_EQ(nextRandom(), expected);

    // The seeds include both ends of the 32-bit range, where a signed or narrower state would be
    // most likely to drift from the reference.
    for (uint32_t seed : {0u, 2u, 12345u, 65535u, 0xffffffffu}) {
        SCOPED_TRACE(seed);
        seedRandom(seed);
        uint64_t next = seed;
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(nextRandom(), referenceNext(next)) << "number " << i;
    }
}

TEST(RandomTest, ReseedingReplaysTheSequence) {
    seedRandom(777);
    int first[20];
    for (int& r : first) r = nextRandom();
    // Reseeding must discard the whole state left by the first 20 numbers, or the second pass
    // would continue the sequence instead of repeating it.
    seedRandom(777);
    for (int r : first) EXPECT_EQ(nextRandom(), r);
}

}  // namespace
