// End-to-end test support on Windows: programs run with CreateProcessW and
// pipes, temporary directories and file helpers. Test code, so it talks to
// Windows directly. The screen's lines come back with LF ends: a Windows
// program's text-mode output ends them in CR LF, which the tests written
// for both systems do not expect.
#include "support/e2e.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/text_win32.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

// Runs programs for the tests on Windows, turning the tests' UTF-8 texts and slash paths into the
// wide forms the system calls take. A foreground run feeds and drains three pipes on threads of
// their own, while a background one writes to files beside its directory that are read back later.
// In both, this process must close its copies of the child's handles after the start, or a pipe
// would not come to its end. Outputs lose the CR of their line ends before a test sees them. A
// background object keeps the process handle in its pid field until it is destroyed.
std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// The first call measures and the second converts. Lengths are passed explicitly, so no terminator
// is counted; empty text returns early because the conversion treats a length of 0 as an error.
std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// A path the build gave as a Linux path ("/work/..."), as wine names it.
std::wstring nativePath(const std::string& path) {
    std::wstring w = wide(path);
    // "/work/ppc" becomes "Z:\work\ppc". A path that starts with a drive or a name just has its
    // slashes turned.
    if (!w.empty() && w[0] == L'/') w = L"Z:" + w;
    for (wchar_t& c : w)
        if (c == L'/') c = L'\\';
    return w;
}

// Windows ignores case in the names of environment variables, so Path and PATH have to compare
// equal.
std::wstring upper(std::wstring name) {
    for (wchar_t& c : name) c = static_cast<wchar_t>(towupper(c));
    return name;
}

// Builds the block CreateProcessW reads: entries ended by a NUL each, then one more NUL, as in
// A=1, NUL, B=2, NUL, NUL. The entries of `extra` go in first, and inherited ones of the same name
// are left out.
std::wstring environmentWith(const std::map<std::string, std::string>& extra) {
    std::vector<std::wstring> entries;
    std::vector<std::wstring> names;
    for (const auto& [k, v] : extra) {
        entries.push_back(wide(k + "=" + v));
        names.push_back(upper(wide(k)));
    }
    if (wchar_t* ours = GetEnvironmentStringsW()) {
        for (const wchar_t* at = ours; *at != L'\0'; at += wcslen(at) + 1) {
            const std::wstring entry(at);
            // The search starts at 1 because Windows keeps entries such as "=C:=C:\dir", whose
            // name itself begins with "=". From 0 their name would come out empty.
            const std::wstring name = upper(entry.substr(0, entry.find(L'=', 1)));
            if (std::find(names.begin(), names.end(), name) == names.end()) entries.push_back(entry);
        }
        FreeEnvironmentStringsW(ours);
    }
    std::wstring block;
    for (const std::wstring& e : entries) {
        block += e;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

// Starts `program`; its standard handles are the three given, which it
// inherits and nothing else.
HANDLE spawn(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
             const RunOptions& options, HANDLE in, HANDLE out, HANDLE err) {
    // A Windows program gets one command line and splits it itself, so each argument is quoted to
    // come out whole. The program's path leads, as its argument 0.
    std::wstring line;
    appendQuotedArgument(line, nativePath(program));
    for (const std::string& arg : args) {
        line += L' ';
        appendQuotedArgument(line, wide(arg));
    }
    std::wstring env = environmentWith(options.env);
    HANDLE handles[3] = {in, out, err};
    SIZE_T size = 0;
    // This first call is expected to fail: it just reports how many bytes the list needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> storage(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    InitializeProcThreadAttributeList(list, 1, 0, &size);
    // The list keeps a pointer to `handles`, not a copy, so the array must live until the process
    // has been created. The three handles must also be inheritable themselves.
    UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, sizeof handles, nullptr, nullptr);
    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = in;
    startup.StartupInfo.hStdOutput = out;
    startup.StartupInfo.hStdError = err;
    startup.lpAttributeList = list;
    PROCESS_INFORMATION created = {};
    const std::wstring where = nativePath(dir);
    // Inheritance has to be TRUE for the handle list to work, and the environment flag says that
    // the block is wide. The command line is passed as a writable buffer because CreateProcessW
    // may change it.
    const BOOL ok = CreateProcessW(nativePath(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                                   CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, env.data(), where.c_str(),
                                   &startup.StartupInfo, &created);
    DeleteProcThreadAttributeList(list);
    if (!ok) throw std::runtime_error("cannot start " + program);
    // The thread handle has no use here; the process handle goes to the caller, who must close it.
    CloseHandle(created.hThread);
    return created.hProcess;
}

// The handle stays open, so this can be called again on an ended process. A crash code such as
// 0xC0000005 comes out negative.
int waitFor(HANDLE process) {
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return static_cast<int>(code);
}

// CreatePipe makes both ends inheritable, and ours is then taken back. `childReads` tells which is
// ours: the write end for the child's input, the read end for its outputs.
void makePipe(HANDLE& read, HANDLE& write, bool childReads) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&read, &write, &inherit, 0)) throw std::runtime_error("pipe failed");
    // Our end stays ours alone.
    SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0);
}

// A write fails once no reader is left, which ends the loop for a program that stopped early.
// Closing the pipe is what ends the input, an empty one too.
void feedInput(HANDLE pipe, std::string input) {
    std::size_t off = 0;
    while (off < input.size()) {
        DWORD n = 0;
        if (!WriteFile(pipe, input.data() + off, static_cast<DWORD>(input.size() - off), &n, nullptr) || n == 0) break;
        off += n;
    }
    CloseHandle(pipe);
}

// Reads until the last write end is closed, at which point ReadFile fails. `into` belongs to this
// thread until it is joined.
void drain(HANDLE pipe, std::string& into) {
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(pipe, buf, sizeof buf, &n, nullptr) && n > 0) into.append(buf, n);
    CloseHandle(pipe);
}

// A CR goes just when an LF follows it: "a\r\nb\rc" becomes "a\nb\rc".
std::string withoutCarriageReturns(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

// The share flags let the file be read or removed by name while the program still has it open.
// CREATE_ALWAYS empties one left from before.
HANDLE inheritableFile(const std::string& path) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileW(nativePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

TempDir::TempDir() {
    const char* base = std::getenv("TORNIX_TEST_TEMP");
    const fs::path root = base != nullptr && *base != '\0' ? fs::path(base) : fs::temp_directory_path();
    fs::create_directories(root);
    std::random_device seed;
    // The process id sets the seeds of test processes running side by side apart even if the
    // device gave them the same number.
    std::mt19937 random(seed() ^ static_cast<unsigned>(GetCurrentProcessId()));
    for (int tries = 0; tries < 100; ++tries) {
        const fs::path candidate = root / ("tornix-test-" + std::to_string(random()));
        std::error_code failed;
        // create_directory gives false for a directory that already exists, so one made by another
        // process is not taken over; the next number is tried instead.
        if (fs::create_directory(candidate, failed)) {
            // Forward slashes are kept in the path, matching the "/" that the tests join names
            // with.
            path_ = candidate.generic_string();
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

RunResult run(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options) {
    HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
    makePipe(inRead, inWrite, true);
    makePipe(outRead, outWrite, false);
    makePipe(errRead, errWrite, false);
    HANDLE process = spawn(dir, program, args, options, inRead, outWrite, errWrite);
    // The program holds its own copies now. With outWrite or errWrite still open here, the drain
    // threads would not finish.
    CloseHandle(inRead);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    RunResult r;
    // Each pipe has its own thread, so a program that fills one of them is not held up while
    // another is being served.
    std::thread feeder(feedInput, inWrite, options.input);
    std::thread errors(drain, errRead, std::ref(r.err));
    std::thread outputs(drain, outRead, std::ref(r.out));
    // A guard against a hung run, longer than on Linux: under wine every
    // program start costs some tens of milliseconds.
    if (WaitForSingleObject(process, static_cast<DWORD>(options.timeoutSeconds) * 5000) == WAIT_TIMEOUT)
        TerminateProcess(process, 137);
    // The default of 120 seconds allows 600,000 ms, ten minutes. A program stopped after that
    // reports 137, the code that SIGKILL gives on Linux.
    r.exitCode = waitFor(process);
    CloseHandle(process);
    // The process may be gone while its last output still sits in the pipes, so the texts are
    // complete only after the joins.
    outputs.join();
    errors.join();
    feeder.join();
    r.out = withoutCarriageReturns(r.out);
    r.err = withoutCarriageReturns(r.err);
    return r;
}

RunResult tornix(const std::string& dir, const std::vector<std::string>& args, const RunOptions& options) {
    return run(dir, TORNIX_BIN, args, options);
}

Background::Background(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
                       const RunOptions& options) {
    outFile_ = dir + "/../" + fs::path(dir).filename().string() + ".bg-out";
    errFile_ = outFile_ + "-err";
    const HANDLE out = inheritableFile(outFile_);
    const HANDLE err = inheritableFile(errFile_);
    HANDLE inRead, inWrite;
    makePipe(inRead, inWrite, true);
    const HANDLE process = spawn(dir, program, args, options, inRead, out, err);
    CloseHandle(inRead);
    // The results are read back by file name, so these handles have done their work once the
    // program has inherited them.
    CloseHandle(out);
    CloseHandle(err);
    // The field holds a handle here, not a process id. Windows handles have 32 significant bits,
    // so the int loses nothing, and widening it with its sign gives the handle back.
    pid_ = static_cast<int>(reinterpret_cast<intptr_t>(process));
    // This can write without a thread because the outputs go to files, which do not fill up like a
    // pipe and block the program.
    feedInput(inWrite, options.input);
}

Background::~Background() {
    const HANDLE process = reinterpret_cast<HANDLE>(static_cast<intptr_t>(pid_));
    if (!done_) {
        TerminateProcess(process, 137);
        // Termination is not finished when TerminateProcess returns. Waiting lets the program's
        // own handles on the two files close before they are removed.
        waitFor(process);
    }
    // Closed on either path, since neither wait() nor running() closes it.
    CloseHandle(process);
    std::error_code ignored;
    fs::remove(outFile_, ignored);
    fs::remove(errFile_, ignored);
}

bool Background::running() {
    if (done_) return false;
    const HANDLE process = reinterpret_cast<HANDLE>(static_cast<intptr_t>(pid_));
    // A timeout of 0 asks without waiting. Once the process has ended, waitFor below returns at
    // once with its code.
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) return true;
    done_ = true;
    result_.exitCode = waitFor(process);
    return false;
}

// Windows has no signals to send: a test that sends one does not run here.
void Background::signal(int) { throw std::runtime_error("no signals on Windows"); }
void Background::signalGroup(int) { throw std::runtime_error("no signals on Windows"); }

RunResult Background::wait() {
    if (!done_) {
        result_.exitCode = waitFor(reinterpret_cast<HANDLE>(static_cast<intptr_t>(pid_)));
        done_ = true;
    }
    // The files are read anew on each call, while the exit code is kept from the first.
    result_.out = withoutCarriageReturns(readFile(outFile_));
    result_.err = withoutCarriageReturns(readFile(errFile_));
    return result_;
}

bool removeLeftWorkDir(const std::string& path) {
    return waitUntil([&] {
        std::error_code failed;
        // A path that does not exist is no error here, so a directory already gone counts as
        // removed.
        fs::remove_all(path, failed);
        return !failed && !fs::exists(path);
    });
}

// The test game of the real game's length is a small program that runs the
// stand-in (test_game_win32.c), padded to 60224 bytes: the stand-in's path
// after a mark, then filler letters, the only bytes the patch replaces.
void layOutTools(const std::string& dir, bool patchable) {
    constexpr std::size_t gameLength = 60224;
    constexpr std::size_t patchRecords = 1056;
    fs::copy_file(PPC_BIN, dir + "/ppc.exe", fs::copy_options::overwrite_existing);
    std::string game = readFile(TEST_GAME_BIN);
    // `narrow` brings the path back to UTF-8 bytes, and the line end after it marks where the path
    // stops.
    game += "\n#TORNIX-TEST-GAME:" + narrow(nativePath(CROBOTS_BIN)) + "\n";
    const std::size_t fillerStart = game.size();
    // With at least one filler byte per record, the positions computed below are all different and
    // stay inside the filler.
    if (fillerStart + patchRecords > gameLength) throw std::runtime_error("the test game is too long");
    while (game.size() < gameLength) game += static_cast<char>('a' + game.size() % 26);
    // A record takes five bytes, the position in four, lowest first, and the new byte, so 1056
    // records make 5280 bytes. Position 60000, 0xEA60, is written as 60 EA 00 00.
    std::string patch;
    for (std::size_t k = 0; k < patchRecords; ++k) {
        // Spreads the records evenly from the filler's start; the last, k = 1055, still falls
        // short of the game's end.
        const std::size_t position = fillerStart + k * (gameLength - fillerStart) / patchRecords;
        for (int shift = 0; shift < 32; shift += 8) patch += static_cast<char>((position >> shift) & 0xFF);
        // The filler is lower case throughout, so the patch turns a "c" into a "C" and a patched
        // byte can be told from an untouched one.
        patch += static_cast<char>(game[position] - 'a' + 'A');
    }
    writeFile(dir + "/patch.dat", patch);
    if (patchable) writeFile(dir + "/crobots.exe", game);
    else fs::copy_file(CROBOTS_BIN, dir + "/crobots.exe", fs::copy_options::overwrite_existing);
}

}  // namespace e2e
