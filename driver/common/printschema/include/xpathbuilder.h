// CXPathBuilder: builds the XPath expressions that find Print Schema elements in a ticket, one
// step at a time, from a fixed table of templates filled with the document's framework prefix.
//
// Names placed inside a predicate must be names (QName characters only): a name holding a quote,
// a bracket or white space is refused with E_INVALIDARG, so no name can change what is selected.
#pragma once

#include <string>
#include <string_view>

#include "comref.h"
#include "oleauto.h"

class CXPathBuilder {
 public:
  // The templates, in table order; the first %s of each is the framework prefix.
  static const WCHAR* const kTemplates[15];

  explicit CXPathBuilder(const WCHAR* frameworkPrefix);
  virtual ~CXPathBuilder();
  CXPathBuilder(const CXPathBuilder&) = delete;
  CXPathBuilder& operator=(const CXPathBuilder&) = delete;

  // A new copy of the expression (an empty BSTR when nothing was appended).
  HRESULT GetPath(BSTR* out) const;

  HRESULT AppendFeature(const WCHAR* prefix, const WCHAR* name);
  HRESULT AppendScoredProperty(const WCHAR* prefix, const WCHAR* name);
  HRESULT AppendParameterRef(const WCHAR* prefix, const WCHAR* name);
  HRESULT AppendParameterInit(const WCHAR* prefix, const WCHAR* name);
  HRESULT AppendProperty(const WCHAR* prefix, const WCHAR* name);
  // Turns the path X built so far into "X/Option | X/ScoredProperty[@name = "<prefix>OptionName"]/Value":
  // the selected option of a Feature written either way. The prefix may be empty.
  HRESULT AppendOptionSelector(const WCHAR* prefix);
  HRESULT AppendFeatureContains(const WCHAR* prefix, const WCHAR* partialName);
  HRESULT AppendParameterDefContains(const WCHAR* prefix, const WCHAR* partialName);
  HRESULT AppendParameterInitContains(const WCHAR* prefix, const WCHAR* partialName);
  HRESULT AppendOption();
  HRESULT AppendValue();
  HRESULT AppendOptionNamed(const WCHAR* prefix, const WCHAR* name);
  HRESULT AppendElementNamed(const WCHAR* elementName, const WCHAR* qualifiedName);

 private:
  // Appends template t with its first %s the framework prefix and the next ones a and b.
  HRESULT AppendStep(int t, std::u16string_view a, std::u16string_view b);
  HRESULT AppendNamed(int t, const WCHAR* prefix, const WCHAR* name, bool partial);

  std::u16string m_path;
  std::u16string m_prefix;
};

// True when the text may stand inside a quoted XPath predicate as a (possibly partial) name:
// name characters, and at most one colon that is neither first nor last.
bool IsSafeXPathName(const WCHAR* text, bool partial);
bool IsSafeXPathName(std::u16string_view text, bool partial);
