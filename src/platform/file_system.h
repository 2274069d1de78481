// The file system under files.h: the functions and File there forward to
// the current FileSystem object, the host's by default. Tests and fuzz
// targets put an in-memory one in its place, so that a run of the set-up
// touches no disk. Paths given here are host paths ("/" separators); files.h
// turns DOS paths into them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What a path names, links followed: a link to a regular file is regular.
enum class FileKind { missing, regular, other };

// The raw bytes of one open file: no line-end translation here.
class FileStream {
public:
    virtual ~FileStream() = default;
    // Up to `size` next bytes into `buffer`; gives how many, 0 at the end.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    // False when the bytes were not all written.
    virtual bool put(std::string_view bytes) = 0;
    // Moves to byte `offset` from the start, for reading there.
    virtual bool seek(int64_t offset) = 0;
    // Length in bytes, buffered writes counted; -1 when it cannot be known.
    virtual int64_t length() = 0;
    virtual bool flush() = 0;
    // Flush and force to the disk.
    virtual bool commit() = 0;
    // False when an earlier write or the close itself failed.
    virtual bool close() = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // `mode` is 'r' (regular files only, links followed), 'w' or 'a'.
    virtual std::unique_ptr<FileStream> open(const std::string& path, char mode) = 0;
    virtual bool makeDirectory(const std::string& path) = 0;
    virtual bool changeDirectory(const std::string& path) = 0;
    virtual bool removeDirectory(const std::string& path) = 0;
    // A missing file is no error.
    virtual bool deleteFile(const std::string& path) = 0;
    virtual bool renameFile(const std::string& from, const std::string& to) = 0;
    virtual bool linkFile(const std::string& from, const std::string& to) = 0;
    virtual bool copyFileMode(const std::string& from, const std::string& to) = 0;
    virtual bool pathExists(const std::string& path) = 0;
    virtual bool isDirectory(const std::string& path) = 0;
    virtual FileKind fileKind(const std::string& path) = 0;
    virtual bool sameFile(const std::string& a, const std::string& b) = 0;
    // Deletes every file directly in `path` other than `last` (a bare name,
    // or ""), then `last` once nothing else is left there, then the
    // directory. False when it stays: `stayed` then names the first entry
    // that would not go (a directory below it counts), "" when only the
    // directory itself did, and lastFailure() says why.
    virtual bool removeDirectoryWhole(const std::string& path, const std::string& last, std::string& stayed) = 0;
    // `path` made absolute from the current directory, "." and ".." taken out.
    virtual std::string absolutePath(const std::string& path) = 0;
    // The current directory, absolute: asked for here, where it is changed,
    // so that no caller asks the system for it itself.
    virtual std::string currentDirectory() = 0;
    // The disk that holds `path` (or would) has no room left.
    virtual bool isFull(const std::string& path) {
        (void)path;
        return false;
    }
    // The errno-style code of the last call that failed.
    virtual int lastFailure() = 0;

    // --- What the command runner asks of the files ---

    // A regular file this process may execute.
    virtual bool isRunnable(const std::string& path) = 0;
    // Opens `path` for reading, as a "<" redirection does: any kind of file.
    virtual bool canOpenForReading(const std::string& path) = 0;
    // Creates `path` or empties it, as a ">" redirection does.
    virtual bool emptyFile(const std::string& path) = 0;
    // Copies the regular file `from` to `to` with its permission bits; a
    // partial copy is removed, and a copy onto the source itself refused.
    virtual bool copyFile(const std::string& from, const std::string& to) = 0;
};

// The file system every call of files.h goes to.
FileSystem& fileSystem();
// Makes `replacement` current (nullptr: the host's); gives the one before.
FileSystem* useFileSystem(FileSystem* replacement);
// The host's file system.
FileSystem& hostFileSystem();

// What an errno-style failure code means, in a few words for the user.
std::string failureReasonOf(int code);
