/*
 * Checks conversions between file times and calendar times, then compares the system clocks with
 * the host's. File times count 100 ns ticks from the start of 1601, split over two 32-bit halves.
 * Clock checks allow some slack because the readings are taken one after another.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "windows.h"

TEST(Time, FileTimeAndSystemTimeConvertBothWays) {
  struct Case {
    ULONGLONG ticks;
    SYSTEMTIME st;  // year, month, day of week, day, h, m, s, ms
  } cases[] = {
      {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
      {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {125911584000000000ull, {2000, 1, 6, 1, 0, 0, 0, 0}},
      {125962560000000000ull, {2000, 2, 2, 29, 0, 0, 0, 0}},           // leap day
      {133867959456780000ull, {2025, 3, 2, 18, 18, 25, 45, 678}},
  };
  for (const auto& c : cases) {
    // The first cast keeps the low 32 bits, the shift supplies the high ones.
    FILETIME ft = {(DWORD)c.ticks, (DWORD)(c.ticks >> 32)};
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st)) << c.ticks;
    // The structure is eight 16-bit fields without padding, so a byte compare covers them all, the
    // day of week included.
    EXPECT_EQ(memcmp(&st, &c.st, sizeof st), 0) << c.ticks << " -> " << st.wYear << "-" << st.wMonth << "-"
                                                 << st.wDay << " dow " << st.wDayOfWeek;
    FILETIME back;
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &back));
    EXPECT_EQ(back.dwLowDateTime, ft.dwLowDateTime);
    EXPECT_EQ(back.dwHighDateTime, ft.dwHighDateTime);
  }
  SYSTEMTIME bad = {2023, 2, 0, 29, 0, 0, 0, 0};  // not a leap year
  FILETIME out;
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &out));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // The top bit makes the 64-bit value negative when signed, which is out of range.
  FILETIME negative = {0, 0x80000000u};
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&negative, &st));
}

TEST(Time, ClocksAgreeWithTheHost) {
  SYSTEMTIME st;
  GetSystemTime(&st);
  time_t now = time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  EXPECT_EQ(st.wYear, utc.tm_year + 1900);
  EXPECT_EQ(st.wDayOfWeek, utc.tm_wday);
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  ULONGLONG ticks = ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
  // Ticks divided by 10000000 are seconds since 1601; 11644473600 of them precede 1970, as the
  // second table row shows.
  EXPECT_NEAR((double)(ticks / 10000000 - 11644473600ull), (double)now, 2.0);
  FILETIME local, again;
  FileTimeToLocalFileTime(&ft, &local);
  LocalFileTimeToFileTime(&local, &again);
  EXPECT_EQ(CompareFileTime(&ft, &again), 0);

  ULONGLONG t0 = GetTickCount64();
  LARGE_INTEGER c0, c1, f;
  QueryPerformanceCounter(&c0);
  Sleep(30);
  QueryPerformanceCounter(&c1);
  QueryPerformanceFrequency(&f);
  EXPECT_GE(GetTickCount64() - t0, 29u);
  // Multiplied before dividing, since whole seconds from the integer division would give 0 for a
  // 30 ms pause.
  EXPECT_GE((c1.QuadPart - c0.QuadPart) * 1000 / f.QuadPart, 29);
}
