// Reader of the job-command data file. The file is taken as untrusted: each record is read whole
// and inside the file, counts are capped, and a failure ends the group or section that it
// concerns with what was read so far.
#include "jobcmdfile.h"

#include <cstring>
#include <strings.h>

namespace {

// True when `size` bytes at `offset` lie inside the file.
bool Inside(DWORD fileSize, DWORD offset, DWORD size) {
  return offset != 0 && offset < fileSize && size <= fileSize - offset;
}

// True when `size` bytes at `offset` lie inside the file and were read (from the loaded bytes
// when the file has them).
bool ReadExact(DriverDataFile* file, DWORD fileSize, DWORD offset, DWORD size, void* dest) {
  if (!Inside(fileSize, offset, size)) return false;
  if (const BYTE* bytes = GetDriverDataBuffer(file)) {
    std::memcpy(dest, bytes + offset, size);
    return true;
  }
  return ReadDriverDataBytes(file, dest, size, offset) == (LONG)size;
}

void CopyName(CHAR* dest, const CHAR* src, size_t srcSize) {
  std::memset(dest, 0, JOBCMD_NAME_CHARS);
  size_t n = strnlen(src, srcSize);
  if (n > JOBCMD_NAME_CHARS - 1) n = JOBCMD_NAME_CHARS - 1;
  std::memcpy(dest, src, n);
}

void Note(std::vector<std::string>* damage, LPCSTR section, const std::string& why) {
  if (damage) damage->push_back(std::string(section) + ": " + why);
}

}  // namespace

bool ReadJobCommandBytes(DriverDataFile* file, DWORD offset, DWORD size, void* dest) {
  return file && ReadExact(file, GetDriverDataFileSize(file), offset, size, dest);
}

DWORD FindJobCommandSection(DriverDataFile* file, LPCSTR name) {
  if (!file || !name) return 0;
  DWORD size = GetDriverDataFileSize(file);
  JobCmdFileHead head{};
  if (size < sizeof(head) || ReadDriverDataBytes(file, &head, sizeof(head), 0) != (LONG)sizeof(head)) return 0;
  DWORD end = head.end < size ? head.end : size;
  DWORD offset = 8;
  // Each record is visited once: a chain that loops back ends the walk.
  for (DWORD steps = 0; offset < end && steps < 4096; ++steps) {
    JobCmdSectionRecord record{};
    if (!ReadExact(file, size, offset, sizeof(record), &record)) return 0;
    record.name[sizeof(record.name) - 1] = 0;
    if (strcasecmp(record.name, name) == 0) return offset;
    if (record.next <= offset || record.next >= end) return 0;
    offset = record.next;
  }
  return 0;
}

JobCommandTable* LoadJobCommandSection(DriverDataFile* file, LPCSTR name, DWORD textCapacity,
                                       std::vector<std::string>* damage) {
  DWORD section = FindJobCommandSection(file, name);
  if (!section) return nullptr;
  DWORD size = GetDriverDataFileSize(file);
  auto* table = new JobCommandTable;
  table->textCapacity = textCapacity;
  DWORD desc[2] = {};
  DWORD count = 0;
  std::vector<DWORD> groupOffsets;
  if (!ReadExact(file, size, section + sizeof(JobCmdSectionRecord), sizeof(desc), desc)) {
    Note(damage, name, "group descriptor outside the file");
  } else {
    count = desc[0];
    if (count > JOBCMD_MAX_GROUPS) {
      Note(damage, name, "group count " + std::to_string(count) + " above 512");
      count = JOBCMD_MAX_GROUPS;
    }
    groupOffsets.resize(count);
    for (DWORD i = 0; i < count; ++i) {
      if (!ReadExact(file, size, desc[1] + i * 4, 4, &groupOffsets[i])) {
        Note(damage, name, "group offsets end after " + std::to_string(i) + " of " + std::to_string(count));
        groupOffsets.resize(i);
        break;
      }
    }
  }
  table->rows.reserve(groupOffsets.size());
  // Each row's text goes into the shared storage as the offset of its first char; the pointers
  // are set once the storage has stopped growing.
  std::vector<std::vector<size_t>> textAt;
  textAt.reserve(groupOffsets.size());
  // The texts lie inside the file, so its size is room enough unless rows share a text; pages
  // of the room that no text fills are never touched.
  table->texts.reserve(size);
  std::vector<CHAR> scratch(textCapacity > 1 ? textCapacity - 1 : 1);
  const BYTE* bytes = GetDriverDataBuffer(file);
  for (size_t g = 0; g < groupOffsets.size(); ++g) {
    JobCmdGroupRecord record{};
    if (!ReadExact(file, size, groupOffsets[g], sizeof(record), &record)) {
      Note(damage, name, "group " + std::to_string(g) + " record outside the file");
      break;
    }
    JobCommandGroup group{};
    CopyName(group.name, record.name, sizeof(record.name));
    // Each entry takes 44 bytes of the file, so a count above what the file can hold is damage.
    DWORD entries = record.entryCount;
    if (entries > size / sizeof(JobCmdEntryRecord)) {
      Note(damage, name, std::string("group ") + group.name + ": entry count " + std::to_string(entries) +
                             " larger than the file");
      entries = size / sizeof(JobCmdEntryRecord);
    }
    std::vector<JobCommandRow> rows;
    std::vector<size_t> at;
    rows.reserve(entries + 1);
    at.reserve(entries + 1);
    DWORD entry = record.firstEntry;
    for (DWORD e = 0; e < entries; ++e) {
      JobCmdEntryRecord er{};
      if (!ReadExact(file, size, entry, sizeof(er), &er)) {
        Note(damage, name, std::string("group ") + group.name + ": entry " + std::to_string(e) +
                               " outside the file, group ends after " + std::to_string(e) + " rows");
        break;
      }
      // The text is what the file holds up to its first NUL, cut to capacity - 1 chars.
      const size_t start = table->texts.size();
      DWORD length = er.textLength < textCapacity ? er.textLength : textCapacity;
      size_t kept = 0;
      const CHAR* text = scratch.data();
      if (length > 1) {
        if (bytes && Inside(size, er.textOffset, length - 1)) {
          // The text straight from the loaded bytes, without a copy first.
          text = reinterpret_cast<const CHAR*>(bytes + er.textOffset);
          kept = strnlen(text, length - 1);
        } else if (ReadExact(file, size, er.textOffset, length - 1, scratch.data())) {
          kept = strnlen(scratch.data(), length - 1);
        } else {
          er.key[31] = 0;
          Note(damage, name, std::string("group ") + group.name + ": text of " + er.key +
                                 " outside the file, taken as empty");
        }
      }
      table->texts.insert(table->texts.end(), text, text + kept);
      table->texts.push_back(0);
      at.push_back(start);
      JobCommandRow row{};
      CopyName(row.key, er.key, sizeof(er.key));
      rows.push_back(row);
      entry = er.next;
    }
    rows.push_back(JobCommandRow{{}, nullptr});
    at.push_back(table->texts.size());
    table->texts.push_back(0);
    table->rows.push_back(std::move(rows));
    textAt.push_back(std::move(at));
    group.rows = table->rows.back().data();
    table->groups.push_back(group);
  }
  for (size_t g = 0; g < table->rows.size(); ++g)
    for (size_t r = 0; r < table->rows[g].size(); ++r) table->rows[g][r].text = table->texts.data() + textAt[g][r];
  table->groups.push_back(JobCommandGroup{});
  return table;
}

void FreeJobCommandTable(JobCommandTable* table) { delete table; }

int FindJobCommandRow(const JobCommandRow* rows, LPCSTR name) {
  if (!rows) return 0;
  int i = 0;
  for (; rows[i].key[0]; ++i) {
    if (name && std::strcmp(rows[i].key, name) == 0) return i;
  }
  return i;
}

LPCSTR JobCommandRowText(const JobCommandRow* rows, LPCSTR name) {
  if (!rows) return "";
  const JobCommandRow& row = rows[FindJobCommandRow(rows, name)];
  return row.text ? row.text : "";
}

const JobCommandGroup* FindJobCommandGroup(const JobCommandTable* table, LPCSTR name) {
  if (!table || !name) return nullptr;
  for (const JobCommandGroup& g : table->groups) {
    if (!g.name[0]) break;
    if (std::strcmp(g.name, name) == 0) return &g;
  }
  return nullptr;
}
