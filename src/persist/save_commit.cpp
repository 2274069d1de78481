// The commit record: "tornix-conferma 1", one extension a line, then "fine".
// Only the extensions of the files a save may replace are ever renamed by
// it, whatever a record found at the start says.
#include "persist/save_commit.h"

#include <algorithm>
#include <memory>

#include "platform/files.h"

namespace {

SaveStepHook stepHook = nullptr;

constexpr const char* recordHead = "tornix-conferma 1";
constexpr const char* recordEnd = "fine";
// Every file a save writes or a resume cuts back.
const char* const savedExtensions[] = {".dat", ".mes", ".esi", ".log", ".partite.csv"};

void step(int number) {
    if (stepHook != nullptr) stepHook(number);
}

bool isSavedExtension(const std::string& extension) {
    return std::any_of(std::begin(savedExtensions), std::end(savedExtensions),
                       [&](const char* known) { return extension == known; });
}

std::string recordName(const std::string& base) { return base + commitRecordExtension; }

bool writeRecord(const std::string& base, const std::vector<std::string>& extensions) {
    const std::string temp = recordName(base) + ".tmp";
    std::unique_ptr<File> out = File::open(temp, "wb");
    if (out == nullptr) return false;
    std::string text = std::string(recordHead) + "\n";
    for (const std::string& extension : extensions) text += extension + "\n";
    text += std::string(recordEnd) + "\n";
    bool written = out->write(text) && out->commit();
    if (!out->close()) written = false;
    if (written && renameFile(temp, recordName(base))) return true;
    deleteFile(temp);
    return false;
}

// The extensions of a whole record, or none when it is damaged or cut short.
std::vector<std::string> readRecord(const std::string& base) {
    std::unique_ptr<File> in = File::open(recordName(base), "rb");
    if (in == nullptr) return {};
    std::vector<std::string> lines;
    char buffer[64];
    while (in->readLine(buffer, sizeof buffer)) {
        std::string line = buffer;
        if (line.empty() || line.back() != '\n') return {};
        line.pop_back();
        lines.push_back(line);
    }
    if (lines.size() < 2 || lines.front() != recordHead || lines.back() != recordEnd) return {};
    std::vector<std::string> extensions(lines.begin() + 1, lines.end() - 1);
    for (const std::string& extension : extensions)
        if (!isSavedExtension(extension)) return {};
    return extensions;
}

bool renameAll(const std::string& base, const std::vector<std::string>& extensions, bool stepping) {
    int number = 2;
    for (const std::string& extension : extensions) {
        const std::string temp = base + extension + ".tmp";
        // Missing: renamed before the stop that left the record.
        if (pathExists(temp) && !renameFile(temp, base + extension)) return false;
        if (stepping) step(number++);
    }
    return true;
}

}  // namespace

void setSaveStepHook(SaveStepHook hook) { stepHook = hook; }

// A rename over anything but a file fails: that is known before the record.
bool placesAreFree(const std::string& base, const std::vector<std::string>& extensions) {
    return std::none_of(extensions.begin(), extensions.end(),
                        [&](const std::string& extension) { return fileKind(base + extension) == FileKind::other; });
}

bool commitSaveFiles(const std::string& base, const std::vector<std::string>& extensions) {
    step(0);
    if (!placesAreFree(base, extensions) || !writeRecord(base, extensions)) {
        removeUncommittedSave(base);
        return false;
    }
    step(1);
    if (!renameAll(base, extensions, true)) return false;
    return deleteFile(recordName(base));
}

void finishInterruptedSave(const std::string& base) {
    if (pathExists(recordName(base))) {
        std::vector<std::string> extensions = readRecord(base);
        if (!extensions.empty() && !renameAll(base, extensions, false)) return;
        deleteFile(recordName(base));
    }
    // Only what a save writes: a regular file. Anything else under such a
    // name is the user's.
    for (const char* extension : savedExtensions)
        if (fileKind(base + extension + ".tmp") == FileKind::regular) deleteFile(base + extension + ".tmp");
    if (fileKind(recordName(base) + ".tmp") == FileKind::regular) deleteFile(recordName(base) + ".tmp");
}

void removeUncommittedSave(const std::string& base) {
    for (const char* extension : savedExtensions) deleteFile(base + extension + ".tmp");
    deleteFile(recordName(base) + ".tmp");
}
