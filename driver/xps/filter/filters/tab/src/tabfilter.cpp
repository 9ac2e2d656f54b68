/*
 * Places tabs while the job streams past, so OnFixedDocumentSequence has to come before the pages:
 * it decides whether tabs apply at all, sorts the entries and registers their texts. For a page,
 * the selected entries become renderers, and each tab used is drawn into the page or a new sheet,
 * its paper and tray are written to that page's ticket, and the result is sent. The page count and
 * the last tab position used carry over from page to page, so pages must arrive in document order.
 */
#include "tabfilter.h"

#include <algorithm>

#include "printreadsequentialstream.h"
#include "tabpagerewriter.h"
#include "xdexception.h"

CTabFilter::CTabFilter() = default;

CTabFilter::~CTabFilter() {
  m_tabCounts.clear();
  m_currentPositions.clear();
  m_list.Clear();
}

// Made on first use because it takes the writer held at that moment; calling this before m_writer
// is set would keep a factory without one.
CXpsPartFactory& CTabFilter::Factory() {
  if (!m_factory) m_factory = std::make_unique<CXpsPartFactory>(m_writer.Get());
  return *m_factory;
}

HRESULT CTabFilter::OnFixedDocumentSequence(IFixedDocumentSequence* sequence) {
  if (!sequence) return E_POINTER;
  HRESULT hr = m_ticketChain.SetJobTicket(sequence);
  if (FAILED(hr)) {
    // m_enabled starts at 1, so it is cleared here to let later pages pass without tabs.
    m_enabled = 0;
    return hr;
  }
  return XDBoundary([&]() -> HRESULT {
    HRESULT result = S_OK;
    BOOL found = FALSE;
    HRESULT r = m_ticketChain.FindFeatureInReceivedTicket(u"JobZVdmPerPageSetting", 2, &found);
    if (FAILED(r)) {
      m_enabled = 0;
      return r;
    }
    if (!found) m_enabled = 0;
    if (found) {
      IXMLDOMDocument2* jobTicket = nullptr;
      r = m_ticketChain.GetEffectiveTicket(2, &jobTicket);
      if (FAILED(r)) return r;
      {
        CPrintTicketReader reader(jobTicket);
        DuplexSettings duplex;
        r = ReadDuplexSettings(&reader, &duplex);
        if (FAILED(r)) return r;
        // Booklets are laid out later from whole sheets: no tabs there.
        m_enabled = duplex.duplexType == 2 || duplex.duplexType == 3 ? 0 : 1;
        if (m_enabled) {
          r = PerPageSettingList::Read(&reader, &m_list);
          // A ticket without per-page settings is no failure: tabs are turned off and the sequence
          // is still sent.
          if (r == kTicketNotFound) {
            m_enabled = 0;
            r = S_OK;
          } else if (FAILED(r)) {
            return r;
          }
        }
      }
      if (m_enabled && m_list.enabled != 1) m_enabled = 0;
      if (m_enabled) {
        r = PerPageSettingList::Validate(&m_list);
        if (FAILED(r)) {
          m_enabled = 0;
          return r;
        }
        CPrintTicketReader reader(jobTicket);
        result = reader.ReadResolutionForFilter(&m_resolution);
        // S_FALSE still counts as success, so a ticket without a resolution goes on to the setup
        // below, whereas another failure is returned and the sequence is not sent.
        if (result == kTicketNotFound) result = S_FALSE;
        std::stable_sort(m_list.entries.begin(), m_list.entries.end(),
                         [](const std::unique_ptr<PerPageSettingEntry>& a, const std::unique_ptr<PerPageSettingEntry>& b) {
                           return EntryOrderLess(*a, *b);
                         });
        if (SUCCEEDED(result)) {
          InitTabCounters();
          r = RegisterTabRuns();
          if (FAILED(r)) return r;
        }
      }
    }
    if (FAILED(result)) return result;
    return m_writer->SendFixedDocumentSequence(sequence);
  });
}

// Only the first two tab papers get a counter. tabCountIndex starts at 0, so an index of 4 means 5
// tabs; a position of 0 means that no tab has been used yet. The lists are appended to, so this
// must run once.
void CTabFilter::InitTabCounters() {
  for (size_t i = 0; i < 2 && i < m_list.tabPapers.size(); ++i) {
    m_tabCounts.push_back(m_list.tabPapers[i]->tabCountIndex + 1);
    m_currentPositions.push_back(0);
  }
}

HRESULT CTabFilter::RegisterTabRuns() { return RegisterTabTextRuns(m_list, m_resolution, &m_textRuns); }

// Gives a tab without a position the next one on its paper and starts again at 1 after the last.
// With 5 tabs, positions 0, 0, 4, 0, 0 become 1, 2, 4, 5, 1. The result is stored in the entry, so
// an entry selected again for a later page keeps its position.
void CTabFilter::ResolveTabPosition(PerPageSettingEntry* entry) {
  TabSetting& tab = *entry->tab;
  const size_t i = static_cast<size_t>(tab.tabPaperIndex);
  // A negative index turns into a huge unsigned number and returns here too, with the position
  // left as it was.
  if (i >= m_currentPositions.size()) return;
  if (tab.position != 0) {
    m_currentPositions[i] = tab.position;
    return;
  }
  if (m_currentPositions[i] < m_tabCounts[i]) {
    tab.position = m_currentPositions[i] + 1;
  } else {
    tab.position = 1;
    m_currentPositions[i] = 0;
  }
  m_currentPositions[i] += 1;
}

HRESULT CTabFilter::BuildTabsForPage(CPrintTicketReader* pageTicket, LONG pageDuplexType, TabList* tabs) {
  std::vector<PerPageSettingEntry*> selected;
  SelectEntriesForPage(m_list, m_pageCounter, pageDuplexType, &selected, m_resolution);
  HRESULT hr = S_OK;
  for (PerPageSettingEntry* entry : selected) {
    LONG orientation = 1;
    hr = pageTicket->ReadPaperOrientation(&orientation);
    if (FAILED(hr)) break;
    // Must come before the layout, which finds the entry in m_list by its element number and
    // refuses a position still unresolved.
    ResolveTabPosition(entry);
    hr = XDBoundary([&]() -> HRESULT {
      CTabLayout layout(orientation, &m_list, entry->tray, m_resolution, entry->elementNumber, entry->mode);
      tabs->push_back(std::make_unique<CTabRenderer>(layout, &m_textRuns));
      return S_OK;
    });
    if (FAILED(hr)) break;
  }
  return hr;
}

HRESULT CTabFilter::OnFixedPage(IFixedPage* page) {
  // Counted before any return, so pages sent on without tabs take a number too.
  m_pageCounter += 1;
  if (!page) return E_POINTER;
  if (m_enabled != 1) return m_writer->SendFixedPage(page);
  return XDBoundary([&]() -> HRESULT {
    TabList tabs;
    IXMLDOMDocument2* pageTicket = nullptr;
    HRESULT hr = m_ticketChain.SetPageTicket(page);
    if (SUCCEEDED(hr)) hr = m_ticketChain.GetEffectiveTicket(0, &pageTicket);
    std::unique_ptr<CPrintTicketReader> reader;
    if (SUCCEEDED(hr)) {
      reader = std::make_unique<CPrintTicketReader>(pageTicket);
      DuplexSettings duplex;
      hr = ReadDuplexSettings(reader.get(), &duplex);
      if (SUCCEEDED(hr)) hr = BuildTabsForPage(reader.get(), duplex.duplexType, &tabs);
    }
    if (hr == kTicketNotFound) {
      // The page's ticket lacks what the tabs need: the page passes unchanged.
      return m_writer->SendFixedPage(page);
    }
    if (FAILED(hr)) return hr;
    // Set once the page itself has been sent, so it goes out one time however many tabs it has. A
    // front sheet followed by a back sheet gives sheet, page, sheet.
    bool passed = false;
    if (!tabs.empty()) {
      PaperSizePair pair;
      hr = ReadPaperSizes(reader.get(), &pair);
      if (FAILED(hr)) return hr;
      for (size_t i = 0; i < tabs.size() && SUCCEEDED(hr); ++i) {
        CTabRenderer* tab = tabs[i].get();
        const LONG mode = tab->Mode();
        if (mode == kPerPageBlankFront || mode == kPerPageBlank) {
          ComRef<IFixedPage> sheet;
          hr = NewTabSheet(sheet.Out());
          if (SUCCEEDED(hr)) hr = ApplyTab(sheet.Get(), tab, &pair);
          if (SUCCEEDED(hr) && mode == kPerPageBlank && !passed) {
            hr = m_writer->SendFixedPage(page);
            passed = SUCCEEDED(hr);
          }
          // A tab sheet is one single page, whatever the duplex setting.
          if (SUCCEEDED(hr)) hr = m_writer->SendFixedPage(sheet.Get());
        } else if (!passed) {
          // Only the first print-mode tab of a page is printed on it.
          hr = ApplyTab(page, tab, &pair);
          if (SUCCEEDED(hr)) hr = m_writer->SendFixedPage(page);
          passed = SUCCEEDED(hr);
        }
      }
    }
    if (SUCCEEDED(hr) && !passed) hr = m_writer->SendFixedPage(page);
    return hr;
  });
}

HRESULT CTabFilter::NewTabSheet(IFixedPage** sheet) {
  std::u16string name;
  HRESULT hr = m_namer.MakeXmlPartName(PartKindFixedPage, &name);
  if (FAILED(hr)) return hr;
  // The size is replaced by the tab paper's when the tab is drawn.
  return Factory().NewBlankFixedPage(840.8, 1122.4, name.c_str(), sheet);
}

HRESULT CTabFilter::DrawTab(IFixedPage* page, CTabRenderer* tab) {
  // The font comes first because the canvas written during the parse names it.
  HRESULT hr = tab->PrepareFonts(m_writer.Get(), page, &m_fontPartCache);
  if (FAILED(hr)) return hr;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IPrintWriteStream> out;
    ComRef<IPrintReadStream> in;
    HRESULT r = page->GetStream(in.Out());
    if (SUCCEEDED(r) && !in) r = E_FAIL;
    if (SUCCEEDED(r)) r = page->GetWriteStream(out.Out());
    if (SUCCEEDED(r) && !out) r = E_FAIL;
    if (FAILED(r)) return r;
    ComRef<CTabPageRewriter> rewriter;
    ComRef<ISAXXMLReader> reader;
    // The inner boundary catches exceptions so that Close below is reached in each case once both
    // streams exist.
    r = XDBoundary([&]() -> HRESULT {
      rewriter = ComRef<CTabPageRewriter>(new CTabPageRewriter(out.Get(), tab), false);
      HRESULT c = CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_ALL, IID_ISAXXMLReader, reader.OutVoid());
      if (SUCCEEDED(c)) c = reader->putContentHandler(rewriter.Get());
      if (FAILED(c)) return c;
      ComRef<CPrintReadSequentialStream> markup(new CPrintReadSequentialStream(in.Get()), false);
      VARIANT input;
      VariantInit(&input);
      input.vt = VT_UNKNOWN;
      // The variant borrows the pointer without a reference of its own; `markup` outlives the
      // synchronous parse, and the variant must not be cleared.
      input.punkVal = static_cast<ISequentialStream*>(markup.Get());
      return reader->parse(input);
    });
    // The write stream is closed also after a failed parse.
    out->Close();
    return r;
  });
}

HRESULT CTabFilter::ApplyTab(IFixedPage* page, CTabRenderer* tab, PaperSizePair* pair) {
  if (!page) return E_POINTER;
  BOOL plain = FALSE;
  HRESULT hr = tab->IsPlainSimplex(&plain);
  if (FAILED(hr)) return hr;
  // A plain simplex tab draws nothing on the page; its ticket is still written.
  if (!plain) {
    hr = DrawTab(page, tab);
    if (FAILED(hr)) return hr;
  }
  // Copied before SetTabPaper changes the pair, because a plain page keeps the paper it had.
  const PaperSizePair before = *pair;
  // The pair is shared by the page's tabs: later tabs of the page see the tab paper too.
  hr = tab->SetTabPaper(pair);
  if (FAILED(hr)) return hr;
  InsertedPageTicketRequest request;
  if (plain) {
    request.paperSizes = before;
    request.mediaSize = MakeMediaSizeOptionFromPair(before, 1);
  } else {
    request.paperSizes = *pair;
    request.mediaSize = MakeMediaSizeOptionFromPair(*pair, 1);
  }
  hr = tab->GetTray(&request.tray);
  if (FAILED(hr)) return hr;
  request.flags = InsertedPageTicketRequest::kPaperSizes | InsertedPageTicketRequest::kMediaSize;
  return WriteTabPageTicket(page, request);
}

HRESULT CTabFilter::WriteTabPageTicket(IFixedPage* page, const InsertedPageTicketRequest& request) {
  return XDBoundary([&]() -> HRESULT {
    std::u16string name;
    // One new name serves both a ticket created for a page that has none and the changed ticket
    // attached at the end.
    HRESULT hr = m_namer.MakePartName(PartKindPrintTicket, u"xml", &name);
    if (FAILED(hr)) return hr;
    ComRef<IPartPrintTicket> ticket;
    hr = page->GetPrintTicket(ticket.Out());
    if (hr == XPS_E_NOT_FOUND || (SUCCEEDED(hr) && !ticket)) {
      hr = Factory().SetNewPrintTicket(name.c_str(), page);
      if (SUCCEEDED(hr)) hr = page->GetPrintTicket(ticket.Out());
      if (SUCCEEDED(hr) && !ticket) hr = E_FAIL;
    }
    if (FAILED(hr)) return hr;
    ComRef<IPrintReadStream> stream;
    hr = ticket->GetStream(stream.Out());
    if (SUCCEEDED(hr) && !stream) hr = E_FAIL;
    ComRef<IXMLDOMDocument2> document;
    if (SUCCEEDED(hr)) hr = CPrintTicketChain::LoadDocument(stream.Get(), document.Out(), true);
    if (FAILED(hr)) return hr;
    {
      CPrintTicketReader writer(document.Get());
      if (request.flags & InsertedPageTicketRequest::kPaperSizes) hr = WritePaperSizes(&writer, &request.paperSizes);
      if (SUCCEEDED(hr) && (request.flags & InsertedPageTicketRequest::kMediaSize))
        hr = WritePageMediaSize(&writer, &request.mediaSize);
      if (SUCCEEDED(hr)) hr = WriteInputBin(&writer, &request.tray);
      if (SUCCEEDED(hr)) hr = RemoveInsertPageType(&writer);
    }
    if (FAILED(hr)) return hr;
    // Attached only after each edit has succeeded, so a failed edit never reaches the page.
    return SetPagePrintTicket(document.Get(), name.c_str(), page);
  });
}
