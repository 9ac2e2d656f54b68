// The "FeatureSetting" section of the device data file as key and value texts, sorted by key
// (equal keys keep the file order, so the first in the file answers), with the lookups the
// device model answers from them. A key is found through a hash table of the keys built once
// when the section is read (each key's first entry only), so a lookup hashes the key once
// instead of comparing texts down a binary search. A reader that needs only these settings loads this alone
// instead of the whole model.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "driverdatafile.h"
#include "windows.h"

class CDeviceFeatureSettings {
 public:
  CDeviceFeatureSettings() = default;
  // A copy indexes its own entries; a move takes the entries' storage with the index over it.
  CDeviceFeatureSettings(const CDeviceFeatureSettings& other) : entries_(other.entries_) { BuildIndex(); }
  CDeviceFeatureSettings& operator=(const CDeviceFeatureSettings& other) {
    if (this != &other) {
      entries_ = other.entries_;
      BuildIndex();
    }
    return *this;
  }
  CDeviceFeatureSettings(CDeviceFeatureSettings&&) = default;
  CDeviceFeatureSettings& operator=(CDeviceFeatureSettings&&) = default;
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
  void SortEntries();
  void BuildIndex();
  // The place in entries_ of `key`'s first entry, or -1.
  long FindEntry(const char* key) const;

  std::vector<std::pair<std::string, std::string>> entries_;
  // Each key's first place in entries_, keyed by the entries' own key texts (which stay where they
  // are until the next Load), so neither the build nor a lookup copies a key. Empty when it could
  // not be built: lookups then take the binary search.
  std::unordered_map<std::string_view, size_t> index_;
};
