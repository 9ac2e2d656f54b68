// CPrintTicketChain: the job's settings as tickets. It keeps the per-user default ticket (the
// base), the ticket each level received (job, document, page, as parsed, white space kept) and
// the effective ticket of each level: the level above with the level's own ticket merged onto it
// and trimmed to its scope (PrintTicketMerger). A part without a ticket inherits the level above.
// Levels: 0 page, 1 document, 2 job; ReceivedTicket(3) is the base.
#pragma once

#include "comref.h"
#include "filterpipeline.h"
#include "msxml6.h"
#include "objidl.h"

class CPrintTicketChain {
 public:
  CPrintTicketChain() = default;
  virtual ~CPrintTicketChain() = default;

  // stream null: E_POINTER; empty printer name: E_INVALIDARG (tested, not stored). Loads the
  // base and empties the effective levels; a ticket that does not parse gives E_FAIL.
  HRESULT Initialize(IPrintReadStream* userTicket, LPCWSTR printerName);
  HRESULT SetJobTicket(IFixedDocumentSequence* sequence);
  HRESULT SetDocumentTicket(IFixedDocument* document);
  HRESULT SetPageTicket(IFixedPage* page);
  // What the three above do with a level's ticket stream; null: the part has no ticket.
  HRESULT SetReceivedTicket(int level, IPrintReadStream* ticket);

  // The effective ticket of level 0, 1 or 2, filled by copying downwards when unset. Lent: valid
  // until the next set-ticket call. E_FAIL for another level or when it cannot be had.
  HRESULT GetEffectiveTicket(int level, IXMLDOMDocument2** ticket);
  // Whether the received ticket of the level, or of an earlier call's level, names the private
  // feature; the highest level found only grows. Empty name: S_OK, nothing changed.
  HRESULT FindFeatureInReceivedTicket(LPCWSTR feature, int level, BOOL* found);

  // The received ticket of a level (3: the base), or null; lent.
  IXMLDOMDocument2* ReceivedTicket(int level) const;

  HRESULT ResetLevels(int level);
  HRESULT EnsureLevel(int level);
  HRESULT MergeLevel(int level, IXMLDOMDocument2* received);
  static HRESULT CopyDocument(IXMLDOMDocument2* document, IXMLDOMDocument2** copy);
  // Loads a new DOM document from the stream's start; E_FAIL when it does not parse.
  static HRESULT LoadDocument(IStream* stream, IXMLDOMDocument2** document, bool preserveWhiteSpace = false);
  static HRESULT LoadDocument(IPrintReadStream* stream, IXMLDOMDocument2** document, bool preserveWhiteSpace = false);

 private:
  ComRef<IXMLDOMDocument2> m_base, m_job, m_document, m_page;
  ComRef<IXMLDOMDocument2> m_receivedJob, m_receivedDocument, m_receivedPage;
  ULONG m_highestFound = 0;  // 0 none, 1 page, 2 document, 3 job
};
