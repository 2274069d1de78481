// Start-up's first steps through the program's entry: the three command
// words that send a remote command, the arguments that only look like one,
// the stale command file removed, and the new-or-resume decision under -q.
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "state/tournament_state.h"
#include "support/e2e.h"
#include "support/state_fixture.h"

namespace fs = std::filesystem;

namespace {

using unit::Outcome;
using unit::runCaught;

// Runs the program's entry in-process and checks its exit code, its output and the files it
// leaves, with the shared `state` readable afterwards. `start` puts the program name in front of
// the arguments, and only then collects pointers into the strings, because the insertion may move
// them. Tests that loop call `unit::resetState` before each run so that one case's switches don't
// reach the next. The resume test calls `decideNewOrResume` directly, so it fills in the state
// itself.
class StartupTest : public unit::StateTest {
protected:
    Outcome start(std::vector<std::string> args) {
        args.insert(args.begin(), "tornix");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        // The null ends argv as the C convention asks; argc is taken from `args`, so it doesn't
        // count it.
        argv.push_back(nullptr);
        return runCaught([&] { tornixMain(static_cast<int>(args.size()), argv.data()); });
    }
};

TEST_F(StartupTest, CommandWordsSendARemoteCommand) {
    fs::create_directory(path("torneo"));
    e2e::HeldMark running(path("torneo"));
    struct Case {
        std::vector<std::string> args;
        const char* file;
        const char* content;
    };
    const Case cases[] = {
        {{"save"}, "cmnd", "save\r\n"},
        {{"quit", "torneo"}, "torneo/cmnd", "quit\r\n"},
        {{"agg", "torneo"}, "torneo/cmnd", "aggiorna\r\n"},
        {{"save", "torneo", "-q"}, "torneo/cmnd", "save\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        unit::resetState();
        // Three cases share torneo/cmnd, so the old file goes first and the content read below
        // must come from this case.
        fs::remove(path(c.file));
        Outcome o = start(c.args);
        EXPECT_EQ(o.code, 0);
        EXPECT_EQ(e2e::readFile(path(c.file)), c.content);
        // Only the end of the output is compared, so other text may come before it. The short word
        // "agg" is announced, and written, as "aggiorna".
        std::string sent = std::string("Inviato comando ") + (c.args[0] == "agg" ? "aggiorna" : c.args[0]) + "\n";
        EXPECT_GE(o.out.size(), sent.size());
        EXPECT_EQ(o.out.substr(o.out.size() - sent.size()), sent);
    }
}

// Anything else is an ordinary argument: here a command file that does not
// exist, so the tournament ends at the usage line, after start-up has
// deleted a stale command file.
TEST_F(StartupTest, OtherFirstArgumentsStartATournament) {
    struct Case {
        std::vector<std::string> args;
        const char* commandFile;
    };
    const Case cases[] = {
        {{"Save", "-q"}, "Save.rob"},
        {{"aggiorna", "-q"}, "aggiorna.rob"},
        {{"SAVE", "-q"}, "SAVE.rob"},
        {{"-q", "save"}, "save.rob"},
        {{"-q", "agg"}, "agg.rob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        unit::resetState();
        // Written anew for each case, since the run before has deleted it.
        e2e::writeFile(path("cmnd"), "quit\r\n");
        Outcome o = start(c.args);
        EXPECT_EQ(o.code, 255);
        EXPECT_EQ(o.out, "Errore - digitare tornix ? per ottenere l'aiuto\n");
        EXPECT_EQ(state.commandFileName.view(), c.commandFile);
        EXPECT_FALSE(fs::exists(path("cmnd"))) << "the stale command file is deleted";
    }
}

TEST_F(StartupTest, TwoPhaseStartsInFaceToFace) {
    Outcome o = start({"-a=3", "-q"});
    EXPECT_EQ(o.code, 255);
    EXPECT_EQ(state.twoPhase, 1);
    // The switch itself sets only `twoPhase` and `phaseOneMatches`; face to face is turned on
    // later in start-up.
    EXPECT_EQ(state.faceToFace, 1);
    EXPECT_EQ(state.phaseOneMatches, 3);
}

TEST_F(StartupTest, QuietResumesASaveWithoutAsking) {
    state.quiet = 1;
    state.tournamentName.set("prova");
    // Starts as false, so the true expected first must come from the call, and the false after it
    // from the two files.
    bool fresh = false;
    Outcome o = runCaught([&] { fresh = decideNewOrResume(); });
    EXPECT_EQ(o.code, -1);
    EXPECT_TRUE(fresh) << "no save file: a new tournament";
    e2e::writeFile(path("prova.dat"), "9\r\n");
    e2e::writeFile(path("prova.mes"), "1\r\n");
    o = runCaught([&] { fresh = decideNewOrResume(); });
    EXPECT_FALSE(fresh);
    EXPECT_EQ(o.out, "") << "no question under -q";
    EXPECT_TRUE(fs::exists(path("prova.dat")));
    EXPECT_TRUE(fs::exists(path("prova.mes")));
}

}  // namespace
