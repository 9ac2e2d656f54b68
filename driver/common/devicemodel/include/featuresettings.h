// The "FeatureSetting" section of the device data file as key and value texts, sorted by key
// (equal keys keep the file order, so the first in the file answers), with the lookups the
// device model answers from them. A reader that needs only these settings loads this alone
// instead of the whole model.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "driverdatafile.h"
#include "windows.h"

class CDeviceFeatureSettings {
 public:
  CDeviceFeatureSettings() = default;
  // Opens the data file at `path`, reads the section and closes the file again; an unreadable
  // file leaves no settings.
  explicit CDeviceFeatureSettings(LPCWSTR path);

  // Reads the section of an open data file (null: none), replacing what was read before.
  void Load(DriverDataFile* file);

  // The value of `key` (null when not listed); E_FAIL when no setting was read.
  HRESULT GetFeatureSetting(LPCSTR key, LPCSTR* value) const;
  // 0 when the value is "Disable", else 1 (also when the key is not listed).
  HRESULT IsFeatureEnabled(LPCSTR key, LONG* enabled) const;
  // 1 when the key is listed with exactly `value`.
  int FeatureSettingEquals(LPCSTR key, LPCSTR value) const;
  // The leading number of "PPS_LVEditLines" (0 when not listed or not a number).
  HRESULT GetPerPageListEditLines(LONG* lines) const;
  const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};
