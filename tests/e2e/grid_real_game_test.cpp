// The real game (its Linux build 3.4, from ../shared/realgame) tuning two
// constants of its sample robot counter.r together: the tournament plays,
// saves, resumes with other lanes and names a cell; skipped, saying so,
// where the builds are absent.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

const std::string realGame = REAL_GAME_DIR;

// counter.r with its range test and its turn back after firing as the
// parameters gittata and ritorno.
std::string counterSource() {
    std::string source = readFile(realGame + "/robots/counter.r");
    const std::pair<std::string, std::string> edits[] = {{"range > 700", "range > gittata"}, {"angle -=15;", "angle -= ritorno;"}};
    for (const auto& [from, to] : edits) {
        const std::size_t at = source.find(from);
        if (at == std::string::npos) return "";
        source.replace(at, from.size(), to);
    }
    return source;
}

TEST(GridRealGame, CountersTwoConstantsPlaySaveResumeAndNameACell) {
    if (!fs::exists(realGame + "/linux/crobots-3.4")) GTEST_SKIP() << "il gioco vero non c'e' in " << realGame;
    TempDir dir;
    fs::copy_file(realGame + "/linux/crobots-3.4", dir / "crobots.exe");
    makeRunnable(dir / "crobots.exe");
    fs::copy_file(PPC_BIN, dir / "ppc.exe");
    writeFile(dir / "patch.dat", std::string(5280, '\0'));
    for (const char* robot : {"ksnipper.r", "rook.r", "rabbit.r", "target.r"}) fs::copy_file(realGame + "/robots/" + robot, dir / robot);
    const std::string counter = counterSource();
    ASSERT_FALSE(counter.empty()) << "counter.r without its two constants";
    writeFile(dir / "counter.pr", counter);
    writeFile(dir / "torneo.rob", "5\n300\ncounter.pr\nksnipper.r\nrook.r\nrabbit.r\ntarget.r\n");
    writeFile(dir / "torneo.par", "gittata 600 700 800\nritorno 10 15 20\n");

    RunResult saved = tornix(dir.path(), {"-f", "-s=bayes", "-j=4"}, {.input = "xS"});

    ASSERT_EQ(saved.exitCode, 0) << saved.out << saved.err;
    ASSERT_TRUE(exists(dir / "torneo.dat")) << saved.out;

    RunResult resumed = tornix(dir.path(), {"-q", "-j=2"});

    ASSERT_EQ(resumed.exitCode, 0) << resumed.out << resumed.err;
    EXPECT_EQ(dosRows(readFile(dir / "torneo.partite.csv")).size(), 1u + 4 * 300);
    EXPECT_TRUE(std::regex_search(readFile(dir / "torneo.svg"),
                                  std::regex("Cella nominata: gittata=[678]00, ritorno=(10|15|20): [0-9.]+ % \\(95 %: ")));
    EXPECT_FALSE(exists(dir / "torneo.dat"));
    EXPECT_FALSE(exists(dir / "torneo"));
}

}  // namespace
