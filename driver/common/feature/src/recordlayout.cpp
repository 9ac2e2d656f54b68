// The readers of the named record layouts: section bodies, limit sections and records copied
// from their bytes.
#include "recordlayout.h"

#include <cstring>

namespace feature {

bool ReadSectionBody(DriverDataFile* file, const SectionInfo& section, DWORD at, DWORD size, void* dest) {
  return ReadDriverDataBlock(file, section.offset + kSectionBodyOffset + at, size, dest) != FALSE;
}

bool ReadLimitSection(DriverDataFile* file, LPCSTR section, LimitSectionBody* limits) {
  *limits = LimitSectionBody{0, 0};
  SectionInfo info;
  if (!OpenSection(file, section, &info)) return false;
  ReadSectionBody(file, info, 0, sizeof(*limits), limits);
  return true;
}

void PaperSizeRecordFrom(const BYTE* bytes, PaperSizeRecordLayout* out) {
  std::memcpy(out, bytes, sizeof(*out));
}

void OutPaperSizeRecordFrom(const BYTE* bytes, OutPaperSizeRecordLayout* out) {
  std::memcpy(out, bytes, sizeof(*out));
}

}  // namespace feature
