// A device as the stand-in device libraries describe it: the file devices/<address>.ini under the
// system root (else in the folder devices/ beside the library), read afresh at every call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qxvlibwb {

class DeviceDescription {
 public:
  // False when the address may not name a file or no description exists for it.
  bool Open(const char* address);
  const std::string& Address() const { return address_; }
  std::string Text(const char* section, const char* key, const char* fallback = "") const;
  int32_t Number(const char* section, const char* key, int32_t fallback) const;
  // The rows of a list section in file order, each split at '|'.
  std::vector<std::vector<std::string>> Rows(const char* section) const;
  // Appends one line to devices/<address>.log.
  void Log(const std::string& line) const;

 private:
  std::string address_;
  std::string folder_;
  std::u16string path_;
};

// The address as a file name: 1 to 63 letters, digits, '.', '-', ':' or '_'.
bool IsDeviceAddress(const char* address);
int32_t ToNumber(const std::string& text);

}  // namespace qxvlibwb
