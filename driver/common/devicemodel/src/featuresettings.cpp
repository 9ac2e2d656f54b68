// The feature settings of the device data file and their lookups.
#include "featuresettings.h"

#include <algorithm>
#include <cstdint>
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
  index_.clear();
  if (!file) return;
  try {
    feature::WalkSettingEntries<DriverDataSettingEntry>(file, "FeatureSetting", [this](LPCSTR key, LPCSTR value) {
      entries_.emplace_back(key, value);
      return true;
    });
  } catch (const std::bad_alloc&) {
    // keep what was read
  }
  SortEntries();
  BuildIndex();
}

void CDeviceFeatureSettings::SortEntries() {
  // Sorted through their places: the keys are compared as views, equal keys by their place in the
  // file (so the sort keeps the file order of equal keys), and each entry is moved once.
  try {
    std::vector<uint32_t> order(entries_.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
      const int c = std::string_view(entries_[a].first).compare(entries_[b].first);
      return c < 0 || (c == 0 && a < b);
    });
    std::vector<std::pair<std::string, std::string>> sorted;
    sorted.reserve(entries_.size());
    for (uint32_t i : order) sorted.push_back(std::move(entries_[i]));
    entries_ = std::move(sorted);
  } catch (const std::bad_alloc&) {
    std::stable_sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
}

void CDeviceFeatureSettings::BuildIndex() {
  index_.clear();
  try {
    index_.reserve(entries_.size());
    // Equal keys sit next to each other with the file's first one leading: emplace keeps it.
    for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
  } catch (const std::bad_alloc&) {
    index_.clear();  // lookups fall back to the binary search
  }
}

long CDeviceFeatureSettings::FindEntry(const char* key) const {
  if (index_.empty()) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), std::string_view(key),
                               [](const auto& entry, std::string_view k) { return entry.first < k; });
    return it != entries_.end() && it->first == key ? static_cast<long>(it - entries_.begin()) : -1;
  }
  auto found = index_.find(key);
  return found == index_.end() ? -1 : static_cast<long>(found->second);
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
