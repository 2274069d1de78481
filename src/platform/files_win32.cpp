// Files and directories on Windows, through the wide API: paths are UTF-8
// with "/" separators here and UTF-16 with "\" there. Every file is opened
// for others to read, write and delete meanwhile, as POSIX allows, and no
// handle is inherited by the programs started (the runner hands them only
// their redirections).
#include "platform/file_system.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/text_win32.h"

namespace {

// With the delete share in the set, another process, or this one, can rename or delete a file that
// a stream here still holds open.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The last failure, kept as a code at the call that failed: later calls of
// the system (a screen write) may change the system's own.
int failure = 0;

// Gives false so that a caller can end with `|| failed()` or `return failed()`. It must run
// straight after the system call that failed, before another call replaces the last error. Success
// doesn't clear `failure`, so its value means something only after a call that reported failure.
bool failed() {
    failure = failureOfLastError();
    return false;
}

// Gives INVALID_HANDLE_VALUE on failure, not null, and leaves `failure` alone: recording the
// reason is up to the caller.
HANDLE openHandle(const std::string& path, DWORD access, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    return CreateFileW(widePath(path).c_str(), access, shareAll, nullptr, disposition, flags, nullptr);
}

// Reads and writes through one block, as a stdio stream would: small
// pieces are served from it, large ones go straight through.
class Win32FileStream final : public FileStream {
public:
    // Takes over the handle: from here on close() or the destructor closes it.
    Win32FileStream(HANDLE handle, bool writing) : handle_(handle), writing_(writing) {}
    ~Win32FileStream() override {
        if (handle_ != INVALID_HANDLE_VALUE) {
            // The result is dropped here, so a caller who must know that the last bytes were
            // written has to call close() first.
            flush();
            CloseHandle(handle_);
        }
    }
    std::size_t read(char* buffer, std::size_t size) override {
        std::size_t given = takeBuffered(buffer, size);
        if (given == size || ended_) return given;
        // The block is empty at this point, so a large rest can bypass it without bytes getting
        // out of order. With 100 bytes left in the block, a request for 5000 takes those 100 and
        // reads 4900 directly; a request for 300 takes the 100, refills the block and takes 200
        // from it.
        if (size - given >= sizeof block_) return given + readDirect(buffer + given, size - given);
        blockEnd_ = readDirect(block_, sizeof block_);
        // Must be reset before takeBuffered runs again: with the old position and a shorter new
        // block, `blockEnd_ - blockAt_` would wrap round to a huge count.
        blockAt_ = 0;
        return given + takeBuffered(buffer + given, size - given);
    }
    bool put(std::string_view bytes) override {
        if (!writing_) return false;
        // Flushing before the direct write below keeps the bytes in order. With 4000 pending, 200
        // more would make 4200, over 4096, so the 4000 go out and the 200 wait. A piece of 4096 or
        // more flushes whatever is pending, since even one waiting byte takes the sum over the
        // limit.
        if (pending_.size() + bytes.size() > sizeof block_ && !flush()) return false;
        if (bytes.size() >= sizeof block_) return writeAll(bytes.data(), bytes.size());
        pending_.append(bytes);
        return true;
    }
    bool seek(int64_t offset) override {
        // Pending bytes belong at the old position, so they go out before the pointer moves.
        if (!flush()) return false;
        // The system's pointer is ahead of the reader by whatever the block still holds. Dropping
        // the block and seeking from the start of the file makes that difference irrelevant.
        blockAt_ = blockEnd_ = 0;
        ended_ = false;
        LARGE_INTEGER to;
        to.QuadPart = offset;
        return SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) != 0;
    }
    int64_t length() override {
        // Pending bytes are not in the file yet, so the system's size would leave them out.
        if (!flush()) return -1;
        LARGE_INTEGER size;
        if (!GetFileSizeEx(handle_, &size)) return -1;
        return static_cast<int64_t>(size.QuadPart);
    }
    bool flush() override {
        if (pending_.empty()) return !failed_;
        const bool ok = writeAll(pending_.data(), pending_.size());
        // Cleared after a failure too: part of the bytes may have been written, and a retry would
        // write that part twice.
        pending_.clear();
        return ok;
    }
    bool commit() override { return flush() && FlushFileBuffers(handle_) != 0; }
    bool close() override {
        // `failed_` is tested as well because a flush with bytes to write reports only its own
        // write, and an earlier one may have failed.
        bool ok = flush() && !failed_;
        if (CloseHandle(handle_) == 0) ok = false;
        // Keeps the destructor from flushing and closing a second time.
        handle_ = INVALID_HANDLE_VALUE;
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
        DWORD got = 0;
        // A DWORD holds 32 bits, so an uncapped request of 4 GiB would turn into 0. The result may
        // therefore be shorter than `size`.
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        // A successful read of 0 bytes is the end of the file. Either way `ended_` stops further
        // system reads until a seek.
        if (!ReadFile(handle_, buffer, asked, &got, nullptr) || got == 0) {
            ended_ = true;
            return 0;
        }
        return got;
    }
    bool writeAll(const char* bytes, std::size_t size) {
        while (size > 0) {
            DWORD written = 0;
            const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
            // A write that succeeds with 0 bytes counts as failed, or the loop would never finish.
            if (!WriteFile(handle_, bytes, asked, &written, nullptr) || written == 0) {
                failed_ = true;
                return false;
            }
            bytes += written;
            size -= written;
        }
        return true;
    }

    HANDLE handle_;
    bool writing_;
    char block_[4096];
    std::size_t blockAt_ = 0, blockEnd_ = 0;  // the part of block_ not yet given
    std::string pending_;                     // written, not yet handed to the system
    bool ended_ = false;                      // a read gave the end or failed
    bool failed_ = false;                     // a write failed
};

DWORD attributesOf(const std::string& path) { return GetFileAttributesW(widePath(path).c_str()); }

// A read-only file is made writable first: a staged copy keeps the attributes of its source.
bool deleteWritable(const std::wstring& path, DWORD attributes) {
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return DeleteFileW(path.c_str()) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool isPlainFile(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The volume and the file's index on it, which name one file however many
// names it has.
struct FileIdentity {
    BY_HANDLE_FILE_INFORMATION info = {};
    bool operator==(const FileIdentity& other) const { return sameFileIdentity(info, other.info); }
};

bool identityOf(const std::string& path, FileIdentity& identity) {
    // Without FILE_FLAG_BACKUP_SEMANTICS CreateFileW refuses directories. Asking for the
    // attributes alone needs no right to read the contents.
    const HANDLE h = openHandle(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (ok) identity.info = info;
    return ok;
}

// Windows names are the same in any case of their ASCII letters.
std::string foldedPlace(std::string path) {
    // Other letters stay as they are, so two spellings that differ in the case of an accented
    // letter count as different. "C:\Games\A" becomes "c:/games/a".
    for (char& c : path) {
        if (c == '\\') c = '/';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return path;
}

class Win32FileSystem final : public FileSystem {
public:
    std::unique_ptr<FileStream> open(const std::string& path, char mode) override {
        if (mode == 'r') {
            const HANDLE h = openHandle(path, GENERIC_READ, OPEN_EXISTING);
            if (h == INVALID_HANDLE_VALUE) return failed(), nullptr;
            // Only files on a disk: a device or a pipe could feed bytes forever or none at all.
            if (GetFileType(h) != FILE_TYPE_DISK) {
                CloseHandle(h);
                // No system call failed here, so the code is set by hand instead of through
                // failed().
                failure = EACCES;
                return nullptr;
            }
            return std::make_unique<Win32FileStream>(h, false);
        }
        const bool append = mode == 'a';
        // OPEN_ALWAYS keeps what an existing file holds, CREATE_ALWAYS empties it; both create a
        // missing one. A mode other than 'r' and 'a' lands on the emptying side.
        const HANDLE h = openHandle(path, GENERIC_WRITE, append ? OPEN_ALWAYS : CREATE_ALWAYS);
        if (h == INVALID_HANDLE_VALUE) return failed(), nullptr;
        if (append) {
            LARGE_INTEGER zero = {};
            SetFilePointerEx(h, zero, nullptr, FILE_END);
        }
        return std::make_unique<Win32FileStream>(h, true);
    }

    bool makeDirectory(const std::string& path) override {
        return CreateDirectoryW(widePath(path).c_str(), nullptr) != 0 || failed();
    }
    bool changeDirectory(const std::string& path) override {
        return SetCurrentDirectoryW(widePath(path).c_str()) != 0 || failed();
    }
    bool removeDirectory(const std::string& path) override {
        return RemoveDirectoryW(widePath(path).c_str()) != 0 || failed();
    }
    bool deleteFile(const std::string& path) override {
        if (DeleteFileW(widePath(path).c_str()) != 0) return true;
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
        return failed();
    }
    bool renameFile(const std::string& from, const std::string& to) override {
        return MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0 || failed();
    }
    bool linkFile(const std::string& from, const std::string& to) override {
        return CreateHardLinkW(widePath(to).c_str(), widePath(from).c_str(), nullptr) != 0 || failed();
    }
    // Windows keeps no permission bits: a copied program runs as it is.
    bool copyFileMode(const std::string& from, const std::string& to) override {
        return (pathExists(from) && pathExists(to)) || failed();
    }
    bool pathExists(const std::string& path) override { return attributesOf(path) != INVALID_FILE_ATTRIBUTES || failed(); }
    bool isDirectory(const std::string& path) override {
        const DWORD attributes = attributesOf(path);
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    FileKind fileKind(const std::string& path) override {
        const DWORD attributes = attributesOf(path);
        if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::missing;
        return isPlainFile(attributes) && (attributes & FILE_ATTRIBUTE_DEVICE) == 0 ? FileKind::regular : FileKind::other;
    }
    bool sameFile(const std::string& a, const std::string& b) override {
        FileIdentity ia, ib;
        if (identityOf(a, ia) && identityOf(b, ib)) return ia == ib;
        return foldedPlace(absolutePath(a)) == foldedPlace(absolutePath(b));
    }
    std::string absolutePath(const std::string& path) override {
        const std::wstring wide = widePath(path);
        const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
        if (n == 0) return path;
        std::wstring full(n, L'\0');
        const DWORD m = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
        full.resize(m < n ? m : 0);
        return narrowPath(full);
    }
    // Asked of the system every time, never kept: a change made past this
    // layer (a library, a test) is seen at once.
    std::string currentDirectory() override {
        const DWORD n = GetCurrentDirectoryW(0, nullptr);
        std::wstring dir(n, L'\0');
        const DWORD m = GetCurrentDirectoryW(n, dir.data());
        dir.resize(m < n ? m : 0);
        return narrowPath(dir);
    }
    bool removeDirectoryWhole(const std::string& dir, const std::string& last, std::string& stayed) override {
        stayed.clear();
        int why = 0;
        const std::wstring lastName = widePath(last);
        bool lastThere = false;
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW((widePath(dir) + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                if (!last.empty() && _wcsicmp(name.c_str(), lastName.c_str()) == 0) {
                    lastThere = true;
                    continue;
                }
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                    if (stayed.empty()) stayed = dir + "/" + narrowPath(name), why = ENOTEMPTY;
                    continue;
                }
                if (!deleteWritable(widePath(dir) + L"\\" + name, found.dwFileAttributes) && stayed.empty())
                    stayed = dir + "/" + narrowPath(name), why = failureOfLastError();
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        const std::wstring lastPath = widePath(dir) + L"\\" + lastName;
        if (lastThere && stayed.empty() && !deleteWritable(lastPath, GetFileAttributesW(lastPath.c_str())))
            stayed = dir + "/" + last, why = failureOfLastError();
        if (RemoveDirectoryW(widePath(dir).c_str()) != 0) {
            stayed.clear();
            return true;
        }
        failed();
        if (!stayed.empty()) failure = why;
        return false;
    }
    int lastFailure() override { return failure; }

    bool isRunnable(const std::string& path) override { return isPlainFile(attributesOf(path)); }
    bool canOpenForReading(const std::string& path) override {
        const HANDLE h = openHandle(path, GENERIC_READ, OPEN_EXISTING);
        if (h == INVALID_HANDLE_VALUE) return failed();
        CloseHandle(h);
        return true;
    }
    bool emptyFile(const std::string& path) override {
        const HANDLE h = openHandle(path, GENERIC_WRITE, CREATE_ALWAYS);
        if (h == INVALID_HANDLE_VALUE) return failed();
        CloseHandle(h);
        return true;
    }
    bool copyFile(const std::string& from, const std::string& to) override {
        if (!isPlainFile(attributesOf(from))) return failed();
        FileIdentity source, target;
        // When the target doesn't exist its identity can't be read, the test ends there and the
        // copy goes ahead. Comparing identities instead of names also catches two hard links to
        // one file.
        if (identityOf(from, source) && identityOf(to, target) && source == target) {
            failure = EINVAL;
            return false;  // the copy would empty the source
        }
        // CopyFileW removes a partial copy itself.
        return CopyFileW(widePath(from).c_str(), widePath(to).c_str(), FALSE) != 0 || failed();
    }
};

}  // namespace

// Never destroyed: the clean-up at exit still deletes files after static
// objects are gone.
FileSystem& hostFileSystem() {
    static FileSystem* const host = new Win32FileSystem();
    return *host;
}
