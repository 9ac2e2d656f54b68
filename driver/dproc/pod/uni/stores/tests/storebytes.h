// Test support: records laid out byte by byte at the offsets of the stored formats (not through
// the structures under test), and raw access to printer data and the user's store key.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "winfile.h"
#include "winreg.h"
#include "winspool.h"

using Bytes = std::vector<uint8_t>;

inline void PutU16(Bytes& b, size_t at, uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}
inline void PutU32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}
inline void PutAnsi(Bytes& b, size_t at, const std::string& s) { memcpy(&b[at], s.data(), s.size()); }
inline void PutWide(Bytes& b, size_t at, const std::u16string& s) {
  for (size_t i = 0; i < s.size(); ++i) PutU16(b, at + 2 * i, s[i]);
}
inline uint32_t GetU32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}
inline std::u16string GetWide(const Bytes& b, size_t at, size_t chars) {
  std::u16string s;
  for (size_t i = 0; i < chars; ++i) {
    char16_t c = b[at + 2 * i] | (b[at + 2 * i + 1] << 8);
    if (!c) break;
    s += c;
  }
  return s;
}

// A 449-byte watermark: key at 0, title at 32, text at 96, face at 354, style 418, size 420,
// colour 422, angle 426, position 428/432, frame 444, switches 446..448.
inline Bytes WatermarkBytes(const std::string& key, const std::u16string& title, int16_t angle = 0) {
  Bytes b(449, 0);
  PutAnsi(b, 0, key);
  PutWide(b, 32, title);
  PutWide(b, 96, title + u" text");
  PutWide(b, 354, u"Arial");
  PutU16(b, 418, 1);
  PutU16(b, 420, 72);
  PutU32(b, 422, 0xFF);
  PutU16(b, 426, static_cast<uint16_t>(angle));
  PutU16(b, 444, 1);
  b[446] = 1;
  return b;
}

// A 100-byte order entry: key at 0, public flag at 32, name at 36.
inline Bytes OrderBytes(const std::string& key, int32_t isPublic, const std::u16string& name) {
  Bytes b(100, 0);
  PutAnsi(b, 0, key);
  PutU32(b, 32, static_cast<uint32_t>(isPublic));
  PutWide(b, 36, name);
  return b;
}

inline void PutUserValue(const std::u16string& path, const std::u16string& name, DWORD type, const void* data,
                         DWORD size) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

inline bool GetUserValue(const std::u16string& path, const std::u16string& name, Bytes* out, DWORD* type = nullptr) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  BYTE data[70000];
  DWORD size = sizeof data, t = 0;
  LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &t, data, &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return false;
  if (out) out->assign(data, data + size);
  if (type) *type = t;
  return true;
}

inline void PutPrinterValue(HANDLE printer, const std::u16string& name, DWORD type, const void* data, DWORD size) {
  std::u16string n = name;
  SetPrinterDataW(printer, n.data(), type, static_cast<BYTE*>(const_cast<void*>(data)), size);
}

inline bool GetPrinterValue(HANDLE printer, const std::u16string& name, Bytes* out) {
  std::u16string n = name;
  DWORD type = 0, needed = 0;
  GetPrinterDataW(printer, n.data(), &type, nullptr, 0, &needed);
  Bytes data(needed ? needed : 1);
  if (GetPrinterDataW(printer, n.data(), &type, data.data(), static_cast<DWORD>(data.size()), &needed) != ERROR_SUCCESS)
    return false;
  data.resize(needed);
  if (out) *out = data;
  return true;
}

inline void PutDword(HANDLE printer, const std::u16string& name, DWORD value) {
  PutPrinterValue(printer, name, REG_DWORD, &value, sizeof value);
}

// A form file's header: magic at 0, version (2 bytes) at 4, header length at 6, 8-bit name at 16,
// width 80, length 84, 2 at 88, orientation at 90 (1 portrait, 2 landscape), UTF-16 name at 96
// (after version 1).
inline Bytes QfmHeader(int version, const std::string& ansi, const std::u16string& wide, const char* magic = "QFM3",
                       uint16_t orientation = 1) {
  Bytes b(version == 1 ? 96 : 224, 0);
  PutAnsi(b, 0, magic);
  PutU16(b, 4, static_cast<uint16_t>(version));
  PutU16(b, 6, static_cast<uint16_t>(b.size()));
  PutAnsi(b, 16, ansi);
  PutU32(b, 80, 2100);
  PutU32(b, 84, 2970);
  PutU16(b, 88, 2);
  PutU16(b, 90, orientation);
  if (version != 1) PutWide(b, 96, wide);
  return b;
}

// The header followed by the start of an archive, as a whole form file.
inline Bytes WithArchive(Bytes header) {
  for (char c : std::string("PK\x03\x04 archive")) header.push_back(static_cast<uint8_t>(c));
  return header;
}

inline void WriteWindowsFile(const std::u16string& path, const Bytes& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
}
