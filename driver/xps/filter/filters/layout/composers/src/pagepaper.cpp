/*
 * Finds out what paper a page was laid out for and compares paper sizes. ReadFixedPageSize parses
 * the page's markup only as far as its first element and accepts the result if both sides are
 * usable. PaperOfFixedPage converts that size from 1/96 inch units into an upright paper in
 * hundredths of a millimetre and device dots, and reports the orientation apart from it.
 * SamePaperSize then compares two such papers by their millimetre sizes, ignoring which way round
 * they lie.
 */
#include "pagepaper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "layoutfailure.h"
#include "markupwriter.h"
#include "pagemarkuprewriter.h"
#include "wstr.h"

namespace {

// Sides may differ by up to 1 mm: 21000 and 21100 match, 21000 and 21101 do not.
constexpr LONG kSizeTolerance = 100;  // 0.01 mm

// Reads the page element's attributes and stops the parse there.
class CPageSizeReader : public CSaxMarkupWriter {
 public:
  FixedPageSize size;
  bool seen = false;
  STDMETHODIMP startElement(const WCHAR*, int, const WCHAR* localName, int cchLocalName, const WCHAR*, int,
                            ISAXAttributes* attributes) override {
    seen = true;
    // Only the first element counts. If it is not a FixedPage the size keeps its initial values.
    if (std::u16string_view(localName, static_cast<size_t>(cchLocalName)) != u"FixedPage" || !attributes) return E_ABORT;
    int count = 0;
    attributes->getLength(&count);
    for (int i = 0; i < count; ++i) {
      const WCHAR *name, *value;
      int cchName, cchValue;
      if (FAILED(attributes->getQName(i, &name, &cchName)) || FAILED(attributes->getValue(i, &value, &cchValue))) return E_FAIL;
      std::u16string_view n(name, static_cast<size_t>(cchName));
      // SAX text comes with a length and need not end in a zero, which strtod requires, hence the
      // copy.
      std::string v = Utf16ToUtf8(std::u16string(value, static_cast<size_t>(cchValue)));
      if (n == u"Width") size.width = std::strtod(v.c_str(), nullptr);
      if (n == u"Height") size.height = std::strtod(v.c_str(), nullptr);
      if (n == u"ContentBox") {
        double box[4];
        int read = 0;
        const char* p = v.c_str();
        // Takes up to four numbers separated by commas or spaces, so "0,0,816,1056" gives read =
        // 4. Text that is no number ends the loop early.
        for (; read < 4 && *p; ++read) {
          char* end = nullptr;
          box[read] = std::strtod(p, &end);
          if (end == p) break;
          p = end;
          while (*p == ',' || *p == ' ') ++p;
        }
        // The count is tested first because entries of box past it were never set. An incomplete
        // or empty box is dropped without failing the page.
        if (read == 4 && box[2] > 0 && box[3] > 0) {
          size.contentBox = {box[0], box[1], box[2], box[3]};
          size.hasContentBox = true;
        }
      }
    }
    return E_ABORT;  // nothing more is needed
  }
};

bool Usable(double v) { return std::isfinite(v) && v > 0 && v < 1e7; }

// 816 units are 8.5 inches, so 21590 here, and in Dots 5100 at 600 dpi or 10200 at 1200 dpi (index
// 1).
LONG Hundredths(double xps) { return static_cast<LONG>(std::lround(xps / 96 * 2540)); }
LONG Dots(double xps, LONG resolutionIndex) {
  return static_cast<LONG>(std::lround(xps / 96 * (resolutionIndex == 1 ? 1200 : 600)));
}

}  // namespace

HRESULT ReadFixedPageSize(IFixedPage* page, FixedPageSize* size) {
  if (!page || !size) return E_POINTER;
  ComRef<IPrintReadStream> in;
  HRESULT hr = page->GetStream(in.Out());
  if (SUCCEEDED(hr) && !in) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = in->Seek(0, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  ComRef<CPageSizeReader> reader(new CPageSizeReader(), false);
  // The result is not looked at, since a good read ends in E_ABORT too; the checks on the size
  // decide.
  ParsePageMarkup(reader.Get(), in.Get());  // the reader stops the parse at the page element
  // Leaves the stream at its start for the next reader.
  in->Seek(0, STREAM_SEEK_SET, nullptr);
  const FixedPageSize& s = reader->size;
  if (!Usable(s.width)) return LayoutRefuses(u"the FixedPage has no usable Width", s.width);
  if (!Usable(s.height)) return LayoutRefuses(u"the FixedPage has no usable Height", s.height);
  *size = s;
  return S_OK;
}

// The paper comes back upright whatever the page's orientation; a square page counts as portrait.
// A 1056 by 816 page gives landscape and a paper of 5100 by 6600 dots at 600 dpi.
PaperSizeInfo PaperOfFixedPage(const FixedPageSize& s, LONG resolutionIndex, const PaperSizeInfo* margins,
                               LONG* orientation) {
  *orientation = s.height >= s.width ? kPortrait : kLandscape;
  double w = s.width, h = s.height;
  LayoutRect box = s.hasContentBox ? s.contentBox : LayoutRect{0, 0, s.width, s.height};
  if (*orientation == kLandscape) {
    std::swap(w, h);
    // The content box is flipped along with the sides, so x and y trade places as width and height
    // do.
    box = {box.y, box.x, box.height, box.width};
  }
  PaperSizeInfo p;
  p.optionName = Bstr(u"PageSize");
  p.deviceName = Bstr();
  p.width = Hundredths(w);
  p.height = Hundredths(h);
  p.widthDots = Dots(w, resolutionIndex);
  p.heightDots = Dots(h, resolutionIndex);
  if (margins) {
    // Given margins are kept as they are and the printable size is what they leave; the page's
    // content box is then ignored.
    p.leftMarginDots = margins->leftMarginDots;
    p.topMarginDots = margins->topMarginDots;
    p.rightMarginDots = margins->rightMarginDots;
    p.bottomMarginDots = margins->bottomMarginDots;
    p.printableWidthDots = p.widthDots - p.leftMarginDots - p.rightMarginDots;
    p.printableHeightDots = p.heightDots - p.topMarginDots - p.bottomMarginDots;
  } else {
    p.leftMarginDots = Dots(box.x, resolutionIndex);
    p.topMarginDots = Dots(box.y, resolutionIndex);
    p.printableWidthDots = Dots(box.width, resolutionIndex);
    p.printableHeightDots = Dots(box.height, resolutionIndex);
    // Taken as the remainder, not converted separately, so that margins and printable size add up
    // exactly to the paper despite rounding.
    p.rightMarginDots = p.widthDots - p.leftMarginDots - p.printableWidthDots;
    p.bottomMarginDots = p.heightDots - p.topMarginDots - p.printableHeightDots;
  }
  return p;
}

bool SamePaperSize(const PaperSizeInfo& a, const PaperSizeInfo& b) {
  // std::minmax returns references, so p has to be a reference itself: a copy would be gone when
  // the pair is used.
  auto upright = [](const PaperSizeInfo& p) { return std::minmax(p.width, p.height); };
  auto [aw, ah] = upright(a);
  auto [bw, bh] = upright(b);
  return std::labs(aw - bw) <= kSizeTolerance && std::labs(ah - bh) <= kSizeTolerance;
}
