// Unique names for the parts a filter adds to the job: "ZV<tag>_<kind>_<time>_<tick>_<n>.<ext>".
// The counter of each kind is shared by every namer of the library and by every job running in
// the process, so two names of one kind never repeat even within one tick.
#pragma once

#include <string>

#include "winerror.h"
#include "wintypes.h"

enum PartNameKind { PartKindFixedDocument = 0, PartKindFixedPage = 1, PartKindPrintTicket = 2, PartKindResourceDictionary = 3, PartKindGlyphsPath = 4 };

class PartNamer {
 public:
  // tag: the filter's own short name (the tab filter uses "Tab").
  explicit PartNamer(std::u16string tag) : m_tag(std::move(tag)) {}

  // An ".xml" name. kind outside 0..4: E_INVALIDARG; name null: E_POINTER.
  HRESULT MakeXmlPartName(int kind, std::u16string* name) const;
  // A name with the given extension (without the dot). kind outside 0..4 or empty extension:
  // E_INVALIDARG; name null: E_POINTER.
  HRESULT MakePartName(int kind, LPCWSTR extension, std::u16string* name) const;
  // The name without a dot or extension, from the same counters ("ZV<tag>_<kind>_<time>_<tick>_<n>").
  HRESULT MakeBaseName(int kind, std::u16string* name) const;

 private:
  std::u16string m_tag;
};
