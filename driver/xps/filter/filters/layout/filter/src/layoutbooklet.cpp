// The layout filter's booklet: the buffered pages collected into items, then composed side by
// side with OnFixedPage building each page's composer.
#include "layoutchangeflags.h"
#include "layoutfilter.h"
#include "layoutreaders.h"
#include "sheetdescriptor.h"
#include "xdexception.h"

namespace {
constexpr int kDocumentLevel = 1;
LONG Inverted(LONG orientation) { return orientation == kPortrait ? kLandscape : kPortrait; }
// Swaps 1 with 2 and 3 with 4; 0 and values out of range come back unchanged.
LONG MirrorEdge(LONG edge) {
  static constexpr LONG kMirror[] = {0, 2, 1, 4, 3};
  return edge >= 0 && edge <= 4 ? kMirror[edge] : edge;
}
}  // namespace

// Reads the tickets only and lays nothing out. Covers and pages without n-up become single items,
// and neighbouring n-up pages that fit on one sheet become a group.
HRESULT CLayoutFilter::CollectBookletItems(std::vector<BookletItem>* items) {
  items->clear();
  LONG n = static_cast<LONG>(m_pages.size());
  const CoverSettings &front = m_job.frontCover, &back = m_job.backCover;
  LayoutSettings earlier;
  size_t nextDocument = 0;
  for (LONG k = 0; k < n; ++k) {
    // A loop, because documents without pages share their start index with the next one. The
    // document ticket has to be set before the ticket of the page that belongs to it.
    while (nextDocument < m_documents.size() && m_documentStarts[nextDocument] == k) {
      HRESULT hr = m_ticketChain.SetDocumentTicket(m_documents[nextDocument].Get());
      if (FAILED(hr)) return hr;
      if (nextDocument == 0) {
        IXMLDOMDocument2* ticket = nullptr;
        if (SUCCEEDED(m_ticketChain.GetEffectiveTicket(kDocumentLevel, &ticket))) {
          LayoutSettings s;
          if (SUCCEEDED(ReadPageLayoutSettings(ticket, &s))) m_document = s;
        }
        // The booklet is one new document of its own, without a ticket.
        std::u16string name;
        hr = m_context->Namer().MakeXmlPartName(PartKindFixedDocument, &name);
        ComRef<IFixedDocument> document;
        ComRef<IPrintWriteStream> stream;
        if (SUCCEEDED(hr)) hr = m_writer->GetNewEmptyPart((u"/" + name).c_str(), IID_IFixedDocument, document.OutVoid(), stream.Out());
        if (SUCCEEDED(hr) && !document) hr = E_FAIL;
        if (FAILED(hr)) return hr;
        if (stream) stream->Close();
        // Done only after the original's ticket was taken into the chain. BufferedPhase sends this
        // entry as the only document of the booklet.
        m_documents[0] = document;
      }
      ++nextDocument;
    }
    HRESULT hr = m_ticketChain.SetPageTicket(m_pages[static_cast<size_t>(k)].Get());
    LayoutSettings s;
    if (SUCCEEDED(hr)) hr = ReadPageLevelSettings(&s);
    // A page without a ticket is no failure; it goes on with what s holds.
    if (FAILED(hr) && hr != kTicketNotFound) return hr;
    // Mode 1 claims one page and mode 2 claims two at its end of the job. With 10 pages and mode 2
    // at both ends, pages 0, 1, 8 and 9 are covers. Mode 0 claims none, as its blanks are added by
    // the padding.
    bool cover = (k == 0 && front.on && front.mode == 1) || (k <= 1 && front.on && front.mode == 2) ||
                 (k == n - 1 && back.on && back.mode == 1) || (k >= n - 2 && back.on && back.mode == 2);
    // A cover page takes a booklet position of its own, so it must not join an n-up group.
    if (cover) s.nup.on = 0;
    // One page that differs is enough to keep ComposeBooklet from rotating whole sides.
    if (s.rotate180 != m_job.rotate180) m_rotationDiffers = 1;
    if (IsNupSheetType(s.nup)) {
      // When the last item is a group, the previous page is in it, so earlier holds the settings
      // that group was built with. Five 2-up pages without a break give the groups 0-1, 2-3 and 4.
      BookletItem* last = items->empty() ? nullptr : &items->back();
      if (last && last->kind == BookletItem::kNupGroup && static_cast<LONG>(last->pages.size()) < PagesPerSheet(earlier.nup) &&
          !IsSheetBreak(s, earlier)) {
        last->pages.push_back(k);
      } else {
        BookletItem group;
        group.kind = BookletItem::kNupGroup;
        group.pages.push_back(k);
        items->push_back(group);
      }
    } else {
      BookletItem single;
      single.kind = BookletItem::kSinglePage;
      single.page = k;
      single.cover = cover ? 1 : 0;
      items->push_back(single);
    }
    earlier = s;
  }
  return S_OK;
}

// Takes the padded items in printing order, builds a composer for each through OnFixedPage and
// puts it on the open side. A side is written as soon as it is full, so at most one is open at a
// time.
HRESULT CLayoutFilter::ComposeBooklet(const std::vector<BookletItem>& padded) {
  std::vector<size_t> order = BookletPositionOrder(padded.size());
  if (order.empty()) return padded.empty() ? S_OK : E_FAIL;
  LONG jobEdge = m_job.bindingForFilter.edge;
  m_state.bookletBinding = jobEdge;
  LONG sideMark = 0;
  ResetSide();
  std::unique_ptr<CBookletSheetComposer> side;
  // The page's or sheet's composer turned as the side needs and handed to the side.
  auto addToSide = [&](std::unique_ptr<CSheetComposer> composer, LayoutSettings settings, bool rotating) -> HRESULT {
    // The turn and the binding shift work on m_state, so the composer passes through it on its way
    // to the side.
    m_state.current = std::move(composer);
    HRESULT hr = S_OK;
    // The side's cells were sized for the job's n-up type; a page or sheet of the other kind lies
    // across them and has to be turned.
    if (IsRotatingNupType(m_job.nup) != rotating) {
      hr = TurnPage(settings.orientation, &m_state);
      settings.orientation = Inverted(settings.orientation);
      if (SUCCEEDED(hr) && m_job.orientation != settings.orientation) hr = m_state.current->AddFlags(kChangeOrientation);
    }
    // Reset for each page so that the shift of the page before does not carry over; both values
    // are read back after ApplyBindShift.
    m_state.bookletCellShift = 0;
    m_state.bookletCellShiftAuto = 1;
    if (SUCCEEDED(hr)) hr = ApplyBindShift(settings, m_placement, false, &m_state);
    if (SUCCEEDED(hr))
      hr = side->AddPageToSide(std::move(m_state.current), settings, m_state.bookletCellShift, m_state.bookletCellShiftAuto != 0);
    m_state.current.reset();
    // The composer now belongs to the side or is gone, so the plain pointer to it must not stay.
    m_openSheet = nullptr;
    return hr;
  };
  for (size_t p = 0; p < order.size(); ++p) {
    const BookletItem& item = padded[order[p]];
    if (!side) {
      // The composer's constructor throws on unusable sizes, and the boundary turns that into a
      // result.
      HRESULT hr = XDBoundary([&]() -> HRESULT {
        side = std::make_unique<CBookletSheetComposer>(m_job, m_context.get(), m_state.backSide != 0, &m_state.resolutionIndex,
                                                       m_job.duplex.bookletBinding);
        return S_OK;
      });
      if (FAILED(hr)) return E_FAIL;
    }
    HRESULT hr = S_OK;
    if (item.kind == BookletItem::kSinglePage) {
      if (item.page < 0 || static_cast<size_t>(item.page) >= m_pages.size()) return E_FAIL;
      m_coverItem = item.cover;
      hr = OnFixedPage(m_pages[static_cast<size_t>(item.page)].Get());
      // Cleared before the result is looked at, so a failing page does not leave the mark set for
      // others.
      m_coverItem = 0;
      if (FAILED(hr)) return hr;
      // A page that yields no composer still takes its position; without the blank all later pages
      // would move to the wrong cell.
      if (m_pagePassed || !m_state.current) hr = side->AddBlankToSide();
      else hr = addToSide(std::move(m_state.current), m_page, IsRotatingNupType(m_page.nup));
    } else if (item.kind == BookletItem::kNupGroup) {
      for (LONG index : item.pages) {
        if (index < 0 || static_cast<size_t>(index) >= m_pages.size()) return E_FAIL;
        hr = OnFixedPage(m_pages[static_cast<size_t>(index)].Get());
        if (FAILED(hr)) return hr;
      }
      if (m_openSheet) {
        // The finished n-up sheet is treated as one page of the job, in the orientation its
        // descriptor reports.
        LayoutSettings sheetSettings = m_job;
        SheetDescriptor d;
        m_openSheet->GetDescriptor(&d);
        sheetSettings.orientation = d.orientation;
        sheetSettings.rotate180 = m_job.rotate180;
        m_openSheet = nullptr;
        hr = addToSide(std::move(m_state.current), sheetSettings, true);
      } else {
        hr = side->AddBlankToSide();
      }
    } else {
      hr = side->AddBlankToSide();
    }
    if (FAILED(hr)) return hr;
    // The two cells of a side belong to opposite faces of their leaves, so side and binding edge
    // flip after each item. With job edge 1 a front side uses edges 1 and 2, its back side 2 and
    // 1.
    m_state.backSide = m_state.backSide ? 0 : 1;
    m_state.bookletBinding = MirrorEdge(m_state.bookletBinding);
    if (!side->IsFull()) continue;
    bool front = sideMark == 0;
    // Moving the side out leaves it null, which makes the next item open a new one and lets the
    // check after the loop find a side that was never filled.
    m_state.current = std::move(side);
    hr = ApplyImageShift(m_job, sideMark != 0, &m_state);
    if (SUCCEEDED(hr) && !m_rotationDiffers) hr = ApplyRotate180(m_job, &m_state);
    // The first four positions are the two sides of the first sheet, which carries the covers.
    if (SUCCEEDED(hr) && p < 4 && (m_job.frontCover.on || m_job.backCover.on)) {
      // The outer sheet comes from the cover tray.
      SheetDescriptor d = MakeSheetDescriptor(m_job);
      d.inputTray = MakeCoverInputBinSelection(m_job.frontCover);
      auto* booklet = static_cast<CBookletSheetComposer*>(m_state.current.get());
      hr = booklet->SetDescriptor(d);
      if (SUCCEEDED(hr)) hr = booklet->AddFlags(kChangeInputBin | (booklet->IsOnlyBlanks() ? DWORD{kChangeBlankPage} : DWORD{0}));
    }
    if (SUCCEEDED(hr)) hr = WriteSheet();
    m_state.current.reset();
    if (FAILED(hr)) return E_FAIL;
    if (front) {
      // The two flips of a full side cancel each other out, so the change to the back is set here
      // explicitly.
      m_state.backSide = 1;
      sideMark = 1;
      m_state.bookletBinding = MirrorEdge(jobEdge);
    } else {
      ResetSide();
      sideMark = 0;
      m_state.bookletBinding = jobEdge;
    }
  }
  if (side) return E_FAIL;  // a side left half filled: the padding went wrong
  return S_OK;
}
