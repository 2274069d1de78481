// Runs an outside program on Windows the way the DOS interpreter would, but
// without one: CreateProcessW with a command line built here, its standard
// handles the line's redirections and the only handles it inherits. Every
// program starts suspended inside a job of its own that ends it, and every
// process it starts, when the job is closed: when it has ended, at every
// stop, and when Tornix itself ends in any way. A program given a clock
// library gets it loaded before its first instruction runs.
#include "platform/spawn_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/host_programs.h"
#include "platform/preload_win32.h"
#include "platform/running_programs.h"
#include "platform/text_win32.h"

namespace {

// The exit code of a program ended by Tornix, as Windows gives a program ended by Ctrl-C.
constexpr unsigned programEnded = windowsInterruptedCode;

// --- Program lookup ---

// NAME, then NAME.exe, as DOS tries them.
std::optional<std::string> findAs(const std::string& stem) {
    for (const char* suffix : {"", ".exe"}) {
        std::string path = stem + suffix;
        if (fileSystem().isRunnable(path)) return path;
    }
    return std::nullopt;
}

// `path` as seen from here, given as seen from `dir` ("" = here).
std::string fromHere(const std::string& path, const std::string& dir) {
    if (dir.empty() || isAbsolutePath(path)) return path;
    return hostPath(dir) + "/" + path;
}

std::optional<std::string> searchProgram(const std::string& name, const std::string& dir) {
    if (isAbsolutePath(name)) return findAs(name);
    if (name.find('/') != std::string::npos) return findAs(fromHere(name, dir));
    if (auto here = findAs(fromHere(name, dir))) return here;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        const std::size_t semicolon = dirs.find(';');
        const std::string_view each = dirs.substr(0, semicolon);
        dirs = semicolon == std::string_view::npos ? std::string_view() : dirs.substr(semicolon + 1);
        if (each.empty()) continue;
        if (auto found = findAs(hostPath(each) + "/" + name)) return found;
    }
    return std::nullopt;
}

// --- The command line and the environment ---

// One argument as the C runtime's parser reads it back: quoted when it
// holds a blank, a tab or a quote or is empty, its backslashes doubled
// before a quote and before the closing one.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') backslashes = backslashes * 2 + 1;
        line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::wstring commandLineOf(const CommandLine& command) {
    std::wstring line;
    appendQuoted(line, widePath(command.program));
    for (const std::string& arg : command.args) {
        line += L' ';
        appendQuoted(line, wideText(arg));
    }
    return line;
}

std::wstring nameOf(const std::wstring& entry) {
    // An entry of the system's own ("=C:=C:\x") has its name after the first "=".
    const std::size_t equals = entry.find(L'=', entry.empty() ? 0 : 1);
    std::wstring name = entry.substr(0, equals);
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
    return name;
}

// Our environment with the run's own entries, each replacing one of the
// same name in any case, sorted by name as Windows keeps it; empty for ours
// unchanged.
std::wstring environmentBlock(const std::vector<std::string>& extra) {
    if (extra.empty()) return {};
    std::vector<std::wstring> entries;
    for (const std::string& own : extra) entries.push_back(wideText(own));
    const std::size_t ownCount = entries.size();
    if (wchar_t* ours = GetEnvironmentStringsW()) {
        for (const wchar_t* at = ours; *at != L'\0'; at += std::wcslen(at) + 1) {
            const std::wstring entry(at);
            bool replaced = false;
            for (std::size_t i = 0; i < ownCount && !replaced; ++i) replaced = nameOf(entries[i]) == nameOf(entry);
            if (!replaced) entries.push_back(entry);
        }
        FreeEnvironmentStringsW(ours);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const std::wstring& a, const std::wstring& b) { return nameOf(a) < nameOf(b); });
    std::wstring block;
    for (const std::wstring& entry : entries) {
        block += entry;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

// --- The handles a program inherits ---

// The three standard handles of one start, each inheritable and closed
// again once the program has them.
class StandardHandles {
public:
    StandardHandles() = default;
    ~StandardHandles() {
        for (HANDLE h : handles_)
            if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    StandardHandles(const StandardHandles&) = delete;
    StandardHandles& operator=(const StandardHandles&) = delete;

    // The redirections of `command` and the error file of `options`; the
    // others are copies of ours. False when a redirection cannot be opened.
    bool open(const CommandLine& command, const RunOptions& options) {
        handles_[0] = command.input.empty() ? ours(STD_INPUT_HANDLE)
                                            : file(fromHere(command.input, options.directory), GENERIC_READ, OPEN_EXISTING);
        handles_[1] = command.output.empty()
                          ? ours(STD_OUTPUT_HANDLE)
                          : file(fromHere(command.output, options.directory), GENERIC_WRITE, CREATE_ALWAYS);
        handles_[2] = options.errorFile.empty() ? ours(STD_ERROR_HANDLE)
                                                : file(hostPath(options.errorFile), GENERIC_WRITE, CREATE_ALWAYS);
        for (HANDLE h : handles_)
            if (h == INVALID_HANDLE_VALUE) return false;
        return true;
    }
    HANDLE operator[](int i) const { return handles_[i]; }
    // The distinct handles to inherit, none of them null.
    std::vector<HANDLE> inherited() const {
        std::vector<HANDLE> list;
        for (HANDLE h : handles_)
            if (h != nullptr && std::find(list.begin(), list.end(), h) == list.end()) list.push_back(h);
        return list;
    }

private:
    static HANDLE file(const std::string& path, DWORD access, DWORD disposition) {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        return CreateFileW(widePath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    // A copy of our own handle, inheritable; null when we have none.
    static HANDLE ours(DWORD which) {
        const HANDLE mine = GetStdHandle(which);
        if (mine == nullptr || mine == INVALID_HANDLE_VALUE) return nullptr;
        HANDLE copy = nullptr;
        if (!DuplicateHandle(GetCurrentProcess(), mine, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
            return nullptr;
        return copy;
    }
    HANDLE handles_[3] = {nullptr, nullptr, nullptr};
};

// The attribute list that names the only handles the program inherits.
class InheritedList {
public:
    explicit InheritedList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
            list_ = nullptr;
            return;
        }
        if (!handles_.empty() && !UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                                            handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
            DeleteProcThreadAttributeList(list_);
            list_ = nullptr;
        }
    }
    ~InheritedList() {
        if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
    }
    InheritedList(const InheritedList&) = delete;
    InheritedList& operator=(const InheritedList&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

private:
    std::vector<HANDLE> handles_;
    std::vector<char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// A job that ends every process in it when its last handle closes.
HANDLE newJob() {
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

// What the table of running programs is given: the job, or the process
// when the system put it in no job (a job Tornix runs in that allows none).
ProgramId programIdOf(const StartedProgram& started) {
    return started.job != nullptr ? reinterpret_cast<ProgramId>(started.job)
                                  : reinterpret_cast<ProgramId>(started.process) | processNotJob;
}

bool createSuspended(const std::wstring& application, std::wstring commandLine, const RunOptions& options,
                     const StandardHandles& handles, PROCESS_INFORMATION& created) {
    const InheritedList inherited(handles.inherited());
    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = handles[0];
    startup.StartupInfo.hStdOutput = handles[1];
    startup.StartupInfo.hStdError = handles[2];
    startup.lpAttributeList = inherited.get();
    const std::wstring environment = environmentBlock(options.environment);
    const std::wstring directory = options.directory.empty() ? std::wstring() : widePath(options.directory);
    DWORD flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT;
    if (inherited.get() != nullptr) flags |= EXTENDED_STARTUPINFO_PRESENT;
    // A whole run takes no Ctrl-C from the console: the interrupts reach it
    // through its job.
    if (options.wholeRun) flags |= CREATE_NEW_PROCESS_GROUP;
    return CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                          environment.empty() ? nullptr : const_cast<wchar_t*>(environment.data()),
                          directory.empty() ? nullptr : directory.c_str(), &startup.StartupInfo, &created) != 0;
}

// Windows runs programs, not scripts: a file that is no Windows program
// (MZ) is refused as CreateProcessW refuses it, also where wine would hand
// a "#!" script to the host.
bool isWindowsProgram(const std::string& path) {
    const HANDLE h = CreateFileW(widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    char head[2] = {};
    DWORD got = 0;
    const bool read = ReadFile(h, head, sizeof head, &got, nullptr) != 0;
    CloseHandle(h);
    return read && got == 2 && head[0] == 'M' && head[1] == 'Z';
}

}  // namespace

std::optional<std::string> lookUpProgram(const CommandLine& command, const RunOptions& options) {
    return searchProgram(command.program, options.directory);
}

bool startProgram(const std::string& path, const CommandLine& command, const RunOptions& options,
                  StartedProgram& started) {
    if (!isWindowsProgram(path)) return false;
    StandardHandles handles;
    if (!handles.open(command, options)) return false;
    std::wstring application = widePath(path);
    std::wstring line = commandLineOf(command);
    const ClockLoad clock = clockLoadFor(options.preload, path, application, line);
    PROCESS_INFORMATION created = {};
    // Else buffered screen text would show after the program's.
    std::fflush(stdout);
    if (!createSuspended(application, line, options, handles, created)) return false;
    started.process = created.hProcess;
    started.job = newJob();
    if (started.job != nullptr && !AssignProcessToJobObject(started.job, created.hProcess)) {
        CloseHandle(started.job);
        started.job = nullptr;
    }
    noteProgramStarted(programIdOf(started), options.wholeRun);
    loadClock(clock, created.hProcess);
    ResumeThread(created.hThread);
    CloseHandle(created.hThread);
    return true;
}

void killProgram(const StartedProgram& started) {
    if (started.job != nullptr) TerminateJobObject(started.job, static_cast<UINT>(programEnded));
    else TerminateProcess(started.process, static_cast<UINT>(programEnded));
}

int endOfProgram(StartedProgram& started) {
    DWORD code = static_cast<DWORD>(programNotStarted);
    if (!GetExitCodeProcess(started.process, &code)) code = static_cast<DWORD>(programNotStarted);
    // Forgotten before its handles close, so that no kill meets a handle
    // the system has since given to something else.
    noteProgramEnded(programIdOf(started));
    if (started.job != nullptr) CloseHandle(started.job);
    CloseHandle(started.process);
    started = {};
    return static_cast<int>(code);
}

namespace {

int runHostProgram(const CommandLine& command, const RunOptions& options) {
    consoleBeforeChild();
    const std::optional<std::string> path = lookUpProgram(command, options);
    StartedProgram started;
    int result = programNotStarted;
    if (path && startProgram(*path, command, options, started)) {
        WaitForSingleObject(started.process, INFINITE);
        result = endOfProgram(started);
    }
    consoleAfterChild();
    return result;
}

class HostPrograms final : public ProgramRunner {
public:
    int run(const CommandLine& command, const RunOptions& options) override { return runHostProgram(command, options); }
};

}  // namespace

ProgramRunner& hostPrograms() {
    static HostPrograms host;
    return host;
}
