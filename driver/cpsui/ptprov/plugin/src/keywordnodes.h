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
  // MayHold(keyword) as it answers before Add(keyword), which it does in the same pass.
  static bool MayHoldThenAdd(const std::string& keyword);

 private:
  // A name asked for as a beginning and a suffix, which need not be put together: the beginning
  // is UTF-16 text, or ASCII bytes standing each for the unit of the same value, and the suffix
  // one of the keyword name suffixes (by its index). Its hash is worked out once for the
  // beginning and carried on over each suffix.
  struct Probe {
    std::u16string_view wide;
    std::string_view ascii;
    uint32_t suffix;  // index into the keyword name suffixes; 0 is the empty one
    uint64_t hash;
    size_t StemSize() const { return wide.size() + ascii.size(); }
  };
  // A name held: its hash, where its beginning lies in the texts and which suffix follows it;
  // a free entry has no size. The names of one keyword share one copy of its beginning.
  struct Entry {
    uint32_t hash = 0;
    uint32_t at = 0;
    uint32_t size = 0;    // the whole name's units and one
    uint32_t suffix = 0;  // index into the keyword name suffixes
  };
  // The names by open addressing (a power-of-two size, at most three quarters full) and their
  // beginnings one after the other. The storage of a thread's outermost scope is kept for the
  // next, so a conversion allocates nothing once one has run.
  struct Names {
    std::vector<Entry> table;
    std::u16string texts;
    size_t held = 0;
    bool inUse = false;
  };
  // The names of a keyword's nodes (the keyword with each suffix) until visit answers true.
  template <typename Visit>
  static bool ForEachName(const std::string& keyword, Visit visit);
  size_t SlotOf(const Probe& probe) const;  // the entry holding the name, or the free one to take
  bool Holds(const Probe& probe) const;
  void Insert(const Probe& probe, size_t& stemAt);
  void Grow(size_t more);                         // room for `more` names without growing again
  // A name not held, into its free slot. `stemAt` is where the probe's beginning was kept for
  // an earlier name of the same keyword (npos: not yet; set when this keeps it).
  void Keep(const Probe& probe, size_t slot, size_t& stemAt);

  static Names& KeptNames();  // the thread's storage for its outermost scopes
  Names* names_ = nullptr;    // KeptNames() or own_
  std::unique_ptr<Names> own_;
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
