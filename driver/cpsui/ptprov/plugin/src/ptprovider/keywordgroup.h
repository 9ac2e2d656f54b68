// CKeywordGroup: one group of the device's private keywords. At construction the group's table
// becomes a tree of keyword nodes (only the keywords this model has); each provider call then
// writes the tree into a PrintTicket from the private block, reads it back, or describes it in
// the PrintCapabilities. The seven groups differ only in their table.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "keywordnodes.h"
#include "keywordtables.h"
#include "prcomoem.h"

class IKeywordGroup {
 public:
  virtual ~IKeywordGroup() = default;
  // `document` is the caller's document object over the ticket, shared by the groups of one
  // conversion (the ticket's prefixes do not change while they write or read it); null: the
  // group makes its own.
  virtual HRESULT WriteTicket(ULONG cbDevmode, PDEVMODEW devMode, ULONG cbPrivate, PVOID privateBlock,
                              IXMLDOMDocument2* ticket, CPTDocument* document) = 0;
  virtual HRESULT ReadTicket(IXMLDOMDocument2* ticket, ULONG cbDevmode, PDEVMODEW devMode, ULONG cbPrivate,
                             PVOID privateBlock, CPTDocument* document) = 0;
  virtual HRESULT CompleteCapabilities(IXMLDOMDocument2* ticket, IXMLDOMDocument2* capabilities) = 0;
  virtual HRESULT SetCoreHelper(IPrintCoreHelper* helper) = 0;
  virtual HRESULT CheckPointer(const void* p) = 0;
};

class CKeywordGroup : public IKeywordGroup {
 public:
  // `table` is one of kKeywordGroupTables; `model` is given to the stamp group only.
  CKeywordGroup(CDriverContext* context, CDeviceModel* model, const KeywordGroupTables& table);
  ~CKeywordGroup() override;

  HRESULT WriteTicket(ULONG cbDevmode, PDEVMODEW devMode, ULONG cbPrivate, PVOID privateBlock,
                      IXMLDOMDocument2* ticket, CPTDocument* document) override;
  HRESULT ReadTicket(IXMLDOMDocument2* ticket, ULONG cbDevmode, PDEVMODEW devMode, ULONG cbPrivate,
                     PVOID privateBlock, CPTDocument* document) override;
  HRESULT CompleteCapabilities(IXMLDOMDocument2* ticket, IXMLDOMDocument2* capabilities) override;
  HRESULT SetCoreHelper(IPrintCoreHelper* helper) override;
  HRESULT CheckPointer(const void* p) override { return p ? S_OK : E_POINTER; }

  // Replaces the group's keywords with the table's rows that this model has.
  HRESULT RegisterKeywords(const KeywordGroupRow* rows, size_t rowCount);
  HRESULT ClearKeywords();

  // For tests: the node of a registered keyword, or null.
  CKeywordNode* Find(const std::string& keyword) const;
  const COptionKeyword& Root() const { return root_; }
  const char* Handler() const { return handler_; }

 private:
  HRESULT DoWriteTicket(IXMLDOMDocument2* ticket, CPTDocument* document);
  HRESULT DoReadTicket(IXMLDOMDocument2* ticket, CPTDocument* document);
  HRESULT DoCompleteCapabilities(IXMLDOMDocument2* capabilities);
  HRESULT PrepareTicketKeyword(CKeywordNode* node, CPTDocument* document, IXMLDOMDocument2* ticket);
  HRESULT PrepareCapabilityKeyword(CKeywordNode* node, CPCDocument* document, IXMLDOMDocument2* capabilities);
  HRESULT ReadTicketKeyword(CKeywordNode* node, CPTDocument* document);
  HRESULT ReadFeatureKeyword(COptionKeyword* node, CPTDocument* document);
  // Appends the active top-level keywords with their subtrees under the private keywords' element.
  HRESULT AppendTree(CPrintSchemaDocument* document, IXMLDOMDocument2* dom, int mode);
  HRESULT AppendChildNodes(CKeywordNode* node, CPrintSchemaDocument* document, int mode);
  void ResetRoot();

  // The registered nodes in registration order; the nodes themselves live in one array of
  // each kind, made at the exact size once the kept keywords are known.
  std::vector<CKeywordNode*> keywords_;
  std::unique_ptr<COptionKeyword[]> options_;
  std::unique_ptr<CParameterKeyword[]> parameters_;
  COptionKeyword root_;
  CDriverContext* context_;
  CDeviceModel* model_;
  ComRef<IPrintCoreHelper> helper_;
  const char* handler_;
};

// The seven groups in the provider's order.
std::vector<std::unique_ptr<CKeywordGroup>> CreateKeywordGroups(CDriverContext* context, CDeviceModel* model);
