// QXVTSTLY: a test filter that composes every page of a job with the layout composers, so that
// single pages, N-in-1 sheets and posters can be seen before the layout filter reads its settings
// from the tickets. The paper of each page is the page itself (its size, its ContentBox as the
// printable area when it has one); the layout comes from the words of QXV_COMPOSE:
//   nup=2in1|4in1|6in1|9in1|16in1  order=NAME  border=Frame|Line
//   poster=22|33|44  marginline=on  scale=N  rotate180=on
//   bindshift=EDGE:LENGTH[:Auto|Parallel]  imageshift=H,V
// A word it does not know, or a value it cannot use, ends the job with E_INVALIDARG.
#include <cmath>
#include "wstr.h"
#include <memory>
#include <string>
#include <vector>

#include "filterentry.h"
#include "markupwriter.h"
#include "nupsheetcomposer.h"
#include "pagepaper.h"
#include "pageplacement.h"
#include "postercomposer.h"
#include "pagemarkuprewriter.h"
#include "winenv.h"
#include "winprocess.h"
#include "xdexception.h"
#include "xpsfilterbase.h"

QXV_DEFINE_GUID(CLSID_ComposeTestFilter, 0x8E5C21D3, 0x47B0, 0x4A6F, 0x9C, 0x2E, 0x61, 0xD4, 0x0B, 0x93, 0x7A, 0x15);

namespace {

// What ParseWords found, copied into the settings of each page. The manualScaling field is
// separate from scale so that "scale=0" differs from no scale word at all.
struct ComposeWords {
  NupSettings nup;
  LONG manualScaling = 0;
  LONG scale = 0;
  LONG rotate180 = 0;
  BindShiftSettings bindShift;
  LONG bindEdge = 0;
  ImageShiftSettings imageShift;
};

// The index is the position in the table, and callers store it directly as a setting, so the
// tables in ParseWords must keep the order of the constants they stand for. A miss leaves the
// index unchanged.
template <size_t N>
bool Lookup(const std::u16string& value, const char16_t* const (&names)[N], LONG* index) {
  for (size_t i = 0; i < N; ++i)
    if (value == names[i]) {
      *index = static_cast<LONG>(i);
      return true;
    }
  return false;
}

bool ToLong(const std::u16string& text, LONG* value) {
  // At most nine characters, sign included, keep the sum within a 32-bit LONG: the largest is
  // 999999999.
  if (text.empty() || text.size() > 9) return false;
  LONG v = 0;
  size_t i = text[0] == u'-' ? 1 : 0;
  // A lone minus sign has no digits and is refused.
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    v = v * 10 + (text[i] - u'0');
  }
  *value = text[0] == u'-' ? -v : v;
  return true;
}

// Empty parts are kept, so "a::b" gives three parts, and an empty text gives one empty part.
// Callers can therefore count separators by the number of parts.
std::vector<std::u16string> Split(const std::u16string& text, char16_t at) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(at, start);
    parts.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return parts;
}

void Report(const std::u16string& why) {
  std::u16string line = u"QXVTSTLY: " + why + u"\n";
  OutputDebugStringW(line.c_str());
}

// Reads the words from left to right, a later word overriding an earlier one with the same
// setting. It stops at the first bad word, and what was stored until then is not to be used.
HRESULT ParseWords(const std::u16string& text, ComposeWords* w) {
  static constexpr const char16_t* kTypes[] = {u"2in1", u"4in1", u"6in1", u"9in1", u"16in1"};
  static constexpr const char16_t* kOrders[] = {u"LeftToRight",     u"RightToLeft",       u"TopToBottom",
                                                u"BottomToTop",     u"UpperLeft_Rows",    u"UpperLeft_Columns",
                                                u"UpperRight_Rows", u"UpperRight_Columns"};
  static constexpr const char16_t* kBorders[] = {u"Frame", u"Line"};
  static constexpr const char16_t* kPosters[] = {u"22", u"33", u"44"};
  static constexpr const char16_t* kEdges[] = {u"None", u"Left", u"Right", u"Top", u"Bottom"};
  static constexpr const char16_t* kModes[] = {u"Auto", u"Parallel"};
  // Set ahead of the loop so that an order word wins wherever it stands in the text.
  w->nup.order = kOrderUpperLeftRows;
  for (const std::u16string& word : Split(text, u' ')) {
    // Several blanks in a row, or an empty text, give empty words; these are skipped, so an empty
    // text parses successfully.
    if (word.empty()) continue;
    size_t eq = word.find(u'=');
    // A word without "=" becomes the key with an empty value, which each key below refuses, as an
    // empty value is in none of the tables and is no number.
    std::u16string key = word.substr(0, eq), value = eq == std::u16string::npos ? u"" : word.substr(eq + 1);
    LONG index = 0;
    bool ok = true;
    if (key == u"nup") {
      ok = Lookup(value, kTypes, &index);
      w->nup.on = 1;
      w->nup.type = index;
    } else if (key == u"order") {
      ok = Lookup(value, kOrders, &w->nup.order);
    } else if (key == u"border") {
      ok = Lookup(value, kBorders, &w->nup.borderType);
      w->nup.border = 1;
    } else if (key == u"poster") {
      ok = Lookup(value, kPosters, &index);
      w->nup.on = 1;
      // The poster constants must follow one another: "33" has index 1 and becomes kNupPoster22 +
      // 1. Posters and sheets share the type field, so in "nup=4in1 poster=22" the poster wins.
      w->nup.type = kNupPoster22 + index;
    } else if (key == u"marginline") {
      ok = value == u"on";
      w->nup.posterMarginLine = 1;
    } else if (key == u"scale") {
      // Any number: the placement itself refuses a scale it cannot use.
      ok = ToLong(value, &w->scale);
      w->manualScaling = 1;
    } else if (key == u"rotate180") {
      ok = value == u"on";
      w->rotate180 = 1;
    } else if (key == u"bindshift") {
      std::vector<std::u16string> parts = Split(value, u':');
      // "Left:100" leaves the mode at Parallel, and "Left:100:Auto" replaces it. The length is
      // parsed before it is copied to the back side below.
      ok = (parts.size() == 2 || parts.size() == 3) && Lookup(parts[0], kEdges, &w->bindEdge) &&
           ToLong(parts[1], &w->bindShift.frontLength);
      w->bindShift.mode = kBindShiftParallel;
      if (ok && parts.size() == 3) ok = Lookup(parts[2], kModes, &w->bindShift.mode);
      w->bindShift.on = 1;
      w->bindShift.sameLength = 1;
      w->bindShift.backLength = w->bindShift.frontLength;
    } else if (key == u"imageshift") {
      std::vector<std::u16string> parts = Split(value, u',');
      // "10,-5" shifts 10 horizontally and -5 vertically; the back side gets the same values.
      ok = parts.size() == 2 && ToLong(parts[0], &w->imageShift.frontHorizontal) && ToLong(parts[1], &w->imageShift.frontVertical);
      w->imageShift.on = 1;
      w->imageShift.backHorizontal = w->imageShift.frontHorizontal;
      w->imageShift.backVertical = w->imageShift.frontVertical;
    } else {
      ok = false;
    }
    if (!ok) {
      Report(u"QXV_COMPOSE: cannot use \"" + word + u"\"");
      return E_INVALIDARG;
    }
  }
  return S_OK;
}

// Pages of an N-in-1 job gather in m_sheet over several calls and go out when the sheet is full or
// the job ends. Single pages and posters are written within the call that brings them.
class CComposeTestFilter final : public CXpsFilterBase {
  HRESULT OnFixedPage(IFixedPage* page) override {
    if (!page) return E_POINTER;
    return XDBoundary([&]() -> HRESULT {
      HRESULT hr = Prepare();
      if (FAILED(hr)) return hr;
      FixedPageSize size;
      hr = ReadFixedPageSize(page, &size);
      if (FAILED(hr)) return hr;
      LayoutSettings settings;
      // Fills in the orientation as well, which the sheet below compares with its own.
      settings.paper.page = PaperOfFixedPage(size, 0, nullptr, &settings.orientation);
      settings.paper.output = settings.paper.page;
      settings.nup = m_words.nup;
      settings.manualScaling = m_words.manualScaling;
      settings.scale = m_words.scale;
      settings.rotate180 = m_words.rotate180;
      settings.bindShift = m_words.bindShift;
      settings.bindingForFilter.edge = m_words.bindEdge;
      settings.binding.edge = m_words.bindEdge;
      settings.imageShift = m_words.imageShift;
      bool nupSheet = IsNupSheetType(settings.nup);
      // There is no open sheet at the start of the job and after each written one. The first sheet
      // takes its orientation from its first page; later ones are given that same orientation, so
      // that it does not change within the job.
      if (nupSheet && !m_sheet) {
        bool first = m_firstSheetOrientation < 0;
        m_sheet = std::make_unique<CNupSheetComposer>(
            settings.nup, m_context.get(), &m_state.resolutionIndex,
            first ? CNupSheetComposer::kOrientationFromFirstPage : CNupSheetComposer::kKeepSheetOrientation,
            first ? kPortrait : m_firstSheetOrientation);
      }
      // Leaves the page's composer in m_state.current, where the placement and the later steps
      // find it.
      hr = MakePageComposer(page, settings, &m_state);
      PagePlacement placement;
      if (SUCCEEDED(hr)) hr = PlacePageOnPaper(settings, &m_state, &placement);
      if (FAILED(hr)) return hr;
      if (nupSheet) {
        // Read before AddPage, which adds to the count.
        bool firstOfSheet = m_sheet->PageCount() == 0;
        hr = m_sheet->AddPage(std::move(m_state.current), settings);
        if (FAILED(hr)) return hr;
        if (firstOfSheet) {
          if (m_firstSheetOrientation < 0) m_firstSheetOrientation = m_sheet->SheetSettings().orientation;
          // The sheet's ticket starts from its first page's ticket, so an orientation that differs
          // from that page has to be written anew.
          if (m_sheet->SheetSettings().orientation != settings.orientation) m_sheet->AddFlags(kChangeOrientation);
          // The sheet's first page starts the output page: the shifts and the rotation act on the
          // sheet as a whole, which is the current composer meanwhile.
          CNupSheetComposer* sheet = m_sheet.release();
          m_state.current.reset(sheet);
          hr = ApplyBindShift(settings, placement, true, &m_state);
          if (SUCCEEDED(hr)) hr = ApplyImageShift(settings, false, &m_state);
          if (SUCCEEDED(hr)) hr = ApplyRotate180(settings, &m_state);
          // Ownership moves back without deleting the sheet. The steps above keep their error in
          // hr instead of returning, so a failed step still hands the sheet back to m_sheet.
          m_state.current.release();
          m_sheet.reset(sheet);
        }
        if (SUCCEEDED(hr) && m_sheet->IsFull()) hr = WriteOpenSheet();
        return hr;
      }
      hr = ApplyBindShift(settings, placement, false, &m_state);
      // For a setting that is no poster this returns S_FALSE, which counts as success, and the
      // single page goes on. For a poster the current composer is replaced, so the image shift and
      // the rotation act on the poster.
      if (SUCCEEDED(hr)) hr = MakePosterComposer(settings, m_context.get(), &m_state);
      if (SUCCEEDED(hr)) hr = ApplyImageShift(settings, false, &m_state);
      if (SUCCEEDED(hr)) hr = ApplyRotate180(settings, &m_state);
      if (SUCCEEDED(hr)) hr = m_state.current->WriteSheet(m_writer.Get(), m_context.get());
      // Dropped after a failure too, so nothing of this page is left for the next.
      m_state.current.reset();
      return hr;
    });
  }

  // The last sheet may have empty cells: three pages at 2in1 leave one page waiting here.
  HRESULT OnEndOfParts() override { return m_sheet ? WriteOpenSheet() : S_OK; }

  HRESULT WriteOpenSheet() {
    HRESULT hr = m_sheet->WriteSheet(m_writer.Get(), m_context.get());
    // Reset even when writing failed, so that OnEndOfParts does not write the same sheet again.
    m_sheet.reset();
    return hr;
  }

  // Runs with the first page and then does nothing more. The context is created last and marks
  // success, so after bad words the next page fails the same way instead of running on half-read
  // settings.
  HRESULT Prepare() {
    if (m_context) return S_OK;
    WCHAR buffer[1024];
    DWORD n = GetEnvironmentVariableW(u"QXV_COMPOSE", buffer, 1024);
    // When the buffer is too small the call returns the size it needs, so 1024 or more means the
    // text did not fit. An unset variable gives 0 and thus no words.
    if (n >= 1024) return E_INVALIDARG;
    HRESULT hr = ParseWords(std::u16string(buffer, n), &m_words);
    if (FAILED(hr)) return hr;
    m_context = std::make_unique<LayoutPartContext>(m_writer.Get());
    return S_OK;
  }

  ComposeWords m_words;
  std::unique_ptr<LayoutPartContext> m_context;
  LayoutPlacementState m_state;
  std::unique_ptr<CNupSheetComposer> m_sheet;
  // Stays at -1 until the first sheet has taken a page, then holds that sheet's orientation for
  // the rest of the job.
  LONG m_firstSheetOrientation = -1;
};

}  // namespace

const CLSID g_FilterClassId = CLSID_ComposeTestFilter;
IPrintPipelineFilter* CreateFilterObject() { return new CComposeTestFilter(); }
