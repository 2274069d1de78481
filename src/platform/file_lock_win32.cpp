// The lock is a byte-range lock (LockFileEx) on the handle this object keeps
// open, on one byte far beyond any the file holds, so that it bars nobody
// from the file's bytes. Windows lets go of it when the handle closes or the
// process ends, however it ends. The handle is not inheritable, so no
// program started from here holds the lock.
#include "platform/file_lock.h"

#include <windows.h>

#include <string>

#include "platform/files.h"
#include "platform/text_win32.h"

namespace {

constexpr DWORD lockedHigh = 0x7fffffff;  // the byte's offset: 2^63 - 2^32, past any file

HANDLE openRegular(const std::string& path, DWORD disposition) {
    const HANDLE h = CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return h;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

bool lockNow(HANDLE h) {
    OVERLAPPED at = {};
    at.OffsetHigh = lockedHigh;
    return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

void unlock(HANDLE h) {
    OVERLAPPED at = {};
    at.OffsetHigh = lockedHigh;
    UnlockFileEx(h, 0, 1, 0, &at);
}

bool identityOf(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) { return GetFileInformationByHandle(h, &info) != 0; }

// The handle still names the file `path` names.
bool stillNamed(HANDLE h, const std::string& path) {
    const HANDLE named = CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION held, now;
    const bool same = identityOf(h, held) && identityOf(named, now) && sameFileIdentity(held, now);
    CloseHandle(named);
    return same;
}

// A new file is made and locked under a name of its own beside `path`, and
// only then given that name: nobody ever finds it there without its lock. A
// rename that replaces nothing gives it the name (a file held open keeps a
// second name, as a hard link would be, until it is closed).
HANDLE createLocked(const std::string& path) {
    const std::string making = path + ".nuovo";
    DeleteFileW(widePath(making).c_str());  // left by a program killed just here
    const HANDLE h = openRegular(making, CREATE_NEW);
    if (h == INVALID_HANDLE_VALUE) return h;
    if (lockNow(h) && MoveFileExW(widePath(making).c_str(), widePath(path).c_str(), 0) != 0) return h;
    CloseHandle(h);
    DeleteFileW(widePath(making).c_str());
    return INVALID_HANDLE_VALUE;
}

}  // namespace

FileLock::~FileLock() { release(); }

bool FileLock::take(std::string_view path, bool create) {
    release();
    const std::string host = hostPath(path);
    HANDLE h = openRegular(host, OPEN_EXISTING);
    const DWORD error = GetLastError();
    if (h != INVALID_HANDLE_VALUE && !lockNow(h)) {
        CloseHandle(h);
        return false;
    }
    if (h == INVALID_HANDLE_VALUE && create && (error == ERROR_FILE_NOT_FOUND)) h = createLocked(host);
    if (h == INVALID_HANDLE_VALUE) return false;
    // A file deleted and made anew between the open and the lock is
    // another file: its lock would guard nothing.
    if (!stillNamed(h, host)) {
        CloseHandle(h);
        return false;
    }
    handle_ = reinterpret_cast<intptr_t>(h);
    return true;
}

void FileLock::release() {
    if (handle_ == noHandle) return;
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = noHandle;
}

// Windows cannot ask without taking: the test takes the lock for a moment.
LockHolder FileLock::test(std::string_view path) {
    const HANDLE h = openRegular(hostPath(path), OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return LockHolder::missing;
    LockHolder holder = LockHolder::other;
    if (lockNow(h)) {
        unlock(h);
        holder = LockHolder::nobody;
    }
    CloseHandle(h);
    return holder;
}
