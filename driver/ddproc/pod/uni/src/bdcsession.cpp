/*
 * Runs the conversation with the device library and owns what comes back. Opening binds the
 * library and prepares a connection record; QueryCommInfo then adds the communication value, so it
 * belongs before the queries that pass that record. List answers are fetched in two calls, one for
 * the count and one for the records, and fixed answers in one. Most answers live in global memory
 * held by the session, are replaced when the same query is repeated and are freed on closing. The
 * read helpers decode the raw records within their bounds.
 */
#include "bdcsession.h"

#include <cstring>

#include "ddprocstate.h"
#include "winmem.h"
#include "wstr.h"

namespace {

// The most records one list answer may hold, whatever count the device reports.
constexpr LONG kMaxListRecords = 65535;
// Limits on the records kept from three of the lists. They are applied after the library has
// answered, so the buffer is still sized by the reported count.
constexpr LONG kMaxPaperProfiles = 500, kMaxToneCurves = 50, kMaxColorConfigs = 8;

// Clearing the pointer makes a second call harmless, which both a repeated query and the closing
// of a session rely on.
void FreeList(BdcList* l) {
  if (l->data) GlobalFree(l->data);
  l->data = nullptr;
  l->count = 0;
}

void FreeBlock(BdcBlock* b) {
  if (b->data) GlobalFree(b->data);
  b->data = nullptr;
  b->size = 0;
}

// A negative result is a failure in any case, BDC_FAILED only for device calls. Other results
// pass, even when they are not BDC_OK.
bool Failed(int result, bool deviceCall) { return result < 0 || (deviceCall && result == BDC_FAILED); }

// The two-step list question. `strict`: only result 0 is accepted on the second call.
BOOL QueryList(BdcSession* s, FARPROC entry, size_t recordSize, BdcList* out, bool strict, LONG cap,
               const int32_t* level = nullptr) {
  // The old answer goes first, so a repeated query does not leak and a failed one leaves an empty
  // list instead of stale records.
  FreeList(out);
  out->recordSize = recordSize;
  if (!entry) return FALSE;
  auto call = [&](int32_t* count, void* buffer) {
    // The status is preset before each call and copied afterwards, so lastStatus belongs to the
    // latest call, even one that failed.
    s->status = 1;
    // A level is given only for the input trays, whose entry point takes one more argument than
    // the other lists.
    int r = level ? reinterpret_cast<BdcTrayListProc>(entry)(&s->connection, count, *level, &s->status, buffer)
                  : reinterpret_cast<BdcListProc>(entry)(&s->connection, count, &s->status, buffer);
    s->lastStatus = s->status;
    return r;
  };
  int32_t count = 0;
  int r = call(&count, nullptr);
  // An empty list also returns FALSE, so callers cannot tell "no records" from a failed question
  // by the result.
  if (r < 0 || count <= 0) return FALSE;
  // Bounds the allocation: a reported count of 70000 gets a buffer for 65535 records.
  int32_t room = count > kMaxListRecords ? kMaxListRecords : count;
  BYTE* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<size_t>(room) * recordSize));
  if (!buffer) return FALSE;
  // The count goes in as the room available and comes back as the number of records, which is
  // checked again below.
  int32_t filled = room;
  r = call(&filled, buffer);
  if (r < 0 || r == BDC_FAILED || (strict && r != BDC_OK) || filled < 0) {
    GlobalFree(buffer);
    return FALSE;
  }
  // A second answer that reports more records than there is room for keeps only the room.
  if (filled > room) filled = room;
  // A cap of 0 means none. With a cap of 500, an answer of 600 records keeps the first 500 and the
  // block stays at its full size.
  if (cap && filled > cap) filled = cap;
  out->data = buffer;
  out->count = filled;
  return TRUE;
}

// Fetches one record of known size. A selector query passes an extra 1 to the entry point. A
// lenient query accepts any result that Failed lets through, the others only BDC_OK.
BOOL QueryFixed(BdcSession* s, FARPROC entry, size_t size, BdcBlock* out, bool selector, bool lenient) {
  FreeBlock(out);
  if (!entry) return FALSE;
  // GPTR zeroes the block, so bytes the library leaves unwritten read as 0.
  BYTE* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
  if (!buffer) return FALSE;
  s->status = 1;
  int r = selector ? reinterpret_cast<BdcSelectorProc>(entry)(&s->connection, 1, &s->status, buffer)
                   : reinterpret_cast<BdcFixedProc>(entry)(&s->connection, &s->status, buffer);
  s->lastStatus = s->status;
  bool ok = lenient ? !Failed(r, true) : r == BDC_OK;
  if (!ok) {
    GlobalFree(buffer);
    return FALSE;
  }
  out->data = buffer;
  out->size = size;
  return TRUE;
}

}  // namespace

BdcSession* OpenBdcSession(LPCSTR address, LPCSTR secondText, LPCSTR community, const char16_t* folder,
                           const char16_t* name) {
  if (!address || !folder || !name || std::strlen(address) > kBdcMaxAddress) return nullptr;
  // Zeroed memory is what makes the lists and blocks start out empty, so that freeing them is
  // valid even if they were never queried.
  BdcSession* s = static_cast<BdcSession*>(GlobalAlloc(GPTR, sizeof(BdcSession)));
  if (!s) return nullptr;
  // A failed bind has already released its module and cleared the table, so only the session
  // itself is left to free.
  if (!BindBdcApiTable(&s->api, folder, name)) {
    GlobalFree(s);
    return nullptr;
  }
  s->status = s->value1 = s->value2 = 1;
  lstrcpynA(s->address, address, sizeof s->address);
  // The copy cuts longer texts to fit and terminates them: 63 characters here, 31 for the
  // community.
  lstrcpynA(s->secondText, secondText ? secondText : "", sizeof s->secondText);
  lstrcpynA(s->community, community ? community : "", sizeof s->community);
  s->connection.one0 = s->value1;
  s->connection.one1 = s->value2;
  // Copies whole arrays with their terminators, so the connection's fields must be at least as
  // large as the session's: 64, 64 and 32 bytes.
  std::memcpy(s->connection.address, s->address, sizeof s->address);
  // Stays 0 until QueryCommInfo succeeds.
  s->connection.communication = 0;
  std::memcpy(s->connection.secondText, s->secondText, sizeof s->secondText);
  std::memcpy(s->connection.community, s->community, sizeof s->community);
  return s;
}

// The answers were allocated in this module, so they can be freed after the library is gone. A
// list or block added to BdcSession must be added here too, or it leaks.
BOOL CloseBdcSession(BdcSession* s) {
  if (!s) return FALSE;
  UnbindBdcApiTable(&s->api);
  for (BdcList* l : {&s->firmware, &s->memory, &s->options, &s->inputTrays, &s->customPapers, &s->entryPapers,
                     &s->paperProfiles, &s->outputTrays, &s->finishers, &s->cmProfiles, &s->toneCurves,
                     &s->colorConfigs})
    FreeList(l);
  for (BdcBlock* b : {&s->mediaPath, &s->fullBleed, &s->toneCurveDefault, &s->colorConfigDefaults, &s->deviceLink,
                      &s->defaultRgb, &s->destination, &s->defaultColorConfig, &s->engineScreen})
    FreeBlock(b);
  GlobalFree(s);
  return TRUE;
}

BdcSession* OpenDeviceSession(LPCSTR address) {
  std::u16string folder = LibraryFolder();
  if (folder.empty()) return nullptr;
  return OpenBdcSession(address, nullptr, "public", folder.c_str(), u"QXVLIBWB.DLL");
}

BOOL QueryLibVersion(BdcSession* s) {
  s->status = 1;
  int r = reinterpret_cast<BdcLibVersionProc>(s->api.BdcGetLibVersion)(&s->status, s->libVersion);
  s->lastStatus = s->status;
  // Only a negative result fails here; BDC_FAILED gets no separate test as it does for device
  // calls.
  return r >= 0;
}

BOOL QueryCommInfo(BdcSession* s) {
  s->status = 1;
  // Passes the bare address, because the connection record is not complete until this answer
  // supplies its communication value.
  int r = reinterpret_cast<BdcCommInfoProc>(s->api.BdcGetDevCommInfo)(s->address, &s->status, s->commInfo);
  s->lastStatus = s->status;
  if (Failed(r, true)) return FALSE;
  s->connection.communication = ReadInt32(s->commInfo, sizeof s->commInfo, bdc::kCommValueAt);
  return TRUE;
}

BOOL QueryDevName(BdcSession* s) {
  s->status = 1;
  int r = reinterpret_cast<BdcSelectorProc>(s->api.BdcGetDevNameEx)(&s->connection, 2, &s->status, s->devName);
  s->lastStatus = s->status;
  return !Failed(r, true);
}

BOOL QueryFirmware(BdcSession* s) {
  return QueryList(s, s->api.BdcGetDevFirmwareVersion, bdc::kFirmwareSize, &s->firmware, false, 0);
}
BOOL QueryMemory(BdcSession* s) {
  return QueryList(s, s->api.BdcGetDevMemoryCapacity, bdc::kMemorySize, &s->memory, false, 0);
}
BOOL QueryOptions(BdcSession* s) {
  return QueryList(s, s->api.BdcGetDevOptionInfo, bdc::kOptionSize, &s->options, false, 0);
}
BOOL QueryInputTrays(BdcSession* s, int32_t level) {
  // The record size has to agree with the level given to the library, as it is used both to size
  // the buffer and to step through it. Any level but 3 gets the level 2 size.
  size_t size = level == 3 ? bdc::kTrayLevel3Size : bdc::kTrayLevel2Size;
  return QueryList(s, s->api.BdcGetDevInputTrayInfoEx, size, &s->inputTrays, false, 0, &level);
}
BOOL QueryOutputTrays(BdcSession* s) {
  return QueryList(s, s->api.BdcGetDevOutputTrayInfo, bdc::kOutputTraySize, &s->outputTrays, false, 0);
}
BOOL QueryFinishers(BdcSession* s) {
  return QueryList(s, s->api.BdcGetDevFinisherInfo, bdc::kFinisherSize, &s->finishers, false, 0);
}
BOOL QueryEntryPapers(BdcSession* s) {
  return QueryList(s, s->api.BdcGetDevEntryPaperName, bdc::kEntryPaperSize, &s->entryPapers, false, 0);
}
BOOL QueryCustomPapers(BdcSession* s) {
  return QueryList(s, s->api.BdcGetDevEntryCustomPaper, bdc::kCustomPaperSize, &s->customPapers, false, 0);
}
BOOL QueryPaperProfiles(BdcSession* s) {
  // Strict: the second call must return exactly BDC_OK, and the number kept is capped.
  return QueryList(s, s->api.BdcGetDevPaperProfileInfo, bdc::kPaperProfileSize, &s->paperProfiles, true,
                   kMaxPaperProfiles);
}
BOOL QueryCMProfiles(BdcSession* s) {
  return QueryList(s, s->api.BdcGetDevCMProfileInfo, bdc::kCMProfileSize, &s->cmProfiles, true, 0);
}
BOOL QueryToneCurves(BdcSession* s) {
  return QueryList(s, s->api.BdcGetDevToneCurveInfo, bdc::kToneCurveSize, &s->toneCurves, true, kMaxToneCurves);
}
BOOL QueryColorConfigs(BdcSession* s) {
  return QueryList(s, s->api.BdcGetDevColorConfigInfo, bdc::kColorConfigSize, &s->colorConfigs, true,
                   kMaxColorConfigs);
}

BOOL QueryMediaPath(BdcSession* s) {
  // Lenient, like the full-bleed query below; the remaining fixed queries insist on BDC_OK.
  return QueryFixed(s, s->api.BdcGetDevMediaPathInfo, bdc::kMediaPathSize, &s->mediaPath, false, true);
}
BOOL QueryFullBleed(BdcSession* s) {
  return QueryFixed(s, s->api.BdcGetDevFullBleedInfo, bdc::kFullBleedSize, &s->fullBleed, false, true);
}
BOOL QueryToneCurveDefault(BdcSession* s) {
  return QueryFixed(s, s->api.BdcGetDevToneCurveDefInfo, bdc::kToneCurveDefaultSize, &s->toneCurveDefault, true,
                    false);
}
BOOL QueryColorConfigDefaults(BdcSession* s) {
  return QueryFixed(s, s->api.BdcGetDevCCDefaultInfo, bdc::kColorConfigDefaultsSize, &s->colorConfigDefaults, true,
                    false);
}
BOOL QueryDeviceLink(BdcSession* s) {
  return QueryFixed(s, s->api.BdcGetCPDevLinkInfo, bdc::kDeviceLinkSize, &s->deviceLink, true, false);
}
BOOL QueryDefaultRgb(BdcSession* s) {
  return QueryFixed(s, s->api.BdcGetDevCPRGBDefProfileInfo, bdc::kDefaultRgbSize, &s->defaultRgb, false, false);
}
BOOL QueryDestination(BdcSession* s) {
  return QueryFixed(s, s->api.BdcGetDevCPDestProfileInfo, bdc::kDestinationSize, &s->destination, false, false);
}
BOOL QueryDefaultColorConfig(BdcSession* s) {
  return QueryFixed(s, s->api.BdcGetDevColorConfigDefInfo, bdc::kDefaultColorConfigSize, &s->defaultColorConfig,
                    false, false);
}
BOOL QueryEngineScreen(BdcSession* s) {
  return QueryFixed(s, s->api.BdcGetDevEngineScreenInfo, bdc::kEngineScreenSize, &s->engineScreen, true, false);
}

int32_t ReadInt32(const BYTE* record, size_t size, size_t at) {
  if (!record || at + 4 > size) return 0;
  // Each byte is widened to unsigned before its shift, so a high top byte does not overflow a
  // signed int. Bytes 01 02 00 00 give 513.
  return static_cast<int32_t>(static_cast<uint32_t>(record[at]) | static_cast<uint32_t>(record[at + 1]) << 8 |
                              static_cast<uint32_t>(record[at + 2]) << 16 | static_cast<uint32_t>(record[at + 3]) << 24);
}

int32_t ReadInt16(const BYTE* record, size_t size, size_t at) {
  if (!record || at + 2 > size) return 0;
  // The result is signed: bytes 30 B8 give -18384, so callers that want 47152 mask it with 0xFFFF.
  return static_cast<int16_t>(static_cast<uint16_t>(record[at] | record[at + 1] << 8));
}

void ReadWide(const BYTE* record, size_t size, size_t at, size_t chars, WCHAR* dest, size_t destChars) {
  if (!destChars) return;
  size_t n = 0;
  // Stops at whichever comes first: room for the terminator, the field's length, the record's end
  // or a zero character. In a record of 10 bytes, a text at 6 yields at most two characters.
  while (n + 1 < destChars && n < chars && record && at + 2 * n + 2 <= size) {
    WCHAR c = static_cast<WCHAR>(record[at + 2 * n] | record[at + 2 * n + 1] << 8);
    if (!c) break;
    dest[n++] = c;
  }
  dest[n] = 0;
}

void ReadNarrow(const BYTE* record, size_t size, size_t at, size_t chars, CHAR* dest, size_t destChars) {
  if (!destChars) return;
  size_t n = 0;
  // The same limits as ReadWide, counted in single bytes; a null record gives an empty text.
  while (n + 1 < destChars && n < chars && record && at + n < size && record[at + n]) {
    dest[n] = static_cast<CHAR>(record[at + n]);
    ++n;
  }
  dest[n] = 0;
}
