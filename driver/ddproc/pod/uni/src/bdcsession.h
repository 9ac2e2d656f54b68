// One session with the bidirectional device-information library: the binding, the connection
// record and the answers collected, all inside one export call.
#pragma once

#include <cstdint>

#include "bdcapi.h"
#include "windows.h"

// A list answer: records of a fixed size in one block.
struct BdcList {
  BYTE* data;
  LONG count;
  size_t recordSize;
  const BYTE* Record(LONG i) const { return data + static_cast<size_t>(i) * recordSize; }
};

// A fixed-size answer.
struct BdcBlock {
  BYTE* data;
  size_t size;
};

struct BdcSession {
  BdcApiTable api;
  int32_t status, value1, value2;
  CHAR address[64];
  CHAR secondText[64];
  CHAR community[32];
  BdcConnection connection;
  int32_t libVersion[4];
  BYTE commInfo[336];
  BYTE devName[836];
  BdcList firmware, memory, options, inputTrays, customPapers, entryPapers, paperProfiles, outputTrays, finishers;
  BdcBlock mediaPath;
  int32_t lastStatus;
  BdcBlock fullBleed, toneCurveDefault, colorConfigDefaults, deviceLink, defaultRgb, destination,
      defaultColorConfig, engineScreen;
  BdcList cmProfiles, toneCurves, colorConfigs;
};

// The longest address the connection record holds.
constexpr size_t kBdcMaxAddress = 63;

// Null for a null or too long address, or when the library does not bind.
BdcSession* OpenBdcSession(LPCSTR address, LPCSTR secondText, LPCSTR community, const char16_t* folder,
                           const char16_t* name);
BOOL CloseBdcSession(BdcSession* session);
// The session of one export call for an address: the library folder and "public".
BdcSession* OpenDeviceSession(LPCSTR address);

// The queries; each answers 1/0 and keeps the call's status value.
BOOL QueryLibVersion(BdcSession* s);
BOOL QueryCommInfo(BdcSession* s);
BOOL QueryDevName(BdcSession* s);
BOOL QueryFirmware(BdcSession* s);
BOOL QueryMemory(BdcSession* s);
BOOL QueryOptions(BdcSession* s);
BOOL QueryInputTrays(BdcSession* s, int32_t level);
BOOL QueryOutputTrays(BdcSession* s);
BOOL QueryMediaPath(BdcSession* s);
BOOL QueryFinishers(BdcSession* s);
BOOL QueryEntryPapers(BdcSession* s);
BOOL QueryCustomPapers(BdcSession* s);
BOOL QueryPaperProfiles(BdcSession* s);
BOOL QueryFullBleed(BdcSession* s);
BOOL QueryToneCurveDefault(BdcSession* s);
BOOL QueryColorConfigDefaults(BdcSession* s);
BOOL QueryDeviceLink(BdcSession* s);
BOOL QueryDefaultRgb(BdcSession* s);
BOOL QueryDestination(BdcSession* s);
BOOL QueryDefaultColorConfig(BdcSession* s);
BOOL QueryCMProfiles(BdcSession* s);
BOOL QueryToneCurves(BdcSession* s);
BOOL QueryColorConfigs(BdcSession* s);
BOOL QueryEngineScreen(BdcSession* s);

// Little-endian reads inside a record of known size; 0 past its end.
int32_t ReadInt32(const BYTE* record, size_t size, size_t at);
int32_t ReadInt16(const BYTE* record, size_t size, size_t at);
// A wide text of at most `chars` characters from `at`, bounded by the record.
void ReadWide(const BYTE* record, size_t size, size_t at, size_t chars, WCHAR* dest, size_t destChars);
void ReadNarrow(const BYTE* record, size_t size, size_t at, size_t chars, CHAR* dest, size_t destChars);
