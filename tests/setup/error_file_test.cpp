// The tail of the error file shown under an error stop: how many lines, how
// long, which are left out, and what becomes of bytes that would steer the
// terminal.
#include "setup/error_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/e2e.h"
#include "support/state_fixture.h"

namespace {

class ErrorFileTest : public unit::StateTest {
protected:
    std::string tailOf(const std::string& bytes) {
        e2e::writeFile(path("E"), bytes);
        return unit::runCaught([] { showErrorTail("E"); }).out;
    }
};

std::string numbered(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST_F(ErrorFileTest, ShowsTheLastTenLines) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string shown;
    };
    const std::string long79(79, 'x');
    const Case cases[] = {
        {"empty", "", ""},
        {"only empty lines", "\n\n  \n\t\n", ""},
        {"one line without its end", "Cannot play", "Cannot play\n"},
        {"three lines", numbered(1, 3), numbered(1, 3)},
        {"twelve lines", numbered(1, 12), numbered(3, 12)},
        {"empty lines at the end left out", numbered(1, 12) + "\n\n\n", numbered(3, 12)},
        {"many empty lines at the end", numbered(1, 3) + std::string(50, '\n'), numbered(1, 3)},
        {"empty lines between kept", "a\n\n\nb\n", "a\n\n\nb\n"},
        {"long line cut", long79 + "yz\nnext\n", long79 + "\nnext\n"},
        {"DOS line ends", "a\r\nb\r\n", "a\nb\n"},
        {"control bytes", "\x1b[2Jred\x07 \tok\rback\x7f\n", "?[2Jred? \tok?back?\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tailOf(c.bytes), c.shown);
    }
}

// The compile failure of build 1.1: the game's reason is among the lines.
TEST_F(ErrorFileTest, ShowsTheGamesReason) {
    const std::string failure = e2e::readFile(std::string(SAMPLES_DIR) + "/game-1.1-stderr-compile-failure.txt");
    EXPECT_EQ(tailOf(failure),
              "Press <enter> to continue......\nCompiling robot source: bad.r\n\n bad.r could not compile\n"
              "Compiling robot source: rook.r\n\n rook.r compiled without errors\n\n\n"
              "Cannot play without at least 2 robots.\n");
}

TEST_F(ErrorFileTest, MissingFileShowsNothing) {
    EXPECT_EQ(unit::runCaught([] { showErrorTail("nothere"); }).out, "");
}

}  // namespace
