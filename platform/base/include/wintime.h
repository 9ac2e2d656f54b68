// Clocks and calendar times: tick counts, the performance counter, system (UTC) and local time,
// and the conversions between FILETIME (100-ns units since 1601-01-01 UTC) and SYSTEMTIME.
#pragma once

#include "wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

DWORD GetTickCount(void);          // milliseconds since an arbitrary start, wrapping at 2^32
ULONGLONG GetTickCount64(void);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);  // 10,000,000 counts a second

void GetSystemTime(LPSYSTEMTIME time);  // UTC
void GetLocalTime(LPSYSTEMTIME time);   // the host's time zone
void GetSystemTimeAsFileTime(LPFILETIME time);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

#ifdef __cplusplus
}
#endif
