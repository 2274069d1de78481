/* Loaded into the game's process on Windows, before its first instruction
 * runs: its DllMain points the main module's import entries for time,
 * _time32 and _time64 from a C runtime DLL at the functions below, which
 * give the real time plus the whole seconds in TORNIX_CLOCK_OFFSET, as the
 * Linux library does through the preload: with TORNIX_CLOCK_START, the real
 * second the run was launched in, the first call gives that second plus the
 * offset however late it comes, and later calls move on from it. The first
 * call also leaves an empty file at the path in TORNIX_CLOCK_MARK.
 *
 * Built once per bitness (tornix_clock32.dll, tornix_clock64.dll), without
 * any C runtime: it runs inside a game whose C runtime may be any of them,
 * and inside the loader lock it calls only GetModuleHandle, GetProcAddress,
 * VirtualProtect and, later, from the game's own calls, the environment,
 * the system time and CreateFile. */
#include <windows.h>

/* The C runtime's types, spelled out: the headers of one runtime would
 * name another's time(). */
typedef long tornix_time32;
typedef long long tornix_time64;

static int anchored = 0;
static long long shift = 0;
static int marked = 0;

static int isBlank(WCHAR c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

/* A whole decimal number from the environment, read as strtoll reads it
 * (leading blanks, a sign, the digits to the end; too large a number held
 * at the limit); false, and nothing taken, for any other setting. */
static int wholeSetting(const WCHAR *name, long long *value) {
    WCHAR text[64];
    DWORD length = GetEnvironmentVariableW(name, text, sizeof text / sizeof text[0]);
    if (length == 0 || length >= sizeof text / sizeof text[0]) return 0;
    const WCHAR *at = text;
    while (isBlank(*at)) ++at;
    int negative = 0;
    if (*at == L'+' || *at == L'-') negative = *at++ == L'-';
    if (*at < L'0' || *at > L'9') return 0;
    unsigned long long magnitude = 0;
    const unsigned long long limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
    for (; *at >= L'0' && *at <= L'9'; ++at) {
        unsigned digit = (unsigned)(*at - L'0');
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    if (*at != L'\0') return 0;
    *value = negative ? (long long)(0 - magnitude) : (long long)magnitude;
    return 1;
}

/* What the first call adds to the real second it reads, kept for every
 * later call; no offset at all when the setting is not a whole number. */
static long long shiftFrom(long long firstSecond) {
    long long offset = 0, start = 0;
    if (!wholeSetting(L"TORNIX_CLOCK_OFFSET", &offset)) return 0;
    if (!wholeSetting(L"TORNIX_CLOCK_START", &start)) return offset;
    return (long long)((unsigned long long)start + (unsigned long long)offset - (unsigned long long)firstSecond);
}

/* Once per process; the game sees no error code of ours. */
static void leaveMark(void) {
    if (marked) return;
    marked = 1;
    DWORD savedError = GetLastError();
    WCHAR path[MAX_PATH * 4];
    DWORD length = GetEnvironmentVariableW(L"TORNIX_CLOCK_MARK", path, sizeof path / sizeof path[0]);
    if (length > 0 && length < sizeof path / sizeof path[0]) {
        HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    SetLastError(savedError);
}

/* The seconds since 1970 of the system clock, read without the C runtime. */
static long long realSecond(void) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const unsigned long long ticks = ((unsigned long long)now.dwHighDateTime << 32) | now.dwLowDateTime;
    return (long long)(ticks / 10000000ull) - 11644473600ll;
}

static long long shiftedSecond(void) {
    leaveMark();
    const long long second = realSecond();
    if (!anchored) {
        anchored = 1;
        shift = shiftFrom(second);
    }
    return (long long)((unsigned long long)second + (unsigned long long)shift);
}

static tornix_time32 __cdecl shiftedTime32(tornix_time32 *result) {
    const tornix_time32 seconds = (tornix_time32)shiftedSecond();
    if (result != NULL) *result = seconds;
    return seconds;
}

static tornix_time64 __cdecl shiftedTime64(tornix_time64 *result) {
    const tornix_time64 seconds = shiftedSecond();
    if (result != NULL) *result = seconds;
    return seconds;
}

static char lowered(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

/* True when `text` begins with `prefix`, letters of either case; with
 * `whole`, when it is exactly `prefix`. */
static int namedAs(const char *text, const char *prefix, int whole) {
    for (; *prefix != '\0'; ++text, ++prefix)
        if (lowered(*text) != *prefix) return 0;
    return !whole || *text == '\0';
}

static int endsAsDll(const char *name) {
    const char *end = name;
    while (*end != '\0') ++end;
    return end - name >= 4 && namedAs(end - 4, ".dll", 1);
}

/* Every Microsoft C runtime: msvcrt.dll, those of each compiler
 * (msvcr71.dll, msvcr100.dll, msvcr120d.dll, ...), the oldest crtdll.dll,
 * and the universal one, by its own name or the names it is reached by. */
static int isRuntimeDll(const char *name) {
    return (namedAs(name, "msvcr", 0) && endsAsDll(name)) || namedAs(name, "crtdll.dll", 1) ||
           (namedAs(name, "ucrtbase", 0) && endsAsDll(name)) || namedAs(name, "api-ms-win-crt-time-", 0);
}

/* The function that stands in for the runtime's `name`, or NULL. The bare
 * time() of a runtime keeps the time in the width of a pointer: msvcrt.dll's
 * is 32-bit in a 32-bit process and 64-bit in a 64-bit one. */
static ULONG_PTR standInFor(const char *name) {
    if (namedAs(name, "_time32", 1)) return (ULONG_PTR)&shiftedTime32;
    if (namedAs(name, "_time64", 1)) return (ULONG_PTR)&shiftedTime64;
    if (namedAs(name, "time", 1))
        return sizeof(void *) == 8 ? (ULONG_PTR)&shiftedTime64 : (ULONG_PTR)&shiftedTime32;
    return 0;
}

static void pointEntry(ULONG_PTR *entry, ULONG_PTR function) {
    DWORD was;
    if (!VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &was)) return;
    *entry = function;
    VirtualProtect(entry, sizeof *entry, was, &was);
}

/* The entries of one imported DLL, matched by the names of the lookup
 * table; a module linked without that table keeps its entries. */
static void pointImports(BYTE *base, const IMAGE_IMPORT_DESCRIPTOR *import) {
    if (import->OriginalFirstThunk == 0) return;
    const IMAGE_THUNK_DATA *names = (const IMAGE_THUNK_DATA *)(base + import->OriginalFirstThunk);
    ULONG_PTR *entries = (ULONG_PTR *)(base + import->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++entries) {
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        const IMAGE_IMPORT_BY_NAME *byName = (const IMAGE_IMPORT_BY_NAME *)(base + names->u1.AddressOfData);
        const ULONG_PTR function = standInFor((const char *)byName->Name);
        if (function != 0) pointEntry(entries, function);
    }
}

static void pointMainModule(void) {
    BYTE *base = (BYTE *)GetModuleHandleW(NULL);
    if (base == NULL) return;
    const IMAGE_DOS_HEADER *dos = (const IMAGE_DOS_HEADER *)base;
    const IMAGE_NT_HEADERS *nt = (const IMAGE_NT_HEADERS *)(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY *directory = &nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory->VirtualAddress == 0) return;
    const IMAGE_IMPORT_DESCRIPTOR *import = (const IMAGE_IMPORT_DESCRIPTOR *)(base + directory->VirtualAddress);
    for (; import->Name != 0; ++import)
        if (isRuntimeDll((const char *)(base + import->Name))) pointImports(base, import);
}

BOOL WINAPI tornixClockEntry(HINSTANCE self, DWORD reason, LPVOID reserved) {
    (void)self;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) pointMainModule();
    return TRUE;
}
