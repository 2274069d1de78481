// The in-memory files, record reset and file helpers of the fuzz targets.
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/stand_in_runner.h"
#include "shell/startup.h"
#include "state/tournament_state.h"

namespace fuzz {

namespace {

// The preprocessor as the set-up sees it: SOURCE becomes its compiled robot,
// the name up to the file name's first "." plus ".r", beside it.
int preprocessor(MemoryFileSystem& memory, const std::vector<std::string>& args, std::string&, std::string& err) {
    std::string source;
    for (const std::string& arg : args)
        if (!arg.empty() && arg[0] != '-') source = arg;
    const std::optional<std::string_view> found = memory.contents(source);
    if (!found) {
        err = "ppc: cannot read " + source + "\n";
        return 1;
    }
    std::size_t nameStart = source.rfind('/');
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    const std::string text(*found);
    memory.addFile(source.substr(0, source.find('.', nameStart)) + ".r", text);
    return 0;
}

MemoryFileSystem& makeFiles() {
    // Never destroyed: the clean-up at exit may still delete files.
    static MemoryFileSystem* const memory = new MemoryFileSystem();
    static StandInRunner* const programs = new StandInRunner(*memory);
    programs->add("ppc", preprocessor);
    useFileSystem(memory);
    useProgramRunner(programs);
    return *memory;
}

std::string makeHome() {
    MemoryFileSystem& memory = files();
    const std::string dir = "/fuzz";
    memory.addDirectory(dir);
    if (!memory.changeDirectory(dir)) fail("cannot enter the home directory");
    // The program talks to the screen a lot; the fuzzer's own report is on stderr.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    allocateStorage();
    return dir;
}

}  // namespace

MemoryFileSystem& files() {
    static MemoryFileSystem& memory = makeFiles();
    return memory;
}

const std::string& home() {
    static const std::string dir = makeHome();
    return dir;
}

void goHome() {
    if (!files().changeDirectory(home())) fail("cannot return to the home directory");
}

void resetState() {
    home();
    std::vector<char> pool = std::move(state.valuePool);
    std::vector<uint8_t> list = std::move(state.matchList);
    state = TournamentState{};
    state.valuePool = std::move(pool);
    state.matchList = std::move(list);
}

void writeFile(const std::string& path, std::string_view bytes, unsigned mode) { files().addFile(path, bytes, mode); }

std::string_view readFile(const std::string& path) { return files().contents(path).value_or(""); }

bool exists(const std::string& path) { return files().pathExists(path); }

void makeDirectory(const std::string& path) { files().addDirectory(path); }

void removeTree(const std::string& path) { files().removeTree(path); }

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
