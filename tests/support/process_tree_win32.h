// The processes a test's program started, on Windows: each opened as soon as
// it is found, so that a process number the system hands out again later
// (wine does so within seconds under load) cannot pass for a survivor, and
// without the system's own services that wine starts on a program's behalf.
#pragma once

#ifdef _WIN32

#include <windows.h>
#include <tlhelp32.h>

#include <set>
#include <string>
#include <vector>

namespace e2e {

// A process of the tree, held open to wait on, with its number and program.
struct TreeProcess {
    HANDLE handle;
    DWORD pid;
    std::wstring program;
};

// Whether `process` runs a program of the Windows folder: a service that
// wine starts on a program's behalf (explorer.exe, services.exe, rpcss.exe,
// ...), which the system records as that program's child and keeps running
// for the whole prefix. No test starts a program from there.
inline bool runsASystemProgram(HANDLE process) {
    wchar_t image[MAX_PATH * 4], windows[MAX_PATH];
    DWORD length = MAX_PATH * 4;
    const UINT folder = GetWindowsDirectoryW(windows, MAX_PATH);
    if (folder == 0 || folder >= MAX_PATH || !QueryFullProcessImageNameW(process, 0, image, &length)) return false;
    return length > folder && image[folder] == L'\\' && CompareStringOrdinal(image, static_cast<int>(folder), windows,
                                                                             static_cast<int>(folder), TRUE) == CSTR_EQUAL;
}

// The processes descended from `root` (not `root` itself) but the system's
// own, each opened at once with the right to wait on it; the caller closes
// them (closeAll).
inline std::vector<TreeProcess> openDescendantsOf(DWORD root) {
    std::set<DWORD> tree = {root};
    std::vector<TreeProcess> found;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return found;
    for (bool grew = true; grew;) {
        grew = false;
        PROCESSENTRY32W entry = {};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
            if (tree.count(entry.th32ParentProcessID) == 0 || tree.count(entry.th32ProcessID) != 0) continue;
            const HANDLE process =
                OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
            if (process != nullptr && runsASystemProgram(process)) {
                CloseHandle(process);
                continue;
            }
            tree.insert(entry.th32ProcessID);
            grew = true;
            if (process != nullptr) found.push_back({process, entry.th32ProcessID, entry.szExeFile});
        }
    }
    CloseHandle(snapshot);
    return found;
}

inline void closeAll(std::vector<TreeProcess>& processes) {
    for (TreeProcess& p : processes) CloseHandle(p.handle);
    processes.clear();
}

}  // namespace e2e

#endif
