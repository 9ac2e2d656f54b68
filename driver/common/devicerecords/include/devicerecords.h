// The rows and blocks exchanged between the device services and their callers. The caller's
// arrays are byte-exact; the result blocks that hold pointers keep their documented field
// order with native pointers (so their headers are wider on a 64-bit build).
#pragma once

#include <cstddef>

#include "windows.h"

#pragma pack(push, 1)

// A device option asked by feature keyword; the answer is the option's value keyword.
struct OptionRequestEntry {
  CHAR feature[32];
  CHAR value[32];
};
static_assert(sizeof(OptionRequestEntry) == 64);

// A consumable asked by its item name; kind 0 not present, 1 percent, 2 state, 3 not measured.
struct SupplyEntry {
  CHAR name[32];
  LONG kind;
  LONG value;
  LONG colour;  // COLORREF
};
static_assert(sizeof(SupplyEntry) == 44);

// One input tray: the caller sets the tray keyword, the services fill the rest.
struct InputTrayRecord {
  CHAR tray[32];
  CHAR size[32];
  CHAR orientation[32];
  CHAR mediaType[32];
  CHAR weight[32];
  CHAR colour[32];
  CHAR hole[32];
  LONG state;
  WCHAR trayName[128];
  CHAR trayText[128];
  CHAR weightUnit[32];
  LONG profileNumber;
  WCHAR profileName[64];
  BYTE reserved[128];
};
static_assert(sizeof(InputTrayRecord) == 904);
static_assert(offsetof(InputTrayRecord, state) == 224);
static_assert(offsetof(InputTrayRecord, trayName) == 228);
static_assert(offsetof(InputTrayRecord, trayText) == 484);
static_assert(offsetof(InputTrayRecord, weightUnit) == 612);
static_assert(offsetof(InputTrayRecord, profileNumber) == 644);
static_assert(offsetof(InputTrayRecord, profileName) == 648);

// One key of the device's status reply read over the print path.
struct PrinterStatusEntry {
  CHAR key[256];
  CHAR value[256];
};
static_assert(sizeof(PrinterStatusEntry) == 512);

struct DeviceOverlayEntry {
  CHAR name[128];      // column 4
  CHAR formName[128];  // column 3
  CHAR storage[32];
};
static_assert(sizeof(DeviceOverlayEntry) == 288);

struct DeviceProfileEntry {
  CHAR name[128];         // column 3
  CHAR profileName[128];  // column 4
  CHAR storage[32];
  LONG colourSpace;
};
static_assert(sizeof(DeviceProfileEntry) == 292);

struct EntryPaperNameRecord {
  CHAR number[16];
  WCHAR name[128];
  CHAR keywords[4][32];
};
static_assert(sizeof(EntryPaperNameRecord) == 400);

struct PaperProfileRecord {
  LONG number;
  WCHAR name[64];
  CHAR mediaType[32];
  CHAR weight[32];
  CHAR weightUnit[32];
  CHAR colour[32];
  CHAR hole[32];
  CHAR size[32];
  LONG value164;
  LONG value160;
};
static_assert(sizeof(PaperProfileRecord) == 332);
static_assert(offsetof(PaperProfileRecord, mediaType) == 132);
static_assert(offsetof(PaperProfileRecord, value164) == 324);

struct CustomPaperRecord {
  CHAR name[128];
  LONG value136;
  LONG value140;
  LONG entryNumber;
};
static_assert(sizeof(CustomPaperRecord) == 140);

#define COLOR_CONFIG_MAX 8
#define TONE_CURVE_MAX 50
#define PROFILE_LIST_MAX 50

struct ColorConfigName {
  LONG id;
  WCHAR name[128];
};
struct ToneCurveName {
  LONG id;
  WCHAR name[512];
};
struct ProfileNameList {
  LONG count;
  WCHAR names[PROFILE_LIST_MAX][64];
};
struct ColorConfigBlock {
  LONG colorConfigCount;
  ColorConfigName colorConfigs[COLOR_CONFIG_MAX];
  LONG toneCurveCount;
  ToneCurveName toneCurves[TONE_CURVE_MAX];
  ProfileNameList profilesA, profilesB, profilesC;
  WCHAR defaultToneCurve[512];
  LONG colorConfigDefaults[2];
  WCHAR defaultRgbProfile[128];
  LONG defaultRgbValues[4];
  WCHAR destinationProfile[128];
  WCHAR defaultColorConfig[128];
  WCHAR deviceLinkProfiles[3][128];
  LONG engineScreen[8];
};
static_assert(offsetof(ColorConfigBlock, toneCurveCount) == 2084);
static_assert(offsetof(ColorConfigBlock, profilesA) == 53488);
static_assert(offsetof(ColorConfigBlock, defaultToneCurve) == 72700);
static_assert(sizeof(ColorConfigBlock) == 75316);

#pragma pack(pop)

// The print-path status block: one global allocation, the header then `count` entries.
struct PrinterStatusBlock {
  PrinterStatusEntry* entries;  // the first entry, right after the header
  LONG count;
};

// The overlay list block: the header then `count` entries.
struct DeviceOverlayList {
  LONG count;
  DeviceOverlayEntry* entries;
};

// The profile lists block: the header then the entries of list 0, list 1 and list 2.
struct DeviceProfileLists {
  struct {
    LONG count;
    DeviceProfileEntry* entries;
  } lists[3];
};

// The bounds of the walks behind the overlay and profile lists: the rows asked at most (a table
// that has not ended there gives its rows up to it with last error ERROR_MORE_DATA) and the time
// a walk may take (past it the walk gives no block, last error ERROR_TIMEOUT).
constexpr LONG kDeviceTableMaxRows = 32767;
constexpr DWORD kDeviceTableWalkMs = 30000;

// The keywords a tray keeps when nothing is known of it.
#define TRAY_SIZE_UNKNOWN "MediaTypeList_Size_Unknown"
#define TRAY_ORIENT_UNKNOWN "MediaTypeList_Orient_Unknown"
#define TRAY_TYPE_UNKNOWN "MediaTypeList_Type_Unknown"
#define TRAY_WEIGHT_UNKNOWN "MediaTypeList_Weight_Unknown"
#define TRAY_COLOR_UNKNOWN "MediaTypeList_Color_Unknown"
#define TRAY_HOLE_UNKNOWN "MediaTypeList_Hole_Unknown"
