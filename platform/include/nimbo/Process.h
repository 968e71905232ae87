// The process's command line, as Windows gives it: one text, and the arguments it holds; and
// starting other processes and waiting for them. Arguments are read once from /proc/self/cmdline
// (UTF-8, invalid bytes as U+FFFD). Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nimbo/Export.h"
#include "nimbo/Handle.h"
#include "nimbo/WinError.h"
#include "nimbo/WinTypes.h"

// Kept for the Win32 signature; no field changes how a process starts (the child keeps this
// process's standard input, output and error).
struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    BYTE* lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};

// hProcess and hThread are closed with CloseHandle; the thread is the child's main thread, whose
// id is the process id.
struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};

inline constexpr DWORD CREATE_UNICODE_ENVIRONMENT = 0x00000400;
inline constexpr DWORD STILL_ACTIVE = 259;
inline constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
inline constexpr DWORD ERROR_DIRECTORY = 267;

// Starts a program with an argument vector, never through a shell. commandLine is split as
// nimbo::SplitCommandLine does; the program is applicationName when given, else the first
// argument (searched in PATH when it holds no '/'). environment, when not null, is a block of
// "name=value" texts each ending in a zero, with one more zero at the end: UTF-16 with
// CREATE_UNICODE_ENVIRONMENT, else UTF-8. Handles are not inherited and other creation flags
// change nothing. FALSE with ERROR_FILE_NOT_FOUND when the program does not exist,
// ERROR_ACCESS_DENIED when it may not be run, ERROR_BAD_EXE_FORMAT when it is no program,
// ERROR_DIRECTORY when currentDirectory is not a folder.
//
// A child is always reaped: by a wait that sees it end, or when its last handle is closed.
NIMBO_EXTERN_C NIMBO_API BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine,
                                             LPSECURITY_ATTRIBUTES processAttributes,
                                             LPSECURITY_ATTRIBUTES threadAttributes,
                                             BOOL inheritHandles, DWORD creationFlags,
                                             void* environment, LPCWSTR currentDirectory,
                                             STARTUPINFOW* startupInfo,
                                             PROCESS_INFORMATION* processInformation);
// STILL_ACTIVE while the process runs; a process ended by a signal gives 128 + the signal.
// FALSE with ERROR_INVALID_HANDLE for anything but a process handle.
NIMBO_EXTERN_C NIMBO_API BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);

// The whole command line, the program's name included; the text stays valid for the life of the
// process and must not be changed.
NIMBO_EXTERN_C NIMBO_API LPWSTR GetCommandLineW();

namespace nimbo {

// The arguments, the program's name first.
NIMBO_API std::vector<std::u16string> GetCommandLineArguments();

// Joins arguments with blanks as Windows programs expect to parse them: an argument that is empty
// or holds a blank, tab or '"' is quoted, its '"' written as \" and the backslashes before a '"'
// (or before the closing quote) doubled.
NIMBO_API std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments);

// Splits a command line as Windows programs do, the inverse of JoinCommandLine. The program's
// name runs to the first blank or tab, or, when it starts with '"', to the next '"'. Each other
// argument runs to a blank or tab outside quotes; '"' opens or closes quoting; 2n backslashes
// before a '"' give n backslashes, 2n+1 give n backslashes and a literal '"'; other backslashes
// are literal; inside quotes, "" gives a literal '"'.
NIMBO_API std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);

}  // namespace nimbo
