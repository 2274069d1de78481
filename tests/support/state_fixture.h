// Shared ground for the unit tests: the tournament record back at its initial
// values, a fresh temporary StartDir as the current directory, and a way to
// run code that may end the program and see its exit code and screen text.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace unit {

// What a call did: the exit code it ended the program with (-1 when it
// returned) and everything it printed on the screen.
struct Outcome {
    int code = -1;
    std::string out;
};

// Runs `body` with standard output captured.
Outcome runCaught(const std::function<void()>& body);

// Puts `state` back to its initial values, keeping (and zero-filling) the
// two storage blocks that start-up allocates once.
void resetState();

// Fixture: a reset record and a fresh temporary directory that is the
// current directory for the test (StartDir), left and removed afterwards.
class StateTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The temporary StartDir, and a file in it.
    const std::string& dir() const { return temp_->path(); }
    std::string path(const std::string& name) const { return *temp_ / name; }

    // Creates the subdirectory `name` of StartDir, names the tournament after
    // it and enters it the way the match loop does, so that a stop through
    // fatalStop finds and removes it as it would a real WorkDir.
    void standInWorkDir(const std::string& name = "torneo");
    // A path inside that WorkDir, seen from StartDir.
    std::string workPath(const std::string& name) const { return path(workDirName_ + "/" + name); }
    bool workDirExists() const;

    // The pool's occupied slots, and a way to fill it.
    static void setPool(const std::vector<std::string>& values);
    static std::vector<std::string> pool();

private:
    std::unique_ptr<e2e::TempDir> temp_;
    std::string startCwd_;
    std::string workDirName_;
};

}  // namespace unit
