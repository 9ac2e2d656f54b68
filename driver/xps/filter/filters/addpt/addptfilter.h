// QXVFLAPT, the ticket inheritance filter: every fixed document and page leaves with a ticket of
// its own. A document without one gets the job's ticket part, a page without one its document's,
// or the job's when the document had none. The parts are attached by reference, never copied.
#pragma once

#include "xpsfilterbase.h"

class CAddPrintTicketFilter final : public CXpsFilterBase {
 public:
  CAddPrintTicketFilter() = default;
  ~CAddPrintTicketFilter() override;

  HRESULT OnFixedDocumentSequence(IFixedDocumentSequence* sequence) override;
  HRESULT OnFixedDocument(IFixedDocument* document) override;
  HRESULT OnFixedPage(IFixedPage* page) override;

 private:
  ComRef<IPartPrintTicket> m_jobTicket;       // the current sequence's own ticket, if any
  ComRef<IPartPrintTicket> m_documentTicket;  // the current document's own ticket, if any
};
