/*
 * Reads the job's per-page settings from a print ticket: two tab papers and a numbered list of
 * elements, each with a page number text, tray, mode and optional tab. Read checks the on/off
 * option, loads both papers, then walks the elements; an ElementReader puts the element number
 * into the keyword templates. An unreadable paper fails the whole read, while an incomplete
 * element is usually just dropped. Validate, EntryOrderLess and SelectEntriesForPage then work on
 * the finished list, all interpreting page numbers through PageNumberValue. Lengths are kept in
 * hundredths of a millimetre.
 */
#include "perpagesettings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "xdexception.h"

namespace {

const char16_t kSetting[] = u"JobZVdmPerPageSetting";
// Both papers must be in the ticket. Their order here is the order in tabPapers, which a tab's
// tabPaperIndex points into, and it matches kTabPapers.
const char16_t* const kPaperSuffixes[2] = {u"Index1", u"Index2"};

std::u16string Text(const Bstr& s) { return s.Get() ? std::u16string(s.Get(), s.Length()) : std::u16string(); }

// Index of the text in a list of option names; -1 when it is not there.
template <size_t N>
int IndexIn(const std::u16string& option, const char16_t* const (&names)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (option == names[i]) return static_cast<int>(i);
  return -1;
}

// The position of a name is the number stored in the entry's mode, which is compared with the
// kPerPage constants and used for sorting by EntryOrderLess. Reordering the names would change
// both.
const char16_t* const kModes[] = {u"BlankFront", u"PrintSimplex", u"Blank", u"PrintDuplex", u"Print"};
const char16_t* const kTabPapers[] = {u"Index1", u"Index2"};
const char16_t* const kOrientations[] = {u"Normal", u"Flipped", u"Vertical"};
const char16_t* const kVerticalPositions[] = {u"Top", u"Center", u"Bottom"};
const char16_t* const kHorizontalPositions[] = {u"Right", u"Center", u"Left"};
const char16_t* const kFontStyles[] = {u"Regular", u"Bold", u"Italic", u"BoldItalic"};
const char16_t* const kPaperKinds[] = {u"FBA4TAB", u"FBLETTERTAB"};
// Serves two purposes: the number of tabs on a paper, kept as an index (one less than the count),
// and the position of a tab, kept as the number itself.
const char16_t* const kCounts[] = {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10",
                                   u"11", u"12", u"13", u"14", u"15"};

// The range of each adjust value in whole millimetres, in reading order.
struct AdjustRow {
  const char16_t* keyword;
  LONG TabPaperSetting::*field;
  LONG low, high;
};
const AdjustRow kAdjustRows[] = {
    {u"JobZVdmPerPageSettingTabAdjustSpaceAbove", &TabPaperSetting::spaceAbove, 0, 50},
    {u"JobZVdmPerPageSettingTabAdjustSpaceBelow", &TabPaperSetting::spaceBelow, 0, 50},
    {u"JobZVdmPerPageSettingTabAdjustGap", &TabPaperSetting::gap, 0, 20},
    {u"JobZVdmPerPageSettingTabAdjustTextPosition", &TabPaperSetting::textShift, -10, 10},
};

// Reads one list element's keywords, each formatted with the element number.
class ElementReader {
 public:
  ElementReader(CPrintTicketAccessor* reader, int element) : m_reader(reader), m_element(element) {}

  // Templates without a placeholder pass through unchanged, so fixed names such as Ref or the main
  // setting can go through the same methods.
  std::u16string Key(const char16_t* keywordTemplate) const { return FormatElementKeyword(keywordTemplate, m_element); }

  HRESULT Option(const char16_t* feature, std::u16string* option) {
    Bstr name;
    HRESULT hr = m_reader->GetPrivateOptionName(Key(feature).c_str(), name.Out());
    if (SUCCEEDED(hr)) *option = Text(name);
    return hr;
  }
  HRESULT SubOption(const char16_t* feature, const char16_t* subFeature, std::u16string* option) {
    Bstr name;
    HRESULT hr = m_reader->GetPrivateSubFeatureOptionName(Key(feature).c_str(), Key(subFeature).c_str(), name.Out());
    if (SUCCEEDED(hr)) *option = Text(name);
    return hr;
  }
  HRESULT Property(const char16_t* feature, const char16_t* property, Bstr* value) {
    return m_reader->GetOptionPropertyValue(Key(feature).c_str(), Key(property).c_str(), value->Out());
  }
  HRESULT IntProperty(const char16_t* feature, const char16_t* property, LONG* value) {
    return m_reader->GetOptionPropertyInt(Key(feature).c_str(), Key(property).c_str(), value);
  }
  // A sub-feature's option looked up in a table; an option outside it leaves the value.
  template <size_t N>
  HRESULT TableOption(const char16_t* feature, const char16_t* subFeature, const char16_t* const (&names)[N],
                      LONG* value) {
    std::u16string option;
    HRESULT hr = SubOption(feature, subFeature, &option);
    if (FAILED(hr)) return hr;
    int i = IndexIn(option, names);
    if (i >= 0) *value = i;
    return S_OK;
  }

  CPrintTicketAccessor* Accessor() const { return m_reader; }
  int Element() const { return m_element; }

 private:
  CPrintTicketAccessor* m_reader;
  int m_element;
};

// The successive non-empty pieces between line feeds, at most three.
std::vector<std::u16string> SplitTabText(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  // Empty pieces are skipped and do not count towards the three: "A", two line feeds and "B" give
  // two lines. With no further line feed, start ends up one past the size, which stops the loop.
  while (start <= text.size() && lines.size() < 3) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

// Any failure here, including kTicketNotFound for a value outside its range or table, ends
// PerPageSettingList::Read. Fields are stored as they are read, so a failed paper is partly
// filled; Read discards it.
HRESULT ReadTabPaper(CPrintTicketAccessor* reader, const char16_t* suffix, TabPaperSetting* paper) {
  const std::u16string n = suffix;
  for (const AdjustRow& row : kAdjustRows) {
    LONG value = 0;
    HRESULT hr = reader->GetOptionPropertyInt((row.keyword + n).c_str(), u"Ref", &value);
    if (FAILED(hr)) return hr;
    if (value < row.low || value > row.high) return kTicketNotFound;
    // The ticket gives whole millimetres and the structure holds hundredths: a gap of 20 is stored
    // as 2000.
    paper->*row.field = value * 100;
  }
  Bstr count;
  HRESULT hr = reader->GetPrivateSubFeatureOptionName(kSetting, (u"JobZVdmPerPageSettingTabCount" + n).c_str(), count.Out());
  if (FAILED(hr)) return hr;
  int countIndex = IndexIn(Text(count), kCounts);
  if (countIndex < 0) return kTicketNotFound;
  // This is the table index, not the count: "5" is stored as 4. That is also the number of gaps
  // between five tabs, which TabHeightOf relies on.
  paper->tabCountIndex = countIndex;

  const std::u16string sizeFeature = u"JobZVdmPerPageSettingTabPaperSize" + n;
  Bstr kind;
  hr = reader->GetPrivateSubFeatureOptionName(kSetting, sizeFeature.c_str(), kind.Out());
  if (hr == E_INVALIDARG) {
    // An empty option: the paper is known by its parameters alone, which must name the device's
    // own paper.
    PaperSizeInfo probe;
    // The probe only decides whether the paper is acceptable. Its numbers are thrown away,
    // paperKind keeps its initial value, and the final call reads the Feature again into the real
    // structure.
    hr = ReadPaperSizeFeature(reader, sizeFeature.c_str(), &probe);
    if (SUCCEEDED(hr) && probe.deviceName.Empty()) return kTicketNotFound;
    if (FAILED(hr)) return hr;
  } else if (FAILED(hr)) {
    return hr;
  } else {
    int k = IndexIn(Text(kind), kPaperKinds);
    if (k < 0) return kTicketNotFound;
    paper->paperKind = k;
  }
  return ReadPaperSizeFeature(reader, sizeFeature.c_str(), &paper->paper);
}

// The tray name must be one of kInputBins. A device name is optional and is added to the selection
// when its prefix can be resolved and stripped.
HRESULT ReadTray(ElementReader& r, InputBinSelection* tray) {
  std::u16string option;
  HRESULT hr = r.SubOption(u"JobZVdmPerPageSettingListElement%d", u"JobZVdmPerPageSettingListElement%dTray", &option);
  if (FAILED(hr)) return hr;
  int index = -1;
  for (int i = 0; i < 14; ++i)
    if (option == kInputBins[i].option) index = i;
  Bstr device;
  hr = r.Property(u"JobZVdmPerPageSettingListElement%dTray", u"ZVDevicePrintTicketName", &device);
  int kind = kNsKeywords;
  std::u16string deviceName;
  if (SUCCEEDED(hr) && !device.Empty()) {
    // Ownership is taken out of the wrapper because StripPrefix may change the pointer; Attach
    // below returns it whatever the result.
    BSTR raw = device.Detach();
    HRESULT kr = r.Accessor()->GetNamespaceKind(raw, &kind);
    if (SUCCEEDED(kr)) kr = CPrintTicketAccessor::StripPrefix(&raw);
    device.Attach(raw);
    if (SUCCEEDED(kr)) deviceName = Text(device);
    else kind = kNsKeywords;
  } else if (FAILED(hr) && hr != kTicketNotFound) {
    return hr;
  }
  // Either code makes ReadElements drop just this element, so an unknown tray does not stop the
  // list.
  if (index < 0) return deviceName.empty() ? kTicketNotFound : E_INVALIDARG;
  *tray = MakeInputBinSelection(index, kind, deviceName.c_str());
  return S_OK;
}

// A missing tab keyword or a tab paper name outside the table means an entry without a tab, which
// is still valid. Once a paper is named, the remaining keywords matter: failures from there on go
// back to the caller, and the tab is attached to the entry only at the very end.
HRESULT ReadTab(ElementReader& r, PerPageSettingEntry* entry) {
  std::u16string option;
  HRESULT hr = r.SubOption(u"JobZVdmPerPageSettingListElement%d", u"JobZVdmPerPageSettingListElement%dTab", &option);
  if (hr == kTicketNotFound) return S_OK;
  if (FAILED(hr)) return hr;
  int paperIndex = IndexIn(option, kTabPapers);
  if (paperIndex < 0) return S_OK;
  auto tab = std::make_unique<TabSetting>();
  tab->tabPaperIndex = paperIndex;

  Bstr text;
  hr = r.Property(u"JobZVdmPerPageSettingListElement%dTabText", u"Ref", &text);
  if (FAILED(hr) && hr != kTicketNotFound) return hr;
  const std::u16string whole = Text(text);
  // Text made up of nothing but blanks counts as no text. If there is one visible character, lines
  // consisting of spaces are kept, as SplitTabText drops only empty ones.
  if (std::any_of(whole.begin(), whole.end(), [](char16_t c) { return !IsBlank(c); })) {
    tab->lines = SplitTabText(whole);
    tab->lineCount = static_cast<LONG>(tab->lines.size());
  }
  // Font, colour and placement are required only if there are lines to draw. With lines present, a
  // missing keyword makes ReadTab fail and so drops the element.
  if (tab->lineCount != 0) {
    const char16_t* textFeature = u"JobZVdmPerPageSettingListElement%dTabText";
    LONG size = 0;
    hr = r.IntProperty(u"JobZVdmPerPageSettingListElement%dTabTextFontSize", u"Ref", &size);
    // A size of no points has no glyphs to show (and a negative em size makes the page invalid):
    // such a value leaves the initial size, as an option outside its table does.
    if (SUCCEEDED(hr) && size > 0) tab->fontSize = size;
    if (SUCCEEDED(hr))
      hr = r.TableOption(textFeature, u"JobZVdmPerPageSettingListElement%dTabTextOrientation", kOrientations,
                         &tab->textOrientation);
    if (SUCCEEDED(hr))
      hr = r.TableOption(textFeature, u"JobZVdmPerPageSettingListElement%dTabTextPositionV", kVerticalPositions,
                         &tab->verticalPosition);
    if (SUCCEEDED(hr))
      hr = r.TableOption(textFeature, u"JobZVdmPerPageSettingListElement%dTabTextPositionH", kHorizontalPositions,
                         &tab->horizontalPosition);
    if (SUCCEEDED(hr)) {
      Bstr face;
      hr = r.Property(u"JobZVdmPerPageSettingListElement%dTabTextFontName",
                      u"JobZVdmPerPageSettingListElement%dTabTextFontNameText", &face);
      if (SUCCEEDED(hr)) tab->fontName = Text(face);
    }
    if (SUCCEEDED(hr)) {
      std::u16string colourOption;
      hr = r.SubOption(textFeature, u"JobZVdmPerPageSettingListElement%dTabTextFontColor", &colourOption);
      LONG rgb[3] = {0, 0, 0};
      const char16_t* const parts[3] = {u"JobZVdmPerPageSettingListElement%dTabTextFontColorR",
                                        u"JobZVdmPerPageSettingListElement%dTabTextFontColorG",
                                        u"JobZVdmPerPageSettingListElement%dTabTextFontColorB"};
      for (int i = 0; i < 3 && SUCCEEDED(hr); ++i)
        hr = r.IntProperty(u"JobZVdmPerPageSettingListElement%dTabTextFontColor", parts[i], &rgb[i]);
      if (SUCCEEDED(hr)) {
        // Each component is one byte of the colour: a value outside 0..255 would give a Fill
        // text no reader accepts.
        char buffer[8];
        // The buffer fits exactly: a hash sign, six hex digits and the terminator. Components 300,
        // 16 and -5 are clamped to 255, 16 and 0 and give #FF1000; without the clamp, 300 would
        // print as three digits. The copy below takes seven characters and leaves the terminator
        // out.
        snprintf(buffer, sizeof buffer, "#%02X%02X%02X", static_cast<unsigned>(std::clamp<LONG>(rgb[0], 0, 255)),
                 static_cast<unsigned>(std::clamp<LONG>(rgb[1], 0, 255)),
                 static_cast<unsigned>(std::clamp<LONG>(rgb[2], 0, 255)));
        tab->colour.assign(buffer, buffer + 7);
      }
    }
    if (SUCCEEDED(hr))
      hr = r.TableOption(textFeature, u"JobZVdmPerPageSettingListElement%dTabTextFontStyle", kFontStyles, &tab->fontStyle);
    if (FAILED(hr)) return hr;
  }
  std::u16string position;
  hr = r.SubOption(u"JobZVdmPerPageSettingListElement%dTab", u"JobZVdmPerPageSettingListElement%dTabPosition", &position);
  if (FAILED(hr)) return hr;
  int p = IndexIn(position, kCounts);
  // The table starts at "1", so index 2 is position 3. A name outside the table becomes 0 rather
  // than an error, although the keyword itself must be present.
  tab->position = p >= 0 ? p + 1 : 0;
  entry->tab = std::move(tab);
  return S_OK;
}

HRESULT ReadEntry(ElementReader& r, PerPageSettingEntry* entry) {
  Bstr page;
  HRESULT hr = r.Property(u"JobZVdmPerPageSettingListElement%dPageNumberText", u"Ref", &page);
  if (FAILED(hr)) return hr;
  entry->pageNumberText = Text(page);
  hr = ReadTray(r, &entry->tray);
  if (FAILED(hr)) return hr;
  std::u16string mode;
  hr = r.SubOption(u"JobZVdmPerPageSettingListElement%d", u"JobZVdmPerPageSettingListElement%dMode", &mode);
  if (FAILED(hr)) return hr;
  int m = IndexIn(mode, kModes);
  if (m < 0) return E_INVALIDARG;
  entry->mode = m;
  hr = ReadTab(r, entry);
  if (FAILED(hr)) return hr;
  // Tabs do not go with duplex printing of the page; HasDrawableTab applies the same rule to
  // entries that reach it.
  if (entry->tab && entry->mode == kPerPagePrintDuplex) return E_INVALIDARG;
  return S_OK;
}

HRESULT ReadElements(CPrintTicketAccessor* reader, PerPageSettingList* list) {
  HRESULT result = S_OK;
  // Elements are numbered from 1 without gaps: the first missing number ends the list, even if
  // higher ones exist.
  for (int element = 1; element <= kMaxPerPageElements; ++element) {
    ElementReader r(reader, element);
    std::u16string option;
    HRESULT hr = r.SubOption(kSetting, u"JobZVdmPerPageSettingListElement%d", &option);
    if (hr == kTicketNotFound) break;
    if (FAILED(hr)) return hr;
    // Switched-off elements are skipped but still use up their number, so elementNumber can differ
    // from the place in entries.
    if (option == u"OFF" || option == u"Warn") continue;
    if (option != u"ON") return E_FAIL;
    auto entry = std::make_unique<PerPageSettingEntry>();
    entry->elementNumber = element;
    hr = ReadEntry(r, entry.get());
    if (SUCCEEDED(hr)) {
      list->entries.push_back(std::move(entry));
    } else if (hr == E_INVALIDARG || hr == kTicketNotFound) {
      // One element that cannot be read whole (a value outside its list, a keyword missing)
      // is dropped on its own: the elements after it still put their tabs on the job.
      result = S_FALSE;
    } else {
      return hr;
    }
  }
  return result;
}

}  // namespace

// Replaces each %d in the template with the number and copies the rest. Element 3 turns
// JobZVdmPerPageSettingListElement%dTab into JobZVdmPerPageSettingListElement3Tab. Other percent
// signs have no special meaning, and a null template gives an empty string.
std::u16string FormatElementKeyword(const char16_t* keywordTemplate, int elementNumber) {
  std::u16string out;
  if (!keywordTemplate) return out;
  const std::u16string number = [&] {
    char digits[16];
    snprintf(digits, sizeof digits, "%d", elementNumber);
    return std::u16string(digits, digits + strlen(digits));
  }();
  for (const char16_t* p = keywordTemplate; *p; ++p) {
    if (p[0] == u'%' && p[1] == u'd') {
      out += number;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// Accepts leading blanks, one sign and digits up to the end. Empty or blank text also counts as
// numeric, with the value 0 in PageNumberValue. So " +12" passes, while "12 ", "3-5" and a lone
// "-" do not.
bool IsFullyNumeric(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i == text.size()) return true;
  if (text[i] == u'+' || text[i] == u'-') ++i;
  size_t digits = i;
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
  return i > digits && i == text.size();
}

// Reads the leading number and ignores what follows: "3-5" gives 3, and text without digits gives
// 0. Callers that need the whole text to be a number check IsFullyNumeric as well.
LONG PageNumberValue(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  long long n = 0;
  // Holding the value at 2147483648 in each step prevents overflow for any number of digits. That
  // is one above the largest LONG, so that the smallest LONG can still be reached after negation;
  // the final clamp brings a positive value down to 2147483647.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) n = std::min(n * 10 + (text[i] - u'0'), 0x80000000LL);
  if (negative) n = -n;
  return static_cast<LONG>(std::clamp<long long>(n, -0x7FFFFFFFLL - 1, 0x7FFFFFFFLL));
}

// Papers and entries are appended, so the list should be empty on entry. S_FALSE means that at
// least one element was dropped. After a failure, enabled may already be 1 and the list partly
// filled.
HRESULT PerPageSettingList::Read(CPrintTicketAccessor* reader, PerPageSettingList* list) {
  if (!reader || !list) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    Bstr option;
    HRESULT hr = reader->GetPrivateOptionName(kSetting, option.Out());
    if (FAILED(hr)) return hr;
    list->enabled = 0;
    const std::u16string on = Text(option);
    if (on == u"OFF") return S_OK;
    if (on != u"ON") return E_FAIL;
    list->enabled = 1;
    for (const char16_t* suffix : kPaperSuffixes) {
      auto paper = std::make_unique<TabPaperSetting>();
      hr = ReadTabPaper(reader, suffix, paper.get());
      if (FAILED(hr)) return hr;
      list->tabPapers.push_back(std::move(paper));
    }
    return ReadElements(reader, list);
  });
}

HRESULT PerPageSettingList::Validate(PerPageSettingList* list) {
  if (!list) return E_POINTER;
  auto& e = list->entries;
  // Drops front blank sheets whose page number is numeric but not 1. Blank text has the value 0
  // and is dropped too; text that is not a plain number stays.
  e.erase(std::remove_if(e.begin(), e.end(),
                         [](const std::unique_ptr<PerPageSettingEntry>& entry) {
                           return IsFullyNumeric(entry->pageNumberText) && entry->mode == kPerPageBlankFront &&
                                  PageNumberValue(entry->pageNumberText) != 1;
                         }),
          e.end());
  return S_OK;
}

// Orders by page number, then mode, then element number. Element numbers are unique within one
// read, so no two of its entries compare equal and sorting gives a repeatable order.
bool EntryOrderLess(const PerPageSettingEntry& a, const PerPageSettingEntry& b) {
  LONG pa = PageNumberValue(a.pageNumberText), pb = PageNumberValue(b.pageNumberText);
  if (pa != pb) return pa < pb;
  if (a.mode != b.mode) return a.mode < b.mode;
  return a.elementNumber < b.elementNumber;
}

// Height of one tab in hundredths of a millimetre: the printable height less the free spaces and
// gaps, shared equally. For five tabs (index 4), gap 500, and 1000 above and below, 4000 is
// reserved; a printable height of 29000 leaves 25000, or 5000 for each tab. The result is zero or
// negative when the reserved lengths use up the height.
double TabHeightOf(const TabPaperSetting& paper, LONG resolutionIndex) {
  const double printableHeight = DotsToMm100(paper.paper.printableHeightDots, resolutionIndex);
  // The free lengths and gaps are whole 0.01 mm: their sum is an integer.
  const int32_t reserved = static_cast<int32_t>(static_cast<uint32_t>(paper.gap) * static_cast<uint32_t>(paper.tabCountIndex) +
                                                static_cast<uint32_t>(paper.spaceBelow) + static_cast<uint32_t>(paper.spaceAbove));
  return (printableHeight - reserved) / (paper.tabCountIndex + 1);
}

bool HasDrawableTab(const PerPageSettingEntry& entry, const std::vector<std::unique_ptr<TabPaperSetting>>& tabPapers,
                    LONG resolutionIndex) {
  if (entry.mode == kPerPagePrintDuplex || !entry.tab) return false;
  const TabSetting& tab = *entry.tab;
  // Must come before the lookup below, as the index is used directly on the vector, which may hold
  // fewer papers than the ticket format has.
  if (tab.tabPaperIndex < 0 || static_cast<size_t>(tab.tabPaperIndex) >= tabPapers.size()) return false;
  const TabPaperSetting& paper = *tabPapers[tab.tabPaperIndex];
  // Only the tabs the paper has: a position past the last one would lie below the strip.
  if (tab.position < 0 || tab.position > paper.tabCountIndex + 1) return false;
  // Written as a negated comparison so that a height that is not a number is refused along with
  // zero and negative ones.
  if (!(TabHeightOf(paper, resolutionIndex) > 0)) return false;
  return IsFullyNumeric(entry.pageNumberText);
}

// Collects the entries whose tab belongs on the given page, in list order. The pointers still
// belong to the list and are valid only while its entries exist. The output is cleared first, so
// it never holds results of an earlier call.
void SelectEntriesForPage(const PerPageSettingList& list, LONG pageNumber, LONG pageDuplexType,
                          std::vector<PerPageSettingEntry*>* selected, LONG resolutionIndex) {
  if (!selected) return;
  selected->clear();
  // Blank page number text evaluates to 0 and passes the numeric test, so without this exit page 0
  // would match such entries.
  if (pageNumber == 0) return;
  for (const auto& entry : list.entries) {
    if (!HasDrawableTab(*entry, list.tabPapers, resolutionIndex)) continue;
    // With page duplex type 1, entries in the plain Print mode are left out, whereas the other
    // modes that allow a tab are still considered.
    if (pageDuplexType == 1 && entry->mode == kPerPagePrint) continue;
    if (PageNumberValue(entry->pageNumberText) == pageNumber) selected->push_back(entry.get());
  }
}
