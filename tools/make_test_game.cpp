// Test aid: writes a game file of the real game's length (60224 bytes) that
// still runs the stand-in game, and a well-formed patch.dat for it whose
// replacements only touch the padding comment, so the patched copy runs too.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr size_t gameLength = 60224;
constexpr size_t patchRecords = 1056;
constexpr size_t paddingLineLength = 64;

// Single quotes keep every byte of the path literal for the shell.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

char fillerAt(size_t position) { return static_cast<char>('a' + position % 26); }

// The game and, through `patchable`, every padding byte a patch may replace:
// the filler letters, never a line's "#" or its line feed.
std::string buildGame(const std::string& realGame, std::vector<size_t>& patchable) {
    std::string game = "#!/bin/sh\n# Test game of the real game's length; the comment below is padding.\nexec " +
                       shellQuoted(realGame) + " \"$@\"\n";
    while (game.size() < gameLength) {
        size_t remaining = gameLength - game.size();
        size_t line = remaining < paddingLineLength + 2 ? remaining : paddingLineLength;
        if (line == 1) {
            game += '\n';
            break;
        }
        game += '#';
        for (size_t i = 1; i + 1 < line; ++i) {
            patchable.push_back(game.size());
            game += fillerAt(game.size());
        }
        game += '\n';
    }
    return game;
}

std::string buildPatch(const std::vector<size_t>& patchable) {
    std::string patch;
    for (size_t k = 0; k < patchRecords; ++k) {
        size_t position = patchable[k * patchable.size() / patchRecords];
        for (int shift = 0; shift < 32; shift += 8) patch += static_cast<char>((position >> shift) & 0xFF);
        patch += static_cast<char>(fillerAt(position) - 'a' + 'A');
    }
    return patch;
}

bool writeFile(const char* path, const std::string& bytes, mode_t mode) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The mode given to open is masked by the umask; the game must be runnable.
    bool ok = fchmod(fd, mode) == 0;
    return close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: make_test_game GAME_OUT PATCH_OUT REAL_CROBOTS_PATH\n", stderr);
        return 2;
    }
    std::string realGame = std::filesystem::absolute(argv[3]).string();
    std::vector<size_t> patchable;
    std::string game = buildGame(realGame, patchable);
    if (game.size() != gameLength || patchable.size() < patchRecords) {
        std::fputs("make_test_game: the game path is too long to fit the game file\n", stderr);
        return 1;
    }
    if (!writeFile(argv[1], game, 0755)) {
        std::fprintf(stderr, "make_test_game: cannot write %s\n", argv[1]);
        return 1;
    }
    if (!writeFile(argv[2], buildPatch(patchable), 0644)) {
        std::fprintf(stderr, "make_test_game: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
