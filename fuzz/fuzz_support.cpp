// Temporary directory, record reset and file helpers of the fuzz targets.
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "shell/startup.h"
#include "state/tournament_state.h"

namespace fuzz {

namespace {

// Kept outside any object with a destructor: the clean-up at exit runs after
// static objects are gone.
char homePath[4096];

std::string makeHome() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tornix-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) fail("cannot create the temporary directory");
    if (chdir(pattern.c_str()) != 0) fail("cannot enter the temporary directory");
    // The program talks to the screen a lot; the fuzzer's own report is on stderr.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    std::snprintf(homePath, sizeof homePath, "%s", pattern.c_str());
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(homePath, ignored);
    });
    allocateStorage();
    return pattern;
}

}  // namespace

const std::string& home() {
    static const std::string dir = makeHome();
    return dir;
}

void goHome() {
    if (chdir(home().c_str()) != 0) fail("cannot return to the temporary directory");
}

void resetState() {
    home();
    char* pool = state.valuePool;
    uint8_t* list = state.matchList;
    state = TournamentState{};
    state.valuePool = pool;
    state.matchList = list;
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("cannot write a fuzz input file");
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void removeTree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void layOutRobots() {
    const char* source = "/* strength: 100 - (mem - 37) * (mem - 37) */\nmain() { int range = mem; }\n";
    for (const char* name : {"mybot.pr", "a.pr", "killer.pr"}) writeFile(name, source);
    for (const char* name : {"sniper.r", "b.r", "rabbit.R"}) writeFile(name, "/* strength: 50 */\nmain() {}\n");
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

}  // namespace fuzz
