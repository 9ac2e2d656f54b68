// CPrintTicketChain: the job's settings as tickets. It keeps the per-user default ticket (the
// base), what the ticket each level received (job, document, page) names of the private
// features, and the effective ticket of each level: the level above with the level's own ticket
// merged onto it and trimmed to its scope (PrintTicketMerger). A part without a ticket inherits
// the level above. Levels: 0 page, 1 document, 2 job; ReceivedTicket(3) is the base.
//
// Every filter of a chain keeps its own chain, so what one ticket costs is paid once for each
// filter: a received ticket is parsed once and merged as parsed (it is not kept whole, only the
// names of the private features it sets), and a level without a ticket of its own is copied
// from the level above only when a filter asks for it.
#pragma once

#include <set>
#include <string>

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
  // A number for what the effective ticket of level 0, 1 or 2 holds: it changes when a ticket
  // received at the level or above (or a new base) changes it, and stays while parts without
  // tickets of their own inherit it. Equal numbers of one chain mean equal tickets, so a filter
  // may keep what it read from a ticket while the number stays (it must not change a lent
  // ticket it does so for). 0 for another level.
  ULONG Generation(int level) const;

  // The base (level 3), lent; null for any other level (their tickets are not kept whole).
  IXMLDOMDocument2* ReceivedTicket(int level) const;

  HRESULT ResetLevels(int level);
  HRESULT EnsureLevel(int level);
  // Merges the received ticket (which the merge changes) onto a copy of the level above.
  HRESULT MergeLevel(int level, IXMLDOMDocument2* received);
  static HRESULT CopyDocument(IXMLDOMDocument2* document, IXMLDOMDocument2** copy);
  // Loads a new DOM document from the stream's start; E_FAIL when it does not parse.
  static HRESULT LoadDocument(IStream* stream, IXMLDOMDocument2** document, bool preserveWhiteSpace = false);
  static HRESULT LoadDocument(IPrintReadStream* stream, IXMLDOMDocument2** document, bool preserveWhiteSpace = false);

 private:
  ComRef<IXMLDOMDocument2> m_base, m_job, m_document, m_page;
  // Of the ticket each level received (0 page, 1 document, 2 job): whether there was one, and the
  // private features it sets an option of (ProbePrivateFeature would find), by local name.
  struct Received {
    bool present = false;
    std::set<std::u16string> features;
  };
  Received m_received[3];
  // Of the last ticket each level merged: its bytes, the generation of the level above it was
  // merged onto, an untouched copy of the result and its generation. The same bytes onto the
  // same settings give the same result: the copy is taken instead of a parse and a merge.
  struct Merged {
    std::string bytes;
    ULONG above = 0, generation = 0;
    std::set<std::u16string> features;
    ComRef<IXMLDOMDocument2> result;
  };
  Merged m_merged[3];
  ULONG m_highestFound = 0;  // 0 none, 1 page, 2 document, 3 job
  // Generation() of each level while it is held (0 page, 1 document, 2 job), and of the base.
  ULONG m_generation[3] = {0, 0, 0};
  ULONG m_baseGeneration = 0;
  ULONG m_lastGeneration = 0;
};
