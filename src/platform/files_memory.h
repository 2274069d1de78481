// A file system held in memory, for unit tests and fuzz targets: files,
// directories, hard links, permission bits, a current directory and the null
// device, with the host's answers and failure codes where the program can
// tell them apart. The programs run on it are stand-ins
// (platform/stand_in_runner.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/file_system.h"

class MemoryFileSystem final : public FileSystem {
public:
    // An empty root as the current directory, and the null device.
    MemoryFileSystem();

    // Lays a file down, making its directories; the bytes as they stand.
    void addFile(const std::string& path, std::string_view bytes, unsigned mode = 0644);
    // Makes a directory and those above it.
    void addDirectory(const std::string& path);
    // A file's bytes, nullopt when no regular file lies there; good until
    // the file is next changed.
    std::optional<std::string_view> contents(const std::string& path);
    // Permission bits of what lies at `path`, -1 when nothing does.
    int modeOf(const std::string& path);
    // Removes what lies at `path` and, for a directory, everything below it.
    void removeTree(const std::string& path);

    std::unique_ptr<FileStream> open(const std::string& path, char mode) override;
    bool makeDirectory(const std::string& path) override;
    bool changeDirectory(const std::string& path) override;
    bool removeDirectory(const std::string& path) override;
    bool deleteFile(const std::string& path) override;
    bool renameFile(const std::string& from, const std::string& to) override;
    bool linkFile(const std::string& from, const std::string& to) override;
    bool copyFileMode(const std::string& from, const std::string& to) override;
    bool pathExists(const std::string& path) override;
    bool isDirectory(const std::string& path) override;
    FileKind fileKind(const std::string& path) override;
    bool sameFile(const std::string& a, const std::string& b) override;
    std::string absolutePath(const std::string& path) override { return placeOf(path); }
    std::string currentDirectory() override { return cwd_; }
    bool removeDirectoryWhole(const std::string& path, const std::string& last, std::string& stayed) override;
    int lastFailure() override { return failure_; }

    bool isRunnable(const std::string& path) override;
    bool canOpenForReading(const std::string& path) override;
    bool emptyFile(const std::string& path) override;
    bool copyFile(const std::string& from, const std::string& to) override;

    struct Node {
        enum class Kind { file, directory, device } kind;
        unsigned mode;
        std::string bytes;
    };

private:
    using NodePtr = std::shared_ptr<Node>;

    // The absolute place of `path`, every directory on the way checked as
    // the host checks it; "" with the failure noted when one is missing.
    std::string resolve(const std::string& path);
    // The absolute place of `path` by its spelling alone.
    std::string placeOf(const std::string& path) const;
    NodePtr find(const std::string& place) const;
    // Resolves `path` and gives what lies there; nullptr with the failure
    // noted (ENOENT when nothing does).
    NodePtr lookUp(const std::string& path, std::string* place = nullptr);
    bool hasChildren(const std::string& place) const;
    bool fail(int code);
    // Opens for writing: creates, or truncates when `truncate`.
    NodePtr nodeForWriting(const std::string& path, bool truncate, unsigned mode);

    // Hashed and compared here, byte by byte: the standard ones call memcmp,
    // which a fuzzer's hooks watch at every call.
    struct PathHash {
        std::size_t operator()(const std::string& path) const noexcept;
    };
    struct PathEqual {
        bool operator()(const std::string& a, const std::string& b) const noexcept;
    };
    std::unordered_map<std::string, NodePtr, PathHash, PathEqual> nodes_;
    std::string cwd_ = "/";
    int failure_ = 0;
};

// Makes a file system current for as long as it lives, then the one before.
class FileSystemSwap {
public:
    explicit FileSystemSwap(FileSystem& replacement) : before_(useFileSystem(&replacement)) {}
    ~FileSystemSwap() { useFileSystem(before_); }
    FileSystemSwap(const FileSystemSwap&) = delete;
    FileSystemSwap& operator=(const FileSystemSwap&) = delete;

private:
    FileSystem* before_;
};
