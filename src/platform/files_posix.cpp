// Files and directories on the host, with DOS conventions on top: backslash
// paths, CR LF text files. Calls interrupted by a signal are retried.
#include "platform/files.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

std::string hostPath(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

namespace {

// Reading opens without waiting (a FIFO would block the open itself) and
// takes only regular files: a device or a FIFO could feed bytes forever or
// none at all. A link to a regular file is followed.
std::FILE* openForReading(const std::string& path, const char* hostMode) {
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, hostMode);
    if (f == nullptr) ::close(fd);
    return f;
}

}  // namespace

std::unique_ptr<File> File::open(std::string_view path, const char* mode) {
    bool text = std::strchr(mode, 'b') == nullptr;
    // Close-on-exec: the open log must not be inherited by every game run.
    char hostMode[4] = {mode[0], 'b', 'e', '\0'};
    std::FILE* f = nullptr;
    if (hostMode[0] == 'r') {
        f = openForReading(hostPath(path), "rb");
    } else {
        do {
            f = std::fopen(hostPath(path).c_str(), hostMode);
        } while (f == nullptr && errno == EINTR);
    }
    if (f == nullptr) return nullptr;
    return std::unique_ptr<File>(new File(f, text));
}

File::~File() {
    if (f_ != nullptr) std::fclose(f_);
}

int File::getByte() {
    if (pushedCount_ > 0) return pushed_[--pushedCount_];
    int c = std::getc(f_);
    if (text_ && c == '\r') {
        int next = std::getc(f_);
        if (next == '\n') return '\n';
        if (next != EOF) std::ungetc(next, f_);
    }
    return c;
}

void File::ungetByte(int c) {
    if (c >= 0 && pushedCount_ < 2) pushed_[pushedCount_++] = c;
}

bool File::write(std::string_view bytes) {
    if (!text_) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size()) failed_ = true;
        return !failed_;
    }
    for (char c : bytes) {
        if (c == '\n' && std::putc('\r', f_) == EOF) failed_ = true;
        if (std::putc(c, f_) == EOF) failed_ = true;
    }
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
    if (static_cast<size_t>(n) < sizeof small) return write(std::string_view(small, n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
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
    while (n < size - 1) {
        int c = getByte();
        if (c == -1) break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    return n > 0;
}

bool File::seek(int64_t offset) {
    pushedCount_ = 0;
    return fseeko(f_, static_cast<off_t>(offset), SEEK_SET) == 0;
}

int64_t File::length() {
    struct stat st;
    std::fflush(f_);
    if (fstat(fileno(f_), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool File::flush() {
    if (std::fflush(f_) != 0) failed_ = true;
    return !failed_;
}

bool File::commit() {
    if (!flush()) return false;
    int rc;
    do rc = fsync(fileno(f_));
    while (rc != 0 && errno == EINTR);
    if (rc != 0) failed_ = true;
    return !failed_;
}

bool File::close() {
    if (f_ == nullptr) return !failed_;
    if (std::ferror(f_)) failed_ = true;
    // fclose is not retried: after EINTR the descriptor may already be gone.
    if (std::fclose(f_) != 0) failed_ = true;
    f_ = nullptr;
    return !failed_;
}

bool makeDirectory(std::string_view path) { return mkdir(hostPath(path).c_str(), 0777) == 0; }

bool changeDirectory(std::string_view path) { return chdir(hostPath(path).c_str()) == 0; }

bool removeDirectory(std::string_view path) { return rmdir(hostPath(path).c_str()) == 0; }

bool deleteFile(std::string_view path) {
    if (path.empty()) return true;
    return unlink(hostPath(path).c_str()) == 0 || errno == ENOENT;
}

bool renameFile(std::string_view from, std::string_view to) {
    return std::rename(hostPath(from).c_str(), hostPath(to).c_str()) == 0;
}

bool pathExists(std::string_view path) {
    struct stat st;
    return stat(hostPath(path).c_str(), &st) == 0;
}

bool copyFileMode(std::string_view from, std::string_view to) {
    struct stat st;
    if (stat(hostPath(from).c_str(), &st) != 0) return false;
    return chmod(hostPath(to).c_str(), st.st_mode & 07777) == 0;
}

bool isDirectory(std::string_view path) {
    struct stat st;
    return stat(hostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileKind fileKind(std::string_view path) {
    struct stat st;
    if (stat(hostPath(path).c_str(), &st) != 0) return FileKind::missing;
    return S_ISREG(st.st_mode) ? FileKind::regular : FileKind::other;
}

bool sameFile(std::string_view a, std::string_view b) {
    struct stat sa, sb;
    const std::string pa = hostPath(a), pb = hostPath(b);
    if (stat(pa.c_str(), &sa) == 0 && stat(pb.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    std::error_code ignored;
    auto place = [&](const std::string& p) { return std::filesystem::absolute(p, ignored).lexically_normal(); };
    return place(pa) == place(pb);
}

std::string absolutePath(std::string_view path) {
    std::error_code ignored;
    return std::filesystem::absolute(hostPath(path), ignored).lexically_normal().string();
}

std::string directoryOf(std::string_view path) {
    std::string p = hostPath(path);
    const std::size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

std::string lastFailureReason() {
    switch (errno) {
    case EACCES:
    case EPERM: return "permesso negato";
    case EROFS: return "file system in sola lettura";
    case ENOSPC:
    case EDQUOT: return "disco pieno";
    case ENOENT:
    case ENOTDIR: return "percorso inesistente";
    case ENAMETOOLONG: return "nome troppo lungo";
    default: return std::strerror(errno);
    }
}

bool lastFailureWasExisting() { return errno == EEXIST; }

bool removeDirectoryWhole(std::string_view path) {
    const std::string dir = hostPath(path);
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat st;
            const std::string full = dir + "/" + name;
            if (lstat(full.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(full.c_str());
        }
        closedir(d);
    }
    return rmdir(dir.c_str()) == 0;
}

bool linkFile(std::string_view from, std::string_view to) {
    return link(hostPath(from).c_str(), hostPath(to).c_str()) == 0;
}
