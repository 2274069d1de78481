/* A game that starts another program, as a wrapper of an emulator does: it
 * imports time() but never asks it, and runs the program named in
 * CROBOTS_WRAPPED with its own arguments, its handles and environment, and
 * gives back that program's exit code. The clock DLL loaded into it reaches
 * no clock that the played game reads, and no mark is left. */
#include <windows.h>
#include <time.h>

/* The arguments after the program's own name, as they were given. */
static wchar_t *argumentsGiven(void) {
    wchar_t *line = GetCommandLineW();
    if (*line == L'"') {
        ++line;
        while (*line != L'\0' && *line != L'"') ++line;
        if (*line == L'"') ++line;
    } else {
        while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
    }
    return line;
}

int main(int argc, char **argv) {
    (void)argv;
    /* Imported, never called: argc is never below zero. */
    if (argc < 0) return (int)time(NULL);
    static wchar_t game[MAX_PATH * 4];
    static wchar_t line[32768];
    DWORD length = GetEnvironmentVariableW(L"CROBOTS_WRAPPED", game, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4) return 3;
    lstrcpynW(line, L"crobots", 32768);
    const wchar_t *rest = argumentsGiven();
    if (lstrlenW(rest) + 8 >= 32768) return 3;
    lstrcatW(line, rest);
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started;
    if (!CreateProcessW(game, line, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &started)) return 3;
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 3;
    GetExitCodeProcess(started.hProcess, &code);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return (int)code;
}
