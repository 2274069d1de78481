// Several programs at once: each started without waiting, in a directory of
// its own, and seen ending in the order they end; the failures runCommand
// gives; and the end of every one still running. Scripts that wait for files
// decide the order, never the clock.
#include "platform/async_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "support/e2e.h"

namespace fs = std::filesystem;

namespace {

class AsyncRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldDir_ = fs::current_path();
        fs::current_path(dir_.path());
        for (const char* lane : {"lane1", "lane2"}) fs::create_directory(lane);
    }
    void TearDown() override {
        endAllCommands();
        fs::current_path(oldDir_);
    }

    // A program named `name` in `lane`, as the lanes hold the staged tools.
    static void script(const std::string& lane, const std::string& name, const std::string& body) {
        e2e::writeFile(lane + "/" + name, "#!/bin/sh\n" + body + "\n");
        fs::permissions(lane + "/" + name, fs::perms::owner_all);
    }

    static int start(const std::string& line, const RunOptions& options) {
        int failure = -1;
        int command = startCommand(line, options, failure);
        EXPECT_NE(command, 0) << line << ": " << failure;
        return command;
    }

private:
    e2e::TempDir dir_;
    fs::path oldDir_;
};

RunOptions inLane(const std::string& lane, bool overlapping) {
    RunOptions options;
    options.directory = lane;
    options.overlapping = overlapping;
    return options;
}

class AsyncRunnerStarts : public AsyncRunnerTest, public testing::WithParamInterface<bool> {};

// The one that ends first is seen first, whichever was started first.
TEST_P(AsyncRunnerStarts, EndsAreSeenInTheOrderTheyCome) {
    script("lane1", "slow", "while [ ! -e ../go ]; do sleep 0.01; done; exit 4");
    script("lane2", "fast", "exit 3");
    int slow = start("slow", inLane("lane1", GetParam()));
    int fast = start("fast", inLane("lane2", GetParam()));
    EXPECT_EQ(commandsRunning(), 2);

    CommandEnd first = waitForFirstEnd();
    EXPECT_EQ(first.command, fast);
    EXPECT_EQ(first.result, 3);
    e2e::writeFile("go", "");
    CommandEnd second = waitForFirstEnd();
    EXPECT_EQ(second.command, slow);
    EXPECT_EQ(second.result, 4);
    EXPECT_EQ(commandsRunning(), 0);
    EXPECT_EQ(waitForFirstEnd().command, 0);  // none runs
}

// The line's names and redirections are seen from the lane, the error file
// from here; the environment setting reaches that program alone.
TEST_P(AsyncRunnerStarts, RunsInItsLaneWithItsErrorFileAndEnvironment) {
    script("lane2", "ppc.exe", "pwd > where; echo \"$1 $LANE_SETTING\" >&2; cat");
    e2e::writeFile("lane2/in", "input\n");
    RunOptions options = inLane("lane2", GetParam());
    options.errorFile = "lane2-errors";
    options.environment = {"LANE_SETTING=7"};
    e2e::writeFile("lane2-errors", "an earlier run's words\n");

    start("ppc <in >L x.pr", options);
    EXPECT_EQ(waitForFirstEnd().result, 0);

    EXPECT_EQ(e2e::readFile("lane2/where"), fs::current_path().string() + "/lane2\n");
    EXPECT_EQ(e2e::readFile("lane2-errors"), "x.pr 7\n");
    EXPECT_EQ(e2e::readFile("lane2/L"), "input\n");
    EXPECT_EQ(getenv("LANE_SETTING"), nullptr);
}

TEST_P(AsyncRunnerStarts, FailuresAreThoseOfTheRunner) {
    struct Case {
        std::string line;
        int failure;
    };
    const Case cases[] = {
        {"missing a.r", 127},
        {"copy a.r lane2", 255},  // the built-in copy is never run at once with others
        {"", 255},
        {"prog " + std::string(120, 'x'), 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int failure = 0;
        EXPECT_EQ(startCommand(c.line, inLane("lane1", GetParam()), failure), 0);
        EXPECT_EQ(failure, c.failure);
    }
    EXPECT_EQ(commandsRunning(), 0);
}

TEST_P(AsyncRunnerStarts, EndingAllKillsThoseStillRunning) {
    script("lane1", "hang", "echo $$ > ../pid1; exec sleep 600");
    script("lane2", "hang", "echo $$ > ../pid2; exec sleep 600");
    start("hang", inLane("lane1", GetParam()));
    start("hang", inLane("lane2", GetParam()));
    ASSERT_TRUE(e2e::waitUntil([] { return e2e::exists("pid1") && e2e::exists("pid2"); }));

    endAllCommands();

    EXPECT_EQ(commandsRunning(), 0);
    for (const char* file : {"pid1", "pid2"}) {
        int pid = std::stoi(e2e::readFile(file));
        EXPECT_TRUE(kill(pid, 0) != 0 && errno == ESRCH) << pid;
    }
}

// The parameter is RunOptions.overlapping, named so in each test's name.
INSTANTIATE_TEST_SUITE_P(Async, AsyncRunnerStarts, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Overlapping" : "NotOverlapping"; });

}  // namespace
