// CTicketNameIndex: the Feature and ParameterInit elements of one ticket by their name
// attribute, gathered with one search of the whole document instead of one search per keyword.
// The owner drops it whenever it changes the document, so a later lookup gathers anew.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "comref.h"
#include "msxml6.h"

class CTicketNameIndex {
 public:
  // The elements that the kinds' templates name, found with the document's framework prefix
  // (with its colon; empty for elements in no namespace). Fails when the search fails.
  HRESULT Build(IXMLDOMDocument2* document, const WCHAR* frameworkPrefix);
  // The elements of the kind ("Feature" or "ParameterInit") with that exact name, in document
  // order; null when there are none.
  const std::vector<ComRef<IXMLDOMNode>>* Find(const WCHAR* element, const WCHAR* name) const;
  // True for the element kinds the index holds.
  static bool Holds(const WCHAR* element);

 private:
  // Names are looked up as they are given, without building a key text.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>()(text); }
  };
  using ByName = std::unordered_map<std::u16string, std::vector<ComRef<IXMLDOMNode>>, NameHash, std::equal_to<>>;
  // By kind, in the order of the kinds' table.
  const ByName* Kind(const WCHAR* element) const;
  ByName byName_[2];
};
