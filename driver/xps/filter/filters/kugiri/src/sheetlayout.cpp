/*
 * Answers questions about the text and geometry of one separator sheet. The constructor scales the
 * font sizes once, from the applied paper to the output paper, and the getters then read the
 * stored values and convert them to pixels where asked. Each getter writes its out parameter only
 * on success, so a caller's old value survives a failure.
 */
#include "separatorsheet.h"

#include <algorithm>

#include "wingdi.h"
#include "winerror.h"

SeparatorSheetLayout::SeparatorSheetLayout(const SeparatorPageSettings& settings, const PaperSizePair& paper,
                                           LONG resolutionIndex)
    : m_settings(settings), m_paper(paper), m_resolutionIndex(resolutionIndex), m_dpi(resolutionIndex == 1 ? 1200 : 600) {
  const AppliedPaperSize& applied = m_settings.appliedPaper;
  // Without the applied paper's size in dots there is no scale: the sizes stay as given.
  if (applied.widthDots <= 0 || applied.heightDots <= 0) return;
  // The smaller ratio is taken so that text fits in both directions. Applied paper of 4960 x 7015
  // dots on output of 2480 x 7015 gives min(0.5, 1.0) = 0.5.
  const double scale = std::min(static_cast<double>(m_paper.output.widthDots) / applied.widthDots,
                                static_cast<double>(m_paper.output.heightDots) / applied.heightDots);
  for (SeparatorTextItem& item : m_settings.texts) item.size = ScaleFontSize(item.size, scale);
}

HRESULT SeparatorSheetLayout::Check(int index) const {
  // The index is tested before the enabled flag, so a bad index gives E_INVALIDARG even when the
  // sheet is off.
  if (index < 0 || index > 3) return E_INVALIDARG;
  if (m_settings.enabled != 1) return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
  return S_OK;
}

HRESULT SeparatorSheetLayout::GetTextItem(int index, SeparatorTextItem* item) const {
  if (!item) return E_POINTER;
  HRESULT hr = Check(index);
  if (SUCCEEDED(hr)) *item = m_settings.texts[index];
  return hr;
}

HRESULT SeparatorSheetLayout::GetFontSize(int index, LONG* points) const {
  if (!points) return E_POINTER;
  HRESULT hr = Check(index);
  if (SUCCEEDED(hr)) *points = m_settings.texts[index].size;
  return hr;
}

HRESULT SeparatorSheetLayout::GetText(int index, BSTR* text) const {
  if (!text) return E_POINTER;
  HRESULT hr = Check(index);
  if (FAILED(hr)) return hr;
  Bstr copy(m_settings.texts[index].text);
  // The caller's old string is freed here, so *text must be null or a valid BSTR on entry.
  SysFreeString(*text);
  *text = copy.Detach();
  return S_OK;
}

HRESULT SeparatorSheetLayout::GetFontSizePx(int index, LONG* size) const {
  if (!size) return E_POINTER;
  HRESULT hr = Check(index);
  // Points become pixels at 96 to the inch, rounded to the nearest: 12 gives 16, and 11 gives
  // 14.67, hence 15.
  if (SUCCEEDED(hr)) *size = MulDiv(m_settings.texts[index].size, 96, 72);
  return hr;
}

HRESULT SeparatorSheetLayout::GetType(LONG* type) const {
  if (!type) return E_POINTER;
  if (m_settings.enabled != 1) return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
  *type = m_settings.type;
  return S_OK;
}

HRESULT SeparatorSheetLayout::GetEnabled(LONG* enabled) const {
  if (!enabled) return E_POINTER;
  *enabled = m_settings.enabled;
  return S_OK;
}

HRESULT SeparatorSheetLayout::GetPrintableRectPx(SheetRect* rect) const {
  if (!rect) return E_POINTER;
  const PaperSizeInfo& out = m_paper.output;
  SheetRect r{DotsToPx(out.leftMarginDots), DotsToPx(out.topMarginDots), DotsToPx(out.printableWidthDots),
              DotsToPx(out.printableHeightDots)};
  // The negated comparison refuses NaN as well as zero and negative sizes.
  if (!(r.width > 0) || !(r.height > 0)) return E_FAIL;
  *rect = r;
  return S_OK;
}

HRESULT SeparatorSheetLayout::GetFrameRectPx(SheetRect* rect) const {
  if (!rect) return E_POINTER;
  SheetRect r;
  HRESULT hr = GetPrintableRectPx(&r);
  if (FAILED(hr)) return hr;
  const double d = DotsToPx(2);
  // The inset is taken from both sides, so the size shrinks by twice d. With d = 0.5, x = 10 and
  // width 100 become 10.5 and 99.
  r = {r.x + d, r.y + d, r.width - 2 * d, r.height - 2 * d};
  if (!(r.width > 0) || !(r.height > 0)) return E_FAIL;
  *rect = r;
  return S_OK;
}
