// Helpers of the XML tests: documents made through CoCreateInstance, text of nodes, and a check
// of produced markup with xmllint.
#pragma once

#include <string>

#include "comref.h"
#include "msxml6.h"
#include "oleauto.h"
#include "qxvtesttool.h"  // XmllintProblems: xmllint's complaint about markup, "" when it passes

// A VARIANT holding a copy of a string as a BSTR, cleared when it goes out of scope; passed where
// the DOM's calls take a VARIANT.
struct StringVariant {
  explicit StringVariant(const char16_t* text) {
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(text);
  }
  ~StringVariant() { VariantClear(&value); }
  StringVariant(const StringVariant&) = delete;
  StringVariant& operator=(const StringVariant&) = delete;
  operator VARIANT() const { return value; }
  VARIANT value;
};

// Initialises COM for the test thread once and creates a DOM document.
ComRef<IXMLDOMDocument2> NewDocument();
// Loads markup (UTF-8 text) into a new document; null when the load fails.
ComRef<IXMLDOMDocument2> LoadDocument(const std::string& markup, bool preserveWhiteSpace = false);
std::u16string Text(BSTR s);
std::string Utf8(BSTR s);
std::string XmlOf(IXMLDOMNode* node);
void SetSelectionNamespaces(IXMLDOMDocument2* doc, const char16_t* text);
ComRef<IXMLDOMNode> Select(IXMLDOMNode* context, const char16_t* xpath);
