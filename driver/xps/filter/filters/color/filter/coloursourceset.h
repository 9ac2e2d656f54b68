// One worker's converters for the colour values of page markup, one for each source profile
// the values name (the sRGB and scRGB system profiles, each profile part of the package). A page
// that mixes "#", "sc#" and "ContextColor" values then opens each source profile and builds each
// transform once for the job, instead of again at every change of source; each converter's
// caches of converted values live as long. The converters are copies of the worker's converter
// (its printer profile and intent), made when a source is first named.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "colorconverter.h"

class ColourSourceSet {
 public:
  // Sources held at most; one more drops them all (a job names few).
  static constexpr size_t kMaxSources = 8;

  // The converter whose source is the system profile `fileName` of the colour folder.
  HRESULT ForSystemProfile(const ColorConverter& model, LPCWSTR fileName, ColorConverter** converter);
  // The converter whose source is the profile part `partUri` of `page`.
  HRESULT ForPackageProfile(const ColorConverter& model, IFixedPage* page, LPCWSTR partUri, ColorConverter** converter);
  // Drops every converter (the job's printer profile or intent changed).
  void Clear() { sources_.clear(); }
  size_t Size() const { return sources_.size(); }

 private:
  ColorConverter& Find(const ColorConverter& model, std::u16string key);

  std::vector<std::pair<std::u16string, std::unique_ptr<ColorConverter>>> sources_;
};
