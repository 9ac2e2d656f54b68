// The job identifier given to every job at its start: 26 upper-case hexadecimal digits, twelve
// naming the machine (its first NetBIOS adapter's hardware address, or "ACDE48" and six random
// digits) and fourteen of the UTC time (month, day, hour, minute, second, milliseconds).
#pragma once

#include "nb30.h"
#include "windows.h"

constexpr DWORD kJobIdChars = 26;

typedef UCHAR (*NetbiosProc)(PNCB ncb);
typedef void (*SystemTimeProc)(LPSYSTEMTIME time);

// The system functions the identifier is made with, bound by name (in memory only: native
// handles and entry points). A handle or entry not obtained stays null.
struct JobIdApis {
  HMODULE netapi;
  NetbiosProc netbios;
  HMODULE kernel;
  SystemTimeProc getLocalTime;
  SystemTimeProc getSystemTime;
};

// The record's size for a null record; else zero-fills it, loads netapi32.dll and Kernel32.dll
// and binds "Netbios", "GetLocalTime" and "GetSystemTime"; 1.
int InitJobIdApis(JobIdApis* apis);
// Frees every library the record holds.
void ReleaseJobIdApis(JobIdApis* apis);

// The six bytes of the first adapter, LANAs tried in ascending order: a failed reset ends the
// lookup with failure; a failed status goes on with the next LANA.
bool ReadAdapterAddress(const JobIdApis& apis, BYTE address[6]);
// "%02X" of each address byte, or "ACDE48" and "%06X" of `random` (24 bits used) without one.
void FormatMachinePart(const BYTE* address, DWORD random, WCHAR out[13]);
// Month, day, hour, minute, second as "%02X" and milliseconds as "%04X".
void FormatTimePart(const SYSTEMTIME& time, WCHAR out[15]);

// Writes the identifier (at most count characters with the terminator); 1, or 0 without writing
// when the working memory or the system functions cannot be had. With `fixed` both parts are made
// over that record (nothing is loaded, netapi32 being loaded already does not matter); without it
// each part binds its own record, and a process that has netapi32.dll loaded already, or whose
// adapter cannot be read, gets the random machine part from the system's random source.
int MakeJobId(WCHAR* buffer, DWORD count, const JobIdApis* fixed = nullptr);
// The identifier in wide form (27 characters) and in the ANSI code page (26 bytes and a NUL);
// neither is touched when it cannot be made. Always 1.
int MakeJobIdText(WCHAR wide[kJobIdChars + 1], char narrow[kJobIdChars + 1], const JobIdApis* fixed = nullptr);
