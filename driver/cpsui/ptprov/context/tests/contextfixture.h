// A private block and a DEVMODE to point a driver context at, and small typed accessors.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drivercontext.h"

struct Blocks {
  std::vector<BYTE> bytes = std::vector<BYTE>(kDocDModeSize, 0);
  DEVMODEW devMode{};
  Blocks() { devMode.dmPrintQuality = 600; }
  DocDMode* block() { return reinterpret_cast<DocDMode*>(bytes.data()); }
  void Bind(CDriverContext& context) { context.SetDevMode(&devMode, block()); }
  int16_t I16(size_t at) const {
    int16_t v;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
  }
  int32_t I32(size_t at) const {
    int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  }
  void Put16(size_t at, int16_t v) { std::memcpy(bytes.data() + at, &v, 2); }
  void Put32(size_t at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
};

// The option name for a value (empty when none), through the context.
std::string NameOf(CDriverContext& context, const char* keyword, LONG value, std::string* printSchemaName = nullptr);
// The byte offset of a located keyword.
size_t OffsetOf(CDriverContext& context, const char* keyword);
// A model whose "FeatureSetting" section holds `settings` (lines KEY "VALUE") and that has the
// further sections in `extra`.
std::unique_ptr<CDeviceModel> SettingsModel(const std::string& name, const std::string& settings,
                                            const std::string& extra = std::string());
