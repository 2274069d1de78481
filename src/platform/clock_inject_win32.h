// The game's clock on Windows, where no loader takes a preload: the clock
// DLL is loaded into the game's process between its creation, suspended,
// and the start of its main thread, and there points the game's imports of
// time() at its own. Which DLL a game takes is read from its file's header.
// Win32 only; the handles are passed as the system's opaque pointers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The 32-bit clock DLL, the 64-bit one, and the starter of 64-bit games that
// a 32-bit program needs to load the latter (tornix_start64.exe).
inline constexpr std::string_view clockDll32Name = "tornix_clock32.dll";
inline constexpr std::string_view clockDll64Name = "tornix_clock64.dll";
inline constexpr std::string_view clockStarter64Name = "tornix_start64.exe";

// What a game file's header tells of its clock.
enum class GameClock {
    takes32,       // a 32-bit Windows program importing time from a C runtime DLL
    takes64,       // the same, 64-bit
    importsNoTime, // a Windows program whose own module imports no time from a C runtime DLL
    notAProgram,   // unreadable, or not a Windows program of this machine's kinds
};

// Reads the PE header and import table of the program at `path` (a name as
// the file layer takes it, see wideText).
// A C runtime DLL is msvcrt.dll, a compiler's msvcr*.dll, crtdll.dll,
// ucrtbase.dll or api-ms-win-crt-time-*.dll; its time functions are time,
// _time32 and _time64.
GameClock gameClock(std::string_view path);

// The absolute path of `name` beside this program's executable, when a
// readable file lies there; nullopt otherwise.
std::optional<std::string> besideThisProgram(std::string_view name);

// How a game is started with its clock: the DLL loaded into it directly, or
// through the 64-bit starter, or neither, and then why.
struct GameClockRoute {
    std::string dll;               // the DLL the game gets; empty: none, the game plays with the real clock
    std::string starter;           // when set, the starter to run the game through, which loads `dll` itself
    const char* notice = nullptr;  // when no DLL: the start screen's line on it
};

// The route of the game at `path`, for this program's bitness, with the DLLs
// and the starter looked for beside this program. A game that takes no time
// from a C runtime DLL, or that this program cannot reach, gets no DLL.
GameClockRoute gameClockRoute(std::string_view path);

// Loads the DLL at `dllPath` (absolute) into `process`, a process
// created suspended whose bitness is this program's, and waits for the load
// to end, before the caller resumes the main thread. The process handle needs
// the rights to create a thread and to write and query its memory (the
// handle CreateProcess gives has them). Empty on success, otherwise the
// reason in a line of text.
std::string loadClockDll(void* process, const std::string& dllPath);

// The command line that starts the game at `gamePath` (relative to this
// program's current directory, or absolute) through the 64-bit starter at
// `starterPath`: the starter takes the game's own command line,
// `gameCommandLine`, unchanged after the game's full path.
std::string starter64CommandLine(const std::string& starterPath, const std::string& gamePath,
                                 const std::string& gameCommandLine);

// The runner's side of preload.h (its Windows form is in this file): what
// it does for one start given a clock library.
struct ClockLoad {
    std::string dll;  // loaded into the suspended process; "" for none
};

// For a start of the program at `path` given `preload` (RunOptions.preload):
// `application` and `line`, the program and command line CreateProcessW is
// given, become the starter's when the game needs one.
ClockLoad clockLoadFor(const std::string& preload, const std::string& path, std::wstring& application,
                       std::wstring& line);
// Loads the DLL of `load` into the suspended `process`; a failure is seen
// later, by the game's missing mark.
void loadClock(const ClockLoad& load, void* process);

// The notices of a game that plays with the real clock (the Windows forms
// of the Linux ones), for the start screen.
inline constexpr char clockDllMissingNotice32[] =
    "Avviso: tornix_clock32.dll non trovata: partite dello stesso secondo uguali";
inline constexpr char clockDllMissingNotice64[] =
    "Avviso: tornix_clock64.dll non trovata: partite dello stesso secondo uguali";
inline constexpr char clockStarterMissingNotice[] =
    "Avviso: tornix_start64.exe non trovato: partite dello stesso secondo uguali";
inline constexpr char gameImportsNoTimeNotice[] =
    "Avviso: crobots.exe non importa time(): partite dello stesso secondo uguali";
inline constexpr char gameOf32BitsNotice[] =
    "Avviso: gioco a 32 bit, tornix a 64: partite dello stesso secondo uguali";
inline constexpr char gameNotForWindowsNotice[] =
    "Avviso: crobots.exe non e' per Windows: partite dello stesso secondo uguali";
// After the first run, when the DLL was loaded and the game still did not
// leave the mark.
inline constexpr char clockDllUnusedNotice32[] =
    "Avviso: il gioco non ha usato tornix_clock32.dll: le partite possono avere lo\n"
    "stesso secondo (crobots.exe avvia un altro programma, o legge l'ora altrove)";
inline constexpr char clockDllUnusedNotice64[] =
    "Avviso: il gioco non ha usato tornix_clock64.dll: le partite possono avere lo\n"
    "stesso secondo (crobots.exe avvia un altro programma, o legge l'ora altrove)";
