#include "xpspackage.h"

namespace xpspkg {
namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The 16 key bytes: the GUID's 32 hex digits read in pairs in the order they are written.
bool GuidKey(std::string_view partName, uint8_t key[16]) {
  size_t slash = partName.rfind('/');
  std::string_view file = slash == std::string_view::npos ? partName : partName.substr(slash + 1);
  size_t dot = file.rfind('.');
  if (dot != std::string_view::npos) file = file.substr(0, dot);
  if (file.size() == 38 && file.front() == '{' && file.back() == '}') file = file.substr(1, 36);
  if (file.size() != 36) return false;
  static const size_t kDashes[] = {8, 13, 18, 23};
  for (size_t d : kDashes)
    if (file[d] != '-') return false;
  int n = 0;
  int high = -1;
  for (size_t i = 0; i < file.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) continue;
    int v = Hex(file[i]);
    if (v < 0) return false;
    if (high < 0) {
      high = v;
    } else {
      key[n++] = static_cast<uint8_t>(high * 16 + v);
      high = -1;
    }
  }
  return n == 16;
}

}  // namespace

bool IsGuidFontName(std::string_view partName) {
  uint8_t key[16];
  return GuidKey(partName, key);
}

bool ObfuscateFont(std::string_view partName, uint8_t* data, size_t size) {
  uint8_t key[16];
  if (!GuidKey(partName, key)) return false;
  // The first 32 bytes are XORed with the key bytes taken from the last to the first, twice.
  for (size_t i = 0; i < 32 && i < size; ++i) data[i] ^= key[15 - (i % 16)];
  return true;
}

}  // namespace xpspkg
