/*
 * Fills the fixed-size header that starts a form file and recognises such a header by its magic
 * and version. The form name goes into one of two fields, depending on whether the ANSI code page
 * can hold it.
 */
#include <cstring>

#include "formfile.h"
#include "winnls.h"

void BuildFormFileHeader(const std::u16string& formName, LONG paperWidth100um, LONG paperLength100um, bool landscape,
                         FormFileHeader* header) {
  // Cleared first, so the name field not used stays zero and a short name is followed by zeros.
  std::memset(header, 0, sizeof *header);
  std::memcpy(header->magic, "QFM3", 4);
  header->version = kFormHeaderVersion;
  header->headerSize = static_cast<WORD>(kFormHeaderSize);
  // Whole division drops the remainder: 2159 becomes 215.
  header->paperWidth = paperWidth100um / 10;
  header->paperLength = paperLength100um / 10;
  header->formType = 2;
  header->orientation = landscape ? kFormOrientationLandscape : kFormOrientationPortrait;
  if (formName.empty()) return;
  // The whole name is converted, then cut, so that a substitute anywhere sends it to the
  // UTF-16 field.
  BOOL substituted = FALSE;
  // This call only measures. With an explicit length no terminating NUL is counted.
  int bytes = WideCharToMultiByte(CP_ACP, 0, formName.c_str(), static_cast<int>(formName.size()), nullptr, 0, "?", &substituted);
  std::string ansi(bytes > 0 ? static_cast<size_t>(bytes) : 0, '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_ACP, 0, formName.c_str(), static_cast<int>(formName.size()), ansi.data(), bytes, "?", &substituted);
  if (bytes > 0 && !substituted) {
    std::memcpy(header->ansiName, ansi.data(), ansi.size() < 63 ? ansi.size() : 63);
  } else {
    size_t units = formName.size() < 63 ? formName.size() : 63;
    std::memcpy(header->unicodeName, formName.data(), units * sizeof(WCHAR));
  }
}

bool IsFormHeader(const BYTE* header) {
  if (!header || std::memcmp(header, "QFM3", 4) != 0) return false;
  // The version is read low byte first from offsets 4 and 5, so the caller must supply at least 6
  // bytes.
  return (header[4] | (header[5] << 8)) == kFormHeaderVersion;
}
