// The layout settings of one ticket level as the filter reads them: the core readers with their
// fallbacks, the job-only settings (covers, owners, combination, chapters, per-page settings),
// and the device's own imposition onto the half or quarter paper.
#include <string>

#include "layoutfilter.h"
#include "layoutreaders.h"
#include "separatorsettings.h"
#include "xdexception.h"

namespace {
std::u16string Str(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }
bool IsTabPaper(const std::u16string& o) { return o == u"FBA4TAB" || o == u"FBLETTERTAB"; }
// A paper needs an option name and a device name; the two tab papers are accepted without the
// device name.
bool Unusable(const PaperSizeInfo& p) {
  std::u16string option = Str(p.optionName.Get());
  return option.empty() || (p.deviceName.Empty() && !IsTabPaper(option));
}
}  // namespace

// Fills the cover and owner fields of the settings and also members of the filter that later pages
// rely on. It runs only until the sequence has been seen. A reader that fails turns its own
// setting off or leaves the default, so the result is S_OK in all cases.
HRESULT CLayoutFilter::ReadJobOnlySettings(CPrintTicketAccessor* a, LayoutSettings* s) {
  Bstr owner;
  if (SUCCEEDED(ReadFrontCoverPrintOwner(a, owner.Out())) && IsFeatureOwnerNotPrinter(owner.Get())) {
    HRESULT r = ReadFrontCover(a, &s->frontCover);
    // E_INVALIDARG is what the reader gives for a tray outside its list. The cover stays on if the
    // ticket also brought a device name for that tray, since the tray can still be named by it;
    // any other failure drops the cover.
    if (r == E_INVALIDARG && s->frontCover.trayDeviceName.Empty()) s->frontCover.on = 0;
    else if (FAILED(r) && r != E_INVALIDARG) s->frontCover.on = 0;
  }
  if (SUCCEEDED(ReadBackCoverPrintOwner(a, owner.Out())) && IsFeatureOwnerNotPrinter(owner.Get())) {
    HRESULT r = ReadBackCover(a, &s->backCover);
    if (r == E_INVALIDARG && s->backCover.trayDeviceName.Empty()) s->backCover.on = 0;
    else if (FAILED(r) && r != E_INVALIDARG) s->backCover.on = 0;
  }
  ReadImageShiftPrintOwner(a, s->imageShiftOwner.Out());
  ReadBookletPrintOwner(a, s->bookletOwner.Out());
  bool booklet = s->duplex.duplexType == kDuplexKindBooklet || s->duplex.duplexType == kDuplexKindBookletNoreduction ||
                 (s->nup.on && s->nup.type == kNupBooklet);
  // When the printer makes the booklet itself, the pages go out on the half paper and the filter
  // does not impose them.
  if (booklet && Str(s->bookletOwner.Get()) == u"Printer") m_deviceReduces = 1;
  LONG combination = 0, type = 0;
  // A combination that is switched on but has no readable type counts as off.
  if (FAILED(PrivateToggleFeature(a, u"JobZVdmCombination").Read(&combination)) ||
      (combination && FAILED(ReadCombinationType(a, &type))))
    combination = 0;
  m_combinationOn = combination;
  if (combination) {
    // 4Repeat takes the quarter paper; other combinations keep the half paper.
    if (type == kCombination4Repeat) m_quarterPaper = 1;
    m_combination = std::make_unique<CombinationState>();
    // The flag is set only for 2in1; without it the state's Advance does nothing.
    m_combination->flag = type == kCombination2In1;
  }
  if (FAILED(PrivateToggleFeature(a, u"PageZVdmAdhesiveBind").Read(&s->adhesiveBind))) s->adhesiveBind = 0;
  LONG chapter = 0;
  Bstr text;
  PageRangeList ranges;
  if (SUCCEEDED(ReadChapter(a, &chapter, text.Out())) && chapter && SUCCEEDED(ParsePageNumberList(Str(text.Get()), &ranges)))
    for (const auto& r : ranges) m_chapters.AddRange(r.first, r.second);
  PerPageSettingList list;
  // The list is normalized first because its order decides which entry wins. The duplex type
  // passed is the one from before the booklet and reduction changes in ReadPageLayoutSettings, so
  // on a booklet job plain print entries start no chapters.
  if (SUCCEEDED(PerPageSettingList::Read(a, &list)) && !list.entries.empty() && SUCCEEDED(NormalizePerPageSettingList(&list)))
    ApplyPerPageSettings(list, s->duplex.duplexType, &m_chapters, &m_simplexPages, &m_duplexPages);
  bool bookletByDriver = booklet && Str(s->bookletOwner.Get()) != u"Printer";
  m_state.scalingActive = (s->adhesiveBind || bookletByDriver || m_hagakiFullBleed || m_tombo) ? 1 : 0;
  return S_OK;
}

// Gives S_OK, S_FALSE when the input tray or the bind shift fell back to a default, or
// kTicketNotFound when no usable paper or tray can be named. Most readers have a fallback, but a
// failed paper or orientation read ends the whole read, as nothing can be laid out without them.
// Besides the output settings it changes the members for reduction and full bleed.
HRESULT CLayoutFilter::ReadPageLayoutSettings(IXMLDOMDocument2* ticket, LayoutSettings* s) {
  if (!ticket || !s) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    CPrintTicketAccessor a(ticket);
    *s = LayoutSettings();
    if (m_sequenceSeen) {
      // Owners come with the job ticket only.
      s->bookletOwner = m_job.bookletOwner;
      s->imageShiftOwner = m_job.imageShiftOwner;
    }
    HRESULT result = S_OK;
    HRESULT hr = ReadPaperSizes(&a, &s->paper);
    if (SUCCEEDED(hr)) hr = a.ReadPaperOrientation(&s->orientation);
    if (FAILED(hr)) return hr;
    if (Unusable(s->paper.output)) return kTicketNotFound;
    if (FAILED(ReadNupSettings(&a, &s->nup))) s->nup = NupSettings();
    if (FAILED(ReadOutputTray(&a, &s->outputTray))) s->outputTray = 0;
    if (FAILED(ReadRotate180(&a, &s->rotate180))) s->rotate180 = 0;
    if (FAILED(ReadMediaType(&a, &s->mediaType))) s->mediaType = 0;
    if (FAILED(ReadDuplexSettings(&a, &s->duplex))) s->duplex = DuplexSettings();
    if (FAILED(ReadBinding(&a, u"PageZVdmBindingForFilter", &s->bindingForFilter))) s->bindingForFilter = BindingSetting();
    if (FAILED(ReadBinding(&a, u"PageZVdmBinding", &s->binding))) s->binding = BindingSetting();
    hr = ReadInputTray(&a, &s->inputTray);
    // An unlisted tray without a device name cannot be passed on at all, so the read stops; other
    // failures fall back to tray 0 with S_FALSE.
    if (hr == E_INVALIDARG && s->inputTray.deviceName.Empty()) return kTicketNotFound;
    if (FAILED(hr)) {
      s->inputTray.trayIndex = 0;
      result = S_FALSE;
    }
    NormalizeLayoutSettings(s);
    if (FAILED(ReadScaling(&a, &s->manualScaling, &s->scale))) s->manualScaling = 0;
    if (FAILED(ReadBindShift(&a, &s->bindShift))) {
      s->bindShift.on = 0;
      result = S_FALSE;
    }
    // Cleared first because the result of the read is not checked and the value of the previous
    // page would otherwise stay.
    m_pageFullBleed = 0;
    ReadFullBleed(&a, &m_pageFullBleed);
    // The place matters: the duplex settings and N-up must be read already, and the combination
    // and adhesive binding it reads decide the reduction below.
    if (!m_sequenceSeen) ReadJobOnlySettings(&a, s);
    // Booklet N-up on a duplex job becomes the booklet duplex kind with its binding and border.
    // N-up is then turned off so that the pages are not imposed twice.
    if (s->nup.on && s->nup.type == kNupBooklet && s->duplex.duplexType == kDuplexKindDuplex) {
      s->duplex.duplexType = kDuplexKindBooklet;
      s->duplex.bookletBinding = s->nup.bookletBinding;
      s->duplex.bookletBorder = s->nup.bookletBorder;
      s->nup.on = 0;
    }
    bool noReduction = false;
    if (s->duplex.duplexType == kDuplexKindBookletNoreduction || s->adhesiveBind || (m_combinationOn && m_combination)) {
      // Output paper of twice the page size holds two pages at full size, so nothing has to be
      // reduced. On other paper the device reduces, and the half or quarter paper is read below.
      if (s->paper.outputIsTwicePageSize) {
        m_deviceReduces = 0;
        noReduction = s->duplex.duplexType == kDuplexKindBookletNoreduction;
      } else {
        m_deviceReduces = 1;
      }
    }
    if (m_deviceReduces) {
      PaperSizeInfo reduced;
      hr = m_quarterPaper ? ReadOutputQuarterPaperSize(&a, &reduced) : ReadOutputHalfPaperSize(&a, &reduced);
      if (FAILED(hr) || Unusable(reduced)) return kTicketNotFound;
      // The reduced paper replaces the output paper, so the flags that related the old one to the
      // page size no longer hold and are cleared.
      s->paper.output = reduced;
      s->paper.outputIsPageSize = 0;
      s->paper.outputIsTwicePageSize = 0;
    }
    if (m_deviceReduces || noReduction) {
      // From here the device imposes the pages. Booklet kinds become plain duplex and booklet N-up
      // goes off, or the filter would arrange the pages a second time.
      if (s->duplex.duplexType != kDuplexKindSimplex) s->duplex.duplexType = kDuplexKindDuplex;
      if (s->nup.on && s->nup.type == kNupBooklet) s->nup.on = 0;
    }
    s->imageShift = ImageShiftSettings();
    // A failed read can leave the shift switched on with only some lengths filled in, so the whole
    // setting is put back to its defaults.
    if (IsFeatureOwnerNotPrinter(s->imageShiftOwner.Get()) && FAILED(ReadImageShift(&a, &s->imageShift)))
      s->imageShift = ImageShiftSettings();
    // The second pass is the one that pairs the covers, since they are read after the first; it
    // also turns off a bind shift that was read for a page without a binding edge.
    NormalizeLayoutSettings(s);
    return result;
  });
}

// Returns the settings of the current page and keeps the last read, so that pages under an
// unchanged ticket are not parsed again. The ticket chain's generation number tells whether the
// ticket is the same, and a hit also restores the two members the read would have changed.
HRESULT CLayoutFilter::ReadPageLevelSettings(LayoutSettings* s) {
  if (!s) return E_POINTER;
  constexpr int kPageLevel = 0;
  const ULONG generation = m_ticketChain.Generation(kPageLevel);
  PageSettingsRead& last = m_lastPageRead;
  // A read changes the reduction and full-bleed state and depends on the reduction state: it is
  // taken again only from a state it started from or left (reading again from the state it left
  // leaves that state). The job-level settings it depends on do not change after the sequence.
  const bool fromBefore = m_deviceReduces == last.reducesBefore && m_pageFullBleed == last.fullBleedBefore;
  // Say the first read turned the reduction from 0 to 1: the next page starts at 1, which no
  // longer matches the state before but does match the state after.
  const bool fromAfter = m_deviceReduces == last.reducesAfter && m_pageFullBleed == last.fullBleedAfter;
  // Generation 0 marks an empty record and never matches.
  if (m_sequenceSeen && generation != 0 && generation == last.generation && (fromBefore || fromAfter)) {
    *s = last.settings;
    m_deviceReduces = last.reducesAfter;
    m_pageFullBleed = last.fullBleedAfter;
    return last.result;
  }
  // Emptied before the new read, so a failure on the way leaves no old settings to be found under
  // a matching generation.
  last.generation = 0;
  IXMLDOMDocument2* ticket = nullptr;
  HRESULT hr = m_ticketChain.GetEffectiveTicket(kPageLevel, &ticket);
  if (FAILED(hr)) return hr;
  // Taken before the read, because ReadPageLayoutSettings overwrites both members.
  const LONG reducesBefore = m_deviceReduces, fullBleedBefore = m_pageFullBleed;
  hr = ReadPageLayoutSettings(ticket, s);
  // Outcomes of the ticket alone are kept; a failure such as running out of memory is not.
  if (m_sequenceSeen && (hr == S_OK || hr == S_FALSE || hr == kTicketNotFound)) {
    return XDBoundary([&]() -> HRESULT {
      // Copying the settings can fail, so it comes before the generation is set; a copy that
      // breaks off leaves the record marked empty.
      last.settings = *s;
      last.generation = generation;
      last.reducesBefore = reducesBefore;
      last.fullBleedBefore = fullBleedBefore;
      last.reducesAfter = m_deviceReduces;
      last.fullBleedAfter = m_pageFullBleed;
      last.result = hr;
      return hr;
    });
  }
  return hr;
}
