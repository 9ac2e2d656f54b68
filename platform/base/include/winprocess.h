// Child processes and the debug trace.
#pragma once

#include "winsync.h"
#include "wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

#define CREATE_NO_WINDOW 0x08000000
#define CREATE_NEW_CONSOLE 0x00000010
#define DETACHED_PROCESS 0x00000008
#define NORMAL_PRIORITY_CLASS 0x00000020
#define CREATE_UNICODE_ENVIRONMENT 0x00000400
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_BREAKAWAY_FROM_JOB 0x01000000
// Process groups, consoles and job objects do not exist here: these flags are taken and have no
// effect. The window to show is the child's own business.
#define STARTF_USESHOWWINDOW 0x00000001

// Starts a program. The command line is split into arguments by the Windows quoting rules
// (blanks separate, double quotes group, backslashes escape only before a quote); no shell ever
// sees it. With an application name the program is that file and the whole command line
// becomes its argument vector (its first token is argv[0]); without one the first token names
// the program. Paths are Windows paths under the system root or host paths. The process handle
// is waitable; the thread handle is a placeholder closed like any handle.
BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                    LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation);
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);
DWORD GetProcessId(HANDLE Process);

// The debug trace: texts go to the sink set below, or to standard error when the environment
// variable QXV_DEBUG_TRACE is set; otherwise they are dropped.
void OutputDebugStringW(LPCWSTR lpOutputString);
void OutputDebugStringA(LPCSTR lpOutputString);

#ifdef __cplusplus
}

#include <functional>
#include <string>
#include <vector>

// Receives every debug-trace text (UTF-16); an empty function restores the default. For tests.
void QxvSetDebugTraceSink(std::function<void(const std::u16string&)> sink);

// The argument vector CreateProcessW builds from a command line.
std::vector<std::u16string> QxvSplitCommandLine(const WCHAR* commandLine);
#endif
