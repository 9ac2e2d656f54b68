// CTicketNameIndex: the Feature and ParameterInit elements of one ticket by their name
// attribute, gathered with one search of the whole document instead of one search per keyword.
// The owner drops it whenever it changes the document, so a later lookup gathers anew.
#pragma once

#include <string>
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
  static std::u16string Key(const WCHAR* element, const WCHAR* name);
  std::unordered_map<std::u16string, std::vector<ComRef<IXMLDOMNode>>> byName_;
};
