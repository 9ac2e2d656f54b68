// The bidirectional device-information library QXVLIBWB as its callers bind it: the 36 entry
// points, the connection record handed to every per-device call, and the byte layouts of the
// records it answers. The library and the device services both read the layouts from here.
#pragma once

#include <cstddef>
#include <cstdint>

// Results: negative is a failure; for the per-device calls 1 is a failure too; 0 is success.
#define BDC_OK 0
#define BDC_FAILED 1
#define BDC_ERROR (-1)

#pragma pack(push, 1)
// The 428-byte connection record handed as first argument to every per-device call.
struct BdcConnection {
  int32_t one0;             // 1
  int32_t one1;             // 1
  char address[64];         // ANSI, NUL-terminated
  int32_t communication;    // 0 at open, then byte 72 of the communication information
  uint8_t zero[256];
  char secondText[64];      // empty
  char community[32];       // "public"
};
#pragma pack(pop)
static_assert(sizeof(BdcConnection) == 428);
static_assert(offsetof(BdcConnection, communication) == 72);
static_assert(offsetof(BdcConnection, secondText) == 332);
static_assert(offsetof(BdcConnection, community) == 396);

// Record sizes and the byte offsets inside them. Texts named "wide" are UTF-16, NUL-terminated
// when shorter than their field.
namespace bdc {

constexpr size_t kLibVersionSize = 16;
constexpr size_t kCommInfoSize = 336;
constexpr size_t kCommValueAt = 72;
constexpr size_t kDevNameSize = 836;
constexpr size_t kDevNameOidAt = 324;       // up to 256 16-bit components, ended by 0
constexpr size_t kDevNameOidComponents = 256;

constexpr size_t kFirmwareSize = 132;
constexpr size_t kMemorySize = 12;
constexpr size_t kMemoryKindAt = 8;         // int32; 3 is the memory the driver looks for

constexpr size_t kOptionSize = 76;
constexpr size_t kOptionTypeAt = 0;         // int32 unit type
constexpr size_t kOptionClassAt = 4;        // int32 unit class
constexpr size_t kOptionNameAt = 8;         // char[68] unit name
constexpr size_t kOptionNameSize = 68;

constexpr size_t kTrayLevel2Size = 556;
constexpr size_t kTrayLevel3Size = 316;
constexpr size_t kTrayNumberAt = 0;         // int32 device tray number
constexpr size_t kTraySizeCodeAt = 12;      // int16
constexpr size_t kTrayMediaTypeAt = 16;     // int32
constexpr size_t kTrayStateAt = 20;         // int16
constexpr size_t kTrayOrientationAt = 88;   // int32
constexpr size_t kTrayWeightAt = 92;        // int32
constexpr size_t kTrayColourAt = 96;        // int32
constexpr size_t kTrayHoleAt = 100;         // int32
constexpr size_t kTrayThirdCodeAt = 104;    // int32
constexpr size_t kTrayNameAt = 172;         // level 2: wide[128]
constexpr size_t kTrayTextAt = 428;         // level 2: char[128]
constexpr size_t kTrayWeightUnitAt = 180;   // level 3: int32
constexpr size_t kTrayProfileNameAt = 184;  // level 3: wide[64]
constexpr size_t kTrayProfileNumberAt = 312;  // level 3: int32

constexpr size_t kCustomPaperSize = 144;    // entry number @4, char[128] name @8, int32 @136, @140
constexpr size_t kEntryPaperSize = 280;     // number @4, wide[128] name @8, four codes @264..276
constexpr size_t kPaperProfileSize = 168;   // number @4, wide[64] name @8, codes @136..164
constexpr size_t kOutputTraySize = 144;
constexpr size_t kMediaPathSize = 8;        // second int32: 0 or 1
constexpr size_t kFinisherSize = 140;       // int32 @136: capability bits
constexpr size_t kFinisherBitsAt = 136;
constexpr size_t kFullBleedSize = 8;        // second int32: 2 when post cards print full bleed
constexpr size_t kToneCurveDefaultSize = 1028;  // wide name @4
constexpr size_t kColorConfigDefaultsSize = 12;  // int32 @4, @8
constexpr size_t kDeviceLinkSize = 772;     // wide[128] names @4, @260, @516
constexpr size_t kDefaultRgbSize = 276;     // wide[128] name @4, int32 @260..272
constexpr size_t kDestinationSize = 260;    // wide[128] name @4
constexpr size_t kDefaultColorConfigSize = 260;  // wide[128] name @4
constexpr size_t kCMProfileSize = 140;      // wide[64] name @4, int32 class @132, kind @136
constexpr size_t kToneCurveSize = 264;      // id @4, wide[128] name @8
constexpr size_t kColorConfigSize = 264;    // id @4, wide[128] name @8
constexpr size_t kEngineScreenSize = 36;    // eight int32 @4..35

}  // namespace bdc

// The 36 entry points in the order the device services bind them.
#define QXVLIBWB_ENTRY_POINTS(X) \
  X(BdcGetLibVersion)            \
  X(BdcGetDevIpAddress)          \
  X(BdcGetDevCommInfo)           \
  X(BdcGetDevName)               \
  X(BdcGetDevNameEx)             \
  X(BdcGetDevMemoryCapacity)     \
  X(BdcGetDevFirmwareVersion)    \
  X(BdcGetDevOptionInfo)         \
  X(BdcGetDevInputTrayInfo)      \
  X(BdcGetDevInputTrayInfoEx)    \
  X(BdcGetDevEntryPaperName)     \
  X(BdcGetDevEntryCustomPaper)   \
  X(BdcGetDevPaperProfileInfo)   \
  X(BdcGetDevOutputTrayInfo)     \
  X(BdcGetDevMediaPathInfo)      \
  X(BdcGetDevFinisherInfo)       \
  X(BdcGetDevStatus)             \
  X(BdcBeginDevEventNotify)      \
  X(BdcEndDevEventNotify)        \
  X(BdcBeginNotifyPrint)         \
  X(BdcGetDevJobHistoryList)     \
  X(BdcEndNotifyPrint)           \
  X(BdcBeginNotifyJobCompletion) \
  X(BdcGetReceiveAddress)        \
  X(BdcEndNotifyJobCompletion)   \
  X(BdcGetDevFullBleedInfo)      \
  X(BdcGetDevToneCurveDefInfo)   \
  X(BdcGetDevCCDefaultInfo)      \
  X(BdcGetCPDevLinkInfo)         \
  X(BdcGetDevCPRGBDefProfileInfo) \
  X(BdcGetDevCPDestProfileInfo)  \
  X(BdcGetDevColorConfigDefInfo) \
  X(BdcGetDevCMProfileInfo)      \
  X(BdcGetDevToneCurveInfo)      \
  X(BdcGetDevColorConfigInfo)    \
  X(BdcGetDevEngineScreenInfo)

// Signatures. "status" is an int32 set to 1 on entry and read back; a list call with a null
// buffer writes the record count, with a buffer of *count records fills at most that many and
// writes how many it filled.
typedef int (*BdcLibVersionProc)(int32_t* status, void* buffer);
typedef int (*BdcCommInfoProc)(const char* address, int32_t* status, void* buffer);
typedef int (*BdcSelectorProc)(BdcConnection* conn, int32_t selector, int32_t* status, void* buffer);
typedef int (*BdcListProc)(BdcConnection* conn, int32_t* count, int32_t* status, void* buffer);
typedef int (*BdcTrayListProc)(BdcConnection* conn, int32_t* count, int32_t level, int32_t* status, void* buffer);
typedef int (*BdcFixedProc)(BdcConnection* conn, int32_t* status, void* buffer);
// The entry points bound and never called by the device services share one shape.
typedef int (*BdcUnusedProc)(BdcConnection* conn, int32_t* status, void* buffer);
