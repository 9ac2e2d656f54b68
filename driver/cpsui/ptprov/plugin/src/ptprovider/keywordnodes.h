// The nodes of a keyword group's tree: a Feature keyword with options, or a parameter keyword
// with a typed value. Each node builds its own ticket and capability elements through the ticket
// documents and appends them under its parent's element.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drivercontext.h"
#include "pcdocument.h"
#include "presentnames.h"
#include "ptdocument.h"

enum KeywordNodeKind : LONG { KEYWORD_PARAMETER = 1, KEYWORD_FEATURE = 2 };
enum NodeMode : int { MODE_CAPABILITIES = 0, MODE_TICKET = 1 };

// Keyword type codes of the keyword type table.
enum : LONG {
  TYPE_UNSIGNED = -8,
  TYPE_SIGNED = -7,
  TYPE_WIDE_STRING = -6,
  TYPE_NARROW_STRING = -5,
  TYPE_DECIMAL = -4,
  TYPE_STRING = -3,
  TYPE_INTEGER = -2,
  TYPE_NONE = -1,
};

std::u16string Widen(const std::string& text);

class CKeywordNode {
 public:
  explicit CKeywordNode(LONG kind) : kind_(kind) {}
  virtual ~CKeywordNode() = default;
  CKeywordNode(const CKeywordNode&) = delete;
  CKeywordNode& operator=(const CKeywordNode&) = delete;

  virtual HRESULT AppendNodes(IXMLDOMNode* parent, CPrintSchemaDocument* document, int mode) = 0;
  virtual HRESULT BuildTicketNode(CPTDocument* document) = 0;
  virtual HRESULT BuildCapabilityNode(CPCDocument* document) = 0;
  virtual HRESULT Init(const std::string& name, LONG active, LONG type) = 0;
  virtual HRESULT GetNode(IXMLDOMNode** out, int mode) = 0;
  virtual void ResetTicket() = 0;
  virtual bool HasCapabilityNode() const = 0;
  // Drops the capability elements: they belong to the document they were made for.
  virtual void ResetCapability() = 0;

  CKeywordNode* parent = nullptr;
  std::vector<CKeywordNode*> children;
  std::string name;
  LONG active = 0;
  LONG Kind() const { return kind_; }
  // Widen(name): converted again only when the name or the ANSI code page changed since.
  const std::u16string& WideName() const;

 private:
  LONG kind_;
  mutable std::string widenedName_;
  mutable std::u16string wideName_;
  mutable UINT widenedCodePage_ = 0;  // 0: not converted yet
};

class COptionKeyword : public CKeywordNode {
 public:
  COptionKeyword() : CKeywordNode(KEYWORD_FEATURE) {}
  HRESULT AppendNodes(IXMLDOMNode* parent, CPrintSchemaDocument* document, int mode) override;
  HRESULT BuildTicketNode(CPTDocument* document) override;
  HRESULT BuildCapabilityNode(CPCDocument* document) override;
  HRESULT Init(const std::string& name, LONG active, LONG type) override;
  HRESULT GetNode(IXMLDOMNode** out, int mode) override;
  void ResetTicket() override;
  bool HasCapabilityNode() const override { return (bool)capabilityNode; }
  void ResetCapability() override {
    capabilityNode.Reset();
    parameterDefs.clear();
  }

  HRESULT SetTicketNode(IXMLDOMElement* node);
  HRESULT SetCapabilityNode(IXMLDOMElement* node);
  bool HasTicketNode() const { return (bool)ticketNode; }

  ComRef<IXMLDOMElement> ticketNode;
  std::vector<ComRef<IXMLDOMElement>> parameterInits;
  std::string option;
  OptionEntryList properties;
  std::string standardOption;
  bool hasStandardOption = false;
  OptionRecordList options;
  TicketOptionPropertyMap scoredProperties;
  ParameterDefinition definition;
  ComRef<IXMLDOMElement> capabilityNode;
  std::vector<ComRef<IXMLDOMElement>> parameterDefs;
};

class CParameterKeyword : public CKeywordNode {
 public:
  CParameterKeyword() : CKeywordNode(KEYWORD_PARAMETER) {}
  ~CParameterKeyword() override;
  HRESULT AppendNodes(IXMLDOMNode* parent, CPrintSchemaDocument* document, int mode) override;
  HRESULT BuildTicketNode(CPTDocument* document) override;
  HRESULT BuildCapabilityNode(CPCDocument* document) override;
  HRESULT Init(const std::string& name, LONG active, LONG type) override;
  HRESULT GetNode(IXMLDOMNode** out, int mode) override;
  void ResetTicket() override;
  bool HasCapabilityNode() const override { return capabilityRef && capabilityDef; }
  void ResetCapability() override {
    capabilityRef.Reset();
    capabilityDef.Reset();
  }

  // The private-block value into the node; S_FALSE for an empty string.
  HRESULT SetValue(const void* buffer, LONG length);
  // The ticket's ParameterInit of the keyword: its type and length, and its bytes into `buffer`
  // when that holds `capacity` bytes.
  // `text`, when given, receives the value's text as the ticket holds it.
  HRESULT ReadValue(CPTDocument* document, LONG* type, LONG* length, void* buffer, LONG capacity,
                    Bstr* text = nullptr);

  ComRef<IXMLDOMElement> ticketRef;
  ComRef<IXMLDOMElement> ticketInit;
  LONG type = TYPE_NONE;
  void* buffer = nullptr;  // task allocator
  LONG length = 0;
  LONG integer = 0;
  ParameterDefinition definition;
  bool hasDefinition = false;
  ComRef<IXMLDOMElement> capabilityRef;
  ComRef<IXMLDOMElement> capabilityDef;

 private:
  void FreeBuffer();
};
