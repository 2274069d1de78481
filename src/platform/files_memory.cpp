// The in-memory file system. A path is resolved as the kernel resolves it:
// each directory on the way must exist, and ".." steps back only from one
// that does. Names map to shared nodes, so hard links share their bytes.
#include "platform/files_memory.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/command_line.h"
#include "platform/files.h"

namespace {

constexpr unsigned newFileMode = 0644;       // 0666 under the usual umask
constexpr unsigned newDirectoryMode = 0755;  // 0777 likewise
using Node = MemoryFileSystem::Node;

// The stream holds its node by shared pointer, so a file deleted or renamed while open can still
// be read and written through it. Two streams on one node see each other's bytes, but each keeps
// its own position.
class MemoryFileStream final : public FileStream {
public:
    MemoryFileStream(std::shared_ptr<Node> node, char mode) : node_(std::move(node)), mode_(mode) {}
    std::size_t read(char* buffer, std::size_t size) override {
        // The test on at_ must come before copy, which throws when its start lies beyond the end;
        // seek allows such a position, and a read there simply gives 0.
        if (mode_ != 'r' || node_->kind != Node::Kind::file || at_ >= node_->bytes.size()) return 0;
        const std::size_t n = node_->bytes.copy(buffer, size, at_);
        at_ += n;
        return n;
    }
    bool put(std::string_view bytes) override {
        if (mode_ == 'r') return false;
        // A device takes the bytes and drops them, and the write counts as done.
        if (node_->kind != Node::Kind::file) return true;
        // Append mode writes at the end wherever seek has moved the position. A plain write that
        // already stands at the end takes the same short way.
        if (mode_ == 'a' || at_ == node_->bytes.size()) {
            node_->bytes.append(bytes);
            at_ = node_->bytes.size();
            return true;
        }
        // A write beyond the end fills the gap with zero bytes first: with 3 bytes in the file and
        // at_ at 5, the file grows to 5 bytes before the new ones follow.
        if (at_ > node_->bytes.size()) node_->bytes.resize(at_, '\0');
        // Only the bytes that exist are replaced and the rest extend the file. With 10 bytes, at_
        // at 8 and 5 to write, 2 are replaced by 5 and the file ends with 13.
        node_->bytes.replace(at_, std::min(bytes.size(), node_->bytes.size() - at_), bytes);
        at_ += bytes.size();
        return true;
    }
    // The offset is not held to the length: the file itself grows only when put writes there.
    bool seek(int64_t offset) override {
        if (offset < 0) return false;
        at_ = static_cast<std::size_t>(offset);
        return true;
    }
    int64_t length() override { return static_cast<int64_t>(node_->bytes.size()); }
    bool flush() override { return true; }
    bool commit() override { return true; }
    bool close() override { return true; }

private:
    std::shared_ptr<Node> node_;
    char mode_;  // 'r', 'w' or 'a', as opened
    std::size_t at_ = 0;
};

// Expects an absolute place, so a slash is always found: "/a/b" gives "/a", "/a" gives "/", and
// the root is its own parent.
std::string parentOf(const std::string& place) {
    const std::size_t slash = place.rfind('/');
    return slash == 0 ? "/" : place.substr(0, slash);
}

}  // namespace

MemoryFileSystem::MemoryFileSystem() {
    // A directory exists only when the map has an entry under its own name, so the root and "/dev"
    // need nodes before resolve can pass through them.
    nodes_["/"] = std::make_shared<Node>(Node{Node::Kind::directory, newDirectoryMode, {}});
    nodes_["/dev"] = std::make_shared<Node>(Node{Node::Kind::directory, newDirectoryMode, {}});
    nodes_[std::string(nullDevice)] = std::make_shared<Node>(Node{Node::Kind::device, 0666, {}});
}

// Returns false so that a caller can note the code and fail in one statement. Success does not
// reset the code: creating a file leaves the ENOENT from lookUp behind, so failure_ means
// something only after a call that failed.
bool MemoryFileSystem::fail(int code) {
    failure_ = code;
    return false;
}

namespace {

// Appends one name of a path to `place`, or steps back for "..".
void step(std::string& place, std::string_view part) {
    if (part == "..") {
        const std::size_t slash = place.rfind('/');
        // "/a/b" becomes "/a". When the only slash is the leading one it is kept, so "/a" becomes
        // "/" and the root stays the root.
        place.resize(slash == 0 ? 1 : slash);
    } else {
        if (place.size() > 1) place.push_back('/');
        place.append(part);
    }
}

// Calls `each` with every name of `path` but the empty ones and ".".
template <class Each>
bool forEachName(std::string_view path, Each&& each) {
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        // The rest is cut off before the name is judged, so skipping a name with continue still
        // moves on: "a//./b/" gives "a" and then "b".
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (!each(part)) return false;
    }
    return true;
}

}  // namespace

std::string MemoryFileSystem::resolve(const std::string& path) {
    if (path.empty()) {
        fail(ENOENT);
        return "";
    }
    std::string place = path[0] == '/' ? "/" : cwd_;
    place.reserve(place.size() + path.size() + 1);
    // The check runs before each step, so the last name itself is not checked. A path whose last
    // name is free still gives its place, which is what the creating calls need, while "/no/../a"
    // fails when "/no" is missing.
    const bool found = forEachName(path, [&](std::string_view part) {
        // Every name before this one must be a directory that exists.
        const auto here = nodes_.find(place);
        if (here == nodes_.end() || here->second->kind != Node::Kind::directory) {
            fail(here == nodes_.end() ? ENOENT : ENOTDIR);
            return false;
        }
        step(place, part);
        return true;
    });
    return found ? place : "";
}

// Nothing is looked up, so "/no/../a" gives "/a" even without "/no", and failure_ stays as it was.
std::string MemoryFileSystem::placeOf(const std::string& path) const {
    std::string place = path.starts_with('/') ? "/" : cwd_;
    place.reserve(place.size() + path.size() + 1);
    forEachName(path, [&](std::string_view part) {
        step(place, part);
        return true;
    });
    return place;
}

MemoryFileSystem::NodePtr MemoryFileSystem::find(const std::string& place) const {
    const auto found = nodes_.find(place);
    return found == nodes_.end() ? nullptr : found->second;
}

MemoryFileSystem::NodePtr MemoryFileSystem::lookUp(const std::string& path, std::string* place) {
    const std::string at = resolve(path);
    // The place tells two kinds of nullptr apart: empty when the way there failed, filled when the
    // way is good but the name is free. Callers that create something rely on this.
    if (place != nullptr) *place = at;
    if (at.empty()) return nullptr;
    NodePtr node = find(at);
    if (node == nullptr) fail(ENOENT);
    return node;
}

std::size_t MemoryFileSystem::PathHash::operator()(const std::string& path) const noexcept {
    uint64_t hash = 14695981039346656037ull;  // 64 bits on a 32-bit build too
    // The cast keeps bytes above 127 from being sign-extended, which would flip the upper bits of
    // the hash.
    for (char c : path) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    // Folds the upper half into the lower, so that a 32-bit size_t still depends on both.
    return static_cast<std::size_t>(hash ^ (hash >> 32));
}

bool MemoryFileSystem::PathEqual::operator()(const std::string& a, const std::string& b) const noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

namespace {

// True when `path` lies below the directory `place`.
bool isBelow(const std::string& path, const std::string& place) {
    // The root is the one place that ends in a slash, so the general test below would look for the
    // separator one byte too far.
    if (place == "/") return path.size() > 1;
    // The slash must stand right after `place`: "/a/b" is below "/a", but "/ab" is not.
    return path.size() > place.size() && path[place.size()] == '/' && path.compare(0, place.size(), place) == 0;
}

}  // namespace

bool MemoryFileSystem::hasChildren(const std::string& place) const {
    // The map is flat and unordered, so finding a child means going through the names of the whole
    // file system.
    for (const auto& [path, node] : nodes_)
        if (isBelow(path, place)) return true;
    return false;
}

void MemoryFileSystem::addDirectory(const std::string& path) {
    const std::string place = placeOf(path);
    std::string at;
    std::string_view rest = place;
    // `rest` begins with a slash at each pass. For "/a/b" the first pass makes "/a" and leaves
    // "/b", the second makes "/a/b". Entries already there keep their nodes.
    while (!rest.empty()) {
        rest.remove_prefix(1);
        const std::size_t slash = rest.find('/');
        at += "/" + std::string(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        if (find(at) == nullptr) nodes_[at] = std::make_shared<Node>(Node{Node::Kind::directory, newDirectoryMode, {}});
    }
}

void MemoryFileSystem::addFile(const std::string& path, std::string_view bytes, unsigned mode) {
    const std::string place = placeOf(path);
    addDirectory(parentOf(place));
    // A new node takes the name, unlike opening for writing, which empties the old node in place.
    // Other hard links and open streams therefore keep the old bytes.
    nodes_[place] = std::make_shared<Node>(Node{Node::Kind::file, mode, std::string(bytes)});
}

std::optional<std::string_view> MemoryFileSystem::contents(const std::string& path) {
    // Goes by spelling and find, not lookUp, so that looking at a file does not disturb the
    // failure code of an earlier call.
    const NodePtr node = find(placeOf(path));
    if (node == nullptr || node->kind != Node::Kind::file) return std::nullopt;
    return std::string_view(node->bytes);
}

int MemoryFileSystem::modeOf(const std::string& path) {
    const NodePtr node = find(placeOf(path));
    return node == nullptr ? -1 : static_cast<int>(node->mode);
}

void MemoryFileSystem::removeTree(const std::string& path) {
    const std::string place = placeOf(path);
    // The root must stay, because every resolved path starts from a directory entry that exists.
    if (place == "/") return;
    std::erase_if(nodes_, [&](const auto& entry) { return entry.first == place || isBelow(entry.first, place); });
}

MemoryFileSystem::NodePtr MemoryFileSystem::nodeForWriting(const std::string& path, bool truncate, unsigned mode) {
    std::string place;
    NodePtr node = lookUp(path, &place);
    if (node != nullptr) {
        if (node->kind == Node::Kind::directory) {
            fail(EISDIR);
            return nullptr;
        }
        // The node is emptied in place, so every hard link to it sees the change. `mode` applies
        // only to a file created below; an existing one keeps its bits.
        if (truncate && node->kind == Node::Kind::file) node->bytes.clear();
        return node;
    }
    // An empty place means that resolve failed and has already noted why.
    if (place.empty()) return nullptr;
    const NodePtr parent = find(parentOf(place));
    if (parent == nullptr || parent->kind != Node::Kind::directory) {
        fail(parent == nullptr ? ENOENT : ENOTDIR);
        return nullptr;
    }
    node = std::make_shared<Node>(Node{Node::Kind::file, mode, {}});
    nodes_[place] = node;
    return node;
}

std::unique_ptr<FileStream> MemoryFileSystem::open(const std::string& path, char mode) {
    if (mode == 'r') {
        const NodePtr node = lookUp(path);
        if (node == nullptr) return nullptr;
        // As on the host: only regular files are read.
        if (node->kind != Node::Kind::file) return nullptr;
        return std::make_unique<MemoryFileStream>(node, 'r');
    }
    NodePtr node = nodeForWriting(path, mode == 'w', newFileMode);
    if (node == nullptr) return nullptr;
    // An append stream also starts at position 0; put moves it to the end with the first write.
    return std::make_unique<MemoryFileStream>(node, mode == 'a' ? 'a' : 'w');
}

bool MemoryFileSystem::makeDirectory(const std::string& path) {
    std::string place;
    // Whatever holds the name counts, be it a file, a directory or the device.
    if (lookUp(path, &place) != nullptr) return fail(EEXIST);
    if (place.empty()) return false;
    const NodePtr parent = find(parentOf(place));
    if (parent == nullptr) return fail(ENOENT);
    if (parent->kind != Node::Kind::directory) return fail(ENOTDIR);
    nodes_[place] = std::make_shared<Node>(Node{Node::Kind::directory, newDirectoryMode, {}});
    return true;
}

bool MemoryFileSystem::changeDirectory(const std::string& path) {
    std::string place;
    const NodePtr node = lookUp(path, &place);
    if (node == nullptr) return false;
    if (node->kind != Node::Kind::directory) return fail(ENOTDIR);
    // The resolved place is stored, not the path as given, so cwd_ stays absolute and free of "."
    // and "..".
    cwd_ = place;
    return true;
}

bool MemoryFileSystem::removeDirectory(const std::string& path) {
    std::string place;
    const NodePtr node = lookUp(path, &place);
    if (node == nullptr) return false;
    if (node->kind != Node::Kind::directory) return fail(ENOTDIR);
    // Tested before the children, so the root gives EBUSY even though it has entries below it.
    if (place == "/") return fail(EBUSY);
    if (hasChildren(place)) return fail(ENOTEMPTY);
    nodes_.erase(place);
    return true;
}

bool MemoryFileSystem::deleteFile(const std::string& path) {
    std::string place;
    const NodePtr node = lookUp(path, &place);
    // A missing file counts as deleted. The code is fresh here, since lookUp has just failed; a
    // way through something that is no directory gives ENOTDIR and so false.
    if (node == nullptr) return failure_ == ENOENT;
    if (node->kind == Node::Kind::directory) return fail(EISDIR);
    // Only this name goes. The node lives on while another link or an open stream holds it.
    nodes_.erase(place);
    return true;
}

bool MemoryFileSystem::renameFile(const std::string& from, const std::string& to) {
    std::string source, target;
    const NodePtr moving = lookUp(from, &source);
    if (moving == nullptr) return false;
    const NodePtr replaced = lookUp(to, &target);
    if (target.empty()) return false;
    // Also true for two hard links to one file: nothing is done and both names stay, as POSIX has
    // it for rename.
    if (replaced == moving) return true;
    if (replaced == nullptr) {
        const NodePtr parent = find(parentOf(target));
        if (parent == nullptr || parent->kind != Node::Kind::directory) return fail(parent == nullptr ? ENOENT : ENOTDIR);
    }
    const bool movingDirectory = moving->kind == Node::Kind::directory;
    if (replaced != nullptr) {
        const bool replacedDirectory = replaced->kind == Node::Kind::directory;
        if (replacedDirectory && !movingDirectory) return fail(EISDIR);
        if (!replacedDirectory && movingDirectory) return fail(ENOTDIR);
        if (replacedDirectory && hasChildren(target)) return fail(ENOTEMPTY);
    }
    // The added slashes compare whole names: "/a" cannot move to "/a/b", but may move to "/ab".
    if (movingDirectory && (target + "/").starts_with(source + "/")) return fail(EINVAL);
    // Entries below the source are taken out first and put back after the loop, because inserting
    // into the map while walking it could rehash it and invalidate the iterator.
    std::vector<std::pair<std::string, NodePtr>> below;
    for (auto it = nodes_.begin(); it != nodes_.end();) {
        if (!isBelow(it->first, source)) {
            ++it;
            continue;
        }
        // Swaps the leading part of the name: moving "/a" to "/b" turns "/a/x" into "/b/x".
        below.emplace_back(target + it->first.substr(source.size()), it->second);
        it = nodes_.erase(it);
    }
    nodes_.erase(source);
    nodes_[target] = moving;
    for (auto& [path, node] : below) nodes_[path] = std::move(node);
    return true;
}

bool MemoryFileSystem::linkFile(const std::string& from, const std::string& to) {
    const NodePtr node = lookUp(from);
    if (node == nullptr) return false;
    if (node->kind == Node::Kind::directory) return fail(EPERM);
    std::string target;
    if (lookUp(to, &target) != nullptr) return fail(EEXIST);
    if (target.empty()) return false;
    const NodePtr parent = find(parentOf(target));
    if (parent == nullptr || parent->kind != Node::Kind::directory) return fail(parent == nullptr ? ENOENT : ENOTDIR);
    // Both names now hold one node, so bytes and permission bits are shared from here on.
    nodes_[target] = node;
    return true;
}

bool MemoryFileSystem::copyFileMode(const std::string& from, const std::string& to) {
    const NodePtr source = lookUp(from);
    if (source == nullptr) return false;
    const NodePtr target = lookUp(to);
    if (target == nullptr) return false;
    target->mode = source->mode & 07777;
    return true;
}

bool MemoryFileSystem::pathExists(const std::string& path) { return lookUp(path) != nullptr; }

bool MemoryFileSystem::isDirectory(const std::string& path) {
    const NodePtr node = lookUp(path);
    return node != nullptr && node->kind == Node::Kind::directory;
}

FileKind MemoryFileSystem::fileKind(const std::string& path) {
    const NodePtr node = lookUp(path);
    if (node == nullptr) return FileKind::missing;
    return node->kind == Node::Kind::file ? FileKind::regular : FileKind::other;
}

bool MemoryFileSystem::sameFile(const std::string& a, const std::string& b) {
    const NodePtr first = lookUp(a), second = lookUp(b);
    // Comparing nodes makes hard links the same file, as device and inode numbers do on the host.
    if (first != nullptr && second != nullptr) return first == second;
    return placeOf(a) == placeOf(b);
}

bool MemoryFileSystem::removeDirectoryWhole(const std::string& path, const std::string& last, std::string& stayed) {
    stayed.clear();
    std::string place;
    const NodePtr node = lookUp(path, &place);
    if (node != nullptr && node->kind == Node::Kind::directory) {
        // Index where an entry's own name begins: 1 below the root, 3 below "/a". An entry with no
        // slash from there on lies directly inside.
        const std::size_t nameStart = place == "/" ? 1 : place.size() + 1;
        const std::string lastPlace = (place == "/" ? "" : place) + "/" + last;
        auto directlyInside = [&](const std::string& entry) {
            return isBelow(entry, place) && entry.find('/', nameStart) == std::string::npos;
        };
        std::erase_if(nodes_, [&](const auto& entry) {
            if (!directlyInside(entry.first)) return false;
            if (entry.second->kind == Node::Kind::directory) {
                // Only the first directory met is named, and the map has no fixed order, so with
                // several of them it can be any one.
                if (stayed.empty()) stayed = entry.first;
                return false;
            }
            return last.empty() || entry.first != lastPlace;
        });
        // `last` was spared above and goes only when no directory is left to block the removal.
        if (stayed.empty()) nodes_.erase(lastPlace);
    }
    if (removeDirectory(path)) return true;
    // Notes the code again because removeDirectory may have set another, such as EBUSY for the
    // root, while `stayed` names a directory that is still there.
    if (!stayed.empty()) fail(ENOTEMPTY);
    return false;
}

bool MemoryFileSystem::isRunnable(const std::string& path) {
    const NodePtr node = lookUp(path);
    // One execute bit is enough, whether for owner, group or others.
    return node != nullptr && node->kind == Node::Kind::file && (node->mode & 0111) != 0;
}

bool MemoryFileSystem::canOpenForReading(const std::string& path) { return lookUp(path) != nullptr; }

bool MemoryFileSystem::emptyFile(const std::string& path) { return nodeForWriting(path, true, newFileMode) != nullptr; }

bool MemoryFileSystem::copyFile(const std::string& from, const std::string& to) {
    const NodePtr source = lookUp(from);
    if (source == nullptr || source->kind != Node::Kind::file) return false;
    std::string target;
    const NodePtr existing = lookUp(to, &target);
    // Nodes are compared, not names, so a second hard link to the source is caught as well.
    if (existing == source) return false;  // opening the target would empty the source
    const NodePtr copy = nodeForWriting(to, true, source->mode & 0777);
    if (copy == nullptr) return false;
    if (copy->kind == Node::Kind::file) copy->bytes = source->bytes;
    // Needed for a target that already existed, since nodeForWriting gives the mode only to a new
    // file.
    copy->mode = source->mode & 0777;
    return true;
}
