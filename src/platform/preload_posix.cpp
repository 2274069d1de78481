// Preloading on Linux: the dynamic loader reads LD_PRELOAD; a program
// without a PT_INTERP header never runs the loader, so it takes no preload.
#include "platform/preload.h"
#include "platform/preload_posix.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace {

std::optional<std::string> ownExecutableDir() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::nullopt;
    std::string path(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    return path.substr(0, slash);
}

// A file read by plain descriptor: the C++ streams would bring the whole
// locale machinery into memory for a few headers.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~ReadOnlyFile() {
        if (fd_ >= 0) close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    bool good() const { return fd_ >= 0; }
    // Exactly `size` bytes at `offset`, or false.
    bool read(void* into, std::size_t size, off_t offset) const {
        return fd_ >= 0 && pread(fd_, into, size, offset) == static_cast<ssize_t>(size);
    }

private:
    int fd_;
};

bool isReadableFile(const std::string& path) {
    const ReadOnlyFile file(path);
    return file.good() && access(path.c_str(), R_OK) == 0;
}

// Program headers of either word size, read from the file's own byte order
// only when it is the host's (a foreign program does not run here anyway).
template <typename Header, typename ProgramHeader>
bool namesNoInterpreter(const ReadOnlyFile& file) {
    Header header;
    if (!file.read(&header, sizeof header, 0)) return false;
    if (header.e_type != ET_EXEC && header.e_type != ET_DYN) return false;
    if (header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum == 0) return false;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ProgramHeader program;
        if (!file.read(&program, sizeof program, static_cast<off_t>(header.e_phoff + i * sizeof program))) return false;
        if (program.p_type == PT_INTERP) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> findOwnLibrary(std::string_view name) {
    const std::optional<std::string> dir = ownExecutableDir();
    if (!dir) return std::nullopt;
    for (const std::string& path : {*dir + "/" + std::string(name), *dir + "/../lib/tornix/" + std::string(name)}) {
        if (path.find_first_of(" :") != std::string::npos) continue;
        if (isReadableFile(path)) return path;
    }
    return std::nullopt;
}

std::optional<std::string> unnameableOwnLibrary(std::string_view name) {
    const std::optional<std::string> dir = ownExecutableDir();
    if (!dir) return std::nullopt;
    for (const std::string& path : {*dir + "/" + std::string(name), *dir + "/../lib/tornix/" + std::string(name)})
        if (path.find_first_of(" :") != std::string::npos && isReadableFile(path)) return path;
    return std::nullopt;
}

bool isStaticProgram(std::string_view path) {
    const ReadOnlyFile file(hostPath(path));
    unsigned char ident[EI_NIDENT];
    if (!file.read(ident, sizeof ident, 0)) return false;
    if (std::memcmp(ident, ELFMAG, SELFMAG) != 0) return false;
    const bool hostOrder = (ident[EI_DATA] == ELFDATA2LSB) == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    if (!hostOrder) return false;
    if (ident[EI_CLASS] == ELFCLASS64) return namesNoInterpreter<Elf64_Ehdr, Elf64_Phdr>(file);
    if (ident[EI_CLASS] == ELFCLASS32) return namesNoInterpreter<Elf32_Ehdr, Elf32_Phdr>(file);
    return false;
}

std::vector<std::string> preloadEnvironment(const std::string& library, const std::string& setting) {
    std::string preload = "LD_PRELOAD=" + library;
    const char* theirs = std::getenv("LD_PRELOAD");
    if (theirs != nullptr && *theirs != '\0') preload += std::string(":") + theirs;
    return {preload, setting};
}

namespace {

// A library that lies there but cannot be named to the loader is not
// "non trovata": the user is told what is wrong with its place.
std::string missingLibraryNotice() {
    const std::optional<std::string> unnameable = unnameableOwnLibrary(clockLibraryName);
    if (!unnameable) return "Avviso: libtornix_clock.so non trovata: partite dello stesso secondo uguali";
    const char* what = unnameable->find(' ') != std::string::npos ? "uno spazio" : "\":\"";
    return "Avviso: libtornix_clock.so inutilizzabile, il suo percorso contiene " + std::string(what) +
           ", che LD_PRELOAD non ammette:\n" + *unnameable + "\npartite dello stesso secondo uguali";
}

}  // namespace

std::optional<std::string> clockLibraryFor(std::string_view game, std::string& notice) {
    std::optional<std::string> library = findOwnLibrary(clockLibraryName);
    if (!library) {
        notice = missingLibraryNotice();
    } else if (isStaticProgram(game)) {
        library.reset();
        notice = "Avviso: crobots.exe e' statico: partite dello stesso secondo uguali";
    }
    return library;
}

std::string clockUnusedNotice() {
    return "Avviso: il gioco non ha usato libtornix_clock.so: le partite possono avere lo\n"
           "stesso secondo (gioco statico o a 32 bit, o script che svuota l'ambiente)";
}
