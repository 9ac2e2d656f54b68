// Help, the download-manager program, opening files with their program, folder checks for the
// server form folder, the printer's address for the device queries, and system queries.
#pragma once

#include "pagecontext.h"
#include "windows.h"

int GetHelpFilePath(LPWSTR buffer, int length);  // 0 the ".HLP" file, 1 the ".CHM" file
void ShowDriverHelp(HWND window, UINT command, ULONG_PTR data);
// A dialog's context help: WM_HELP opens the help of the control it names, WM_CONTEXTMENU that of
// the window clicked, both from the dialog's {control, context} pairs. FALSE for other messages.
BOOL AnswerHelpMessage(UINT message, WPARAM wParam, LPARAM lParam, const DWORD* helpPairs);
int FileExists(LPCWSTR path);

// The program's file name from "DLManagerSetting" "DLFileName" (ANSI; "QXVTRANS.EXE" when empty).
void SetDLManagerFileName(LPCSTR name);
void GetDLManagerPath(LPWSTR buffer, int length);
// Whether the data file's program name is a plain file name (no folder, drive or quote).
int IsPlainProgramName(LPCWSTR name);
int StartDLManager();
// Whether `length` characters are a printer's host as a web address may name it: an IPv4 literal
// or a host name (letters, digits, '-' and '.') or a bracketed IPv6 literal.
int IsPrinterWebHost(LPCWSTR host, int length);
// Opens an existing file named by an absolute path, or a printer's web page "http://HOST/".
int ShellOpenFile(HWND owner, LPCWSTR file);
// Opens a web address of the http or https scheme: a host, then an optional path and query of
// printable characters without blanks, quotes or angle brackets. 0 for any other text.
int ShellOpenWebAddress(HWND owner, LPCWSTR address);

void JoinPath(LPWSTR out, LPCWSTR folder, LPCWSTR name);
int FolderHasEntries(LPCWSTR folder);
int IsFolderWritable(LPCWSTR folder);
int IsServerFormFolderEnabled(const DevOption* dev);
int IsServerFormFolderReadable(const DevOption* dev);
int IsServerFormFolderWritable(const DevOption* dev);
void CheckServerFormFolder(DevOption* dev);

void GetPrinterAddressA(void* ignored, HANDLE printer, const DevOption* dev, LPSTR text, int length);
void LoadPrinterAddressA(void* ignored, const PageContext* context);

int IsVistaOrLater();
int IsKeyDown(int virtualKey);
int IsEnterKeyDown();

extern "C" int IsInstalledDLManager();
