// The data-file reader: open, bounded reads at absolute offsets, section lookup.
#include "driverdatafile.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD kMaxPathChars = 260;

// Places of the native addresses inside the reserved area (which need not be pointer-aligned).
constexpr size_t kBufferSlot = 0;
constexpr size_t kIndexSlot = 8;

BYTE* BufferOf(const DriverDataFile* file) {
  BYTE* buffer = nullptr;
  if (file->buffer) std::memcpy(&buffer, file->reserved + kBufferSlot, sizeof buffer);
  return buffer;
}

void SetBuffer(DriverDataFile* file, BYTE* buffer) {
  std::memcpy(file->reserved + kBufferSlot, &buffer, sizeof buffer);
  file->buffer = buffer ? 1 : 0;
}

HANDLE HandleOf(const DriverDataFile* file) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(file->file)); }

DriverDataFile* AllocateObject() {
  return static_cast<DriverDataFile*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(DriverDataFile)));
}

// The whole-file buffer is a view of the file when it could be mapped, else a heap block.
void FreeBuffer(BYTE* buffer) {
  if (!buffer) return;
  const DWORD error = GetLastError();
  if (!UnmapViewOfFile(buffer)) HeapFree(GetProcessHeap(), 0, buffer);
  SetLastError(error);
}

void FreeObject(DriverDataFile* file) {
  FreeBuffer(BufferOf(file));
  HeapFree(GetProcessHeap(), 0, file);
}

// Reads `length` bytes at the current position, repeating after short reads; answers the total,
// or -1 when a read fails.
LONG ReadThroughHandle(HANDLE h, BYTE* dest, DWORD length) {
  DWORD total = 0;
  while (total < length) {
    DWORD got = 0;
    if (!ReadFile(h, dest + total, length - total, &got, nullptr)) return -1;
    if (got == 0) break;
    total += got;
  }
  return static_cast<LONG>(total > 0x7FFFFFFFu ? 0x7FFFFFFFu : total);
}

// A read-only view of the file's first `size` bytes, or null when it cannot be mapped (a file
// that shrank below `size` cannot). Only the pages the reads touch are then brought in, and
// none of it is copied.
BYTE* MapWholeFile(HANDLE h, DWORD size) {
  HANDLE mapping = CreateFileMappingW(h, nullptr, PAGE_READONLY, 0, size, nullptr);
  if (!mapping) return nullptr;
  BYTE* view = static_cast<BYTE*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size));
  CloseHandle(mapping);  // the view keeps what it shows
  return view;
}

// Makes the whole file one buffer, mapped or else read; on any failure the object stays
// without a buffer.
void LoadWholeFile(DriverDataFile* file) {
  DWORD high = 0;
  DWORD size = GetFileSize(HandleOf(file), &high);
  if ((size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0 || size == 0) return;
  if (BYTE* view = MapWholeFile(HandleOf(file), size)) {
    SetBuffer(file, view);
    file->size = size;
    return;
  }
  BYTE* buffer = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size));
  if (!buffer) return;
  LONG got = ReadThroughHandle(HandleOf(file), buffer, size);
  if (got < 0) {
    HeapFree(GetProcessHeap(), 0, buffer);
  } else {
    // A file that shrank since its size was taken keeps only what was read.
    SetBuffer(file, buffer);
    file->size = static_cast<DWORD>(got);
  }
  SetFilePointer(HandleOf(file), 0, nullptr, FILE_BEGIN);
}

size_t BoundedLength(const CHAR* s, size_t cap) {
  size_t n = 0;
  while (n < cap && s[n]) ++n;
  return n;
}

bool EqualNoCase(const CHAR* a, size_t na, const CHAR* b, size_t nb) {
  if (na != nb) return false;
  for (size_t i = 0; i < na; ++i) {
    CHAR x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

}  // namespace

DriverDataFile* OpenDriverDataFile(LPCVOID path, BOOL wide) {
  if (!path) return nullptr;
  DriverDataFile* file = AllocateObject();
  if (!file) return nullptr;
  file->wide = wide ? 1 : 0;
  HANDLE h = INVALID_HANDLE_VALUE;
  if (wide) {
    const WCHAR* p = static_cast<const WCHAR*>(path);
    for (DWORD i = 0; i + 1 < kMaxPathChars && p[i]; ++i) file->path.wide[i] = p[i];
    h = CreateFileW(file->path.wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
  } else {
    const CHAR* p = static_cast<const CHAR*>(path);
    for (DWORD i = 0; i + 1 < kMaxPathChars && p[i]; ++i) file->path.narrow[i] = p[i];
    // Narrow paths are in the system code page.
    WCHAR widePath[kMaxPathChars] = {};
    if (MultiByteToWideChar(CP_ACP, 0, file->path.narrow, -1, widePath, kMaxPathChars) > 0)
      h = CreateFileW(widePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
  }
  if (h == INVALID_HANDLE_VALUE || h == nullptr) {
    FreeObject(file);
    return nullptr;
  }
  const uintptr_t value = reinterpret_cast<uintptr_t>(h);
  if (value > 0xFFFFFFFFu) {  // a handle the object's field cannot carry
    CloseHandle(h);
    FreeObject(file);
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  file->file = static_cast<DWORD>(value);
  LoadWholeFile(file);
  return file;
}

DriverDataFile* OpenDriverDataFileW(LPCWSTR path) { return OpenDriverDataFile(path, TRUE); }

DriverDataFile* OpenUiDataFile(HMODULE module) {
  static const WCHAR kName[] = u"QXVPSUIP.QDT";
  WCHAR path[kMaxPathChars] = {};
  DWORD n = GetModuleFileNameW(module, path, kMaxPathChars);
  if (n == 0 || n >= kMaxPathChars) return nullptr;
  // Keep drive and directory, replace the file part.
  DWORD dir = 0;
  for (DWORD i = 0; i < n; ++i)
    if (path[i] == u'\\' || path[i] == u'/' || path[i] == u':') dir = i + 1;
  const DWORD nameLen = static_cast<DWORD>(sizeof kName / sizeof kName[0]);  // with terminator
  if (dir + nameLen > kMaxPathChars) return nullptr;
  std::memcpy(path + dir, kName, nameLen * sizeof(WCHAR));
  return OpenDriverDataFileW(path);
}

static void FreeSectionIndex(DriverDataFile* file);

void CloseDriverDataFile(DriverDataFile* file) {
  if (!file) return;
  FreeSectionIndex(file);
  if (file->file) CloseHandle(HandleOf(file));
  FreeObject(file);
}

const BYTE* GetDriverDataBuffer(const DriverDataFile* file) { return file ? BufferOf(file) : nullptr; }

void ReleaseDriverDataBuffer(DriverDataFile* file) {
  if (!file) return;
  FreeBuffer(BufferOf(file));
  SetBuffer(file, nullptr);
  file->size = 0;
}

BOOL CloseDriverDataHandle(DriverDataFile* file) {
  if (!file || !file->buffer) return FALSE;
  if (file->file) CloseHandle(HandleOf(file));
  file->file = 0;
  return TRUE;
}

DWORD GetDriverDataFileSize(DriverDataFile* file) {
  if (!file) return 0;
  if (file->buffer) return file->size;
  DWORD high = 0;
  DWORD size = GetFileSize(HandleOf(file), &high);
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return 0;
  return high ? 0xFFFFFFFFu : size;
}

LONG ReadDriverDataBytes(DriverDataFile* file, LPVOID dest, DWORD length, DWORD offset) {
  if (!file || (!dest && length)) return 0;
  if (length > 0x7FFFFFFFu) length = 0x7FFFFFFFu;
  if (const BYTE* buffer = BufferOf(file)) {
    if (offset >= file->size) return 0;
    DWORD n = file->size - offset;
    if (n > length) n = length;
    std::memcpy(dest, buffer + offset, n);
    return static_cast<LONG>(n);
  }
  if (SetFilePointer(HandleOf(file), static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR)
    return 0;
  return ReadThroughHandle(HandleOf(file), static_cast<BYTE*>(dest), length);
}

BOOL ReadDriverDataBlock(DriverDataFile* file, DWORD offset, DWORD size, LPVOID dest) {
  return ReadDriverDataBytes(file, dest, size, offset) != -1;
}

BOOL ReadDriverDataInt(DriverDataFile* file, DWORD offset, LONG* dest) {
  return ReadDriverDataBytes(file, dest, sizeof(LONG), offset) != -1;
}

namespace {

// Section lookup index, built on the first lookup of a file loaded whole: an open-addressing
// hash table of the sections of the header chain by their upper-cased names. Sections are
// entered in chain order and probed linearly, so of equal names (in any case) the one first in
// the chain is met first, and a lookup answers what the walk of the chain answers without
// walking it. Its address is kept in the reader object's reserved area (every copy of the
// reader shares this code, so the layout stays one).
struct SectionIndexEntry {
  DWORD hash;
  DWORD offset;  // 0: an empty slot (no section header starts at 0)
};
struct SectionIndex {
  DWORD mask;  // number of slots - 1, a power of two less one
  SectionIndexEntry entries[1];
};

constexpr size_t kSectionNameBytes = sizeof(DriverDataSectionHeader::name);

inline CHAR UpperAscii(CHAR c) { return (c >= 'a' && c <= 'z') ? static_cast<CHAR>(c - 32) : c; }

// A hash of the `length` characters at `s` that names equal without regard to ASCII case share:
// eight characters at a time with bit 0x20 set in each (which makes the two cases of a letter
// one; other characters that then meet only cost a comparison more).
DWORD NameHash(const CHAR* s, size_t length) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
  for (size_t i = 0; i < length; i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, s + i, length - i < 8 ? length - i : 8);
    h = (h ^ (word | 0x2020202020202020ull)) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  return static_cast<DWORD>(h);
}

// The index pointer lives in the object's reserved bytes, which need not be pointer-aligned.
SectionIndex* IndexOf(const DriverDataFile* file) {
  SectionIndex* index = nullptr;
  std::memcpy(&index, file->reserved + kIndexSlot, sizeof index);
  return index;
}
void SetIndex(DriverDataFile* file, SectionIndex* index) { std::memcpy(file->reserved + kIndexSlot, &index, sizeof index); }

// Walks the chain as the lookup does, calling visit(offset, header) until it returns true.
template <class Visit>
DWORD WalkSections(DriverDataFile* file, Visit visit) {
  DriverDataFileHead head = {};
  if (ReadDriverDataBytes(file, &head, sizeof head, 0) < static_cast<LONG>(sizeof head)) return 0;
  DWORD at = sizeof head;
  while (true) {
    DriverDataSectionHeader header = {};
    if (ReadDriverDataBytes(file, &header, sizeof header, at) < static_cast<LONG>(sizeof header)) return 0;
    if (visit(at, header)) return at;
    // The chain ends at the head's end value; a link that does not move forward ends it too,
    // so a damaged file cannot make the search loop.
    if (header.next >= head.end || header.next <= at) return 0;
    at = header.next;
  }
}

SectionIndex* BuildIndex(DriverDataFile* file) {
  std::vector<SectionIndexEntry> sections;
  WalkSections(file, [&](DWORD at, const DriverDataSectionHeader& h) {
    sections.push_back({NameHash(h.name, BoundedLength(h.name, kSectionNameBytes)), at});
    return false;
  });
  size_t slots = 16;
  while (slots < sections.size() * 2) slots *= 2;
  const size_t bytes = sizeof(SectionIndex) + sizeof(SectionIndexEntry) * (slots - 1);
  auto* index = static_cast<SectionIndex*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
  if (!index) return nullptr;
  index->mask = static_cast<DWORD>(slots - 1);
  for (const SectionIndexEntry& e : sections) {
    DWORD at = e.hash & index->mask;
    while (index->entries[at].offset != 0) at = (at + 1) & index->mask;
    index->entries[at] = e;
  }
  return index;
}

// Whether the header name at `stored` (up to its terminator or the field's end) equals the
// `length` characters of `name`, without regard to ASCII case.
bool StoredNameEquals(const BYTE* stored, const CHAR* name, size_t length) {
  if (length > kSectionNameBytes) return false;
  if (length < kSectionNameBytes && stored[length] != 0) return false;
  if (std::memcmp(stored, name, length) == 0) return true;
  for (size_t i = 0; i < length; ++i)
    if (UpperAscii(static_cast<CHAR>(stored[i])) != UpperAscii(name[i]) || stored[i] == 0) return false;
  return true;
}

}  // namespace

static void FreeSectionIndex(DriverDataFile* file) {
  if (file && IndexOf(file)) {
    HeapFree(GetProcessHeap(), 0, IndexOf(file));
    SetIndex(file, nullptr);
  }
}

DWORD FindDriverDataSection(DriverDataFile* file, LPCSTR name) {
  if (!file || !name) return 0;
  const size_t wantLen = std::strlen(name);
  if (file->buffer) {
    const DWORD hash = NameHash(name, wantLen);
    if (!IndexOf(file)) SetIndex(file, BuildIndex(file));
    if (const SectionIndex* index = IndexOf(file)) {
      // Every entered offset had a whole header read there, so its name lies inside the buffer.
      const BYTE* buffer = BufferOf(file);
      for (DWORD at = hash & index->mask; index->entries[at].offset != 0; at = (at + 1) & index->mask) {
        const SectionIndexEntry& e = index->entries[at];
        if (e.hash == hash && StoredNameEquals(buffer + e.offset, name, wantLen)) return e.offset;
      }
      return 0;
    }
  }
  return WalkSections(file, [&](DWORD, const DriverDataSectionHeader& h) {
    return EqualNoCase(h.name, BoundedLength(h.name, sizeof h.name), name, wantLen);
  });
}

BOOL ReadSectionHeader(DriverDataFile* file, DWORD offset, DriverDataSectionHeader* dest) {
  if (offset == 0 || !dest) return FALSE;
  return ReadDriverDataBytes(file, dest, sizeof *dest, offset) > 0;
}

BOOL ReadSectionDescriptor(DriverDataFile* file, DWORD offset, DriverDataSectionDescriptor* dest) {
  if (!dest) return FALSE;
  return ReadDriverDataBytes(file, dest, sizeof *dest, offset) > 0;
}

BOOL ReadEntryNode(DriverDataFile* file, DWORD offset, DriverDataListNode* dest) {
  return dest && ReadDriverDataBytes(file, dest, sizeof *dest, offset) > 0;
}

BOOL ReadOptionRecord(DriverDataFile* file, DWORD offset, DriverDataOptionRecord* dest) {
  return dest && ReadDriverDataBytes(file, dest, sizeof *dest, offset) > 0;
}

BOOL ReadRangeRecord(DriverDataFile* file, DWORD offset, RangeLimits* dest) {
  if (!dest) return FALSE;
  BYTE reserved[36];
  LONG minimum = 0, maximum = 0, defaultValue = 0;
  if (ReadDriverDataBytes(file, reserved, sizeof reserved, offset) <= 0) return FALSE;
  if (ReadDriverDataBytes(file, &minimum, 4, offset + 36) <= 0) return FALSE;
  if (ReadDriverDataBytes(file, &maximum, 4, offset + 40) <= 0) return FALSE;
  if (ReadDriverDataBytes(file, &defaultValue, 4, offset + 44) <= 0) return FALSE;
  dest->maximum = maximum;
  dest->minimum = minimum;
  dest->defaultValue = defaultValue;
  return TRUE;
}

BOOL ReadPaperSizeRecord(DriverDataFile* file, DWORD offset, DriverDataPaperSizeRecord* dest) {
  return dest && ReadDriverDataBytes(file, dest, sizeof *dest, offset) > 0;
}
BOOL ReadOutPaperSizeRecord(DriverDataFile* file, DWORD offset, DriverDataOutPaperSizeRecord* dest) {
  return dest && ReadDriverDataBytes(file, dest, sizeof *dest, offset) > 0;
}
BOOL ReadExtOptionRecord(DriverDataFile* file, DWORD offset, DriverDataExtOptionRecord* dest) {
  return dest && ReadDriverDataBytes(file, dest, sizeof *dest, offset) > 0;
}
BOOL ReadResolutionRecord(DriverDataFile* file, DWORD offset, DriverDataResolutionRecord* dest) {
  return dest && ReadDriverDataBytes(file, dest, sizeof *dest, offset) > 0;
}
BOOL ReadTabPaperSizeRecord(DriverDataFile* file, DWORD offset, DriverDataTabPaperRecord* dest) {
  return dest && ReadDriverDataBytes(file, dest, sizeof *dest, offset) > 0;
}

BOOL ReadDriverDataString(DriverDataFile* file, DWORD offset, LPSTR dest, DWORD capacity) {
  if (!dest || capacity == 0) return FALSE;
  if (capacity > DRIVERDATA_MAX_STRING) capacity = DRIVERDATA_MAX_STRING;
  CHAR text[DRIVERDATA_MAX_STRING] = {};
  LONG got = ReadDriverDataBytes(file, text, capacity, offset);
  if (got < 0) return FALSE;
  // Bytes past the end of the file read as terminators; `text` is zero beyond `got`.
  size_t n = BoundedLength(text, capacity);
  if (n == capacity) return FALSE;
  std::memcpy(dest, text, n + 1);
  return TRUE;
}

namespace {
BOOL ReadWide(DriverDataFile* file, DWORD offset, LPWSTR dest, DWORD capacity, WCHAR* scratch) {
  LONG got = ReadDriverDataBytes(file, scratch, capacity * sizeof(WCHAR), offset);
  if (got < 0) return FALSE;
  // A unit that is not read whole counts as a terminator.
  DWORD whole = static_cast<DWORD>(got) / sizeof(WCHAR);
  DWORD n = 0;
  while (n < whole && scratch[n]) ++n;
  if (n == capacity || n == 0) return FALSE;  // no terminator in reach, or an empty text
  // The destination may be a field at an odd address of a packed record: bytes are copied.
  const WCHAR zero = 0;
  std::memcpy(dest, scratch, n * sizeof(WCHAR));
  std::memcpy(reinterpret_cast<unsigned char*>(dest) + n * sizeof(WCHAR), &zero, sizeof zero);
  return TRUE;
}
}  // namespace

BOOL ReadDriverDataWString(DriverDataFile* file, DWORD offset, LPWSTR dest, DWORD capacity) {
  if (!dest || capacity == 0) return FALSE;
  if (capacity > DRIVERDATA_MAX_WSTRING) capacity = DRIVERDATA_MAX_WSTRING;
  WCHAR scratch[DRIVERDATA_MAX_WSTRING];
  return ReadWide(file, offset, dest, capacity, scratch);
}

BOOL ReadDriverDataLongWString(DriverDataFile* file, DWORD offset, LPWSTR dest) {
  if (!dest) return FALSE;
  WCHAR scratch[DRIVERDATA_LONG_WSTRING];
  return ReadWide(file, offset, dest, DRIVERDATA_LONG_WSTRING, scratch);
}

BOOL ReadSectionDefaultKey(DriverDataFile* file, LPCSTR section, LPSTR dest, DWORD size) {
  if (!dest || size == 0) return FALSE;
  std::memset(dest, 0, size);
  DWORD at = FindDriverDataSection(file, section);
  DriverDataSectionHeader header = {};
  DriverDataSectionDescriptor desc = {};
  if (!ReadSectionHeader(file, at, &header) || !ReadSectionDescriptor(file, at + sizeof header, &desc)) return FALSE;
  if (desc.defaultEntry == 0) return FALSE;  // the section names no default entry
  DriverDataListNode node = {};
  if (!ReadEntryNode(file, desc.defaultEntry, &node)) return FALSE;
  CHAR key[128];
  if (!ReadDriverDataString(file, node.key, key, sizeof key)) return FALSE;
  size_t n = std::strlen(key);
  if (n >= size - 1) return FALSE;
  std::memcpy(dest, key, n + 1);
  return TRUE;
}

LONG ParseSignedDecimal(LPCSTR text) {
  if (!text) return 0;
  while (*text == ' ') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // Accumulated as a 64-bit value and held at the 32-bit limits, so an over-long run of
  // digits gives the nearest representable number instead of a wrapped one.
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > 2147483648ll) value = 2147483648ll;
  }
  if (negative) value = -value;
  if (value > 2147483647ll) value = 2147483647ll;
  return static_cast<LONG>(value);
}

LONG ParseFirstNumber(LPCSTR text) {
  if (!text) return 0;
  for (; *text; ++text)
    if (*text >= '0' && *text <= '9') return ParseSignedDecimal(text);
  return 0;
}

void ParseNumberPair(LPCSTR text, SHORT* first, SHORT* second) {
  if (!text) return;
  // The first run of digits gives the first number, the next run the second.
  int stored = 0;
  while (*text && stored < 2) {
    if (*text >= '0' && *text <= '9') {
      // A number beyond the 16-bit destination is held at its largest value, never wrapped.
      LONG parsed = ParseSignedDecimal(text);
      SHORT value = static_cast<SHORT>(parsed > 32767 ? 32767 : parsed);
      SHORT* out = stored == 0 ? first : second;
      if (out) *out = value;
      ++stored;
      while (*text >= '0' && *text <= '9') ++text;
    } else {
      ++text;
    }
  }
}
