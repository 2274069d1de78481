// Lanes inside the WorkDir: hard links to what a run needs, each file once,
// and their removal with whatever the runs left in them.
#include "setup/lanes.h"

#include <gtest/gtest.h>

#include <filesystem>
#ifdef _WIN32
#include <windows.h>
#endif

#include <string>
#include <vector>

#include "state/tournament_state.h"
#include "support/e2e.h"
#include "support/state_fixture.h"

namespace {

class LanesTest : public unit::StateTest {
protected:
    // A WorkDir staged for the robot under test t.pr and the opponents a.r,
    // b.r and a.r again (one robot seated twice).
    void SetUp() override {
        StateTest::SetUp();
        standInWorkDir();
        for (const char* name : {"crobots.exe", "ppc.exe", "t.pr", "a.r", "b.r"}) e2e::writeFile(workPath(name), name);
        state.robotCount = 4;
        state.testedSourceName.set("t.pr ");
        for (int slot = 0; const char* arg : {"t.r ", "a.r ", "b.r ", "a.r "}) state.robotArgs[slot++].set(arg);
    }
    void TearDown() override {
        removeLanes();
        StateTest::TearDown();
    }

    static std::uintmax_t links(const std::string& path) {
#ifdef _WIN32
        // The C runtime's stat gives every file one name.
        const HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
        BY_HANDLE_FILE_INFORMATION info;
        const bool known = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        return known ? info.nNumberOfLinks : 0;
#else
        std::error_code failed;
        const std::uintmax_t count = std::filesystem::hard_link_count(path, failed);
        return failed ? 0 : count;
#endif
    }
};

TEST_F(LanesTest, OneLaneIsTheWorkDirItself) {
    makeLanes(1);
    EXPECT_EQ(laneTotal(), 1);
    EXPECT_EQ(laneDirectory(0), "");
    EXPECT_EQ(laneFile(0, "L"), "L");
    EXPECT_EQ(e2e::listTree(path("torneo")), (std::vector<std::string>{"a.r", "b.r", "crobots.exe", "ppc.exe", "t.pr"}));
}

TEST_F(LanesTest, EachLaneHoldsLinksToTheStagedFiles) {
    makeLanes(3);
    ASSERT_EQ(laneTotal(), 3);
    EXPECT_EQ(laneDirectory(2), "corsia3");
    EXPECT_EQ(laneFile(1, "L"), "corsia2\\L");
    for (const char* name : {"crobots.exe", "ppc.exe", "t.pr", "a.r", "b.r"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(links(workPath(name)), 4u);  // the WorkDir's and one per lane
        EXPECT_EQ(e2e::readFile(workPath(std::string("corsia1/") + name)), name);
    }
    EXPECT_EQ(e2e::listTree(workPath("corsia1")), (std::vector<std::string>{"a.r", "b.r", "crobots.exe", "ppc.exe", "t.pr"}));
}

TEST_F(LanesTest, RemovingTheLanesTakesWhatTheRunsLeftAndKeepsTheWorkDir) {
    makeLanes(2);
    for (const char* left : {"corsia1/L", "corsia1/t.r", "corsia2/L"}) e2e::writeFile(workPath(left), "x");

    removeLanes();

    EXPECT_EQ(laneTotal(), 1);
    EXPECT_EQ(e2e::listTree(path("torneo")), (std::vector<std::string>{"a.r", "b.r", "crobots.exe", "ppc.exe", "t.pr"}));
    EXPECT_EQ(links(workPath("a.r")), 1u);
}

}  // namespace
