// Files and directories on the host. Calls interrupted by a signal are
// retried.
#include "platform/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr mode_t permissionBits = 0777;

// Reading opens without waiting (a FIFO would block the open itself) and
// takes only regular files: a device or a FIFO could feed bytes forever or
// none at all. A link to a regular file is followed. On a regular file the
// no-wait flag changes nothing, so it is left set: the game's report is
// read after every run, in an open, a stat, the reads and a close.
int openForReading(const std::string& path) {
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A file open for reading, buffered as a stdio stream would be (small reads
// are served from one block read ahead, large ones go straight through), but
// with no stream set up around the descriptor. An end once seen stays seen
// until a seek, as with stdio.
class PosixReadStream final : public FileStream {
public:
    explicit PosixReadStream(int fd) : fd_(fd) {}
    ~PosixReadStream() override {
        if (fd_ >= 0) ::close(fd_);
    }
    std::size_t read(char* buffer, std::size_t size) override {
        std::size_t given = takeBuffered(buffer, size);
        if (given == size || ended_) return given;
        if (size - given >= sizeof block_) return given + readDirect(buffer + given, size - given);
        blockEnd_ = readDirect(block_, sizeof block_);
        blockAt_ = 0;
        return given + takeBuffered(buffer + given, size - given);
    }
    bool put(std::string_view) override { return false; }
    bool seek(int64_t offset) override {
        blockAt_ = blockEnd_ = 0;
        ended_ = false;
        return lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
    }
    int64_t length() override {
        struct stat st;
        if (fstat(fd_, &st) != 0) return -1;
        return static_cast<int64_t>(st.st_size);
    }
    bool flush() override { return true; }
    bool commit() override { return true; }
    bool close() override {
        // Not retried: after EINTR the descriptor may already be gone.
        const bool ok = !failed_ && ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }

private:
    std::size_t takeBuffered(char* buffer, std::size_t size) {
        const std::size_t n = std::min(size, blockEnd_ - blockAt_);
        std::memcpy(buffer, block_ + blockAt_, n);
        blockAt_ += n;
        return n;
    }
    std::size_t readDirect(char* buffer, std::size_t size) {
        ssize_t got;
        do got = ::read(fd_, buffer, size);
        while (got < 0 && errno == EINTR);
        if (got <= 0) {
            ended_ = true;
            if (got < 0) failed_ = true;
            return 0;
        }
        return static_cast<std::size_t>(got);
    }

    int fd_;
    char block_[4096];
    std::size_t blockAt_ = 0, blockEnd_ = 0;  // the part of block_ not yet given
    bool ended_ = false;                      // a read gave the end or failed
    bool failed_ = false;                     // a read failed
};

class PosixFileStream final : public FileStream {
public:
    explicit PosixFileStream(std::FILE* f) : f_(f) {}
    ~PosixFileStream() override {
        if (f_ != nullptr) std::fclose(f_);
    }
    std::size_t read(char* buffer, std::size_t size) override { return std::fread(buffer, 1, size, f_); }
    bool put(std::string_view bytes) override {
        return std::fwrite(bytes.data(), 1, bytes.size(), f_) == bytes.size();
    }
    bool seek(int64_t offset) override { return fseeko(f_, static_cast<off_t>(offset), SEEK_SET) == 0; }
    int64_t length() override {
        struct stat st;
        std::fflush(f_);
        if (fstat(fileno(f_), &st) != 0) return -1;
        return static_cast<int64_t>(st.st_size);
    }
    bool flush() override { return std::fflush(f_) == 0; }
    bool commit() override {
        int rc;
        do rc = fsync(fileno(f_));
        while (rc != 0 && errno == EINTR);
        return rc == 0;
    }
    bool close() override {
        bool ok = !std::ferror(f_);
        // fclose is not retried: after EINTR the descriptor may already be gone.
        if (std::fclose(f_) != 0) ok = false;
        f_ = nullptr;
        return ok;
    }

private:
    std::FILE* f_;
};

int openRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool writeAll(int fd, const char* bytes, ssize_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, static_cast<std::size_t>(size));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

bool copyBytes(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0;
        if (!writeAll(to, buffer, got)) return false;
    }
}

// The copy gets the source's permission bits, so that a copied program runs.
bool copyOpenFile(int from, const std::string& target) {
    struct stat source, existing;
    if (fstat(from, &source) != 0 || !S_ISREG(source.st_mode)) return false;
    if (stat(target.c_str(), &existing) == 0 && existing.st_dev == source.st_dev &&
        existing.st_ino == source.st_ino) {
        return false;  // opening the target would empty the source
    }
    const mode_t mode = source.st_mode & permissionBits;
    const int to = openRetrying(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (to < 0) return false;
    bool done = copyBytes(from, to) && fchmod(to, mode) == 0;
    done = ::close(to) == 0 && done;  // not retried: the descriptor may be reused
    if (!done) unlink(target.c_str());
    return done;
}

class PosixFileSystem final : public FileSystem {
public:
    std::unique_ptr<FileStream> open(const std::string& path, char mode) override {
        // Close-on-exec: the open log must not be inherited by every game run.
        char hostMode[4] = {mode, 'b', 'e', '\0'};
        if (mode == 'r') {
            const int fd = openForReading(path);
            if (fd < 0) return nullptr;
            return std::make_unique<PosixReadStream>(fd);
        }
        std::FILE* f = nullptr;
        do f = std::fopen(path.c_str(), hostMode);
        while (f == nullptr && errno == EINTR);
        if (f == nullptr) return nullptr;
        return std::make_unique<PosixFileStream>(f);
    }

    bool makeDirectory(const std::string& path) override { return mkdir(path.c_str(), 0777) == 0; }
    bool changeDirectory(const std::string& path) override { return chdir(path.c_str()) == 0; }
    bool removeDirectory(const std::string& path) override { return rmdir(path.c_str()) == 0; }
    bool deleteFile(const std::string& path) override { return unlink(path.c_str()) == 0 || errno == ENOENT; }
    bool renameFile(const std::string& from, const std::string& to) override {
        return std::rename(from.c_str(), to.c_str()) == 0;
    }
    bool linkFile(const std::string& from, const std::string& to) override {
        return link(from.c_str(), to.c_str()) == 0;
    }
    bool copyFileMode(const std::string& from, const std::string& to) override {
        struct stat st;
        if (stat(from.c_str(), &st) != 0) return false;
        return chmod(to.c_str(), st.st_mode & 07777) == 0;
    }
    bool pathExists(const std::string& path) override {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    bool isDirectory(const std::string& path) override {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    FileKind fileKind(const std::string& path) override {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) return FileKind::missing;
        return S_ISREG(st.st_mode) ? FileKind::regular : FileKind::other;
    }
    bool sameFile(const std::string& a, const std::string& b) override {
        struct stat sa, sb;
        if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
        std::error_code ignored;
        auto place = [&](const std::string& p) { return std::filesystem::absolute(p, ignored).lexically_normal(); };
        return place(a) == place(b);
    }
    std::string absolutePath(const std::string& path) override {
        if (path.starts_with('/')) return std::filesystem::path(path).lexically_normal().string();
        return (std::filesystem::path(currentDirectory()) / path).lexically_normal().string();
    }
    // Asked of the system every time, never kept: a change made past this
    // layer (a library, a test) is seen at once.
    std::string currentDirectory() override {
        std::error_code ignored;
        return std::filesystem::current_path(ignored).string();
    }
    bool removeDirectoryWhole(const std::string& dir, const std::string& last, std::string& stayed) override {
        stayed.clear();
        int why = 0;
        auto note = [&](const std::string& full, int code) {
            if (!stayed.empty()) return;
            stayed = full;
            why = code;
        };
        bool lastThere = false;
        if (DIR* d = opendir(dir.c_str())) {
            while (const dirent* entry = readdir(d)) {
                const std::string name = entry->d_name;
                if (name == "." || name == "..") continue;
                if (!last.empty() && name == last) {
                    lastThere = true;
                    continue;
                }
                struct stat st;
                const std::string full = dir + "/" + name;
                if (lstat(full.c_str(), &st) != 0) continue;
                if (S_ISDIR(st.st_mode)) note(full, ENOTEMPTY);
                else if (unlink(full.c_str()) != 0 && errno != ENOENT) note(full, errno);
            }
            closedir(d);
        }
        const std::string lastPath = dir + "/" + last;
        if (lastThere && stayed.empty() && unlink(lastPath.c_str()) != 0 && errno != ENOENT) note(lastPath, errno);
        if (rmdir(dir.c_str()) == 0) {
            stayed.clear();
            return true;
        }
        if (!stayed.empty()) errno = why;
        return false;
    }
    bool isFull(const std::string& path) override {
        struct statvfs disk;
        const std::size_t slash = path.rfind('/');
        const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        if (statvfs(path.c_str(), &disk) != 0 && statvfs(dir.c_str(), &disk) != 0) return false;
        return disk.f_bavail == 0 || (disk.f_files != 0 && disk.f_favail == 0);
    }
    int lastFailure() override { return errno; }

    bool isRunnable(const std::string& path) override {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
    }
    bool canOpenForReading(const std::string& path) override {
        const int fd = openRetrying(path.c_str(), O_RDONLY, 0666);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    }
    bool emptyFile(const std::string& path) override {
        const int fd = openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    }
    bool copyFile(const std::string& from, const std::string& to) override {
        const int source = openRetrying(from.c_str(), O_RDONLY);
        if (source < 0) return false;
        const bool done = copyOpenFile(source, to);
        ::close(source);
        return done;
    }
};

}  // namespace

// Never destroyed: the clean-up at exit still deletes files after static
// objects are gone.
FileSystem& hostFileSystem() {
    static FileSystem* const host = new PosixFileSystem();
    return *host;
}
