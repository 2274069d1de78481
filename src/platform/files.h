// The file layer: every path the program uses goes through here. A backslash
// in a path is a directory separator, as on DOS. Text mode writes CR LF at
// every line end and reads CR LF and LF alike; raw mode changes no byte.
// Underneath lies the current file system (platform/file_system.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

// A path as the host names it: backslashes become "/".
std::string hostPath(std::string_view path);

class File {
public:
    // Opens `path` with a C mode: "r", "rt", "w", "wt", "a", "at" are text mode,
    // "rb", "wb", "ab" raw. Gives nullptr when the file cannot be opened.
    static std::unique_ptr<File> open(std::string_view path, const char* mode);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Next byte (text mode: CR LF read as LF), or -1 at the end.
    int getByte();
    // Puts a byte back so that the next getByte gives it (two at most).
    void ungetByte(int c);
    // Reads the rest of the file, as getByte would give it, onto the end of `bytes`.
    void readRest(std::string& bytes);
    // Writes bytes (text mode: every LF as CR LF). False when the write failed.
    bool write(std::string_view bytes);
    bool putByte(char c) { return write(std::string_view(&c, 1)); }
    // printf-style write; false when the write failed.
    bool print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The "%s" scanner: skips white space, then reads a run of other bytes
    // into `word`, keeping its first `keep` bytes: the rest of a longer word
    // is read past, so a word without end costs no memory. False at the end
    // of the file, with no word.
    static constexpr std::size_t wordKeep = 4096;
    bool readWord(std::string& word, std::size_t keep = wordKeep);
    // The "%d" scanner: skips white space, then reads an optional sign and
    // decimal digits, wrapping modulo 2^32. Gives NotNumber and consumes
    // nothing after the white space when no number stands there.
    enum class Scan { Number, NotNumber, End };
    Scan readInt(int32_t& value);
    // The fgets line reader: at most size-1 bytes, up to and including the
    // first LF. False at the end of the file, with nothing read.
    bool readLine(char* buffer, int size);

    // Moves to byte `offset` from the start, for reading there (raw mode);
    // false when the file cannot be positioned there.
    bool seek(int64_t offset);
    // Length in bytes of the open file.
    int64_t length();
    // Pushes buffered bytes to the system; false on a write error so far.
    bool flush();
    // Flush and force the bytes to the disk, for files that must survive a crash.
    bool commit();
    // Closes; false when any write so far or the close itself failed.
    bool close();

private:
    File(std::unique_ptr<FileStream> stream, bool text);
    std::unique_ptr<FileStream> stream_;
    bool text_;
    bool failed_ = false;
    bool closed_ = false;
    int pushed_[2] = {};
    int pushedCount_ = 0;
    // Bytes read ahead from the stream: getByte is the readers' inner loop.
    int nextRaw();
    char readAhead_[512];
    int aheadAt_ = 0;
    int aheadEnd_ = 0;
};

// Creates a directory; false when it exists or cannot be made.
bool makeDirectory(std::string_view path);
// Changes the process's current directory; false when it cannot.
bool changeDirectory(std::string_view path);
// Removes an empty directory; false when it cannot.
bool removeDirectory(std::string_view path);
// Deletes a file; a missing file is no error. False when it exists and stays.
bool deleteFile(std::string_view path);
// Renames `from` to `to`, replacing `to` atomically; false on failure.
bool renameFile(std::string_view from, std::string_view to);
// Makes `to` a second name of the file `from` (a hard link); false when the
// file system does not allow it or `to` exists.
bool linkFile(std::string_view from, std::string_view to);
// Gives `to` the permission bits of `from` (a copied program still runs).
bool copyFileMode(std::string_view from, std::string_view to);
// True when `path` names an existing file or directory.
bool pathExists(std::string_view path);
// True when `path` names an existing directory.
bool isDirectory(std::string_view path);

// What a path names (FileKind, in file_system.h), links followed: a link to
// a regular file is regular.
FileKind fileKind(std::string_view path);
// True when the two paths name one file: the same existing file, or, where
// either is missing, the same place once "." and ".." are taken out.
bool sameFile(std::string_view a, std::string_view b);
// `path` as an absolute path from the current directory, for a program that
// may run elsewhere.
std::string absolutePath(std::string_view path);
// The directory a file name lies in ("." for a bare name).
std::string directoryOf(std::string_view path);
// True when the disk that holds `path` (or would) has no room left, as the system says.
bool diskIsFull(std::string_view path);
// Why the last file call failed, in a few words for the user.
std::string lastFailureReason();
// True when the last file call failed because its path was already taken.
bool lastFailureWasExisting();
// Deletes every file in the directory `path` (not what lies in directories
// below it) and then the directory itself; false when it stays. The file
// `last` (a bare name) goes only once everything else has gone, so that a
// removal that cannot finish leaves it; `stayed`, when given, then names
// what would not go ("" when only the directory itself stayed), and
// lastFailureReason() says why.
bool removeDirectoryWhole(std::string_view path, std::string_view last = {}, std::string* stayed = nullptr);
