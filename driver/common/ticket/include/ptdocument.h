// CPTDocument: a PrintTicket document. Reads the values of private keywords, builds the
// elements of option and parameter keywords (the caller appends them), removes keywords, and
// writes the private properties that the filters read.
#pragma once

#include "printschemadoc.h"
#include "ticketrecords.h"

#include <vector>

// Kinds of the values the readers return (and the value kinds the writers accept).
enum TicketValueKind {
  kValueOther = 0,
  kValueInteger = -2,
  kValueString = -3,
  kValueDecimal = -4,
};

// The font-name features, whose option entries carry texts rather than numbers.
bool IsFontNameFeature(const WCHAR* feature);

class CPTDocument : public CPrintSchemaDocument {
 public:
  explicit CPTDocument(IXMLDOMDocument2* document);
  ~CPTDocument() override;

  HRESULT AppendToRoot(IXMLDOMNode* element) { return CPrintSchemaDocument::AppendToRoot(element, true); }
  HRESULT GetRootElement(IXMLDOMElement** out, bool pageFeatureMayExist = true);

  HRESULT GetSelectedOptionName(const WCHAR* root, const WCHAR* feature, BSTR* out);
  HRESULT GetSelectedOptionQName(const WCHAR* root, const WCHAR* feature, const WCHAR* prefix, BSTR* out);
  HRESULT GetParameterValue(const WCHAR* root, const WCHAR* name, LONG* kind, BSTR* out);
  HRESULT GetScoredParameterValue(const WCHAR* name, LONG* kind, BSTR* out);
  HRESULT GetScoredPropertyValue(const WCHAR* feature, const WCHAR* option, const WCHAR* property, BSTR* out,
                                 LONG* kind);
  HRESULT GetPublicParameterValue(const WCHAR* root, const WCHAR* name, LONG* kind, BSTR* out);
  HRESULT GetPublicScoredPropertyValue(const WCHAR* feature, const WCHAR* option, const WCHAR* property, BSTR* out,
                                       LONG* kind);

  HRESULT CreateOptionFeature(const WCHAR* feature, const WCHAR* option, const OptionEntryList* entries,
                              IXMLDOMElement** outFeature, std::vector<ComRef<IXMLDOMElement>>* outInits,
                              const char* standardOption);
  // kind -8, -7, -4, -2: value points to a LONG; -6, -3: to a wide string; -5: to a narrow string.
  HRESULT CreateParameterKeyword(const WCHAR* name, LONG kind, const void* value, IXMLDOMElement** outFeature,
                                 IXMLDOMElement** outInit);
  HRESULT CreateIntegerParameterInit(const WCHAR* name, LONG value, IXMLDOMElement** out);
  HRESULT CreateStringParameterInit(const WCHAR* name, const WCHAR* text, IXMLDOMElement** out);
  HRESULT AppendToFeature(IXMLDOMNode* element, const WCHAR* feature);
  HRESULT RemoveKeyword(const WCHAR* name);

  HRESULT WriteParentProcessName(const WCHAR* text);
  HRESULT WriteParentProcessVersion();
  HRESULT WritePrinterName(HANDLE printer);
  HRESULT WritePrivateProperty(const WCHAR* name, const WCHAR* text);

 private:
  // Reads the type and text of a Value node into kind and out (the common tail of the readers).
  HRESULT ReadValue(IXMLDOMNode* value, LONG* kind, BSTR* out, bool emptyIsFailure);
  HRESULT ReadParameter(const WCHAR* firstPath, const WCHAR* secondPath, LONG* kind, BSTR* out);
  // Writes one private Property holding a string Value; appendValueFirst as WritePrivateProperty does.
  HRESULT WriteProperty(const WCHAR* name, const WCHAR* text, bool appendValueFirst);

  ComRef<IUnknown> m_extra;  // kept empty: no operation fills it
};
