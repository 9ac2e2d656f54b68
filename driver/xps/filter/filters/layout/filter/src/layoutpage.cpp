// The layout filter's page handler: which output page a source page goes to, the sides of
// duplex sheets, sheet breaks, front and back covers and the blank pages they insert.
#include <string>

#include "layoutchangeflags.h"
#include "layoutfailure.h"
#include "layoutfilter.h"
#include "layoutreaders.h"
#include "pagepaper.h"
#include "postercomposer.h"
#include "sheetdescriptor.h"
#include "xdexception.h"

namespace {
constexpr int kPageLevel = 0;
constexpr LONG kCoverBlank = 0, kCoverSimplex = 1, kCoverDuplex = 2;
std::u16string Str(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }
bool StartsWith(BSTR s, const char16_t* prefix) { return Str(s).rfind(prefix, 0) == 0; }
LONG Inverted(LONG orientation) { return orientation == kPortrait ? kLandscape : kPortrait; }
bool SameTray(const InputBinSelection& a, const InputBinSelection& b) {
  return a.trayIndex == b.trayIndex && Str(a.deviceName.Get()) == Str(b.deviceName.Get());
}
}  // namespace

void CLayoutFilter::ResetSide() {
  m_state.backSide = 0;
  if (m_combination) m_combination->Reset();
}

void CLayoutFilter::AdvanceSide(const LayoutSettings& earlier) {
  LONG type = m_page.duplex.duplexType;
  if (type == kDuplexKindSimplex) {
    ResetSide();
  } else if (type == kDuplexKindDuplex) {
    if (m_pageCounter == 0 || earlier.duplex.duplexType != kDuplexKindDuplex) {
      ResetSide();
    } else if (m_combination && m_combination->flag) {
      if (m_combination->Advance()) m_state.backSide = m_state.backSide ? 0 : 1;
    } else {
      m_state.backSide = m_state.backSide ? 0 : 1;
    }
  }
  if (m_chapters.Contains(m_outputPage)) ResetSide();
}

HRESULT CLayoutFilter::OnFixedPage(IFixedPage* page) {
  if (!page) return E_POINTER;
  m_pagePassed = false;
  HRESULT hr = Context();
  for (bool restart = true; SUCCEEDED(hr) && restart;) {
    restart = false;
    hr = XDBoundary([&] { return PageSteps(page, &restart); });
  }
  ++m_pageCounter;
  if (hr != kTicketNotFound) return hr;
  // The page goes on as it came. An open N-in-1 sheet holds pages that came before it: it is
  // written first, so the output keeps the order of the pages.
  m_pagePassed = true;
  if (m_bookletMode) return S_OK;
  hr = WriteSheet();
  if (FAILED(hr)) return hr;
  return m_writer->SendFixedPage(page);
}

HRESULT CLayoutFilter::PageSteps(IFixedPage* page, bool* restart) {
  // 1. The page's own settings, when the job has layout keywords at all.
  LayoutSettings earlier = m_page;
  HRESULT hr = m_ticketChain.SetPageTicket(page);
  if (FAILED(hr)) return hr;
  if (!HasLayoutKeywords(kPageLevel)) return kTicketNotFound;
  // 2. Settings and the scaled output paper. A page without a ticket of its own is on the paper
  // its FixedPage declares, in the orientation of its shape: the job's paper is the sheet's.
  LayoutSettings read;
  hr = ReadPageLevelSettings(&read);
  if (FAILED(hr)) return hr;  // a page passed on unchanged leaves the settings of the page before
  bool hasTicket = false;
  {
    ComRef<IPartPrintTicket> own;
    hr = page->GetPrintTicket(own.Out());
    if (FAILED(hr) && hr != kTicketNotFound) return hr;
    hasTicket = SUCCEEDED(hr) && own;
  }
  if (!hasTicket) {
    hr = TakePaperOfPage(page, &read);
    if (FAILED(hr)) return hr;
  }
  m_page = read;
  DWORD flags = 0;
  PaperSizeInfo media = ComputeOutputMedia(m_page, m_pageFullBleed, m_state.resolutionIndex == 1 ? 1200 : 600);
  if (!SamePaper(media, m_page.paper.output)) {
    m_page.paper.output = media;
    flags |= kChangeMediaSize;
    m_page.manualScaling = 0;
  }
  if (m_deviceReduces) flags |= kChangeMediaSize | kChangeOutputPaperSize;
  if (m_coverItem) m_page.nup.on = 0;
  // 3. Pages forced one- or two-sided.
  if (m_simplexPages.Contains(m_outputPage)) m_page.duplex.duplexType = kDuplexKindSimplex;
  else if (m_duplexPages.Contains(m_outputPage)) m_page.duplex.duplexType = kDuplexKindDuplex;
  // 4. A page that starts an output page takes the next side (once, also when it is handled
  // again after a sheet break). The booklet keeps its sides itself.
  bool startsOutput = (IsNupSheetType(m_page.nup) && !m_openSheet) || IsPosterType(m_page.nup) || !m_page.nup.on;
  CombinationState savedCombination = m_combination ? *m_combination : CombinationState();
  LONG sideBefore = m_state.backSide;
  if (startsOutput && !m_bookletMode) {
    m_savedSide = m_state.backSide;
    AdvanceSide(earlier);
  }
  // 5. Covers.
  bool orientationChanged = false, blankBackCover = false;
  if (!m_bookletMode) {
    if (SettingsDiffer(m_page, earlier)) ResetSide();
    hr = HandleFrontCover(&orientationChanged, &flags);
    if (SUCCEEDED(hr)) hr = HandleBackCover(&orientationChanged, &flags, &blankBackCover);
    if (FAILED(hr)) return hr;
  } else {
    m_page.paper.output = m_job.paper.output;
    if (m_page.orientation != m_job.orientation) orientationChanged = true;
  }
  // 6. A sheet break: the open sheet is written and the page handled again, on the side it
  // would have had without this pass.
  if (!m_bookletMode && m_openSheet &&
      ((IsNupSheetType(m_page.nup) && IsSheetBreak(m_page, earlier)) || !IsNupSheetType(m_page.nup))) {
    m_page = earlier;
    m_state.backSide = sideBefore;
    if (m_combination) *m_combination = savedCombination;
    hr = WriteSheet();
    if (FAILED(hr)) return hr;
    *restart = true;
    return S_OK;
  }
  // 7, 8. The first page fixes the first sheet's orientation; an N-in-1 page opens a sheet.
  if (m_pageCounter == 0) m_firstSheetOrientation = m_page.orientation;
  if (IsNupSheetType(m_page.nup) && !m_openSheet) {
    bool fromFirstPage = m_pageCounter == 0 || !IsNupSheetType(earlier.nup);
    auto sheet = std::make_unique<CNupSheetComposer>(
        m_page.nup, m_context.get(), &m_state.resolutionIndex,
        fromFirstPage ? CNupSheetComposer::kOrientationFromFirstPage : CNupSheetComposer::kKeepSheetOrientation,
        m_firstSheetOrientation);
    m_openSheet = sheet.get();
    m_state.current = std::move(sheet);
  }
  // 9. Whether the page has a ticket of its own: found in step 2.
  // 10. The page's composer, placed on the output paper.
  std::unique_ptr<CSheetComposer> held;
  if (m_openSheet) held = std::move(m_state.current);
  hr = MakePageComposer(page, m_page, &m_state);
  if (SUCCEEDED(hr)) hr = PlacePageOnPaper(m_page, &m_state, &m_placement);
  // 11. Turned to the output page's orientation.
  if (SUCCEEDED(hr) && orientationChanged) {
    hr = TurnPage(m_page.orientation, &m_state);
    m_page.orientation = Inverted(m_page.orientation);
  }
  if (FAILED(hr)) {
    if (held) m_state.current = std::move(held);
    return hr;
  }
  // 12. Onto the open sheet, or a page of its own.
  if (!IsNupSheetType(m_page.nup)) {
    hr = m_state.current->SetDescriptor(MakeSheetDescriptor(m_page));
  } else {
    bool firstOfSheet = m_openSheet->PageCount() == 0;
    hr = m_openSheet->AddPage(std::move(m_state.current), m_page);
    m_state.current = std::move(held);
    if (SUCCEEDED(hr) && firstOfSheet && (m_pageCounter == 0 || !IsNupSheetType(earlier.nup)))
      m_firstSheetOrientation = m_openSheet->SheetSettings().orientation;
  }
  if (FAILED(hr)) return hr;
  // 13. A page that starts an output page sets its ticket's changes and its shifts.
  bool starts = !m_bookletMode && (!m_page.nup.on || IsPosterType(m_page.nup) || (m_openSheet && m_openSheet->PageCount() == 1));
  if (starts) {
    if (!orientationChanged) {
      SheetDescriptor d;
      hr = m_state.current->GetDescriptor(&d);
      if (FAILED(hr)) return hr;
      LONG compare = hasTicket ? m_page.orientation : m_document.orientation;
      if (d.orientation != compare) {
        flags |= kChangeOrientation;
        m_page.orientation = d.orientation;
      }
    } else if (m_document.orientation != m_page.orientation || hasTicket) {
      flags |= kChangeOrientation;
    }
    if (hasTicket) {
      if (!SamePaper(m_page.paper.page, m_page.paper.output) || StartsWith(m_page.paper.page.optionName.Get(), u"UserPaper") ||
          m_pageFullBleed)
        flags |= kChangeMediaSize;
      if (m_page.paper.outputIsPageSize) flags |= kChangeOutputPaperSize;
    }
    hr = m_state.current->AddFlags(flags);
    if (SUCCEEDED(hr)) hr = ApplyBindShift(m_page, m_placement, IsNupSheetType(m_page.nup), &m_state);
    if (SUCCEEDED(hr)) hr = MakePosterComposer(m_page, m_context.get(), &m_state);
    if (SUCCEEDED(hr)) hr = ApplyImageShift(m_page, m_state.backSide != 0, &m_state);
    if (FAILED(hr)) return hr;
    m_state.lastBindingForFilter = m_page.bindingForFilter;
    m_state.lastBinding = m_page.binding;
  }
  // 14. The 180-degree turn.
  if (starts || (m_bookletMode && m_rotationDiffers && (!m_page.nup.on || (m_openSheet && m_openSheet->PageCount() == 1)))) {
    hr = ApplyRotate180(m_page, &m_state);
    if (FAILED(hr)) return hr;
  }
  // 15. A complete output page is written.
  if (!m_bookletMode && (!m_page.nup.on || IsPosterType(m_page.nup) || (m_openSheet && m_openSheet->IsFull()))) {
    m_lastOutputOrientation = m_openSheet ? m_openSheet->SheetSettings().orientation : m_page.orientation;
    hr = WriteSheet();
    if (FAILED(hr)) return hr;
  }
  // 16. The blank back cover after the last page.
  if (blankBackCover) {
    hr = WriteSheet();
    if (FAILED(hr)) return hr;
    LayoutSettings blank = m_job;
    blank.paper.output = m_page.paper.output;
    blank.inputTray = MakeCoverInputBinSelection(m_job.backCover);
    blank.orientation = m_lastOutputOrientation;
    return InsertBlankPage(blank, kChangeInputBin | (DuplexJob() ? DWORD{kChangeOneSided} : DWORD{0}));
  }
  return S_OK;
}

void CLayoutFilter::TakeCoverSheet(const SheetDescriptor& d, bool* orientationChanged, DWORD* flags) {
  // The inside of a cover: the cover sheet's binding, orientation, media, output tray and paper.
  m_page.bindingForFilter.edge = d.bindingEdge;
  m_page.bindingForFilter.kind = d.bindingKind;
  if (m_page.orientation != d.orientation) *orientationChanged = true;
  if (m_page.mediaType != d.mediaType) {
    *flags |= kChangeMediaType;
    m_page.mediaType = d.mediaType;
  }
  if (m_page.outputTray != d.outputTray) {
    *flags |= kChangeOutputBin;
    m_page.outputTray = d.outputTray;
  }
  if (!SamePaper(m_page.paper.output, d.paper)) {
    *flags |= kChangeMediaSize;
    m_page.paper.output = d.paper;
  }
}

HRESULT CLayoutFilter::HandleFrontCover(bool* orientationChanged, DWORD* flags) {
  const CoverSettings& cover = m_job.frontCover;
  if (!cover.on) return S_OK;
  if (m_pageCounter == 0) {
    if (cover.mode == kCoverSimplex || cover.mode == kCoverDuplex) {
      m_page.nup.on = 0;
      m_page.inputTray = MakeCoverInputBinSelection(cover);
      *flags |= kChangeInputBin;
      if (!DuplexJob() && cover.mode == kCoverSimplex) *flags |= kChangeRemoveDuplex;
      if (DuplexJob()) *flags |= cover.mode == kCoverDuplex ? kChangeRemoveDuplex : kChangeOneSided;
      m_frontCoverSheet = MakeSheetDescriptor(m_page);
      return S_OK;
    }
    LayoutSettings blank = m_job;
    blank.orientation = m_page.orientation;
    blank.paper.output = m_page.paper.output;
    blank.inputTray = MakeCoverInputBinSelection(cover);
    return InsertBlankPage(blank, kChangeInputBin | (DuplexJob() ? DWORD{kChangeOneSided} : DWORD{0}));
  }
  if (m_pageCounter != 1) return S_OK;
  if (cover.mode == kCoverDuplex) {
    // The inside of the cover: the cover sheet's paper, media and trays.
    m_page.nup.on = 0;
    m_page.inputTray = MakeCoverInputBinSelection(cover);
    *flags |= kChangeInputBin;
    TakeCoverSheet(m_frontCoverSheet, orientationChanged, flags);
    *flags |= kChangeRemoveDuplex;
    m_state.backSide = 1;
  } else if (cover.mode == kCoverSimplex && DuplexJob()) {
    ResetSide();
  }
  return S_OK;
}

HRESULT CLayoutFilter::HandleBackCover(bool* orientationChanged, DWORD* flags, bool* blankBackCover) {
  const CoverSettings& cover = m_job.backCover;
  if (!cover.on || !m_bufferForCovers) return S_OK;
  LONG n = m_bufferedCount, i = m_pageCounter;
  auto markOneSided = [&] {
    if (DuplexJob() && m_state.backSide == 0) {
      *flags |= kChangeOneSided;
      if (m_openSheet) m_openSheet->AddFlags(kChangeOneSided);
    }
  };
  if (cover.mode == kCoverBlank) {
    if (i == n - 1) *blankBackCover = true;
    return S_OK;
  }
  if (cover.mode == kCoverSimplex) {
    if (i == n - 2) markOneSided();
    if (i != n - 1) return S_OK;
    m_page.nup.on = 0;
    *flags |= kChangeInputBin;
    if (DuplexJob()) {
      // The cover goes on the back of a sheet of its own, behind a blank from the cover's tray.
      HRESULT hr = WriteSheet();
      if (FAILED(hr)) return hr;
      m_state.backSide = m_state.backSide ? 0 : 1;
      LayoutSettings blank = m_page;
      blank.inputTray = MakeCoverInputBinSelection(cover);
      hr = InsertBlankPage(blank, *flags);
      if (FAILED(hr)) return hr;
      m_state.backSide = 1;
    }
    *flags |= kChangeRemoveDuplex;
    m_page.inputTray = MakeCoverInputBinSelection(cover);
    return S_OK;
  }
  // PrintDuplex: the last two pages are the inside and the outside of the cover.
  if (i == n - 3) markOneSided();
  if (i != n - 2 && i != n - 1) return S_OK;
  m_page.nup.on = 0;
  m_page.inputTray = MakeCoverInputBinSelection(cover);
  *flags |= kChangeInputBin | kChangeRemoveDuplex;
  if (i == n - 2) {
    TakeCoverSheet(m_backCoverSheet, orientationChanged, flags);
    ResetSide();
  } else {
    m_state.backSide = 1;
  }
  return S_OK;
}

HRESULT CLayoutFilter::InsertBlankPage(const LayoutSettings& s, DWORD flags) {
  HRESULT hr = Context();
  if (FAILED(hr)) return hr;
  PaperSizeInfo paper = TurnPaper(s.paper.output, s.orientation);
  LONG res = m_state.resolutionIndex;
  double w = DotsToXps(paper.widthDots, res), h = DotsToXps(paper.heightDots, res);
  LayoutRect region{DotsToXps(paper.leftMarginDots, res), DotsToXps(paper.topMarginDots, res),
                    DotsToXps(paper.printableWidthDots, res), DotsToXps(paper.printableHeightDots, res)};
  if (!(w > 0) || !(h > 0)) return LayoutRefuses(u"the blank page's paper has no size", w > 0 ? h : w);
  if (s.orientation != m_document.orientation) flags |= kChangeOrientation;
  if (!SamePaper(s.paper.output, m_document.paper.output)) flags |= kChangeMediaSize | kChangeOutputPaperSize;
  else if (StartsWith(s.paper.output.optionName.Get(), u"UserPaper")) flags |= kChangeMediaSize;
  if (!SameTray(s.inputTray, m_document.inputTray)) flags |= kChangeInputBin;
  if (s.mediaType != m_document.mediaType) flags |= kChangeMediaType;
  if (s.outputTray != m_document.outputTray) flags |= kChangeOutputBin;
  flags |= kChangeBlankPage;
  CBlankSheet blank(w, h, region);
  blank.AddFlags(flags);
  blank.SetDescriptor(MakeSheetDescriptor(s));
  hr = blank.WriteSheet(m_writer.Get(), m_context.get());
  if (FAILED(hr)) return hr;
  ++m_outputPage;
  return S_OK;
}

HRESULT CLayoutFilter::TakePaperOfPage(IFixedPage* page, LayoutSettings* s) {
  FixedPageSize size;
  HRESULT hr = ReadFixedPageSize(page, &size);
  if (FAILED(hr)) return hr;
  return XDBoundary([&]() -> HRESULT {
    LONG orientation = kPortrait;
    PaperSizeInfo declared = PaperOfFixedPage(size, m_state.resolutionIndex, &s->paper.page, &orientation);
    if (!SamePaperSize(declared, s->paper.page)) s->paper.page = declared;
    s->orientation = orientation;
    return S_OK;
  });
}
