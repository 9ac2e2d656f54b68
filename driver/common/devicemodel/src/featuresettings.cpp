// The feature settings of the device data file and their lookups.
#include "featuresettings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "sectionaccess.h"

CDeviceFeatureSettings::CDeviceFeatureSettings(LPCWSTR path) {
  if (!path) return;
  DriverDataFile* file = OpenDriverDataFileW(path);
  if (!file) return;
  Load(file);
  CloseDriverDataFile(file);
}

void CDeviceFeatureSettings::Load(DriverDataFile* file) {
  entries_.clear();
  slots_.clear();
  hashes_.clear();
  if (!file) return;
  try {
    feature::WalkSettingEntries<DriverDataSettingEntry>(file, "FeatureSetting", [this](LPCSTR key, LPCSTR value) {
      entries_.emplace_back(key, value);
      return true;
    });
  } catch (const std::bad_alloc&) {
    // keep what was read
  }
  std::stable_sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  BuildSlots();
}

namespace {

// FNV-1a over the key's bytes; `length` receives the number of bytes hashed.
uint32_t KeyHash(const char* key, size_t* length) {
  uint32_t h = 2166136261u;
  const char* p = key;
  for (; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  *length = static_cast<size_t>(p - key);
  return h;
}

}  // namespace

void CDeviceFeatureSettings::BuildSlots() {
  slots_.clear();
  hashes_.clear();
  if (entries_.empty()) return;
  try {
    size_t size = 16;
    while (size < entries_.size() * 2) size *= 2;
    slots_.assign(size, 0);
    hashes_.resize(entries_.size());
    const size_t mask = size - 1;
    for (size_t i = 0; i < entries_.size(); ++i) {
      size_t length = 0;
      hashes_[i] = KeyHash(entries_[i].first.c_str(), &length);
      // Equal keys sit next to each other with the file's first one leading: later ones are
      // never reached by a lookup, so they take no slot.
      if (i > 0 && entries_[i].first == entries_[i - 1].first) continue;
      size_t at = hashes_[i] & mask;
      while (slots_[at] != 0) at = (at + 1) & mask;
      slots_[at] = static_cast<uint32_t>(i + 1);
    }
  } catch (const std::bad_alloc&) {
    slots_.clear();  // lookups fall back to the binary search
    hashes_.clear();
  }
}

long CDeviceFeatureSettings::FindEntry(const char* key) const {
  if (slots_.empty()) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), std::string_view(key),
                               [](const auto& entry, std::string_view k) { return entry.first < k; });
    return it != entries_.end() && it->first == key ? static_cast<long>(it - entries_.begin()) : -1;
  }
  size_t length = 0;
  const uint32_t hash = KeyHash(key, &length);
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask; slots_[at] != 0; at = (at + 1) & mask) {
    const size_t i = slots_[at] - 1;
    const std::string& stored = entries_[i].first;
    if (hashes_[i] == hash && stored.size() == length && std::memcmp(stored.data(), key, length) == 0)
      return static_cast<long>(i);
  }
  return -1;
}

HRESULT CDeviceFeatureSettings::GetFeatureSetting(LPCSTR key, LPCSTR* value) const {
  if (!key || !value) return E_INVALIDARG;
  if (entries_.empty()) return E_FAIL;
  const long at = FindEntry(key);
  *value = at < 0 ? nullptr : entries_[static_cast<size_t>(at)].second.c_str();
  return S_OK;
}

HRESULT CDeviceFeatureSettings::IsFeatureEnabled(LPCSTR key, LONG* enabled) const {
  if (!key || !*key || !enabled) return E_INVALIDARG;
  LPCSTR value = nullptr;
  HRESULT hr = GetFeatureSetting(key, &value);
  if (FAILED(hr)) return hr;
  *enabled = (value && std::strcmp(value, "Disable") == 0) ? 0 : 1;
  return S_OK;
}

int CDeviceFeatureSettings::FeatureSettingEquals(LPCSTR key, LPCSTR value) const {
  if (!key || !*key || !value || !*value) return 0;
  LPCSTR stored = nullptr;
  if (FAILED(GetFeatureSetting(key, &stored)) || !stored) return 0;
  return std::strcmp(stored, value) == 0 ? 1 : 0;
}

HRESULT CDeviceFeatureSettings::GetPerPageListEditLines(LONG* lines) const {
  if (!lines) return E_INVALIDARG;
  LPCSTR value = nullptr;
  HRESULT hr = GetFeatureSetting("PPS_LVEditLines", &value);
  if (SUCCEEDED(hr)) *lines = value ? std::atoi(value) : 0;
  return hr;
}
