// FixedText, the bounded text of the tournament record: it never holds more
// than its capacity, says when outside text was cut, and keeps its
// terminator in place through every edit.
#include "state/fixed_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

template <std::size_t N>
void expectWellFormed(const FixedText<N>& t) {
    ASSERT_LE(t.size(), FixedText<N>::capacity);
    EXPECT_EQ(std::strlen(t.c_str()), t.size()) << "terminator not at the end of the content";
}

TEST(FixedTextTest, SetReportsACutAndKeepsWhatFits) {
    struct Case {
        const char* text;
        bool fits;
        const char* kept;
    };
    const Case cases[] = {
        {"", true, ""},
        {"abc", true, "abc"},
        {"abcd", true, "abcd"},        // exactly the capacity of FixedText<5>
        {"abcde", false, "abcd"},      // one over
        {"abcdefghij", false, "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FixedText<5> t = "zz";
        EXPECT_EQ(t.set(c.text), c.fits);
        EXPECT_EQ(t.view(), c.kept);
        expectWellFormed(t);
    }
}

TEST(FixedTextTest, AppendReportsACutAndNeverGrowsPastTheCapacity) {
    struct Case {
        const char* start;
        const char* added;
        bool fits;
        const char* result;
    };
    const Case cases[] = {
        {"", "abcd", true, "abcd"},
        {"ab", "cd", true, "abcd"},
        {"ab", "cde", false, "abcd"},
        {"abcd", "", true, "abcd"},
        {"abcd", "e", false, "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " + " + c.added);
        FixedText<5> t = c.start;
        EXPECT_EQ(t.append(c.added), c.fits);
        EXPECT_EQ(t.view(), c.result);
        expectWellFormed(t);
    }
    FixedText<5> full = "abcd";
    EXPECT_FALSE(full.append('x'));
    EXPECT_EQ(full.view(), "abcd");
    FixedText<5> room = "abc";
    EXPECT_TRUE(room.append('x'));
    EXPECT_EQ(room.view(), "abcx");
}

// Bytes written past the buffer would land in the neighbour; a cut must leave
// it untouched however long the outside text.
TEST(FixedTextTest, LongTextLeavesTheNeighbourUntouched) {
    struct Pair {
        FixedText<8> text;
        FixedText<8> neighbour = "intact";
    } pair;
    std::string huge(1000, 'x');
    EXPECT_FALSE(pair.text.set(huge));
    EXPECT_FALSE(pair.text.append(huge));
    EXPECT_EQ(pair.text.view(), "xxxxxxx");
    EXPECT_EQ(pair.neighbour.view(), "intact");
}

TEST(FixedTextTest, CutAtAndRemoveThrough) {
    struct Case {
        const char* text;
        char c;
        const char* cutAt;          // cut at the first c
        const char* removeThrough;  // what follows the last c
    };
    const Case cases[] = {
        {"prova.rob", '.', "prova", "rob"},
        {"a.b.c", '.', "a", "c"},
        {"noDot", '.', "noDot", "noDot"},
        {".rob", '.', "", "rob"},
        {"dir\\", '\\', "dir", ""},
        {"..\\tornei\\prova", '\\', "..", "prova"},
        {"", '.', "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FixedText<20> cut = c.text;
        cut.cutAt(c.c);
        EXPECT_EQ(cut.view(), c.cutAt);
        expectWellFormed(cut);
        FixedText<20> removed = c.text;
        removed.removeThrough(c.c);
        EXPECT_EQ(removed.view(), c.removeThrough);
        expectWellFormed(removed);
    }
}

TEST(FixedTextTest, TruncateOnlyShortens) {
    FixedText<10> t = "abcdef";
    t.truncate(8);
    EXPECT_EQ(t.view(), "abcdef");
    t.truncate(3);
    EXPECT_EQ(t.view(), "abc");
    expectWellFormed(t);
    t.truncate(0);
    EXPECT_TRUE(t.empty());
}

}  // namespace
