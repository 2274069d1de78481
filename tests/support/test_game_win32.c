/* Test aid on Windows: the body of a game file of the real game's length
 * (60224 bytes) that still runs the stand-in game. The file is this program
 * followed by padding (which Windows never loads), where the stand-in's path
 * follows a mark and the patch's replacements touch only the filler after
 * it, so the patched copy runs too. It asks for the time once, as the real
 * game does, so that the clock DLL is loaded and used as in a real game,
 * and passes everything else to the stand-in unchanged. */
#include <windows.h>
#include <time.h>

static const char mark[] = "\n#TORNIX-TEST-GAME:";

/* The stand-in's path, from the padding of this program's own file. */
static int realGame(wchar_t* path, DWORD size) {
    wchar_t self[MAX_PATH];
    if (GetModuleFileNameW(NULL, self, MAX_PATH) == 0) return 0;
    HANDLE file = CreateFileW(self, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return 0;
    static char bytes[65536];
    DWORD got = 0;
    ReadFile(file, bytes, sizeof bytes, &got, NULL);
    CloseHandle(file);
    /* The last mark: the first is this program's own copy of it. */
    const DWORD markLength = sizeof mark - 1;
    for (DWORD i = got > markLength ? got - markLength - 1 : 0; i > 0; --i) {
        DWORD j = 0;
        while (j < markLength && bytes[i + j] == mark[j]) ++j;
        if (j < markLength) continue;
        const char* start = bytes + i + markLength;
        DWORD n = 0;
        while (i + markLength + n < got && start[n] != '\n') ++n;
        int wide = MultiByteToWideChar(CP_UTF8, 0, start, (int)n, path, (int)size - 1);
        path[wide] = L'\0';
        return wide > 0;
    }
    return 0;
}

/* The arguments after the program's own name, as they were given. */
static const wchar_t* argumentsGiven(void) {
    const wchar_t* line = GetCommandLineW();
    int quoted = 0;
    while (*line != L'\0' && (quoted || (*line != L' ' && *line != L'\t'))) {
        if (*line == L'"') quoted = !quoted;
        ++line;
    }
    return line;
}

int main(void) {
    (void)time(NULL);
    static wchar_t game[MAX_PATH];
    static wchar_t line[40000];
    if (!realGame(game, MAX_PATH)) return 126;
    lstrcpyW(line, L"\"");
    lstrcatW(line, game);
    lstrcatW(line, L"\"");
    lstrcatW(line, argumentsGiven());
    STARTUPINFOW startup = {sizeof startup};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION created;
    if (!CreateProcessW(game, line, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &created)) return 127;
    CloseHandle(created.hThread);
    WaitForSingleObject(created.hProcess, INFINITE);
    DWORD code = 127;
    GetExitCodeProcess(created.hProcess, &code);
    return (int)code;
}
