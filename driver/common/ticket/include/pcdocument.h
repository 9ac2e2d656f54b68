// CPCDocument: a PrintCapabilities document. Describes private keywords to the ticket services
// (features with their options, parameters with their definitions); the caller appends what the
// builders return.
#pragma once

#include "printschemadoc.h"
#include "ticketrecords.h"

// The builders nest. The feature and parameter builders make the outer element, the Property
// builders make its children, and PropertyWith puts the typed Value inside. Elements come back
// through out pointers and the caller owns them, even when a later step of the same builder fails.
class CPCDocument : public CPrintSchemaDocument {
 public:
  explicit CPCDocument(IXMLDOMDocument2* document);
  ~CPCDocument() override;

  HRESULT AppendToRoot(IXMLDOMNode* element);
  // On any answer but S_OK the out pointer is null and the result is E_FAIL.
  HRESULT GetRootElement(IXMLDOMElement** out, bool pageFeatureMayExist = true);

  // Null or empty options give a feature without SelectionType and Option elements. The property
  // map is looked up by the option's name.
  HRESULT CreateFeatureCapability(const WCHAR* feature, const OptionRecordList* options,
                                  const TicketOptionPropertyMap* optionProperties, const WCHAR* selectionType,
                                  const WCHAR* displayName, IXMLDOMElement** out);
  // Entries and standardOption may be null; each entry becomes a scored property named feature
  // plus key.
  HRESULT CreateOptionFeature(const WCHAR* feature, const WCHAR* option, const OptionEntryList* entries,
                              IXMLDOMElement** out, const WCHAR* standardOption);
  // Two separate elements come back: the parameter's feature and its definition, which is named
  // with "Ref" added.
  HRESULT CreateStringParameter(const WCHAR* name, const StringParameterDefinition* def, IXMLDOMElement** outFeature,
                                IXMLDOMElement** outDef);
  HRESULT CreateIntegerParameter(const WCHAR* name, const IntegerParameterDefinition* def,
                                 IXMLDOMElement** outFeature, IXMLDOMElement** outDef);
  // The decimals argument goes unchanged to every decimal value of the definition.
  HRESULT CreateDecimalParameter(const WCHAR* name, const DecimalParameterDefinition* def,
                                 IXMLDOMElement** outFeature, IXMLDOMElement** outDef, int decimals);
  HRESULT CreateStringParameterDef(const WCHAR* name, const StringParameterDefinition& def, IXMLDOMElement** out);
  HRESULT CreateIntegerParameterDef(const WCHAR* name, const IntegerParameterDefinition& def, IXMLDOMElement** out);
  HRESULT CreateDecimalParameterDef(const WCHAR* name, const DecimalParameterDefinition& def, IXMLDOMElement** out,
                                    int decimals);
  HRESULT RemoveKeyword(const WCHAR* name);

  HRESULT CreateStringDefaultProperty(const WCHAR* text, IXMLDOMElement** out);
  HRESULT CreateIntegerDefaultProperty(LONG value, IXMLDOMElement** out);
  HRESULT CreateDecimalDefaultProperty(FLOAT value, IXMLDOMElement** out, int decimals);
  HRESULT CreateIntegerMaxProperty(LONG value, IXMLDOMElement** out);
  HRESULT CreateDecimalMaxProperty(FLOAT value, IXMLDOMElement** out, int decimals);
  HRESULT CreateIntegerMinProperty(LONG value, IXMLDOMElement** out);
  HRESULT CreateDecimalMinProperty(FLOAT value, IXMLDOMElement** out, int decimals);
  HRESULT CreateIntegerMultipleProperty(LONG value, IXMLDOMElement** out);
  HRESULT CreateDecimalMultipleProperty(FLOAT value, IXMLDOMElement** out, int decimals);
  HRESULT CreateMaxLengthProperty(LONG value, IXMLDOMElement** out);
  HRESULT CreateMinLengthProperty(LONG value, IXMLDOMElement** out);
  // Empty text is a success that makes no element, so test the pointer as well as the result.
  HRESULT CreateDisplayNameProperty(const WCHAR* text, IXMLDOMElement** out);
  HRESULT CreateUnitTypeProperty(const WCHAR* text, IXMLDOMElement** out);
  HRESULT CreateSelectionTypeProperty(const WCHAR* text, IXMLDOMElement** out);
  // Empty text is refused here, while the unit type and mandatory builders accept it.
  HRESULT CreateDataTypeProperty(const WCHAR* text, IXMLDOMElement** out);
  HRESULT CreateMandatoryProperty(const WCHAR* text, IXMLDOMElement** out);

 private:
  // kNone makes a Property without a Value, used when the namespace prefix of the value is empty.
  enum ValueKind { kString, kInteger, kDecimal, kNone };
  // A Property of the name holding one Value of the kind.
  HRESULT PropertyWith(const WCHAR* name, ValueKind kind, const WCHAR* text, LONG i, FLOAT f, int decimals,
                       IXMLDOMElement** out);
  // Appends a made Property to the definition; the answer of the builder is passed through.
  HRESULT AppendMade(IXMLDOMElement* def, HRESULT made, ComRef<IXMLDOMElement>& property);
  // Appends to the option one scored property that holds an integer Value.
  HRESULT ScoredInteger(IXMLDOMElement* option, const WCHAR* name, LONG value);
};
