// What the end-to-end tests do with files and waiting, the same on every
// system: the standard library alone, paths as seen from the test.
#include "support/e2e.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace e2e {

// Reads and writes whole files as plain bytes, turns directory trees into sorted names or
// checksums, and polls conditions against a steady clock. A HeldMark takes its lock before it
// writes the mark, so writeFile does not touch a mark whose lock was refused. A failed lock or
// write throws, while readFile gives an empty string for a file it cannot open.
HeldMark::HeldMark(const std::string& dir, const std::string& name) {
    const std::string mark = dir + "/" + name;
    if (!lock_.take(mark, true)) throw std::runtime_error("cannot hold " + mark);
    writeFile(mark, fs::path(dir).filename().string() + "\n");
}

bool waitUntil(const std::function<bool()>& condition, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look counts a condition that came true during the final sleep, and with 0 seconds
    // it is the single check made.
    return condition();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
    if (!f) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool exists(const std::string& path) { return fs::exists(path); }

std::vector<std::string> listTree(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        // Forward slashes on both systems, so one expected list, such as sub/ and sub/a.r, serves
        // both.
        std::string rel = fs::relative(e.path(), dir).generic_string();
        names.push_back(e.is_directory() ? rel + "/" : rel);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> sums;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::string bytes = readFile(e.path().string());
        // std::hash is sure to repeat only within one run of the program, so compare snapshots
        // there and do not store them. Directories are skipped, so a new empty one goes unnoticed.
        sums[fs::relative(e.path(), dir).generic_string()] =
            std::to_string(std::hash<std::string>{}(bytes)) + ":" + std::to_string(bytes.size());
    }
    return sums;
}

}  // namespace e2e
