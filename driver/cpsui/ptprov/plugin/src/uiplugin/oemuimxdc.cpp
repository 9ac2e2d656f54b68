/*
 * Works out the printable rectangle of the selected paper in micrometres from the device model's
 * tables, which are in dots. AdjustImageableArea checks its arguments and both device modes, then
 * ImageableArea finds the paper and its margins for the resolution, drops the margins for full
 * bleed, puts in the real size of custom and user papers, converts the result and adjusts it for
 * landscape. The model is set at construction, and without it the calculation fails. The
 * compression and resolution methods only check their arguments.
 */
#include "oemuimxdc.h"

#include <cstring>
#include <new>

#include "devmodecheck.h"
#include "drivercontext.h"
#include "outpaper.h"
#include "pluginmodule.h"
#include "xdexception.h"

namespace {

// Dots to micrometres at s = dpi / 100.
LONG DotsToMicrons(LONG dots, LONG s) { return s > 0 ? dots * 254 / s : 0; }
// Rounds to the nearest dot, where DotsToMicrons truncates, so a converted margin comes back
// unchanged: 100 dots at 600 dpi become 4233 micrometres, and those give 100 dots again. The
// product is formed in 64 bits so that it does not overflow.
LONG MicronsToDots(LONG microns, LONG dpi) {
  if (microns <= 0 || dpi <= 0) return 0;
  return (LONG)(((long long)dpi * microns * 2 + 25400) / (2 * 25400));
}

// A setting that is missing or cannot be read counts as not having the value.
bool SettingIs(const CDeviceModel& m, LPCSTR key, LPCSTR value) {
  LPCSTR text = nullptr;
  return SUCCEEDED(m.GetFeatureSetting(key, &text)) && text && strcmp(text, value) == 0;
}

// Full size of the output in tenths of a millimetre, from the block's effective output paper;
// smaller than the page when the output paper is a different, smaller size.
bool OutputSmallerThanPage(const DocDMode& b) {
  if (b.nOutPaperSize == OUT_PAPER_SAME || b.nOutPaperSize == OUT_PAPER_USE_PAPER_SIZE || b.nOutPaperSize == 0)
    return false;
  // Areas are compared, not sides: 1480 x 2100 against 2100 x 2970 counts as smaller. An area of
  // zero on either side answers false.
  LONG outArea = (LONG)b.sizOutPaper_cx * b.sizOutPaper_cy;
  LONG pageArea = (LONG)b.sizPaper_cx * b.sizPaper_cy;
  return outArea > 0 && pageArea > 0 && outArea < pageArea;
}

}  // namespace

COemUIMXDC::COemUIMXDC() {
  // A failure to build the model must not leave the constructor; the object then exists without
  // one and ImageableArea answers E_FAIL.
  try {
    model_ = NewDeviceModel();
  } catch (...) {
    model_.reset();
  }
}

COemUIMXDC::COemUIMXDC(std::unique_ptr<CDeviceModel> model) : model_(std::move(model)) {}

COemUIMXDC::~COemUIMXDC() = default;

STDMETHODIMP COemUIMXDC::QueryInterface(REFIID riid, void** ppv) {
  return AnswerInterface<IPrintOemUIMXDC>(this, riid, ppv, {&IID_IPrintOemUIMXDC});
}

STDMETHODIMP COemUIMXDC::AdjustImageableArea(HANDLE printer, ULONG cbDevMode, const DEVMODEW* dm, ULONG cbOEMDM,
                                             const void* oemdm, RECTL* rect) {
  if (!printer || !cbDevMode || !dm || !cbOEMDM || !oemdm || !rect) return E_INVALIDARG;
  // The sizes are checked before the contents, since the next checks read through both pointers
  // and the block is then used as a whole DocDMode.
  if (cbDevMode < sizeof(DEVMODEW) || cbOEMDM < kDocDModeSize) return E_INVALIDARG;
  if (!IsPublicDevModeValid(dm) || FAILED(CheckPrivateBlockHeader(oemdm))) return E_INVALIDARG;
  return XDBoundary([&] { return ImageableArea(printer, *dm, *static_cast<const DocDMode*>(oemdm), rect); });
}

// When the model lists no papers, not this paper, or no geometry for it, the answer is a success
// code and `rect` keeps what the caller put there.
HRESULT COemUIMXDC::ImageableArea(HANDLE printer, const DEVMODEW& dm, const DocDMode& block, RECTL* rect) {
  LONG dpi = dm.dmPrintQuality;
  if (!model_) return E_FAIL;
  ModelOptionList papers;
  HRESULT hr = model_->GetOptionList("PaperSize", &papers);
  if (FAILED(hr)) return hr;
  if (papers.empty()) return hr;
  SHORT p = block.nPaperSize;
  // An id with bit 0x1000 set is a user paper. It is looked up under DMPAPER_USER and takes its
  // margins from that entry, while its size comes from the context's list further down.
  bool userPaper = (p & 0x1000) != 0;
  const ModelOption* entry = nullptr;
  for (const ModelOption& o : papers) {
    if (o.value == (userPaper ? DMPAPER_USER : p)) {
      entry = &o;
      break;
    }
  }
  if (!entry) return hr;
  const PaperGeometryList* geometry = nullptr;
  hr = model_->GetResolutionTables(&geometry, nullptr, nullptr, nullptr, dpi);
  if (FAILED(hr)) return hr;
  const PaperGeometry* g = nullptr;
  for (const PaperGeometry& candidate : *geometry) {
    if (candidate.name == entry->key) {
      g = &candidate;
      break;
    }
  }
  if (!g) return hr;
  LONG left = g->marginLeft, top = g->marginTop, right = g->marginRight, bottom = g->marginBottom;

  if (SettingIs(*model_, "FullBleed", "Enable")) {
    SHORT fullBleed;
    std::memcpy(&fullBleed, reinterpret_cast<const BYTE*>(&block) + offsetof(DocDMode, nFullBleed),
                sizeof fullBleed);
    LPCSTR depend = nullptr;
    HRESULT dependHr = model_->GetFeatureSetting("FullBleedDepend", &depend);
    // With the dependency enabled, any non-zero full bleed value clears the margins unless the
    // output paper is smaller than the page. Otherwise the value must be exactly 1 and the paper
    // must have a second ticket name.
    if (depend && strcmp(depend, "Enable") == 0) {
      if (fullBleed != 0 && !OutputSmallerThanPage(block)) left = top = right = bottom = 0;
    } else if (SUCCEEDED(dependHr) || dependHr == S_FALSE) {
      LONG second = 0;
      if (SUCCEEDED(model_->HasSecondTicketName(p, "PaperSize", &second)) && second && fullBleed == 1) {
        left = top = right = bottom = 0;
      }
    }
    if ((left || top || right || bottom) && (block.nOutputMethod == OUTPUT_SAVE_HDD || block.nOutputMethod == OUTPUT_SAVE_HDD_AND_PRINT) &&
        reinterpret_cast<const BYTE*>(&block)[1016] == 1) {
      left = top = right = bottom = 0;
    }
  }

  LONG s = dpi / 100;
  // lengthBase is the page length in micrometres in all three cases, the unit of `rect`, because
  // the landscape step subtracts the edges from it. A custom length of 2970 tenths of a millimetre
  // gives 297000.
  LONG widthDots = g->widthDot, heightDots = g->heightDot, lengthBase = g->length * 10;
  bool anyZeroMargin = left < 1 || top < 1 || right < 1 || bottom < 1;
  bool type3 = SettingIs(*model_, "CustomPaperType", "TYPE3");
  LONG printable = 0;
  if (p == DMPAPER_USER) {
    widthDots = ModelMm100ToDots(dm.dmPaperWidth * 10, dpi);
    heightDots = ModelMm100ToDots(dm.dmPaperLength * 10, dpi);
    // If any margin is below one dot, the size is taken by plain truncating division instead: 2100
    // tenths of a millimetre at 600 dpi give 4960 dots.
    if (anyZeroMargin) {
      widthDots = dm.dmPaperWidth * dpi / 254;
      heightDots = dm.dmPaperLength * dpi / 254;
    }
    lengthBase = dm.dmPaperLength * 100;
  } else if (userPaper) {
    CDriverContext context(model_.get());
    context.BindPrinter(printer);
    hr = context.EnsureUserPaperList();
    if (FAILED(hr)) return hr;
    const UserPaperEntry* paper = nullptr;
    for (const UserPaperEntry& e : context.UserPapers()) {
      if (e.paperId == p) paper = &e;
    }
    if (!paper) return E_FAIL;
    // The list holds micrometres, and the conversion needs hundredths of a millimetre: 210000
    // becomes 21000.
    LONG w100 = paper->width / 10, l100 = paper->length / 10;
    widthDots = ModelMm100ToDots(w100, dpi);
    heightDots = ModelMm100ToDots(l100, dpi);
    if (anyZeroMargin) {
      widthDots = dpi * w100 / 2540;
      heightDots = dpi * l100 / 2540;
    }
    lengthBase = l100 * 10;
    if (type3) {
      // `printable` is in tenths of a millimetre and ends in one of three states: -1 when there is
      // no usable width, 0 when it exceeds the paper and sets no limit, or the width that limits
      // the right edge below.
      if (FAILED(model_->GetPrintableWidth(&printable)) || printable == 0) printable = -1;
      else if (printable * 10 > w100) printable = 0;
    }
  }
  rect->left = DotsToMicrons(left, s);
  rect->top = DotsToMicrons(top, s);
  // Right and bottom are positions measured from the paper's left and top edges, so the margin is
  // taken off the full size.
  rect->right = DotsToMicrons(widthDots, s) - DotsToMicrons(right, s);
  rect->bottom = DotsToMicrons(heightDots, s) - DotsToMicrons(bottom, s);
  if (p == DMPAPER_USER && type3 && SUCCEEDED(model_->GetPrintableWidth(&printable)) && printable != 0 &&
      printable <= dm.dmPaperWidth) {
    rect->right = DotsToMicrons(dpi * printable / 254, s) + rect->left;
  }
  if (userPaper && type3) {
    if (printable < 0) return hr;  // no printable width: the orientation step is left out
    if (printable > 0) rect->right = DotsToMicrons(dpi * printable / 254, s) + rect->left;
  }

  if (block.nOrientation == SHEET_LANDSCAPE) {
    // Converts the bottom and left margins back to dots. If both equal the margins used above, the
    // rectangle stays as it is; otherwise its vertical edges are mirrored within the page length.
    // For a length of 297000, edges 4000 and 292000 become 5000 and 293000.
    LONG checkA = MicronsToDots(lengthBase - rect->bottom, dpi), checkB = MicronsToDots(rect->left, dpi);
    if (checkA != bottom || checkB != left) {
      // The old top is kept because it is overwritten before the new bottom is computed from it.
      LONG oldTop = rect->top;
      rect->top = lengthBase - rect->bottom;
      rect->bottom = lengthBase - oldTop;
    }
  }
  return S_OK;
}

STDMETHODIMP COemUIMXDC::AdjustImageCompression(HANDLE printer, ULONG cbDevMode, const DEVMODEW* dm, ULONG cbOEMDM,
                                                const void* oemdm, EXpsCompressionOptions* mode) {
  if (!printer || !cbDevMode || !dm || !cbOEMDM || !oemdm || !mode) return E_INVALIDARG;
  return S_OK;
}

STDMETHODIMP COemUIMXDC::AdjustDPI(HANDLE printer, ULONG cbDevMode, const DEVMODEW* dm, ULONG cbOEMDM,
                                   const void* oemdm, ULONG* dpi) {
  // Nothing is written through `dpi`; the pointers and sizes are only tested for null and zero.
  if (!printer || !cbDevMode || !dm || !cbOEMDM || !oemdm || !dpi) return E_INVALIDARG;
  return S_OK;
}
