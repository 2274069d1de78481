// Tool staging on arbitrary game and patch.dat bytes. The first byte says
// which files exist and whether they get the lengths that make the game
// patchable; the staged game is checked against the records applied in one
// pass over the game, a record already passed never applied.
#include <string>

#include "fuzz_support.h"
#include "setup/tools.h"
#include "setup/workdir.h"
#include "state/tournament_state.h"

namespace {

enum Flags : uint8_t { gameExists = 1, patchExists = 2, gameSized = 4, patchSized = 8 };

FUZZ_CHECK std::string sized(std::string bytes, size_t length, char filler) {
    bytes.resize(length, filler);
    return bytes;
}

FUZZ_CHECK uint32_t positionAt(const std::string& patch, size_t record) {
    uint32_t p = 0;
    for (int i = 0; i < 4; ++i) p |= static_cast<uint32_t>(static_cast<uint8_t>(patch[record * 5 + i])) << (8 * i);
    return p;
}

FUZZ_CHECK std::string expectedCopy(const std::string& game, const std::string& patch) {
    if (game.size() != static_cast<size_t>(patchableGameLength)) return game;
    std::string copy = game;
    size_t records = patch.size() / 5;
    uint32_t done = 0;
    for (size_t r = 0; r < records; ++r) {
        uint32_t at = positionAt(patch, r);
        if (at >= copy.size() || (r > 0 && at <= done)) break;
        copy[at] = patch[r * 5 + 4];
        done = at;
    }
    return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool laidOut = (fuzz::home(), fuzz::writeFile("ppc.exe", "#!/bin/sh\n"), true);
    (void)laidOut;
    if (size < 3) return -1;
    uint8_t flags = data[0];
    // The patch takes the first part of the rest, as long as bytes 1 and 2 say.
    size_t patchLength = (data[1] | (data[2] << 8)) % 8192;
    std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);
    std::string patch = rest.substr(0, patchLength);
    std::string game = rest.substr(patch.size());
    if (flags & patchSized) patch = sized(patch, patchFileLength, '\0');
    if (flags & gameSized) game = sized(game, patchableGameLength, 'a');
    fuzz::resetState();
    state.tournamentName.set("fz");
    fuzz::removeTree("crobots.exe");
    fuzz::removeTree("patch.dat");
    if (flags & gameExists) fuzz::writeFile("crobots.exe", game);
    if (flags & patchExists) fuzz::writeFile("patch.dat", patch);
    fuzz::makeDirectory("fz");
    int code = fuzz::exitCodeOf([] { stageTools(); });
    bool staged = (flags & gameExists) && (flags & patchExists) && patch.size() == static_cast<size_t>(patchFileLength);
    if (staged != (code == -1)) fuzz::fail("staging succeeded or failed against the files given");
    if (code != -1 && code != 255) fuzz::fail("staging ended with a code other than 255");
    if (staged) {
        if (fuzz::readFile("fz/crobots.exe") != expectedCopy(game, patch)) fuzz::fail("staged game differs from the patched copy");
        bool unpatched = game.size() != static_cast<size_t>(patchableGameLength);
        if (state.unpatchedCrobots != unpatched) fuzz::fail("unpatchedCrobots wrong");
        if (state.crobotsExtraArgs.view() != (unpatched ? "-g " : "")) fuzz::fail("crobotsExtraArgs wrong");
        if (fuzz::readFile("fz/ppc.exe") != "#!/bin/sh\n") fuzz::fail("staged ppc.exe differs");
    }
    fuzz::goHome();
    fuzz::removeTree("fz");
    return 0;
}
