// Small helpers over the data-file reader shared by the feature readers and the display-string loader: opening a section,
// bounding its entry count by the file, reading keys and names into fixed fields, comparing
// keys, and allocating list blocks.
#pragma once

#include "driverdatafile.h"
#include "windows.h"

namespace feature {

struct SectionInfo {
  DWORD offset = 0;  // of the section header
  DriverDataSectionHeader header{};
  DriverDataSectionDescriptor descriptor{};
};

// Finds the section and reads its header and descriptor; false when the section is absent or
// its header cannot be read.
bool OpenSection(DriverDataFile* file, LPCSTR name, SectionInfo* out);

// `count` records of `stride` bytes from `start` cut to what the loaded file can hold, so a
// damaged count never makes a reader allocate or walk far beyond the file.
DWORD BoundedCount(const DriverDataFile* file, DWORD count, DWORD start, DWORD stride);
// The section's entry count bounded by its entry-offset array.
DWORD EntryCount(const DriverDataFile* file, const SectionInfo& section);
// The file offset of entry i (0 when it cannot be read).
DWORD EntryOffset(DriverDataFile* file, const SectionInfo& section, DWORD index);

// Reads the narrow text at `offset` through a 128-byte key buffer and copies at most
// `capacity` - 1 characters of it; false (and an empty destination) when it cannot be read.
bool ReadKeyText(DriverDataFile* file, DWORD offset, LPSTR dest, DWORD capacity);
// Reads the wide text at `offset` and copies at most `capacity` - 1 units; an empty or
// unreadable text leaves the destination empty and answers false.
bool ReadNameText(DriverDataFile* file, DWORD offset, LPWSTR dest, DWORD capacity);

// Bounded copies that always terminate the destination.
void CopyText(LPSTR dest, DWORD capacity, LPCSTR src, DWORD srcBytes);
void CopyWText(LPWSTR dest, DWORD capacity, LPCWSTR src);

// Whole-key comparisons: without regard to ASCII letter case, or byte for byte.
bool KeyEqualsNoCase(LPCSTR a, LPCSTR b);
bool KeyEquals(LPCSTR a, LPCSTR b);

// The entries of a setting section whose records are `Entry` (DriverDataSettingEntry, 64
// bytes, or DriverDataLongSettingEntry, 288): calls `visit(key, value)` for each in file order,
// with terminated key and value, until it answers false. The walk ends at the file's end. False
// when the section is absent.
template <class Entry, class Visit>
bool WalkSettingEntries(DriverDataFile* file, LPCSTR section, Visit visit);
// The same over {key[32], value[32]} records, every entry visited.
template <class Visit>
bool ForEachSetting(DriverDataFile* file, LPCSTR section, Visit visit);

// A zero-filled block of `count` rows of `rowSize` bytes; null when it cannot be allocated.
void* AllocRows(DWORD count, DWORD rowSize);
void FreeRows(void* rows);

// The first record and the record count of a setting section, the count cut to the records of
// `stride` bytes the file holds; false when the section has no entry array or no block.
bool ReadSettingBlock(DriverDataFile* file, const SectionInfo& section, DWORD* first,
                      DWORD* count, DWORD stride = sizeof(DriverDataSettingEntry));
bool ReadSettingEntry(DriverDataFile* file, DWORD offset, DriverDataSettingEntry* entry);

// The nodes of a key/text section in chain order: visit(key, offset of the wide text), the key
// read through a 128-byte buffer. At most the section's count of nodes is walked.
template <class Visit>
void ForEachNode(DriverDataFile* file, LPCSTR sectionName, Visit visit) {
  SectionInfo section;
  if (!OpenSection(file, sectionName, &section)) return;
  DWORD count = BoundedCount(file, section.descriptor.count, 0, sizeof(DriverDataListNode));
  DWORD at = section.header.firstNode;
  for (DWORD i = 0; i < count && at != 0; ++i) {
    DriverDataListNode node{};
    if (!ReadEntryNode(file, at, &node)) break;
    CHAR key[128];
    if (ReadKeyText(file, node.key, key, sizeof(key))) visit(static_cast<LPCSTR>(key), node.value);
    at = node.next;
  }
}

template <class Entry, class Visit>
bool WalkSettingEntries(DriverDataFile* file, LPCSTR section, Visit visit) {
  SectionInfo info;
  if (!OpenSection(file, section, &info)) return false;
  DWORD first = 0, count = 0;
  if (!ReadSettingBlock(file, info, &first, &count, sizeof(Entry))) return true;
  for (DWORD i = 0; i < count; ++i) {
    Entry entry{};
    if (ReadDriverDataBytes(file, &entry, sizeof(Entry), first + i * sizeof(Entry)) <= 0) break;
    entry.key[sizeof(entry.key) - 1] = 0;
    entry.value[sizeof(entry.value) - 1] = 0;
    if (!visit(static_cast<LPCSTR>(entry.key), static_cast<LPCSTR>(entry.value))) break;
  }
  return true;
}

template <class Visit>
bool ForEachSetting(DriverDataFile* file, LPCSTR section, Visit visit) {
  return WalkSettingEntries<DriverDataSettingEntry>(file, section, [&](LPCSTR key, LPCSTR value) {
    visit(key, value);
    return true;
  });
}

}  // namespace feature
