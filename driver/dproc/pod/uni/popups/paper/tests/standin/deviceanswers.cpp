// A stand-in for the device library, copied as QXVDDPRC into a test folder: it answers the
// address, device-information, entry-paper, paper-profile and stop queries from a small data
// file named by the environment variable QXV_DEVICE_ANSWERS, read at every call. Lines:
//   address TEXT                        the printer's address (none: the address query fails)
//   information N                       the answer of the device-information query (default 1)
//   unreachable                         every paper query fails
//   trays-fail                          the tray query fails
//   entry NUMBER|NAME|TYPE|WEIGHT|COLOUR|HOLE
//   profile NUMBER|NAME|TYPE|WEIGHT|UNIT|COLOUR|HOLE|SIZE|WIDTH|LENGTH
//   tray TRAYKEY|ENTRY PAPER NAME       the paper loaded in a tray
//   repeat-entries N / repeat-profiles N   the last entry or profile written N times in all
//   stop WEIGHTCODE                     entry papers of that weight are stopped everywhere
//   no-bidi                             the bidirectional-communication library is not usable
//   option FEATURE|VALUE                the device's answer for an installed option
//   media TRAYKEY|SIZE|ORIENT|TYPE|WEIGHT|COLOUR|HOLE   the media a tray reports
//   supply NAME|KIND|VALUE|COLOUR       the answer for one supply of the consumables request
//   model-unsupported                   the model check fails
//   supplies-fail                       the consumables request fails
// The USB services answer as for a printer on no USB port: no status, nothing supported.
// NAME is UTF-8. The stand-in writes no more records than the room the caller gives (the count
// it passes in) but reports as many as the file lists, as a device with a longer list would.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define STANDIN extern "C" __attribute__((visibility("default")))

namespace {

#pragma pack(push, 1)
struct EntryRecord {
  char number[16];
  char16_t name[128];
  char keys[4][32];
};
struct ProfileRecord {
  int32_t number;
  char16_t name[64];
  char keys[6][32];  // type, weight, unit, colour, hole, size
  int32_t width;
  int32_t length;
};
struct TrayRecord {
  char tray[32];
  char fields[196];
  char16_t trayName[128];
  char rest[904 - 228 - 256];
};
#pragma pack(pop)
static_assert(sizeof(EntryRecord) == 400 && sizeof(ProfileRecord) == 332 && sizeof(TrayRecord) == 904);

struct Answers {
  std::string address;
  long information = 1;
  bool unreachable = false, traysFail = false, noBidi = false, modelUnsupported = false, suppliesFail = false;
  std::vector<std::vector<std::string>> entries, profiles, trays, options, media, supplies;
  long stopWeight = -1;
};

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t bar = s.find('|', start);
    out.push_back(s.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return out;
    start = bar + 1;
  }
}

Answers Read() {
  Answers a;
  const char* path = std::getenv("QXV_DEVICE_ANSWERS");
  FILE* f = path ? std::fopen(path, "r") : nullptr;
  if (!f) return a;
  char line[2048];
  while (std::fgets(line, sizeof line, f)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    size_t space = s.find(' ');
    std::string word = s.substr(0, space), rest = space == std::string::npos ? "" : s.substr(space + 1);
    if (word == "address") a.address = rest;
    else if (word == "information") a.information = std::strtol(rest.c_str(), nullptr, 10);
    else if (word == "unreachable") a.unreachable = true;
    else if (word == "trays-fail") a.traysFail = true;
    else if (word == "entry") a.entries.push_back(Split(rest));
    else if (word == "profile") a.profiles.push_back(Split(rest));
    else if (word == "tray") a.trays.push_back(Split(rest));
    else if (word == "no-bidi") a.noBidi = true;
    else if (word == "option") a.options.push_back(Split(rest));
    else if (word == "media") a.media.push_back(Split(rest));
    else if (word == "supply") a.supplies.push_back(Split(rest));
    else if (word == "model-unsupported") a.modelUnsupported = true;
    else if (word == "supplies-fail") a.suppliesFail = true;
    else if (word == "stop") a.stopWeight = std::strtol(rest.c_str(), nullptr, 10);
    else if (word == "repeat-entries" && !a.entries.empty())
      for (long n = std::strtol(rest.c_str(), nullptr, 10); static_cast<long>(a.entries.size()) < n;)
        a.entries.push_back(a.entries.back());
    else if (word == "repeat-profiles" && !a.profiles.empty())
      for (long n = std::strtol(rest.c_str(), nullptr, 10); static_cast<long>(a.profiles.size()) < n;)
        a.profiles.push_back(a.profiles.back());
  }
  std::fclose(f);
  return a;
}

// UTF-8 to UTF-16 (the test texts are in the basic plane), cut to the field.
void PutWide(char16_t* out, size_t room, const std::string& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size() && n < room;) {
    unsigned c = static_cast<unsigned char>(s[i]);
    unsigned cp = c;
    int extra = c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) cp = c & (extra == 2 ? 0x0F : 0x1F);
    for (int k = 1; k <= extra && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += 1 + extra;
    out[n++] = static_cast<char16_t>(cp);
  }
  // A name that fills its field is written without terminator, as a device may send it.
  if (n < room) out[n] = 0;
}

// A key field filled to its width, without terminator when the key is 32 characters long.
void PutKey(char* out, const std::string& s) { std::memcpy(out, s.data(), s.size() < 32 ? s.size() : 32); }

std::string Field(const std::vector<std::string>& v, size_t i) { return i < v.size() ? v[i] : ""; }

}  // namespace

STANDIN int32_t DDProc_GetPrinterIPAddress(const char16_t*, const void*, char* buffer, uint32_t size,
                                           uint32_t* needed) {
  Answers a = Read();
  if (a.address.empty() || !buffer) return 0;
  if (a.address.size() + 1 > size) {
    if (needed) *needed = static_cast<uint32_t>(a.address.size() + 1);
    return 0;
  }
  std::memcpy(buffer, a.address.c_str(), a.address.size() + 1);
  return 1;
}

STANDIN int32_t DDProc_GetPrinterInfo_MIB(const char* address, uint32_t* found, int32_t, void*, int32_t trayCount,
                                          TrayRecord* trays) {
  Answers a = Read();
  if (!address || a.unreachable) return 0;
  if (trays && trayCount > 0) {
    if (a.traysFail) return 0;
    for (int32_t i = 0; i < trayCount; ++i)
      for (const auto& t : a.trays)
        if (Field(t, 0) == trays[i].tray) PutWide(trays[i].trayName, 128, Field(t, 1));
  }
  if (found) *found = static_cast<uint32_t>(a.information);
  return 1;
}

STANDIN int32_t DDProc_EntryPaperNameStatus(const char* address, int32_t* count, EntryRecord* out) {
  Answers a = Read();
  if (!address || !count || !out || a.unreachable) return 0;
  int32_t n = 0, room = *count > 0 ? *count : 256;
  for (const auto& e : a.entries) {
    if (n >= room) break;
    EntryRecord& r = out[n++];
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.number, Field(e, 0).data(), Field(e, 0).size() < 16 ? Field(e, 0).size() : 16);
    PutWide(r.name, 128, Field(e, 1));
    for (int k = 0; k < 4; ++k) PutKey(r.keys[k], Field(e, 2 + k));
  }
  *count = static_cast<int32_t>(a.entries.size());
  return 1;
}

STANDIN int32_t DDProc_PaperProFileStatus(const char* address, int32_t* count, ProfileRecord* out) {
  Answers a = Read();
  if (!address || !count || !out || a.unreachable) return 0;
  int32_t n = 0, room = *count > 0 ? *count : 500;
  for (const auto& p : a.profiles) {
    if (n >= room) break;
    ProfileRecord& r = out[n++];
    std::memset(&r, 0, sizeof r);
    r.number = static_cast<int32_t>(std::strtol(Field(p, 0).c_str(), nullptr, 10));
    PutWide(r.name, 64, Field(p, 1));
    for (int k = 0; k < 6; ++k) PutKey(r.keys[k], Field(p, 2 + k));
    r.width = static_cast<int32_t>(std::strtol(Field(p, 8).c_str(), nullptr, 10));
    r.length = static_cast<int32_t>(std::strtol(Field(p, 9).c_str(), nullptr, 10));
  }
  *count = static_cast<int32_t>(a.profiles.size());
  return 1;
}

STANDIN int32_t DDProc_CheckStopEntryPaper(int16_t weight, int16_t, int32_t, int32_t, int32_t*, uint8_t, uint8_t) {
  Answers a = Read();
  return a.stopWeight >= 0 && weight == a.stopWeight;
}

struct OptionSlot {
  char feature[32];
  char value[32];
};

STANDIN int32_t MIB_IsAccessOK(const char* address) {
  Answers a = Read();
  return address && address[0] && !a.unreachable;
}

STANDIN int32_t DDProc_IsEnableBdcLib() { return !Read().noBidi; }

STANDIN int32_t DDProc_GetPrinterInfo_MIB2(int32_t, int32_t, const char* address, uint32_t* found, int32_t optionCount,
                                           OptionSlot* options, int32_t trayCount, TrayRecord* trays) {
  Answers a = Read();
  if (!address || a.unreachable) return 0;
  for (int32_t i = 0; options && i < optionCount; ++i)
    for (const auto& o : a.options)
      if (Field(o, 0) == options[i].feature) PutKey(options[i].value, Field(o, 1));
  for (int32_t i = 0; trays && i < trayCount; ++i)
    for (const auto& m : a.media)
      if (Field(m, 0) == trays[i].tray)
        for (int k = 0; k < 6; ++k) PutKey(trays[i].fields + 32 * k, Field(m, 1 + k));
  if (found) *found = static_cast<uint32_t>(a.information);
  return 1;
}

STANDIN void* DDProc_GetPrinterStatus_USB(void*) { return nullptr; }
STANDIN void DDProc_DeletePrinterStatus_USB(void*) {}
STANDIN int32_t DDProc_IsSupportModel_USB(void*, const void*) { return 0; }
STANDIN int32_t DDProc_OptionRequest_USB(void*, const void*, int32_t, void*) { return 0; }
STANDIN int32_t DDProc_InputTrayStatus_USB(void*, const void*, int32_t, void*) { return 0; }
STANDIN int32_t DDProc_InfinitePaperStatus(const char*, int32_t*, void*) { return 0; }
STANDIN int32_t DDProc_FBPostCardStatus(const char*) { return 0; }

struct SupplySlot {
  char name[32];
  int32_t kind;
  int32_t value;
  int32_t colour;
};
static_assert(sizeof(SupplySlot) == 44);

STANDIN int32_t MIB_IsModelOK(const char* address) { return address && !Read().modelUnsupported; }

STANDIN int32_t MIB_MrkSupRequest(const char* address, int32_t count, SupplySlot* rows) {
  Answers a = Read();
  if (!address || !rows || a.unreachable || a.suppliesFail) return 0;
  for (int32_t i = 0; i < count; ++i) {
    rows[i].kind = rows[i].value = rows[i].colour = 0;
    for (const auto& s : a.supplies)
      if (Field(s, 0) == std::string(rows[i].name, strnlen(rows[i].name, 32))) {
        rows[i].kind = static_cast<int32_t>(std::strtol(Field(s, 1).c_str(), nullptr, 10));
        rows[i].value = static_cast<int32_t>(std::strtol(Field(s, 2).c_str(), nullptr, 10));
        rows[i].colour = static_cast<int32_t>(std::strtol(Field(s, 3).c_str(), nullptr, 0));
      }
  }
  return 1;
}
