// CPrintTicketChain: the per-user default ticket and the tickets the job's parts carry, as the
// part loop feeds them. This holds what the part loop needs: the per-user ticket loaded at the
// loop start and the ticket received at each level (job, document, page); a part without a
// ticket (0x80070490) leaves its level without a received ticket.
#pragma once

#include "comref.h"
#include "filterpipeline.h"
#include "msxml6.h"

class CPrintTicketChain {
 public:
  CPrintTicketChain() = default;
  virtual ~CPrintTicketChain() = default;

  // stream null: E_POINTER; empty printer name: E_INVALIDARG (tested, not stored). Loads the
  // per-user ticket; a ticket that does not parse gives E_FAIL.
  HRESULT Initialize(IPrintReadStream* userTicket, LPCWSTR printerName);
  HRESULT SetJobTicket(IFixedDocumentSequence* sequence);
  HRESULT SetDocumentTicket(IFixedDocument* document);
  HRESULT SetPageTicket(IFixedPage* page);

  // Levels: 0 page, 1 document, 2 job, 3 the per-user base. The received ticket of a level, or
  // null (lent, not referenced).
  IXMLDOMDocument2* ReceivedTicket(int level) const;

  // Parses a ticket stream into a new DOM document; E_FAIL when it does not parse.
  static HRESULT LoadDocument(IPrintReadStream* stream, IXMLDOMDocument2** document);

 private:
  HRESULT Receive(int level, HRESULT getResult, IPartPrintTicket* ticket);
  ComRef<IXMLDOMDocument2> m_tickets[4];
};
