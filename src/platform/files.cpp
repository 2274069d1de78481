// The DOS conventions on top of the current file system: backslash paths,
// CR LF text files, and the scanners the readers rest on.
#include "platform/files.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "platform/file_system.h"

namespace {
// Read on every path call, so a swap takes effect at the next one; a File opened earlier keeps the
// stream it already has.
FileSystem* current = nullptr;  // nullptr: the host's
}  // namespace

FileSystem& fileSystem() { return current != nullptr ? *current : hostFileSystem(); }

// Gives an address even when the host's file system was current, so handing the result back later
// restores it. Nothing is owned here: `replacement` must stay alive for as long as it is current.
FileSystem* useFileSystem(FileSystem* replacement) {
    FileSystem* before = &fileSystem();
    current = replacement;
    return before;
}

std::string hostPath(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

// A 'b' anywhere in `mode` makes the file raw. The file system sees just the first letter, so "r",
// "rt" and "rb" open alike and differ only in how File treats line ends.
std::unique_ptr<File> File::open(std::string_view path, const char* mode) {
    bool text = std::strchr(mode, 'b') == nullptr;
    std::unique_ptr<FileStream> stream = fileSystem().open(hostPath(path), mode[0]);
    if (stream == nullptr) return nullptr;
    return std::unique_ptr<File>(new File(std::move(stream), text));
}

File::File(std::unique_ptr<FileStream> stream, bool text) : stream_(std::move(stream)), text_(text) {}

// Gives no result, so a caller that must know whether its bytes arrived calls close first.
File::~File() = default;

int File::nextRaw() {
    if (aheadAt_ == aheadEnd_) {
        aheadAt_ = 0;
        aheadEnd_ = static_cast<int>(stream_->read(readAhead_, sizeof readAhead_));
        if (aheadEnd_ == 0) return -1;
    }
    // The cast keeps byte 0xFF at 255, apart from the -1 that marks the end.
    return static_cast<unsigned char>(readAhead_[aheadAt_++]);
}

int File::getByte() {
    if (pushedCount_ > 0) return pushed_[--pushedCount_];
    int c = nextRaw();
    if (text_ && c == '\r') {
        int next = nextRaw();
        if (next == '\n') return '\n';
        // Stepping back is possible even when the CR ended one block: nextRaw has then refilled
        // the buffer and moved past its first byte. At the end of the file the buffer is empty and
        // there is nothing to step back over. CR CR LF thus reads as CR, LF.
        if (next != -1) --aheadAt_;
    }
    return c;
}

void File::readRest(std::string& bytes) {
    while (pushedCount_ > 0) bytes.push_back(static_cast<char>(pushed_[--pushedCount_]));
    // Bytes put back came through getByte and are translated already, so the CR LF pass below
    // starts after them.
    const std::size_t start = bytes.size();
    bytes.append(readAhead_ + aheadAt_, readAhead_ + aheadEnd_);
    aheadAt_ = aheadEnd_ = 0;
    char buffer[8192];
    for (std::size_t n; (n = stream_->read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    if (!text_) return;
    // CR LF read as LF, as getByte reads it.
    std::size_t to = start;
    // Runs once everything is read, so a CR and LF from different blocks still meet. It packs in
    // place: the four bytes "a", CR, LF, "b" end as three.
    for (std::size_t from = start; from < bytes.size(); ++from) {
        if (bytes[from] == '\r' && from + 1 < bytes.size() && bytes[from + 1] == '\n') continue;
        bytes[to++] = bytes[from];
    }
    bytes.resize(to);
}

bool File::seek(int64_t offset) {
    pushedCount_ = 0;
    // Both stores hold bytes from the old position and would otherwise be read before those at
    // `offset`.
    aheadAt_ = aheadEnd_ = 0;
    return stream_->seek(offset);
}

void File::ungetByte(int c) {
    // Ignoring -1 lets the scanners hand back whatever ended their loop without testing for the
    // end of the file.
    if (c >= 0 && pushedCount_ < 2) pushed_[pushedCount_++] = c;
}

bool File::write(std::string_view bytes) {
    if (!text_ || bytes.find('\n') == std::string_view::npos) {
        // A failure sticks: once one write has failed, later ones report false too, even when
        // their own bytes went through.
        if (!stream_->put(bytes)) failed_ = true;
        return !failed_;
    }
    std::string translated;
    translated.reserve(bytes.size() + 16);
    for (char c : bytes) {
        if (c == '\n') translated.push_back('\r');
        translated.push_back(c);
    }
    if (!stream_->put(translated)) failed_ = true;
    return !failed_;
}

bool File::print(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        failed_ = true;
        return false;
    }
    // `n` leaves out the closing zero, so 511 bytes still fit in `small` and 512 take the second
    // pass.
    if (static_cast<size_t>(n) < sizeof small) return write(std::string_view(small, n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    // The first vsnprintf used up `args`, so it must be started anew before the second.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    return write(std::string_view(big.data(), n));
}

namespace {
bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
}  // namespace

bool File::readWord(std::string& word, std::size_t keep) {
    word.clear();
    int c;
    do c = getByte();
    while (c != -1 && isBlank(c));
    if (c == -1) return false;
    while (c != -1 && !isBlank(c)) {
        if (word.size() < keep) word.push_back(static_cast<char>(c));
        c = getByte();
    }
    // The byte that ended the word stays unread, so a readLine after it still finds the line end.
    if (c != -1) ungetByte(c);
    return true;
}

File::Scan File::readInt(int32_t& value) {
    int c;
    do c = getByte();
    while (c != -1 && isBlank(c));
    if (c == -1) return Scan::End;
    bool negative = false;
    if (c == '+' || c == '-') {
        int next = getByte();
        if (!isDigit(next)) {
            // Last in, first out: the byte after the sign goes back first, so that the sign is
            // read first again. This fills both places of the put-back store.
            ungetByte(next);
            ungetByte(c);
            return Scan::NotNumber;
        }
        negative = c == '-';
        c = next;
    }
    if (!isDigit(c)) {
        ungetByte(c);
        return Scan::NotNumber;
    }
    // Unsigned, because its overflow wraps where a signed one would be undefined: "4294967297"
    // gives 1, and "-2147483648" comes out exactly.
    uint32_t n = 0;
    while (isDigit(c)) {
        n = n * 10u + static_cast<uint32_t>(c - '0');
        c = getByte();
    }
    ungetByte(c);
    value = static_cast<int32_t>(negative ? 0u - n : n);
    return Scan::Number;
}

bool File::readLine(char* buffer, int size) {
    int n = 0;
    // Keeps one place for the closing zero, so `size` must be at least 1. With size 4, "abcdef"
    // and LF come as "abc", "def" and a lone LF.
    while (n < size - 1) {
        int c = getByte();
        if (c == -1) break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    return n > 0;
}

int64_t File::length() { return stream_->length(); }

bool File::flush() {
    if (!stream_->flush()) failed_ = true;
    return !failed_;
}

bool File::commit() {
    // After any earlier failure the stream's commit is not tried.
    if (!flush()) return false;
    if (!stream_->commit()) failed_ = true;
    return !failed_;
}

bool File::close() {
    if (closed_) return !failed_;
    // Set before the stream is closed, so a second call repeats the first result and leaves the
    // stream alone.
    closed_ = true;
    if (!stream_->close()) failed_ = true;
    return !failed_;
}

bool makeDirectory(std::string_view path) { return fileSystem().makeDirectory(hostPath(path)); }

bool changeDirectory(std::string_view path) { return fileSystem().changeDirectory(hostPath(path)); }

bool removeDirectory(std::string_view path) { return fileSystem().removeDirectory(hostPath(path)); }

bool deleteFile(std::string_view path) {
    if (path.empty()) return true;
    return fileSystem().deleteFile(hostPath(path));
}

bool renameFile(std::string_view from, std::string_view to) {
    return fileSystem().renameFile(hostPath(from), hostPath(to));
}

bool linkFile(std::string_view from, std::string_view to) { return fileSystem().linkFile(hostPath(from), hostPath(to)); }

bool copyFileMode(std::string_view from, std::string_view to) {
    return fileSystem().copyFileMode(hostPath(from), hostPath(to));
}

bool pathExists(std::string_view path) { return fileSystem().pathExists(hostPath(path)); }

bool isDirectory(std::string_view path) { return fileSystem().isDirectory(hostPath(path)); }

FileKind fileKind(std::string_view path) { return fileSystem().fileKind(hostPath(path)); }

bool sameFile(std::string_view a, std::string_view b) { return fileSystem().sameFile(hostPath(a), hostPath(b)); }

std::string absolutePath(std::string_view path) { return fileSystem().absolutePath(hostPath(path)); }

std::string directoryOf(std::string_view path) {
    std::string p = hostPath(path);
    const std::size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/a" gives "/" and "OUT\a\b" gives "OUT/a"; without the test for 0 the root would come out
    // as an empty name.
    return slash == 0 ? "/" : p.substr(0, slash);
}

bool diskIsFull(std::string_view path) { return fileSystem().isFull(hostPath(path)); }

std::string lastFailureReason() { return failureReasonOf(fileSystem().lastFailure()); }

// The code tells of the last failure, not the last call, so ask only after a call has returned
// false.
bool lastFailureWasExisting() { return fileSystem().lastFailure() == EEXIST; }

bool removeDirectoryWhole(std::string_view path, std::string_view last, std::string* stayed) {
    std::string left;
    const bool removed = fileSystem().removeDirectoryWhole(hostPath(path), std::string(last), left);
    if (stayed != nullptr) *stayed = left;
    return removed;
}

// The same words on every system; a code the system lacks is left out.
std::string failureReasonOf(int code) {
    switch (code) {
    case EACCES:
    case EPERM: return "permesso negato";
    case EROFS: return "file system in sola lettura";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return "disco pieno";
    case ENOENT:
    case ENOTDIR: return "percorso inesistente";
    case ENAMETOOLONG: return "nome troppo lungo";
    case ENOTEMPTY: return "directory non vuota";
    default: return std::strerror(code);
    }
}
