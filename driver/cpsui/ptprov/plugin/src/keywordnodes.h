// The nodes of a keyword group's tree: a Feature keyword with options, or a parameter keyword
// with a typed value. Each node builds its own ticket and capability elements through the ticket
// documents and appends them under its parent's element.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "drivercontext.h"
#include "pcdocument.h"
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

// While a scope lives on this thread, the nodes remove earlier entries of their name from a
// document only when it holds one of the names their nodes go by (the per-page elements: a name
// that begins with the element name). The names are gathered once
// when the scope opens; what the nodes attach while it is open they record with Add, so one scope
// can serve a whole conversion. A scope opened for a document that already has one on this
// thread joins it.
class PresentNamesScope {
 public:
  explicit PresentNamesScope(IXMLDOMDocument2* document);
  ~PresentNamesScope();
  PresentNamesScope(const PresentNamesScope&) = delete;
  PresentNamesScope& operator=(const PresentNamesScope&) = delete;
  static bool MayHold(const std::string& keyword);
  // Records a keyword (local name, without its prefix) whose nodes were attached to the scope's
  // document: every name its nodes may go by.
  static void Add(const std::string& name);

 private:
  // A local name with its hash, which is worked out once for a keyword and carried on over each
  // suffix instead of being worked out again for every name.
  struct Name {
    std::u16string_view text;
    uint64_t hash;
  };
  // A name asked for as a keyword and a suffix, without putting the two together: the keyword's
  // bytes are ASCII, each the UTF-16 unit of the same value.
  struct Probe {
    std::string_view stem;
    std::u16string_view suffix;
    uint64_t hash;
  };
  struct NameHash {
    using is_transparent = void;
    size_t operator()(const Name& name) const noexcept { return size_t(name.hash); }
    size_t operator()(const Probe& probe) const noexcept { return size_t(probe.hash); }
  };
  struct NameEqual {
    using is_transparent = void;
    bool operator()(const Name& a, const Name& b) const { return a.hash == b.hash && a.text == b.text; }
    bool operator()(const Probe& p, const Name& n) const;
    bool operator()(const Name& n, const Probe& p) const { return (*this)(p, n); }
  };
  void Insert(std::u16string_view text, uint64_t hash);
  void Keep(std::u16string_view text, uint64_t hash);  // a name not held yet
  // The names of a keyword's nodes: each suffix on the keyword, with their hashes.
  template <typename Visit>
  static bool ForEachName(const std::string& keyword, Visit visit);

  // The texts and the set's nodes live in one arena for the life of the scope.
  std::pmr::monotonic_buffer_resource arena_;
  // Local names: those the document held when the scope opened and those of the nodes recorded.
  std::pmr::unordered_set<Name, NameHash, NameEqual> names_{&arena_};
  bool perPageNames_ = false;  // some name held begins with the per-page element name
  IXMLDOMDocument2* document_ = nullptr;
  const PresentNamesScope* previous_ = nullptr;
  bool open_ = false;  // false when it joined an open scope or could not gather
};

std::u16string Widen(const std::string& text);
std::string Narrow(const WCHAR* text);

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

 private:
  LONG kind_;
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
