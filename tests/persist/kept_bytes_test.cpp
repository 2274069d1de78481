// What a save keeps of a file the program appends to: spans taken in the
// order given, table rows numbered anew, and a file cut back beside itself.
#include "persist/kept_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

class KeptBytesTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_ / name; }
    e2e::TempDir dir_;
};

TEST_F(KeptBytesTest, SpansThatFollowEachOtherBecomeOne) {
    std::vector<ByteSpan> spans;
    addSpan(spans, {10, 20});
    addSpan(spans, {20, 25});
    addSpan(spans, {30, 30});  // an empty span adds nothing
    addSpan(spans, {0, 5});
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].begin, 10);
    EXPECT_EQ(spans[0].end, 25);
    EXPECT_EQ(spans[1].begin, 0);
}

// The head, then the second and the fourth report in the order counted.
TEST_F(KeptBytesTest, KeepsTheHeadAndTheSpansInTheirOrder) {
    e2e::writeFile(path("log"), "HEAD[one][two][three][four]");
    ASSERT_TRUE(writeKeptBytes(path("log"), path("log.tmp"), 4, {{21, 27}, {9, 14}}));
    EXPECT_EQ(e2e::readFile(path("log.tmp")), "HEAD[four][two]");
    EXPECT_EQ(e2e::readFile(path("log")), "HEAD[one][two][three][four]");
}

TEST_F(KeptBytesTest, RowsAreNumberedAnewAfterTheHead) {
    const std::string head = "partita,valore\r\n1,35\r\n";
    e2e::writeFile(path("table"), head + "2,36\r\n3,37\r\n4,\"3,8\"\r\n");
    const int64_t second = static_cast<int64_t>(head.size()), third = second + 6, fourth = third + 6;
    int64_t rows = 0, bytes = 0;
    ASSERT_TRUE(writeKeptRows(path("table"), path("table.tmp"), second, {{fourth, fourth + 9}, {second, third}}, 2, rows, bytes));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(e2e::readFile(path("table.tmp")), head + "2,\"3,8\"\r\n3,36\r\n");
    EXPECT_EQ(bytes, static_cast<int64_t>(e2e::readFile(path("table.tmp")).size()));
}

// Rows 9 and 10 kept as rows 10 and 11 are two bytes longer; as 8 and 9,
// one byte shorter: the length given is the file's, not the spans'.
TEST_F(KeptBytesTest, TheLengthGivenIsWhatTheNewNumbersTake) {
    const std::string head = "partita,valore\r\n";
    const std::string nine = "9,35\r\n", ten = "10,36\r\n";
    e2e::writeFile(path("table"), head + nine + ten);
    const int64_t start = static_cast<int64_t>(head.size());
    const int64_t end = start + static_cast<int64_t>(nine.size() + ten.size());
    for (int64_t first : {10, 8}) {
        int64_t rows = 0, bytes = 0;
        ASSERT_TRUE(writeKeptRows(path("table"), path("table.tmp"), start, {{start, end}}, first, rows, bytes));
        const std::string written = e2e::readFile(path("table.tmp"));
        EXPECT_EQ(bytes, static_cast<int64_t>(written.size())) << first;
        EXPECT_EQ(written, head + std::to_string(first) + ",35\r\n" + std::to_string(first + 1) + ",36\r\n");
    }
}

// A span past the end of the file: nothing is written, no temporary file stays.
TEST_F(KeptBytesTest, ASpanPastTheEndWritesNothing) {
    e2e::writeFile(path("log"), "short");
    EXPECT_FALSE(writeKeptBytes(path("log"), path("log.tmp"), 2, {{3, 40}}));
    EXPECT_FALSE(e2e::exists(path("log.tmp")));
}

TEST_F(KeptBytesTest, CutsBackOnlyWhatIsLonger) {
    e2e::writeFile(path("log"), "kept|thrown away");
    ASSERT_TRUE(cutBackTo(path("log"), 5));
    EXPECT_EQ(e2e::readFile(path("log")), "kept|");
    ASSERT_TRUE(cutBackTo(path("log"), 50));
    EXPECT_EQ(e2e::readFile(path("log")), "kept|");
    EXPECT_FALSE(e2e::exists(path("log.tmp")));
}

}  // namespace
