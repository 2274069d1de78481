// The file layer's word scanner: a word is cut as it is read, so that a file
// from outside with a word that never ends costs no memory.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <string>

#include "support/e2e.h"

namespace {

TEST(FilesTest, ReadWordKeepsTheStartOfALongWordAndReadsPastTheRest) {
    e2e::TempDir dir;
    e2e::writeFile(dir / "words", "short " + std::string(100000, 'x') + "y\tafter\r\n" + std::string(2 * File::wordKeep, 'z'));
    std::unique_ptr<File> in = File::open(dir / "words", "rt");
    ASSERT_NE(in, nullptr);
    std::string word;
    ASSERT_TRUE(in->readWord(word, 79));
    EXPECT_EQ(word, "short");
    ASSERT_TRUE(in->readWord(word, 79));
    EXPECT_EQ(word, std::string(79, 'x'));
    ASSERT_TRUE(in->readWord(word, 79));
    EXPECT_EQ(word, "after");
    // Without a bound of its own a word keeps the file layer's.
    ASSERT_TRUE(in->readWord(word));
    EXPECT_EQ(word, std::string(File::wordKeep, 'z'));
    EXPECT_FALSE(in->readWord(word));
}

}  // namespace
