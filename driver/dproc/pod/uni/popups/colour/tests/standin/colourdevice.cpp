// A device library stand-in for the colour-list refresh: the printer's address, whether it
// answers and its colour-configuration status record, read at every call from the small file
// named by the environment variable QXV_COLOUR_ANSWERS. Lines:
//   address TEXT     the printer's address (none: the address query fails)
//   silent           the printer answers the information query with "nothing to report"
//   unreachable      every query fails
//   status PATH      the status record (75,316 bytes, as colour_status.py writes it); none: the
//                    status query fails
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define STANDIN extern "C" __attribute__((visibility("default")))

namespace {

constexpr size_t kStatusBytes = 75316;

struct Answers {
  std::string address, status;
  bool silent = false, unreachable = false;
};

Answers Read() {
  Answers a;
  const char* path = std::getenv("QXV_COLOUR_ANSWERS");
  FILE* f = path ? std::fopen(path, "r") : nullptr;
  if (!f) return a;
  char line[1024];
  while (std::fgets(line, sizeof line, f)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    const size_t space = s.find(' ');
    const std::string word = s.substr(0, space), rest = space == std::string::npos ? "" : s.substr(space + 1);
    if (word == "address") a.address = rest;
    else if (word == "status") a.status = rest;
    else if (word == "silent") a.silent = true;
    else if (word == "unreachable") a.unreachable = true;
  }
  std::fclose(f);
  return a;
}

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

STANDIN int32_t DDProc_GetPrinterInfo_MIB(const char* address, uint32_t* found, int32_t, void*, int32_t, void*) {
  Answers a = Read();
  if (!address || a.unreachable) return 0;
  if (found) *found = a.silent ? 0 : 1;
  return 1;
}

STANDIN int32_t DDProc_ColorConfigStatus(const char* address, void* record) {
  Answers a = Read();
  if (!address || !record || a.unreachable || a.status.empty()) return 0;
  FILE* f = std::fopen(a.status.c_str(), "rb");
  if (!f) return 0;
  const size_t read = std::fread(record, 1, kStatusBytes, f);
  std::fclose(f);
  return read == kStatusBytes;
}
