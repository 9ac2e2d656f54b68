#include "sectionaccess.h"

#include <cstring>

#include "wstr.h"

namespace feature {

bool OpenSection(DriverDataFile* file, LPCSTR name, SectionInfo* out) {
  *out = SectionInfo();
  if (!file) return false;
  out->offset = FindDriverDataSection(file, name);
  // A section lying whole inside the loaded file is copied straight from its bytes.
  const BYTE* bytes = GetDriverDataBuffer(file);
  constexpr DWORD kBoth = sizeof(DriverDataSectionHeader) + sizeof(DriverDataSectionDescriptor);
  if (bytes && out->offset != 0 && out->offset <= file->size && file->size - out->offset >= kBoth) {
    std::memcpy(&out->header, bytes + out->offset, sizeof out->header);
    std::memcpy(&out->descriptor, bytes + out->offset + sizeof out->header, sizeof out->descriptor);
    return true;
  }
  if (!ReadSectionHeader(file, out->offset, &out->header)) return false;
  return ReadSectionDescriptor(file, out->offset + sizeof(DriverDataSectionHeader),
                               &out->descriptor) != FALSE;
}

DWORD BoundedCount(const DriverDataFile* file, DWORD count, DWORD start, DWORD stride) {
  if (!file || !GetDriverDataBuffer(file) || stride == 0) return count;
  if (start >= file->size) return 0;
  DWORD room = (file->size - start) / stride;
  return count < room ? count : room;
}

DWORD EntryCount(const DriverDataFile* file, const SectionInfo& section) {
  return BoundedCount(file, section.descriptor.count, section.descriptor.entryOffsets, 4);
}

DWORD EntryOffset(DriverDataFile* file, const SectionInfo& section, DWORD index) {
  LONG value = 0;
  if (!ReadDriverDataInt(file, section.descriptor.entryOffsets + 4 * index, &value)) return 0;
  return static_cast<DWORD>(value);
}

void CopyText(LPSTR dest, DWORD capacity, LPCSTR src, DWORD srcBytes) {
  if (capacity == 0) return;
  DWORD n = 0;
  while (n + 1 < capacity && n < srcBytes && src[n]) ++n;
  std::memcpy(dest, src, n);
  dest[n] = 0;
}

// Either text may sit at an odd address (a field of a packed record, a text inside file bytes),
// so characters are moved and tested as byte pairs, never through a misaligned WCHAR access.
void CopyWText(LPWSTR dest, DWORD capacity, LPCWSTR src) {
  if (capacity == 0) return;
  const auto* from = reinterpret_cast<const unsigned char*>(src);
  auto* to = reinterpret_cast<unsigned char*>(dest);
  DWORD n = 0;
  while (n + 1 < capacity && (from[2 * n] | from[2 * n + 1]) != 0) ++n;
  std::memmove(to, from, n * sizeof(WCHAR));
  to[2 * n] = 0;
  to[2 * n + 1] = 0;
}

namespace {

// The loaded bytes from `offset` to at most `limit` bytes on, and their count; null (and 0) past
// the file's end. Bytes past the end read as terminators, as the reader gives them.
const BYTE* LoadedBytes(const DriverDataFile* file, DWORD offset, DWORD limit, DWORD* count) {
  *count = 0;
  const BYTE* bytes = GetDriverDataBuffer(file);
  if (!bytes || offset >= file->size) return nullptr;
  const DWORD room = file->size - offset;
  *count = room < limit ? room : limit;
  return bytes + offset;
}

}  // namespace

bool ReadKeyText(DriverDataFile* file, DWORD offset, LPSTR dest, DWORD capacity) {
  constexpr DWORD kKeyBytes = 128;
  if (capacity) dest[0] = 0;
  if (offset == 0) return false;
  if (file && GetDriverDataBuffer(file)) {
    // Straight from the loaded bytes: a text needs its terminator within the key's 128 bytes.
    DWORD count = 0;
    const BYTE* at = LoadedBytes(file, offset, kKeyBytes, &count);
    const CHAR* text = at ? reinterpret_cast<const CHAR*>(at) : "";
    const DWORD length = static_cast<DWORD>(strnlen(text, count));
    if (length == kKeyBytes) return false;
    CopyText(dest, capacity, text, length);
    return true;
  }
  CHAR key[kKeyBytes] = {};
  if (!ReadDriverDataString(file, offset, key, sizeof(key))) return false;
  CopyText(dest, capacity, key, sizeof(key));
  return true;
}

bool ReadNameText(DriverDataFile* file, DWORD offset, LPWSTR dest, DWORD capacity) {
  static const WCHAR kEmpty[1] = {0};
  CopyWText(dest, capacity, kEmpty);  // empty first, by bytes: the field may sit at an odd address
  if (offset == 0) return false;
  if (file && GetDriverDataBuffer(file)) {
    // Straight from the loaded bytes, as byte pairs: a text needs its terminator within the
    // reader's 290 units (a unit cut by the file's end is one), and an empty text is none.
    DWORD count = 0;
    const BYTE* at = LoadedBytes(file, offset, DRIVERDATA_MAX_WSTRING * sizeof(WCHAR), &count);
    const DWORD units = count / sizeof(WCHAR);
    DWORD length = 0;
    while (length < units && (at[2 * length] | at[2 * length + 1]) != 0) ++length;
    if (length == 0 || length == DRIVERDATA_MAX_WSTRING) return false;
    if (capacity == 0) return false;
    const DWORD kept = length < capacity - 1 ? length : capacity - 1;
    auto* to = reinterpret_cast<unsigned char*>(dest);
    std::memcpy(to, at, kept * sizeof(WCHAR));
    to[2 * kept] = 0;
    to[2 * kept + 1] = 0;
    return capacity > 1;
  }
  WCHAR name[DRIVERDATA_MAX_WSTRING] = {};
  if (!ReadDriverDataWString(file, offset, name, DRIVERDATA_MAX_WSTRING)) return false;
  CopyWText(dest, capacity, name);
  return capacity > 1 && name[0] != 0;
}

// Equal without regard to ASCII case, as _stricmp answers 0; the common unequal pair is told
// apart at its first bytes here without a call into the base library.
bool KeyEqualsNoCase(LPCSTR a, LPCSTR b) {
  for (;; ++a, ++b) {
    CHAR x = *a, y = *b;
    if (x != y) {
      if (x >= 'A' && x <= 'Z') x = static_cast<CHAR>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<CHAR>(y + 32);
      if (x != y) return false;
    }
    if (x == 0) return true;
  }
}
bool KeyEquals(LPCSTR a, LPCSTR b) { return std::strcmp(a, b) == 0; }

void* AllocRows(DWORD count, DWORD rowSize) {
  SIZE_T bytes = static_cast<SIZE_T>(count) * rowSize;
  return GlobalAlloc(GPTR, bytes);
}

void FreeRows(void* rows) {
  if (rows) GlobalFree(rows);
}

bool ReadSettingBlock(DriverDataFile* file, const SectionInfo& section, DWORD* first,
                      DWORD* count, DWORD stride) {
  DriverDataSettingBlock block{};
  if (section.descriptor.entryOffsets == 0) return false;
  DWORD at = EntryOffset(file, section, 0);
  if (at == 0 || !ReadDriverDataBlock(file, at, sizeof(block), &block)) return false;
  *first = block.first;
  *count = BoundedCount(file, block.count < 0 ? 0 : static_cast<DWORD>(block.count), block.first, stride);
  return true;
}

bool ReadSettingEntry(DriverDataFile* file, DWORD offset, DriverDataSettingEntry* entry) {
  std::memset(entry, 0, sizeof(*entry));
  if (ReadDriverDataBytes(file, entry, sizeof(*entry), offset) <= 0) return false;
  entry->key[sizeof(entry->key) - 1] = 0;
  entry->value[sizeof(entry->value) - 1] = 0;
  return true;
}

}  // namespace feature
