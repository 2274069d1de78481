// An advisory lock on a file: taken by one process, let go of by the system
// when that process ends, however it ends (a kill that no program can catch
// included), and tested by any other. A running tournament holds one on its
// WorkDir's mark for as long as the WorkDir is its own; a second start and
// `tornix save|quit|agg` only test it.
//
// The lock bars nobody from reading, writing or deleting the file (where the
// system's locks bar access to the bytes they cover, it covers bytes beyond
// any the file holds), and programs this process starts do not inherit it.
// The file may be renamed or its name deleted while the lock is held: the
// lock stays on the file until it is let go of, and a test of the old name
// finds no file.
// Paths are as the file layer takes them (platform/files.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

// What a test of a file's lock finds.
enum class LockHolder {
    other,    // a process holds it (this one too, through another FileLock)
    nobody,   // the file is there and nobody holds its lock
    missing,  // no regular file has that name
};

class FileLock {
public:
    FileLock() = default;
    ~FileLock();  // lets go of the lock
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // A lock moved on is held by its new owner alone.
    FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, noHandle)) {}
    FileLock& operator=(FileLock&& other) noexcept {
        if (this != &other) {
            release();
            handle_ = std::exchange(other.handle_, noHandle);
        }
        return *this;
    }

    // Takes the lock of the regular file `path`. When `create` is set and it
    // is missing, it is made empty, and appears under that name with its
    // lock already held. False, holding nothing, when there is no such file,
    // a process holds its lock already, the system gives no lock there, or
    // the name no longer names the file once the lock is taken.
    bool take(std::string_view path, bool create);
    // Lets go of the lock; nothing when none is held.
    void release();
    bool held() const { return handle_ != noHandle; }

    // Who holds the lock of `path`. A file whose lock the system cannot tell
    // about counts as held by another: nothing is taken for dead on a guess.
    static LockHolder test(std::string_view path);

private:
    static constexpr intptr_t noHandle = -1;
    intptr_t handle_ = noHandle;  // the open file the lock is on, as the system names it
};
