/*
 * Finds the text description of a device by its address, reads settings and list rows from it, and
 * appends log lines beside it. Open has to succeed first: it checks the address, chooses the
 * folder and sets address_, folder_ and path_, which the reading and logging methods depend on.
 * Number and Rows get their values through Text, which asks the profile functions again at each
 * call, so the object holds no copy of the content.
 */
#include "devicedescription.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "qxvroot.h"
#include "winfile.h"
#include "winmodule.h"
#include "winprofile.h"
#include "wstr.h"

namespace qxvlibwb {
namespace {

}  // namespace

bool IsDeviceAddress(const char* address) {
  if (!address) return false;
  size_t n = std::strlen(address);
  // The two dot names would pass the character test below but mean folders. As '/' and '\' are
  // outside the allowed set, the address stays one path component.
  if (n == 0 || n > 63 || std::strcmp(address, ".") == 0 || std::strcmp(address, "..") == 0) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = address[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
              c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Base 0 lets the prefix choose the base: "0x1F" gives 31, "010" gives 8. Text that does not begin
// with a number gives 0.
int32_t ToNumber(const std::string& text) { return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 0)); }

// The folder of this library as a host path, where the sample descriptions are.
std::string LibraryFolder() {
  HMODULE self = nullptr;
  // An address inside this module identifies it, whatever its file is called. The reference count
  // is left alone, so there is nothing to release.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&IsDeviceAddress), &self))
    return {};
  WCHAR path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut off, so it is dropped like a failure.
  if (n == 0 || n >= MAX_PATH) return {};
  std::string host = QxvHostPath(path);
  size_t slash = host.find_last_of('/');
  return slash == std::string::npos ? std::string() : host.substr(0, slash);
}

bool DeviceDescription::Open(const char* address) {
  if (!IsDeviceAddress(address)) return false;
  address_ = address;
  // The system root's description first, else the one shipped beside the library.
  for (const std::string& folder : {QxvRootDir() + "/devices", LibraryFolder() + "/devices"}) {
    folder_ = folder;
    path_ = Utf8ToUtf16(folder + "/" + address_ + ".ini");
    if (GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  }
  return false;
}

std::string DeviceDescription::Text(const char* section, const char* key, const char* fallback) const {
  std::vector<WCHAR> buffer(4096);
  GetPrivateProfileStringW(Utf8ToUtf16(section).c_str(), Utf8ToUtf16(key).c_str(), Utf8ToUtf16(fallback).c_str(), buffer.data(),
                           static_cast<DWORD>(buffer.size()), path_.c_str());
  return Utf16ToUtf8(buffer.data());
}

int32_t DeviceDescription::Number(const char* section, const char* key, int32_t fallback) const {
  std::string t = Text(section, key);
  // A key with an empty value counts as absent and gives the fallback, while "0" gives 0.
  return t.empty() ? fallback : ToNumber(t);
}

std::vector<std::vector<std::string>> DeviceDescription::Rows(const char* section) const {
  std::vector<WCHAR> keys(1 << 16);
  for (;;) {
    DWORD n = GetPrivateProfileStringW(Utf8ToUtf16(section).c_str(), nullptr, u"", keys.data(), static_cast<DWORD>(keys.size()),
                                       path_.c_str());
    // With a null key the function lists the key names, and a result of size minus 2 means the
    // list was cut. The buffer then doubles, up to 1 << 24 characters.
    if (n != keys.size() - 2 || keys.size() >= (1u << 24)) break;
    keys.assign(keys.size() * 2, 0);
  }
  std::vector<std::vector<std::string>> rows;
  // The names lie one after the other, each ended by a null; an empty name ends the list.
  for (const WCHAR* k = keys.data(); *k; k += wcslen(k) + 1) {
    std::string line = Text(section, Utf16ToUtf8(k).c_str());
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
      size_t bar = line.find('|', start);
      // "a||b" gives three fields with an empty one in the middle, and an empty value gives one
      // empty field.
      fields.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    rows.push_back(fields);
  }
  return rows;
}

void DeviceDescription::Log(const std::string& line) const {
  std::ofstream log(folder_ + "/" + address_ + ".log", std::ios::app);
  log << line << "\n";
}

}  // namespace qxvlibwb
