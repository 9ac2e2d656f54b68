// The layout filter object: its part loop (head, streaming or buffering phase), the document
// sequence and document handlers with their ticket rewrites, and the replay of buffered parts.
#include "layoutfilter.h"

#include "layoutchangeflags.h"
#include "layoutreaders.h"
#include "objbase.h"
#include "printticketchain.h"
#include "sheetdescriptor.h"
#include "winprocess.h"
#include "xdexception.h"

namespace {
constexpr int kPageLevel = 0, kDocumentLevel = 1, kJobLevel = 2;

// Loads the ticket a part carries itself. A part without one gives kTicketNotFound, which
// RewriteTicket answers by falling back to the inherited ticket.
template <class Part>
HRESULT LoadPartTicket(Part* part, ComRef<IXMLDOMDocument2>* ticket) {
  ComRef<IPartPrintTicket> ticketPart;
  HRESULT hr = part->GetPrintTicket(ticketPart.Out());
  if (SUCCEEDED(hr) && !ticketPart) hr = kTicketNotFound;
  if (FAILED(hr)) return hr;
  ComRef<IPrintReadStream> stream;
  hr = ticketPart->GetStream(stream.Out());
  if (SUCCEEDED(hr) && !stream) hr = E_FAIL;
  // The stream may have been read before, so it is put back to its start.
  if (SUCCEEDED(hr)) hr = stream->Seek(0, STREAM_SEEK_SET, nullptr);
  if (SUCCEEDED(hr)) hr = CPrintTicketChain::LoadDocument(stream.Get(), ticket->Out(), true);
  return hr;
}

std::u16string Str(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }
bool StartsWith(BSTR s, const char16_t* prefix) { return Str(s).rfind(prefix, 0) == 0; }
}  // namespace

CLayoutFilter::CLayoutFilter() { m_state.backSide = 1; }

CLayoutFilter::~CLayoutFilter() {
  // The plain pointer goes first, then the composer it may point to, and only then the buffered
  // parts.
  m_openSheet = nullptr;
  m_state.current.reset();
  m_pages.clear();
  m_documents.clear();
}

// Creates the part context on first use and keeps it. It needs the writer, so a call before the
// writer is set fails with E_UNEXPECTED.
HRESULT CLayoutFilter::Context() {
  if (m_context) return S_OK;
  if (!m_writer) return E_UNEXPECTED;
  return XDBoundary([&]() -> HRESULT {
    m_context = std::make_unique<LayoutPartContext>(m_writer.Get());
    return S_OK;
  });
}

// True only when all three features are found; a lookup that fails counts as missing. Without them
// the sequence or document goes out with its ticket as it came.
bool CLayoutFilter::HasLayoutKeywords(int level) {
  static constexpr const WCHAR* kKeywords[] = {u"PageZVdmPaperSize", u"PageZVdmOutputPaperSize", u"PageZVdmPaperOrientation"};
  for (const WCHAR* k : kKeywords) {
    BOOL found = FALSE;
    if (FAILED(m_ticketChain.FindFeatureInReceivedTicket(k, level, &found)) || !found) return false;
  }
  return true;
}

// Runs through the parts in one of two ways. Which one applies is known only after the sequence's
// ticket has been read, so the head phase has to end before the choice is made.
HRESULT CLayoutFilter::RunPartLoop() {
  HRESULT hr = Context();
  if (FAILED(hr)) return hr;
  // Head phase: nothing but the package and the sequence may come before the sequence.
  while (!m_sequenceSeen) {
    ComRef<IUnknown> part;
    hr = m_reader->GetXpsPart(part.Out());
    if (FAILED(hr)) return hr;
    // No part means the input has ended; with no sequence seen there is no sheet to finish either.
    if (!part || IsFinished()) return S_OK;
    ComRef<IFixedDocument> document;
    ComRef<IFixedPage> page;
    if (SUCCEEDED(part->QueryInterface(IID_IFixedDocument, document.OutVoid())) ||
        SUCCEEDED(part->QueryInterface(IID_IFixedPage, page.OutVoid()))) {
      OutputDebugStringW(u"layout: a document or page came before the document sequence\n");
      return E_FAIL;
    }
    hr = DispatchPart(part.Get());
    if (FAILED(hr)) return hr;
  }
  if (!m_bookletMode && !m_bufferForCovers) {
    for (;;) {
      ComRef<IUnknown> part;
      hr = m_reader->GetXpsPart(part.Out());
      if (FAILED(hr)) return hr;
      if (!part || IsFinished()) break;
      hr = DispatchPart(part.Get());
      if (FAILED(hr)) return hr;
    }
  } else {
    // Buffering phase: the references only; pages are read again when they are laid out.
    for (;;) {
      ComRef<IUnknown> part;
      hr = m_reader->GetXpsPart(part.Out());
      if (FAILED(hr)) return hr;
      if (!part || IsFinished()) break;
      ComRef<IFixedDocument> document;
      ComRef<IFixedPage> page;
      hr = XDBoundary([&]() -> HRESULT {
        if (SUCCEEDED(part->QueryInterface(IID_IFixedDocument, document.OutVoid()))) {
          m_documents.push_back(document);
          // The number of pages that came before the document. Documents of 3, 0 and 2 pages get
          // the starts 0, 3 and 3, which is how the replay finds the empty one.
          m_documentStarts.push_back(static_cast<LONG>(m_pages.size()));
          return S_OK;
        }
        if (SUCCEEDED(part->QueryInterface(IID_IFixedPage, page.OutVoid()))) {
          m_pages.push_back(page);
          return S_OK;
        }
        // Parts that are neither documents nor pages are not held back.
        return DispatchPart(part.Get());
      });
      if (FAILED(hr)) return hr;
    }
    hr = XDBoundary([&] { return BufferedPhase(); });
    if (FAILED(hr)) return hr;
  }
  // In both ways the last sheet may still be open here, and OnEndOfParts writes it.
  return XDBoundary([&] { return OnEndOfParts(); });
}

HRESULT CLayoutFilter::BufferedPhase() {
  if (m_bookletMode) {
    std::vector<BookletItem> items;
    HRESULT hr = CollectBookletItems(&items);
    if (FAILED(hr)) return hr;
    std::vector<BookletItem> padded = PadBookletItems(items, m_job.frontCover, m_job.backCover);
    items.clear();
    if (!m_documents.empty()) {
      // The document has to go out before the sides that form its pages. Its entry was replaced by
      // a new part in CollectBookletItems.
      hr = m_writer->SendFixedDocument(m_documents[0].Get());
      if (FAILED(hr)) return hr;
    }
    return ComposeBooklet(padded);
  }
  return ReplayForCovers();
}

// Settles the cover counts, which need the total number of pages, then sends the buffered parts
// through the same handlers that the streaming way uses.
HRESULT CLayoutFilter::ReplayForCovers() {
  LONG n = static_cast<LONG>(m_pages.size());
  m_bufferedCount = n;
  const CoverSettings& front = m_job.frontCover;
  LONG f = !front.on ? 0 : front.mode == 2 ? 2 : front.mode == 1 ? 1 : 0;
  // A job shorter than its front cover gives all its pages to it: with one page and mode 2 the
  // count is 1.
  m_frontCoverPages = std::min(f, n);
  CoverSettings& back = m_job.backCover;
  // With every page used by the front cover nothing is left to print on a back cover, so it is
  // switched off. A blank back cover, mode 0, needs no page and stays.
  if (m_frontCoverPages == n && (!back.on || back.mode != 0)) {
    back.on = 0;
    m_bufferForCovers = 0;
  } else if (back.on && ((back.mode == 1 && DuplexJob()) || back.mode == 2) && n > 0) {
    // The back cover's sheet takes the settings of the last page of the last document.
    HRESULT hr = S_OK;
    // This moves the ticket chain to the end of the job ahead of time; OnFixedDocument sets the
    // document's ticket again when the replay starts from the front.
    if (!m_documents.empty()) hr = m_ticketChain.SetDocumentTicket(m_documents.back().Get());
    if (SUCCEEDED(hr)) hr = m_ticketChain.SetPageTicket(m_pages.back().Get());
    IXMLDOMDocument2* ticket = nullptr;
    if (SUCCEEDED(hr)) hr = m_ticketChain.GetEffectiveTicket(kPageLevel, &ticket);
    LayoutSettings last;
    if (SUCCEEDED(hr)) hr = ReadPageLayoutSettings(ticket, &last);
    if (FAILED(hr) && hr != kTicketNotFound) return hr;
    m_backCoverSheet = MakeSheetDescriptor(last);
  }
  size_t nextDocument = 0;
  for (LONG i = 0; i < n; ++i) {
    while (nextDocument < m_documents.size() && m_documentStarts[nextDocument] == i) {
      HRESULT hr = OnFixedDocument(m_documents[nextDocument++].Get());
      if (FAILED(hr)) return hr;
    }
    // The local reference keeps the page alive for the call while its slot in the list is emptied.
    ComRef<IFixedPage> page = m_pages[static_cast<size_t>(i)];
    m_pages[static_cast<size_t>(i)].Reset();  // a page laid out is not needed any more
    HRESULT hr = OnFixedPage(page.Get());
    if (FAILED(hr)) return hr;
  }
  // Documents without pages still go out, in their order.
  while (nextDocument < m_documents.size()) {
    HRESULT hr = OnFixedDocument(m_documents[nextDocument++].Get());
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CLayoutFilter::OnEndOfParts() { return WriteSheet(); }

// Writes the open sheet, if there is one, and counts it. With nothing open it succeeds, so it can
// be called at the end without a test. After a failure the composer is left in place.
HRESULT CLayoutFilter::WriteSheet() {
  if (!m_state.current) return S_OK;
  HRESULT hr = Context();
  if (SUCCEEDED(hr)) hr = m_state.current->WriteSheet(m_writer.Get(), m_context.get());
  if (FAILED(hr)) return hr;
  ++m_outputPage;
  m_state.current.reset();
  m_openSheet = nullptr;
  return S_OK;
}

// Tells which paper entries of a ticket have to be rewritten for the settings, and puts the
// computed media size into the descriptor when it differs.
DWORD CLayoutFilter::PaperFlags(const LayoutSettings& s, SheetDescriptor* d) {
  DWORD flags = 0;
  MediaSizeOption media = MakeMediaSizeOption(ComputeOutputMedia(s, m_pageFullBleed, m_state.resolutionIndex == 1 ? 1200 : 600));
  if (media.width != d->mediaSize.width || media.height != d->mediaSize.height) {
    d->mediaSize = media;
    flags |= kChangeMediaSize;
  }
  if (m_deviceReduces) flags |= kChangeMediaSize | kChangeOutputPaperSize;
  // These cases ask for the media size to be written even when width and height already agree.
  if (!SamePaper(s.paper.page, s.paper.output) || StartsWith(s.paper.page.optionName.Get(), u"UserPaper") || m_pageFullBleed)
    flags |= kChangeMediaSize;
  if (s.paper.outputIsPageSize) flags |= kChangeOutputPaperSize;
  return flags;
}

// Changes the entries named by the flags in a copy of the part's ticket and attaches the result as
// a new ticket part. This has to happen before the part is sent. No flags means the part keeps its
// ticket untouched.
template <class Part>
HRESULT CLayoutFilter::RewriteTicket(Part* part, DWORD flags, const SheetDescriptor& d, bool job) {
  if (flags == 0) return S_OK;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IXMLDOMDocument2> ticket;
    HRESULT hr = LoadPartTicket(part, &ticket);
    if (hr == kTicketNotFound) {
      // The part inherits its ticket: the rewrite starts from the effective one.
      IXMLDOMDocument2* effective = nullptr;
      hr = m_ticketChain.GetEffectiveTicket(job ? kJobLevel : kDocumentLevel, &effective);
      // A copy, since the effective ticket belongs to the chain and is still used for the parts
      // that follow.
      if (SUCCEEDED(hr)) hr = CPrintTicketChain::CopyDocument(effective, ticket.Out());
    }
    if (FAILED(hr)) return hr;
    CPrintTicketAccessor a(ticket.Get());
    if (flags & kChangeOrientation) {
      hr = WritePageOrientation(&a, d.portrait ? 1 : 0);
      if (SUCCEEDED(hr)) hr = WritePaperOrientation(&a, d.portrait ? kPortrait : kLandscape);
    }
    if (SUCCEEDED(hr) && (flags & kChangeMediaSize)) hr = WritePageMediaSize(&a, &d.mediaSize);
    if (SUCCEEDED(hr) && (flags & kChangeOutputPaperSize)) hr = WriteOutputPaperSize(&a, &d.paper);
    // The duplex entries are written for the sequence only; for a document these flags have no
    // effect.
    if (SUCCEEDED(hr) && job && (flags & kChangeJobDuplex)) hr = WriteJobDuplexAllDocuments(&a, d.jobDuplex);
    if (SUCCEEDED(hr) && job && (flags & kChangeDocumentDuplex)) hr = WriteDocumentDuplex(&a, d.documentDuplex);
    // A ticket that could not be written whole is not attached, and the failure ends the job:
    // the pages would otherwise be laid out for a paper and orientation the ticket does not ask.
    if (FAILED(hr)) return hr;
    std::u16string name;
    hr = m_context->Namer().MakeXmlPartName(PartKindPrintTicket, &name);
    if (FAILED(hr)) return hr;
    return SetDocumentPrintTicket(ticket.Get(), (u"/" + name).c_str(), part);
  });
}

// Takes over the job's settings, chooses the mode for RunPartLoop and corrects the job ticket
// before the sequence is sent on. If the layout features are missing, the modes keep their values
// and the sequence passes through unchanged.
HRESULT CLayoutFilter::OnFixedDocumentSequence(IFixedDocumentSequence* sequence) {
  if (!sequence) {
    // Set on the failing paths as well, so the head phase does not wait for a second sequence.
    m_sequenceSeen = 1;
    return E_POINTER;
  }
  HRESULT hr = Context();
  if (SUCCEEDED(hr)) hr = m_ticketChain.SetJobTicket(sequence);
  if (FAILED(hr)) {
    m_sequenceSeen = 1;
    return hr;
  }
  IXMLDOMDocument2* ticket = nullptr;
  if (HasLayoutKeywords(kJobLevel) && SUCCEEDED(m_ticketChain.GetEffectiveTicket(kJobLevel, &ticket)) && ticket) {
    hr = XDBoundary([&]() -> HRESULT {
      {
        CPrintTicketAccessor a(ticket);
        a.ReadResolutionForFilter(&m_state.resolutionIndex);
        // Only the indexes 0 and 1 are supported; PaperFlags takes 1 as 1200 and 0 as 600.
        if (m_state.resolutionIndex != 0 && m_state.resolutionIndex != 1) m_state.resolutionIndex = 0;
        ReadHagakiFullBleed(&a, &m_hagakiFullBleed);
        ReadTombo(&a, &m_tombo);
      }
      HRESULT r = ReadPageLayoutSettings(ticket, &m_page);
      if (FAILED(r)) return S_OK;  // the job is laid out without its settings: nothing to rewrite
      m_bookletMode = m_page.duplex.duplexType == kDuplexKindBooklet ? 1 : 0;
      // A back cover depends on which page is the last, and that is known only when all pages are
      // in. A front cover alone can be streamed.
      m_bufferForCovers = m_page.backCover.on;
      m_job = m_page;
      m_document = m_job;
      m_state.fullBleed = m_pageFullBleed;
      m_state.bookletMode = m_bookletMode;
      SheetDescriptor d = MakeSheetDescriptor(m_job);
      DWORD flags = PaperFlags(m_job, &d);
      // For n-up sheets printed on both sides the binding kind decides the job's duplex value:
      // kind 1 gives 2 and kind 2 gives 1. Other kinds leave the ticket's value alone.
      if (!m_bookletMode && IsNupSheetType(m_job.nup) && m_job.duplex.duplexType != kDuplexKindSimplex &&
          (m_job.bindingForFilter.kind == 1 || m_job.bindingForFilter.kind == 2)) {
        d.jobDuplex = m_job.bindingForFilter.kind == 1 ? 2 : 1;
        flags |= kChangeJobDuplex;
      }
      if (m_bookletMode) {
        // Matches the side composer, which swaps the paper's width and height for these types; the
        // ticket has to ask for the same direction.
        if (!IsRotatingNupType(m_job.nup)) {
          d.portrait = d.portrait ? 0 : 1;
          d.orientation = d.portrait ? kPortrait : kLandscape;
          flags |= kChangeOrientation;
        }
        CPrintTicketAccessor a(ticket);
        // Starting at -1 makes a value the reader does not fill in count as different, so it is
        // written. A ticket that already has 1 is not rewritten for duplex.
        LONG jobDuplex = -1, documentDuplex = -1;
        ReadDocumentDuplex(&a, u"JobDuplexAllDocumentsContiguously", &jobDuplex);
        ReadDocumentDuplex(&a, u"DocumentDuplex", &documentDuplex);
        if (jobDuplex != 1) {
          d.jobDuplex = 1;
          flags |= kChangeJobDuplex;
        }
        if (documentDuplex != 1) {
          d.documentDuplex = 1;
          flags |= kChangeDocumentDuplex;
        }
      }
      return RewriteTicket(sequence, flags, d, true);
    });
  }
  m_sequenceSeen = 1;
  if (FAILED(hr)) return hr;
  // Reached only when the rewrite succeeded or was not needed, so the sequence leaves with its
  // final ticket.
  return m_writer->SendFixedDocumentSequence(sequence);
}

// Handles a document in the streaming way and in the replay for covers: sets its ticket in the
// chain, adapts the paper entries and sends it on.
HRESULT CLayoutFilter::OnFixedDocument(IFixedDocument* document) {
  if (!document) return E_POINTER;
  HRESULT hr = m_ticketChain.SetDocumentTicket(document);
  if (FAILED(hr)) return hr;
  IXMLDOMDocument2* ticket = nullptr;
  if (HasLayoutKeywords(kDocumentLevel) && SUCCEEDED(m_ticketChain.GetEffectiveTicket(kDocumentLevel, &ticket)) && ticket) {
    hr = XDBoundary([&]() -> HRESULT {
      LayoutSettings s;
      HRESULT r = ReadPageLayoutSettings(ticket, &s);
      // With unreadable settings the document is still sent, and m_document keeps the values it
      // had.
      if (FAILED(r)) return S_OK;
      m_document = s;
      SheetDescriptor d = MakeSheetDescriptor(m_document);
      DWORD flags = PaperFlags(m_document, &d);
      return RewriteTicket(document, flags, d, false);
    });
    if (FAILED(hr)) return hr;
  }
  return m_writer->SendFixedDocument(document);
}
