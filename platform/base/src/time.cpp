// Clocks and calendar conversions.
#include "timeconv.h"
#include "winbase.h"

#include <ctime>

namespace {

// A FILETIME tick is 100 ns, so a second holds ten million of them; every conversion below goes
// through this unit.
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kDays1601To1970 = 134774;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months of the year before, which puts the leap day at the end of
  // the shifted year.
  y -= m <= 2;
  // Subtracting 399 makes the division round down for negative years: y = -1 gives era -1 and yoe
  // 399, so yoe stays within 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = (unsigned)(y - era * 400);
  // With March as month 0, (153 * month + 2) / 5 gives the days before that month: for May, 308 /
  // 5 = 61, the days of March and April.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 moves day 0 from 0000-03-01 to 1970-01-01.
  return era * 146097 + (int64_t)doe - 719468;
}

// Undoes DaysFromCivil step by step: era, year of the era, day of the year, then month and day.
void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = (unsigned)(z - era * 146097);
  // Takes the leap days out before dividing. Day 1460 ends the fourth year: (1460 - 1) / 365 = 3,
  // where a plain division would give 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = (int64_t)yoe + era * 400 + (*m <= 2);
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

uint64_t ToU64(const FILETIME* f) { return ((uint64_t)f->dwHighDateTime << 32) | f->dwLowDateTime; }
void FromU64(uint64_t v, FILETIME* f) {
  f->dwLowDateTime = (DWORD)v;
  f->dwHighDateTime = (DWORD)(v >> 32);
}

// Offset of local time from UTC at a given UTC instant, in seconds.
long LocalOffsetAt(time_t t) {
  // tm_gmtoff is positive east of UTC and includes any daylight saving in force at t.
  struct tm local;
  localtime_r(&t, &local);
  return local.tm_gmtoff;
}

void ToSystemTime(const struct tm& tm, long nsec, LPSYSTEMTIME st) {
  // struct tm counts years from 1900 and months from 0, while both structures number weekdays from
  // Sunday = 0.
  st->wYear = (WORD)(tm.tm_year + 1900);
  st->wMonth = (WORD)(tm.tm_mon + 1);
  st->wDayOfWeek = (WORD)tm.tm_wday;
  st->wDay = (WORD)tm.tm_mday;
  st->wHour = (WORD)tm.tm_hour;
  st->wMinute = (WORD)tm.tm_min;
  st->wSecond = (WORD)tm.tm_sec;
  st->wMilliseconds = (WORD)(nsec / 1000000);
}

}  // namespace

namespace qxv {
FILETIME UnixToFileTime(int64_t seconds, long nanoseconds) {
  FILETIME f;
  int64_t ticks = (seconds + kDays1601To1970 * 86400) * kTicksPerSecond + nanoseconds / 100;
  // An instant before 1601 becomes 0; a plain cast would turn it into a huge unsigned date.
  FromU64(ticks < 0 ? 0 : (uint64_t)ticks, &f);
  return f;
}
void FileTimeToUnix(const FILETIME& f, int64_t* seconds, long* nanoseconds) {
  int64_t ticks = (int64_t)ToU64(&f) - kDays1601To1970 * 86400 * kTicksPerSecond;
  int64_t s = ticks / kTicksPerSecond, rem = ticks % kTicksPerSecond;
  // Division truncates toward zero, so times before 1970 borrow a second. One tick before 1970
  // gives -1 s and 999999900 ns, never negative nanoseconds.
  if (rem < 0) rem += kTicksPerSecond, --s;
  *seconds = s;
  *nanoseconds = (long)(rem * 100);
}
}  // namespace qxv

// Keeps the low 32 bits, so the value wraps to 0 after about 49.7 days.
DWORD GetTickCount(void) { return (DWORD)GetTickCount64(); }
ULONGLONG GetTickCount64(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (ULONGLONG)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}
BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The unit must match what QueryPerformanceFrequency reports, or callers compute wrong
  // durations.
  count->QuadPart = (LONGLONG)ts.tv_sec * kTicksPerSecond + ts.tv_nsec / 100;
  return TRUE;
}
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = kTicksPerSecond;
  return TRUE;
}

void GetSystemTime(LPSYSTEMTIME st) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  gmtime_r(&ts.tv_sec, &tm);
  ToSystemTime(tm, ts.tv_nsec, st);
}
void GetLocalTime(LPSYSTEMTIME st) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  localtime_r(&ts.tv_sec, &tm);
  ToSystemTime(tm, ts.tv_nsec, st);
}
void GetSystemTimeAsFileTime(LPFILETIME ft) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  *ft = qxv::UnixToFileTime(ts.tv_sec, ts.tv_nsec);
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  // Values with the top bit set are refused, as they would be negative when read as signed 64-bit.
  if (!ft || !st || (ft->dwHighDateTime & 0x80000000u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint64_t ticks = ToU64(ft);
  int64_t days = (int64_t)(ticks / kTicksPerDay);
  uint64_t inDay = ticks % kTicksPerDay;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days - kDays1601To1970, &y, &m, &d);
  st->wYear = (WORD)y;
  st->wMonth = (WORD)m;
  st->wDay = (WORD)d;
  st->wDayOfWeek = (WORD)((days + 1) % 7);  // 1601-01-01 was a Monday
  st->wHour = (WORD)(inDay / (3600 * kTicksPerSecond));
  st->wMinute = (WORD)(inDay / (60 * kTicksPerSecond) % 60);
  st->wSecond = (WORD)(inDay / kTicksPerSecond % 60);
  st->wMilliseconds = (WORD)(inDay / 10000 % 1000);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  static const unsigned kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes kDaysIn. wDayOfWeek is ignored, and the year limit
  // keeps the result below the top bit that FileTimeToSystemTime refuses.
  if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
      st->wDay > kDaysIn[st->wMonth - 1] + (st->wMonth == 2 && IsLeap(st->wYear)) || st->wHour > 23 ||
      st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) + kDays1601To1970;
  uint64_t ticks = (uint64_t)days * kTicksPerDay +
                   ((uint64_t)st->wHour * 3600 + st->wMinute * 60 + st->wSecond) * kTicksPerSecond +
                   (uint64_t)st->wMilliseconds * 10000;
  FromU64(ticks, ft);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local) {
  if (!ft || !local) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t s;
  long ns;
  qxv::FileTimeToUnix(*ft, &s, &ns);
  // Uses the offset at the converted instant, not today's. A negative offset works through
  // unsigned wraparound in the addition.
  FromU64(ToU64(ft) + (int64_t)LocalOffsetAt((time_t)s) * kTicksPerSecond, local);
  return TRUE;
}
BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft) {
  if (!ft || !local) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t s;
  long ns;
  qxv::FileTimeToUnix(*local, &s, &ns);
  // The offset depends on the UTC instant, which is not known yet. The inner call reads local time
  // as if it were UTC for a first estimate, and the outer one looks up the offset at the corrected
  // instant. At UTC+2, local 12:00 is looked up at 10:00 UTC.
  long offset = LocalOffsetAt((time_t)(s - LocalOffsetAt((time_t)s)));
  FromU64(ToU64(local) - (int64_t)offset * kTicksPerSecond, ft);
  return TRUE;
}
LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  uint64_t x = ToU64(a), y = ToU64(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}
