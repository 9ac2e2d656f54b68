/*
 * Finds a converter by a key made of the source's kind and name, copying the model on a miss, then
 * opens the profile on it. Hits are opened too, so a converter whose open failed stays held and is
 * tried again.
 */
#include "coloursourceset.h"

ColorConverter& ColourSourceSet::Find(const ColorConverter& model, std::u16string key) {
  for (auto& [k, c] : sources_)
    if (k == key) return *c;
  // This destroys converters handed out earlier, so callers must not keep a pointer across a later
  // lookup.
  if (sources_.size() >= kMaxSources) sources_.clear();
  sources_.emplace_back(std::move(key), std::make_unique<ColorConverter>(model));
  return *sources_.back().second;
}

HRESULT ColourSourceSet::ForSystemProfile(const ColorConverter& model, LPCWSTR fileName, ColorConverter** converter) {
  if (!fileName || !converter) return E_POINTER;
  // The kinds of source apart: a system profile's file name and a part name never share a key.
  ColorConverter& c = Find(model, u"system:" + std::u16string(fileName));
  HRESULT hr = c.OpenSourceSystemProfile(fileName);
  if (FAILED(hr)) return hr;
  *converter = &c;
  return S_OK;
}

HRESULT ColourSourceSet::ForPackageProfile(const ColorConverter& model, IFixedPage* page, LPCWSTR partUri,
                                           ColorConverter** converter) {
  if (!page || !partUri || !converter) return E_POINTER;
  ColorConverter& c = Find(model, u"part:" + std::u16string(partUri));
  c.SetPage(page);
  HRESULT hr = c.OpenSourceFromPackage(partUri);
  if (FAILED(hr)) return hr;
  *converter = &c;
  return S_OK;
}
