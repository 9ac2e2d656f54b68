// The device's entry papers and paper profiles as a sheet holds them and as the per-user registry
// caches them ("EntryPaperNameList", "PaperProfileList": the rows followed by a checksum). The
// ticket side reads the same cached rows, so the layouts are fixed byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "privatedevmode.h"
#include "windows.h"

constexpr int kEntryPaperMax = 256;     // entry papers a device list holds at most
constexpr int kEntryPaperRows = 257;    // the "none" row and the device's papers
constexpr int kEntryPaperTrays = 10;    // trays recorded per entry paper
constexpr int kPaperProfileMax = 500;   // paper profiles a device list holds at most
constexpr int kPaperProfileRows = 501;  // the "none" row and the device's profiles
constexpr WORD kDevicePaperIcon = 32515;  // the system warning icon of a stopped or unfit row

#pragma pack(push, 1)
// One row of the entry-paper table. The first 48 bytes have the place of an option row's head
// (size, key and code stay zero; the stop bits and icon stand where an option row keeps its
// restricted mark and icon), so the common owner-draw treats both alike.
struct DeviceEntryPaper {
  BYTE reserved[40];
  DWORD dwStopBits;           // a bit per combo (kEntryPaperStop...), or 0/1 in the per-page list
  WORD wIcon;
  WORD wZero;
  WCHAR szName[128];
  int16_t nId;                // equal to the row's index
  WCHAR szEntryNumber[16];    // the device's number of the entry, as decimal text
  int16_t nMediaType;
  int16_t nMediaWeight;
  int16_t nMediaColor;
  uint8_t nPrePunched;
  uint8_t bZero;
  int16_t trays[kEntryPaperTrays + 1];  // tray codes holding the paper, 0-ended
};

struct EntryPaperTable {
  int32_t nCount;             // 0..256
  DeviceEntryPaper rows[kEntryPaperRows];
};

// One row of the paper-profile table: from byte 48 on it is laid out as a document's profile
// selection, so that rows and selections compare directly.
struct DevicePaperProfile {
  BYTE reserved[40];
  DWORD dwMarks;              // kPaperProfileUnfit when the profile does not fit the output paper
  WORD wIcon;
  WORD wZero;
  PPFValue profile;
  uint8_t bZero;
};

struct PaperProfileTable {
  int32_t nCount;             // 0..500
  DevicePaperProfile rows[kPaperProfileRows];
};
#pragma pack(pop)

static_assert(sizeof(DeviceEntryPaper) == 368, "entry-paper row");
static_assert(offsetof(DeviceEntryPaper, dwStopBits) == 40 && offsetof(DeviceEntryPaper, wIcon) == 44 &&
                  offsetof(DeviceEntryPaper, szName) == 48 && offsetof(DeviceEntryPaper, nId) == 304 &&
                  offsetof(DeviceEntryPaper, szEntryNumber) == 306 && offsetof(DeviceEntryPaper, nMediaType) == 338 &&
                  offsetof(DeviceEntryPaper, nMediaWeight) == 340 && offsetof(DeviceEntryPaper, nMediaColor) == 342 &&
                  offsetof(DeviceEntryPaper, nPrePunched) == 344 && offsetof(DeviceEntryPaper, trays) == 346,
              "entry-paper row fields");
static_assert(sizeof(EntryPaperTable) == 94580 && offsetof(EntryPaperTable, rows) == 4, "entry-paper table");
static_assert(sizeof(PPFValue) == 151, "profile selection");
static_assert(sizeof(DevicePaperProfile) == 200, "paper-profile row");
static_assert(offsetof(DevicePaperProfile, dwMarks) == 40 && offsetof(DevicePaperProfile, wIcon) == 44 &&
                  offsetof(DevicePaperProfile, profile) == 48 && offsetof(DevicePaperProfile, bZero) == 199,
              "paper-profile row fields");
static_assert(offsetof(DevicePaperProfile, profile) + offsetof(PPFValue, nPPFIndex) == 176 &&
                  offsetof(DevicePaperProfile, profile) + offsetof(PPFValue, szPPFPaperSize_cx) == 180 &&
                  offsetof(DevicePaperProfile, profile) + offsetof(PPFValue, nPPFHole) == 198,
              "paper-profile row: the selection's fields");
static_assert(sizeof(PaperProfileTable) == 100204 && offsetof(PaperProfileTable, rows) == 4, "paper-profile table");

// The cached values: the rows as held, followed by their 32-bit checksum.
constexpr DWORD kEntryPaperRowBytes = sizeof(DeviceEntryPaper) * kEntryPaperRows;      // 94,576
constexpr DWORD kEntryPaperCacheBytes = kEntryPaperRowBytes + 4;                       // 94,580
constexpr DWORD kPaperProfileRowBytes = sizeof(DevicePaperProfile) * kPaperProfileRows;  // 100,200
constexpr DWORD kPaperProfileCacheBytes = kPaperProfileRowBytes + 4;                     // 100,204

// The stop bit of each entry-paper combo.
constexpr DWORD kEntryPaperStopInTray = 0x01;      // combo 3014
constexpr DWORD kEntryPaperStopFrontCover = 0x02;  // combo 3020
constexpr DWORD kEntryPaperStopBackCover = 0x04;   // combo 3023
constexpr DWORD kEntryPaperStopPbCover = 0x08;     // combo 3017
// The mark of a profile that does not fit the document's output paper (combo 3339).
constexpr DWORD kPaperProfileUnfit = 0x01;

// The per-user registry values of the caches.
constexpr char16_t kEntryPaperNameNumValue[] = u"EntryPaperNameNum";
constexpr char16_t kEntryPaperNameListValue[] = u"EntryPaperNameList";
constexpr char16_t kPaperProfileNumValue[] = u"PaperProfileNum";
constexpr char16_t kPaperProfileListValue[] = u"PaperProfileList";
