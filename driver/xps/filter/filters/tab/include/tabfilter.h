// CTabFilter: the filter object of the tab-sheet filter. For every page a per-page setting
// names with a tab, it inserts a tab sheet before or after the page, or prints the tab onto the
// page and puts the page on tab paper; each changed or new page gets a ticket for the tab paper
// and the element's tray. Everything else passes through unchanged.
#pragma once

#include <memory>
#include <vector>

#include "gdiplussession.h"
#include "papersizeinfo.h"
#include "partnamer.h"
#include "perpagesettings.h"
#include "tabrenderer.h"
#include "textrunstore.h"
#include "xpsfilterbase.h"
#include "xpspartfactory.h"

// What WriteTabPageTicket writes into a page's ticket.
struct InsertedPageTicketRequest {
  enum : LONG { kPaperSizes = 1, kMediaSize = 2 };
  LONG flags = 0;
  PaperSizePair paperSizes;
  MediaSizeOption mediaSize;
  InputBinSelection tray;
};

class CTabFilter : public CXpsFilterBase {
 public:
  CTabFilter();
  ~CTabFilter() override;

  HRESULT OnFixedDocumentSequence(IFixedDocumentSequence* sequence) override;
  HRESULT OnFixedPage(IFixedPage* page) override;

 private:
  using TabList = std::vector<std::unique_ptr<CTabRenderer>>;

  HRESULT RegisterTabRuns();
  void InitTabCounters();
  HRESULT BuildTabsForPage(CPrintTicketReader* pageTicket, LONG pageDuplexType, TabList* tabs);
  void ResolveTabPosition(PerPageSettingEntry* entry);
  HRESULT NewTabSheet(IFixedPage** sheet);
  HRESULT ApplyTab(IFixedPage* page, CTabRenderer* tab, PaperSizePair* pair);
  HRESULT DrawTab(IFixedPage* page, CTabRenderer* tab);
  HRESULT WriteTabPageTicket(IFixedPage* page, const InsertedPageTicketRequest& request);
  CXpsPartFactory& Factory();

  CGdiplusSession m_gdiplus;
  LONG m_enabled = 1;
  CTextRunStore m_textRuns;
  PerPageSettingList m_list;
  LONG m_resolution = 0;
  LONG m_pageCounter = 0;
  std::vector<LONG> m_currentPositions;
  std::vector<LONG> m_tabCounts;
  PartNamer m_namer{u"Tab"};
  std::unique_ptr<CXpsPartFactory> m_factory;
};
