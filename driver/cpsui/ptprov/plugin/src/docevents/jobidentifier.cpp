/*
 * Builds a job identifier by joining a machine part and a time part, each formatted into its own
 * zeroed heap block before anything reaches the caller's buffer. The Netbios and clock functions
 * are reached through a record of pointers, either passed in by the caller or bound and released
 * separately for each part. A machine part can always be made, because random digits stand in for
 * an unreadable adapter address. The time part has no such substitute, so missing system functions
 * make the whole identifier fail.
 */
#include "jobidentifier.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "ntsecapi.h"
#include "winnls.h"

namespace {

constexpr DWORD kEnumBufferSize = 256;
constexpr DWORD kStatusBufferSize = 600;

// A zero-filled block from the process heap, freed on every path.
struct HeapBlock {
  explicit HeapBlock(SIZE_T size) : p(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size)) {}
  ~HeapBlock() {
    if (p) HeapFree(GetProcessHeap(), 0, p);
  }
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  template <class T>
  T* As() const {
    return static_cast<T*>(p);
  }
  void* p;
};

// A record bound for one part of the identifier and released when the part is made.
struct BoundApis {
  BoundApis() { InitJobIdApis(&apis); }
  ~BoundApis() { ReleaseJobIdApis(&apis); }
  BoundApis(const BoundApis&) = delete;
  BoundApis& operator=(const BoundApis&) = delete;
  JobIdApis apis;
};

// All three entries must be bound, although the time part calls only getSystemTime.
bool Usable(const JobIdApis& apis) { return apis.netbios && apis.getLocalTime && apis.getSystemTime; }

// Runs one command in a zeroed control block and returns its code. A call name is copied as
// exactly NCBNAMSZ bytes, without a terminator.
UCHAR Send(const JobIdApis& apis, UCHAR command, UCHAR lana, BYTE* buffer, WORD length, const char* callName) {
  NCB ncb;
  std::memset(&ncb, 0, sizeof ncb);
  ncb.ncb_command = command;
  ncb.ncb_buffer = buffer;
  ncb.ncb_length = length;
  if (callName) std::memcpy(ncb.ncb_callname, callName, NCBNAMSZ);
  ncb.ncb_lana_num = lana;
  return apis.netbios(&ncb);
}

DWORD RandomValue() {
  DWORD value = 0;
  if (!RtlGenRandom(&value, sizeof value)) {
    // Without the random source the identifier still differs between machines and moments.
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    value = (DWORD)counter.QuadPart ^ (DWORD)(counter.QuadPart >> 32) ^ GetCurrentProcessId();
  }
  return value;
}

bool MachinePart(const JobIdApis* fixed, WCHAR out[13]) {
  BYTE address[6];
  bool read = false;
  if (fixed) {
    read = ReadAdapterAddress(*fixed, address);
  } else if (!GetModuleHandleW(u"netapi32.dll")) {
    BoundApis bound;
    read = ReadAdapterAddress(bound.apis, address);
  }
  // The random source is used only when no address was read.
  FormatMachinePart(read ? address : nullptr, read ? 0 : RandomValue(), out);
  return true;
}

bool TimePart(const JobIdApis* fixed, WCHAR out[15]) {
  SYSTEMTIME now{};
  if (fixed) {
    if (!Usable(*fixed)) return false;
    fixed->getSystemTime(&now);
  } else {
    BoundApis bound;
    if (!Usable(bound.apis)) return false;
    bound.apis.getSystemTime(&now);
  }
  FormatTimePart(now, out);
  return true;
}

}  // namespace

int InitJobIdApis(JobIdApis* apis) {
  if (!apis) return (int)sizeof(JobIdApis);
  std::memset(apis, 0, sizeof *apis);
  apis->netapi = LoadLibraryW(u"netapi32.dll");
  if (apis->netapi) apis->netbios = reinterpret_cast<NetbiosProc>(GetProcAddress(apis->netapi, "Netbios"));
  apis->kernel = LoadLibraryW(u"Kernel32.dll");
  if (apis->kernel) {
    apis->getLocalTime = reinterpret_cast<SystemTimeProc>(GetProcAddress(apis->kernel, "GetLocalTime"));
    apis->getSystemTime = reinterpret_cast<SystemTimeProc>(GetProcAddress(apis->kernel, "GetSystemTime"));
  }
  return 1;
}

void ReleaseJobIdApis(JobIdApis* apis) {
  if (!apis) return;
  if (apis->netapi) FreeLibrary(apis->netapi);
  if (apis->kernel) FreeLibrary(apis->kernel);
  // Clearing the handles means a second release finds nothing to free.
  std::memset(apis, 0, sizeof *apis);
}

bool ReadAdapterAddress(const JobIdApis& apis, BYTE address[6]) {
  if (!apis.netbios || !apis.getLocalTime) return false;
  BYTE lanas[kEnumBufferSize] = {};
  if (Send(apis, NCBENUM, 0, lanas, sizeof lanas, nullptr) != NRC_GOODRET) return false;
  // Byte 0 holds the number of LANAs and the numbers start at index 1. Even a count of 255 stays
  // inside the 256 bytes; a count of 0 skips the loop and returns false.
  const int count = std::min<int>(lanas[0], (int)sizeof lanas - 1);
  std::sort(lanas + 1, lanas + 1 + count);
  static const char kAnyName[NCBNAMSZ + 1] = "*              ";
  for (int i = 1; i <= count; ++i) {
    // NetBIOS wants a LANA reset before other commands are sent to it.
    if (Send(apis, NCBRESET, lanas[i], nullptr, 0, nullptr) != NRC_GOODRET) return false;
    BYTE status[kStatusBufferSize] = {};
    if (Send(apis, NCBASTAT, lanas[i], status, sizeof status, kAnyName) == NRC_GOODRET) {
      // An adapter status begins with the six-byte hardware address; `address` is written nowhere
      // else, so a failure leaves it untouched.
      std::memcpy(address, status, 6);
      return true;
    }
  }
  return false;
}

// Either form fills 12 digits and the terminator. A random value of 0x12345678 keeps its low 24
// bits and gives "ACDE48345678".
void FormatMachinePart(const BYTE* a, DWORD random, WCHAR out[13]) {
  if (a)
    StringCchPrintfW(out, 13, u"%02X%02X%02X%02X%02X%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
  else
    StringCchPrintfW(out, 13, u"ACDE48%06X", random & 0xFFFFFFu);
}

// The fields are printed in hexadecimal, not as decimal digits: 31 December, 23:59:58.999 becomes
// "0C1F173B3A03E7". The year is not part of it.
void FormatTimePart(const SYSTEMTIME& t, WCHAR out[15]) {
  StringCchPrintfW(out, 15, u"%02X%02X%02X%02X%02X%04X", t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
                   t.wMilliseconds);
}

int MakeJobId(WCHAR* buffer, DWORD count, const JobIdApis* fixed) {
  if (!buffer || count == 0) return 0;
  // Sizes are in bytes: 32, 13 and 15 wide characters, enough for 26, 12 and 14 digits with their
  // terminators.
  HeapBlock joined(64), machine(26), time(30);
  if (!joined.p || !machine.p || !time.p) return 0;
  if (!MachinePart(fixed, machine.As<WCHAR>()) || !TimePart(fixed, time.As<WCHAR>())) return 0;
  StringCchPrintfW(joined.As<WCHAR>(), 32, u"%s%s", machine.As<WCHAR>(), time.As<WCHAR>());
  // A short buffer gets a truncated but terminated identifier; a count of 13 leaves just the
  // machine part.
  lstrcpynW(buffer, joined.As<WCHAR>(), (int)count);
  return 1;
}

int MakeJobIdText(WCHAR wide[kJobIdChars + 1], char narrow[kJobIdChars + 1], const JobIdApis* fixed) {
  WCHAR id[kJobIdChars + 1] = {};
  if (!MakeJobId(id, kJobIdChars + 1, fixed)) return 1;
  if (wide) std::memcpy(wide, id, sizeof id);
  if (narrow) {
    char text[kJobIdChars + 1] = {};
    const int length = (int)std::min<size_t>(wcslen(id), kJobIdChars);
    const int written = WideCharToMultiByte(CP_ACP, 0, id, length, text, kJobIdChars, nullptr, nullptr);
    // With an explicit length the conversion adds no terminator, so it is set here; a failed
    // conversion gives an empty string.
    text[written > 0 ? written : 0] = 0;
    std::memcpy(narrow, text, sizeof text);
  }
  return 1;
}
