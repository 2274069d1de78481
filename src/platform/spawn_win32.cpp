// Runs an outside program on Windows the way the DOS interpreter would, but
// without one: CreateProcessW with a command line built here, its standard
// handles the line's redirections and the only handles it inherits.
//
// Nothing Tornix starts outlives it. Every program is created in a job of
// its own that ends every process in it once its last handle, held by
// Tornix alone, closes: from its first instant, also when Tornix is killed
// while starting it. Where the system cannot create a program in a job
// (before Windows 10), Tornix first puts itself in such a job, in which its
// programs are then born, and each program's job is nested in it before
// the program is resumed. A program's job holds it and every process it
// starts: it is ended whole after the program's end, whether the run
// failed or not, at every stop, and waited for until no process of it is
// left, so that nothing of an earlier run can write into the next one's
// files. A program given a clock library gets it loaded
// before its first instruction runs.
#include "platform/spawn_win32.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock_inject_win32.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/host_programs.h"
#include "platform/running_programs.h"
#include "platform/text_win32.h"

namespace {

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

std::wstring commandLineOf(const CommandLine& command) {
    std::wstring line;
    appendQuotedArgument(line, widePath(command.program));
    for (const std::string& arg : command.args) {
        line += L' ';
        appendQuotedArgument(line, wideText(arg));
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

#ifndef PROC_THREAD_ATTRIBUTE_JOB_LIST
#define PROC_THREAD_ATTRIBUTE_JOB_LIST ProcThreadAttributeValue(13, FALSE, TRUE, FALSE)
#endif

// The attributes of one creation: the only handles the program inherits,
// and the job it is created in where the system takes one (Windows 10 on;
// `givesJob` says whether it did).
class CreationAttributes {
public:
    CreationAttributes(std::vector<HANDLE> handles, HANDLE job) : handles_(std::move(handles)), job_(job) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 2, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!InitializeProcThreadAttributeList(list_, 2, 0, &size)) {
            list_ = nullptr;
            return;
        }
        if (!handles_.empty() && !UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                                            handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
            DeleteProcThreadAttributeList(list_);
            list_ = nullptr;
            return;
        }
        givesJob_ = job_ != nullptr && UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_JOB_LIST, &job_,
                                                                 sizeof job_, nullptr, nullptr);
    }
    ~CreationAttributes() {
        if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
    }
    CreationAttributes(const CreationAttributes&) = delete;
    CreationAttributes& operator=(const CreationAttributes&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }
    bool givesJob() const { return givesJob_; }

private:
    std::vector<HANDLE> handles_;
    HANDLE job_;
    std::vector<char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
    bool givesJob_ = false;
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

// Whether CreateProcessW takes the job a program is created in (Windows 10
// on, and wine): then each program is in its own job from its first
// instant, and Tornix holds that job's only handle.
bool systemGivesJobAtCreation() {
    static const bool gives = [] {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        std::vector<char> storage(size);
        const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return false;
        HANDLE job = nullptr;
        const bool taken =
            UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_JOB_LIST, &job, sizeof job, nullptr, nullptr);
        DeleteProcThreadAttributeList(list);
        return taken;
    }();
    return gives;
}

// Where the system cannot, Tornix's own job, once: every program it starts
// is born inside it, and Tornix holds its only handle, so that however
// Tornix ends they end too. Where Tornix cannot join one (an old system
// inside a job of someone else's), the programs' own jobs are all there is.
void joinOwnJob() {
    static std::once_flag once;
    std::call_once(once, [] {
        const HANDLE job = newJob();
        if (job != nullptr && !AssignProcessToJobObject(job, GetCurrentProcess())) CloseHandle(job);
    });
}

bool inJob(HANDLE process, HANDLE job) {
    BOOL in = FALSE;
    return IsProcessInJob(process, job, &in) && in;
}

// Created suspended, in `job` when the system takes it at the creation
// (`createdInJob` says so).
bool createSuspended(const std::wstring& application, std::wstring commandLine, const RunOptions& options,
                     const StandardHandles& handles, HANDLE job, PROCESS_INFORMATION& created, bool& createdInJob) {
    const CreationAttributes inherited(handles.inherited(), job);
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
    createdInJob = inherited.givesJob();
    return CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                          environment.empty() ? nullptr : const_cast<wchar_t*>(environment.data()),
                          directory.empty() ? nullptr : directory.c_str(), &startup.StartupInfo, &created) != 0;
}

// Puts the suspended program in `job` unless it was created there; false
// when the system allows no job of ours around it.
bool placeInJob(HANDLE job, HANDLE process, bool createdInJob) {
    if (job == nullptr) return false;
    if (createdInJob) return true;
    return AssignProcessToJobObject(job, process) || inJob(process, job);
}

DWORD processesLeftIn(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION counts = {};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &counts, sizeof counts, nullptr)) return 0;
    return counts.ActiveProcesses;
}

// Ends whatever of the run is left in its job and waits until none of it
// runs, a process being ended by the system a moment after it is told. A
// process the system cannot end (stuck in a driver) is not waited for
// beyond a few seconds: it can no longer run a line of its own.
void endWholeJob(HANDLE job) {
    if (processesLeftIn(job) == 0) return;
    TerminateJobObject(job, windowsInterruptedCode);
    for (DWORD waited = 0; processesLeftIn(job) != 0 && waited < 5000; waited += 5) Sleep(5);
}

// A test of the start's window: with TORNIX_TEST_HOLD_START naming a
// file, the start numbered TORNIX_TEST_HOLD_START_AT (from 1, the first by
// default), once its program exists and before it is resumed (or, where
// the system cannot create it in its job, put there), writes the program's
// process id there and waits for ever.
void holdStartForTest(const PROCESS_INFORMATION& created) {
    static const char* const mark = std::getenv("TORNIX_TEST_HOLD_START");
    if (mark == nullptr || *mark == '\0') return;
    static const char* const at = std::getenv("TORNIX_TEST_HOLD_START_AT");
    static std::atomic<long> starts{0};
    if (++starts != (at != nullptr ? std::atol(at) : 1)) return;
    const HANDLE file = CreateFileW(widePath(mark).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        const std::string id = std::to_string(created.dwProcessId) + "\n";
        DWORD written = 0;
        WriteFile(file, id.data(), static_cast<DWORD>(id.size()), &written, nullptr);
        CloseHandle(file);
    }
    Sleep(INFINITE);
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

bool createProgram(const std::string& path, const CommandLine& command, const RunOptions& options,
                   StartedProgram& started, ProgramToResume& resume) {
    if (!isWindowsProgram(path)) return false;
    StandardHandles handles;
    if (!handles.open(command, options)) return false;
    std::wstring application = widePath(path);
    std::wstring line = commandLineOf(command);
    resume.clock = clockLoadFor(options.preload, path, application, line);
    PROCESS_INFORMATION created = {};
    HANDLE job = newJob();
    if (!systemGivesJobAtCreation()) joinOwnJob();
    bool createdInJob = false;
    // Else buffered screen text would show after the program's.
    std::fflush(stdout);
    bool made = createSuspended(application, line, options, handles, job, created, createdInJob);
    if (!made && createdInJob) {
        // A job of someone else's around Tornix may refuse ours at the creation.
        joinOwnJob();
        made = createSuspended(application, line, options, handles, nullptr, created, createdInJob);
    }
    if (!made) {
        if (job != nullptr) CloseHandle(job);
        return false;
    }
    holdStartForTest(created);
    started.process = created.hProcess;
    if (placeInJob(job, created.hProcess, createdInJob)) {
        started.job = job;
    } else if (job != nullptr) {
        CloseHandle(job);
    }
    noteProgramStarted(programIdOf(started), options.wholeRun);
    // Handles of the resume's own, which stay valid whatever becomes of the caller's.
    DuplicateHandle(GetCurrentProcess(), created.hProcess, GetCurrentProcess(), &resume.process, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    resume.thread = created.hThread;
    return true;
}

void resumeProgram(ProgramToResume& resume) {
    if (resume.process != nullptr) loadClock(resume.clock, resume.process);
    ResumeThread(resume.thread);
    CloseHandle(resume.thread);
    if (resume.process != nullptr) CloseHandle(resume.process);
    resume = {};
}

bool startProgram(const std::string& path, const CommandLine& command, const RunOptions& options,
                  StartedProgram& started) {
    ProgramToResume resume;
    if (!createProgram(path, command, options, started, resume)) return false;
    resumeProgram(resume);
    return true;
}

void killProgram(const StartedProgram& started) {
    if (started.job != nullptr) TerminateJobObject(started.job, windowsInterruptedCode);
    else TerminateProcess(started.process, windowsInterruptedCode);
}

int endOfProgram(StartedProgram& started) {
    DWORD code = static_cast<DWORD>(programNotStarted);
    if (!GetExitCodeProcess(started.process, &code)) code = static_cast<DWORD>(programNotStarted);
    // Forgotten before its handles close, so that no kill meets a handle
    // the system has since given to something else.
    noteProgramEnded(programIdOf(started));
    if (started.job != nullptr) {
        endWholeJob(started.job);
        CloseHandle(started.job);
    }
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
