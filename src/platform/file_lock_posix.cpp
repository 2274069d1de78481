// The lock is an open file description lock (fcntl F_OFD_SETLK) on the
// whole file: it belongs to the descriptor this object keeps open, not to
// the process as a classic fcntl lock does, so that closing another
// descriptor of the same file elsewhere never lets it go, and a test from
// a second descriptor of this same process sees it. The descriptor is
// closed on exec, so no program started from here inherits the lock.
// Where the system has no such locks, flock plays their part.
#include "platform/file_lock.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace {

// A name that is not a regular file (a pipe, say) is no mark: it is never
// waited on.
int openRegular(const std::string& path, int flags) {
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The descriptor still names the file `path` names.
bool stillNamed(int fd, const std::string& path) {
    struct stat held, named;
    return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

#ifdef F_OFD_SETLK
struct flock wholeFile(short type) {
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;  // to the end, however long the file grows
    return range;
}

bool lockNow(int fd) {
    struct flock range = wholeFile(F_WRLCK);
    int done;
    do done = fcntl(fd, F_OFD_SETLK, &range);
    while (done < 0 && errno == EINTR);
    return done == 0;
}

LockHolder holderOf(int fd) {
    struct flock range = wholeFile(F_WRLCK);
    if (fcntl(fd, F_OFD_GETLK, &range) != 0) return LockHolder::other;
    return range.l_type == F_UNLCK ? LockHolder::nobody : LockHolder::other;
}
#else
bool lockNow(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0; }

// flock cannot ask without taking: the test takes the lock for a moment.
LockHolder holderOf(int fd) {
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) return LockHolder::other;
    flock(fd, LOCK_UN);
    return LockHolder::nobody;
}
#endif

// A new file is made and locked under a name of its own beside `path`, and
// only then given that name: nobody ever finds it there without its lock
// (a second start would take it for a dead tournament's). -1 when `path`
// was taken meanwhile or cannot be made.
int createLockedNamed(const std::string& path) {
    const std::string making = path + ".nuovo";
    unlink(making.c_str());  // left by a program killed just here
    const int fd = openRegular(making, O_RDWR | O_CREAT | O_EXCL);
    if (fd < 0) return -1;
    // A file system without hard links has the rename, which would replace
    // a mark made meanwhile; in a WorkDir just made there is none.
    const bool named =
        lockNow(fd) && (link(making.c_str(), path.c_str()) == 0 || (errno != EEXIST && rename(making.c_str(), path.c_str()) == 0));
    unlink(making.c_str());
    if (named) return fd;
    ::close(fd);
    return -1;
}

// Where the system makes files without a name, the mark is made and locked
// so and then linked under its name: a program killed meanwhile leaves
// nothing behind.
int createLocked(const std::string& path) {
#ifdef O_TMPFILE
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const std::string unnamed = "/proc/self/fd/" + std::to_string(fd);
        if (lockNow(fd) && linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return fd;
        const bool taken = errno == EEXIST;
        ::close(fd);
        if (taken) return -1;
    }
#endif
    return createLockedNamed(path);
}

}  // namespace

FileLock::~FileLock() { release(); }

bool FileLock::take(std::string_view path, bool create) {
    release();
    const std::string host = hostPath(path);
    int fd = openRegular(host, O_RDWR);
    if (fd >= 0 && !lockNow(fd)) {
        ::close(fd);
        return false;
    }
    if (fd < 0 && create && errno == ENOENT) fd = createLocked(host);
    if (fd < 0) return false;
    // A file deleted and made anew between the open and the lock is
    // another file: its lock would guard nothing.
    if (!stillNamed(fd, host)) {
        ::close(fd);
        return false;
    }
    handle_ = fd;
    return true;
}

void FileLock::release() {
    if (handle_ == noHandle) return;
    ::close(static_cast<int>(handle_));
    handle_ = noHandle;
}

LockHolder FileLock::test(std::string_view path) {
    const int fd = openRegular(hostPath(path), O_RDONLY);
    if (fd < 0) return LockHolder::missing;
    const LockHolder holder = holderOf(fd);
    ::close(fd);
    return holder;
}
