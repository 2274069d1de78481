// The unit tests' shared fixture: record reset, temporary StartDir, stand-in
// WorkDir, captured screen and caught program ends.
#include "support/state_fixture.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/program_end.h"
#include "setup/workdir.h"
#include "shell/startup.h"
#include "state/tournament_state.h"

namespace fs = std::filesystem;

namespace unit {

Outcome runCaught(const std::function<void()>& body) {
    Outcome outcome;
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    try {
        body();
    } catch (const ProgramExit& end) {
        outcome.code = end.code;
    } catch (...) {
        std::fflush(stdout);
        testing::internal::GetCapturedStdout();
        throw;
    }
    std::fflush(stdout);
    outcome.out = testing::internal::GetCapturedStdout();
    return outcome;
}

void resetState() {
    // The record knows whether the WorkDir is current: a test still in one
    // leaves it first, as the record that forgets it would not.
    enterStartDir();
    // The blocks outlive every tournament, as in the program: keep them.
    std::vector<char> valuePool = std::move(state.valuePool);
    std::vector<uint8_t> matchList = std::move(state.matchList);
    state = TournamentState{};
    state.valuePool = std::move(valuePool);
    state.matchList = std::move(matchList);
    allocateStorage();
}

void StateTest::SetUp() {
    resetState();
    startCwd_ = fs::current_path().string();
    temp_ = std::make_unique<e2e::TempDir>();
    fs::current_path(temp_->path());
}

void StateTest::TearDown() {
    state.logStream.reset();
    enterStartDir();  // leaves a WorkDir the test is still in
    fs::current_path(startCwd_);
    temp_.reset();
    resetState();
}

void StateTest::standInWorkDir(const std::string& name) {
    workDirName_ = name;
    fs::create_directory(path(name));
    state.tournamentName.set(name);
    enterWorkDir();
}

bool StateTest::workDirExists() const { return fs::exists(path(workDirName_)); }

void StateTest::setPool(const std::vector<std::string>& values) {
    state.poolCount = 0;
    for (const std::string& v : values) {
        char* slot = poolSlot(state.poolCount++);
        std::memset(slot, 0, poolSlotChars);
        std::memcpy(slot, v.data(), v.size() < poolSlotChars - 1 ? v.size() : poolSlotChars - 1);
    }
}

std::vector<std::string> StateTest::pool() {
    std::vector<std::string> values;
    for (int32_t k = 0; k < state.poolCount; ++k) values.emplace_back(poolSlot(k));
    return values;
}

}  // namespace unit
