// QXVFLLAY, the layout filter: imposes the job's pages on sheets as the job's tickets ask
// (N-in-1, poster, booklet, scaling to the output paper, binding and image shift, 180-degree
// rotation, covers and blank pages), writing each output page with its rewritten PrintTicket.
// A job whose tickets carry no layout keywords passes through unchanged.
//
// Pages stream through one at a time, except in booklet mode and when a back cover is printed:
// then every part reference is held until the end of the parts (never their markup, so memory
// stays flat with the page count) and the pages are laid out from there.
#pragma once

#include <memory>
#include <vector>

#include "bookletcomposer.h"
#include "gdiplussession.h"
#include "nupsheetcomposer.h"
#include "pagenumberset.h"
#include "pageplacement.h"
#include "separatorsettings.h"
#include "perpagesettings.h"
#include "xpsfilterbase.h"

// The job's 2in1 combination: sides turn on every second output page.
struct CombinationState {
  bool flag = false;
  LONG count = 0;
  void Reset() {
    if (flag) count = 0;
  }
  // True when the side turns now.
  bool Advance() {
    if (!flag) return false;
    bool turn = count == 1;
    count = turn ? 0 : count + 1;
    return turn;
  }
};

// Whether two settings put their pages on different sheets, and the settings tests behind it.
bool SamePaper(const PaperSizeInfo& a, const PaperSizeInfo& b);
bool SettingsDiffer(const LayoutSettings& a, const LayoutSettings& b);
bool SettingsDifferExceptDuplex(const LayoutSettings& a, const LayoutSettings& b);
bool IsSheetBreak(const LayoutSettings& page, const LayoutSettings& earlier);
// Booklet binding, bind shift and covers made consistent with the duplex type.
void NormalizeLayoutSettings(LayoutSettings* s);
// The output paper the scaling asks for (CustomMediaSize at a percentage other than 100, the page
// paper at 100 or for full bleed), at the resolution (600 or 1200 dots per inch).
PaperSizeInfo ComputeOutputMedia(const LayoutSettings& s, LONG fullBleed, LONG dpi);
// Chapter, simplex and duplex pages from a per-page setting list (entries already normalised).
void ApplyPerPageSettings(const PerPageSettingList& list, LONG jobDuplexType, PageNumberSet* chapters,
                          PageNumberSet* simplex, PageNumberSet* duplex);

class CLayoutFilter : public CXpsFilterBase {
 public:
  CLayoutFilter();
  ~CLayoutFilter() override;

  HRESULT OnFixedDocument(IFixedDocument* document) override;
  HRESULT OnFixedDocumentSequence(IFixedDocumentSequence* sequence) override;
  HRESULT OnFixedPage(IFixedPage* page) override;
  HRESULT OnEndOfParts() override;

  // The side bookkeeping (public for the side tests).
  void AdvanceSide(const LayoutSettings& earlier);
  void ResetSide();
  LONG BackSide() const { return m_state.backSide; }
  LONG OutputPageNumber() const { return m_outputPage; }
  const PageNumberSet& ChapterPages() const { return m_chapters; }

 protected:
  HRESULT RunPartLoop() override;

 private:
  HRESULT Context();
  bool HasLayoutKeywords(int level);
  HRESULT ReadPageLayoutSettings(IXMLDOMDocument2* ticket, LayoutSettings* s);
  // The settings of the page level's effective ticket: read from it, or what the last read gave
  // while the ticket is the same one (pages without tickets of their own read as their document,
  // so a job's pages are read once, not once a page).
  HRESULT ReadPageLevelSettings(LayoutSettings* s);
  HRESULT ReadJobOnlySettings(CPrintTicketAccessor* a, LayoutSettings* s);
  HRESULT PageSteps(IFixedPage* page, bool* restart);
  // A page without a ticket of its own: the paper and orientation its FixedPage declares (the
  // job's paper kept when it is that size), the job's margins.
  HRESULT TakePaperOfPage(IFixedPage* page, LayoutSettings* settings);
  HRESULT HandleFrontCover(bool* orientationChanged, DWORD* flags);
  HRESULT HandleBackCover(bool* orientationChanged, DWORD* flags, bool* blankBackCover);
  void TakeCoverSheet(const SheetDescriptor& sheet, bool* orientationChanged, DWORD* flags);
  HRESULT InsertBlankPage(const LayoutSettings& settings, DWORD flags);
  HRESULT WriteSheet();
  template <class Part>
  HRESULT RewriteTicket(Part* part, DWORD flags, const SheetDescriptor& d, bool job);
  HRESULT BufferedPhase();
  HRESULT ReplayForCovers();
  // The job or document ticket's media size and paper flags for a descriptor of its settings.
  DWORD PaperFlags(const LayoutSettings& s, SheetDescriptor* d);
  HRESULT CollectBookletItems(std::vector<BookletItem>* items);
  HRESULT ComposeBooklet(const std::vector<BookletItem>& padded);
  bool DuplexJob() const { return m_job.duplex.duplexType == kDuplexKindDuplex; }
  CNupSheetComposer* OpenSheet() const { return m_openSheet; }

  CGdiplusSession m_gdiplus;
  LayoutSettings m_page, m_job, m_document;
  LayoutPlacementState m_state;  // resolution, scaling, back side, booklet binding, current composer
  std::unique_ptr<LayoutPartContext> m_context;
  CNupSheetComposer* m_openSheet = nullptr;  // the current composer when set
  LONG m_sequenceSeen = 0;
  LONG m_bookletMode = 0;
  LONG m_deviceReduces = 0;
  LONG m_quarterPaper = 0;
  LONG m_bufferForCovers = 0;
  LONG m_savedSide = 0;
  LONG m_hagakiFullBleed = 0;
  LONG m_tombo = 0;
  LONG m_pageFullBleed = 0;
  LONG m_frontCoverPages = 0;
  LONG m_rotationDiffers = 0;
  LONG m_coverItem = 0;
  SheetDescriptor m_frontCoverSheet, m_backCoverSheet;
  LONG m_firstSheetOrientation = kPortrait;
  LONG m_lastOutputOrientation = kPortrait;
  std::vector<ComRef<IFixedPage>> m_pages;
  std::vector<ComRef<IFixedDocument>> m_documents;
  std::vector<LONG> m_documentStarts;
  LONG m_pageCounter = 0;
  LONG m_bufferedCount = 0;
  PageNumberSet m_chapters, m_simplexPages, m_duplexPages;
  LONG m_outputPage = 1;
  LONG m_combinationOn = 0;
  std::unique_ptr<CombinationState> m_combination;
  PagePlacement m_placement;  // of the page composer made last
  bool m_pagePassed = false;  // the last OnFixedPage passed its page on unchanged
  // The last page-level read: the ticket's generation, the filter state it changes (device
  // reduction, full bleed) as it was before and after, and its outcome.
  struct PageSettingsRead {
    ULONG generation = 0;
    LONG reducesBefore = 0, fullBleedBefore = 0, reducesAfter = 0, fullBleedAfter = 0;
    HRESULT result = E_FAIL;
    LayoutSettings settings;
  };
  PageSettingsRead m_lastPageRead;
};
