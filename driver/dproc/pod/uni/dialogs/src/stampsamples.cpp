/*
 * Builds the sample texts for page-number and copy-numbering stamps and checks whether a stamp
 * text's characters can be measured in a device context. The dialog setters take the context's
 * DocDMode, format it into a local buffer and put the result in a control. Page format 1 also
 * shows a total kept in a shared buffer, so SetPageNumberSampleTotal has to run before that sample
 * is made. The fit checks all come down to GetCharAdvance, and one character without a width fails
 * the whole text.
 */
#include "stampsamples.h"

#include "winformat.h"
#include "wstr.h"

namespace {
// Empty until it is set, when format 1 shows "5/" for page 5; longer totals are cut to 47
// characters.
WCHAR g_sampleTotal[48];

// Formats into a zero-filled work buffer of the caller's length, then copies it out.
template <typename... Args>
void FormatSample(LPWSTR out, int length, LPCWSTR format, Args... args) {
  if (!out || length <= 0) return;
  // Emptied first, so a failed allocation leaves an empty text, not the previous one.
  out[0] = 0;
  LPWSTR work = static_cast<LPWSTR>(LocalAlloc(LPTR, length * sizeof(WCHAR)));
  if (!work) return;
  swprintf(work, length, format, args...);
  lstrcpynW(out, work, length);
  LocalFree(work);
}
}  // namespace

void SetPageNumberSampleTotal(LPCWSTR text) { lstrcpynW(g_sampleTotal, text ? text : u"", 48); }

void FormatPageNumberSample(const DocDMode* dm, LPWSTR out, int length) {
  // Without a DocDMode the output is not touched, which is why the setters pass a zeroed buffer.
  if (!dm) return;
  int number = dm->DateTimePageNo_nPN_StartNum, chapter = dm->DateTimePageNo_nPN_ChapterNum;
  switch (dm->DateTimePageNo_bPN_PageNumFormat) {
    case 1: FormatSample(out, length, u"%d/%s", number, static_cast<const WCHAR*>(g_sampleTotal)); break;
    case 2: FormatSample(out, length, u"%d", number); break;
    case 3: FormatSample(out, length, u"-%d-", number); break;
    case 4: FormatSample(out, length, u"%d-%d", chapter, number); break;
    default: FormatSample(out, length, u"P%d", number); break;
  }
}

void FormatNumberingSample(const DocDMode* dm, LPWSTR out, int length) {
  if (!dm) return;
  int s = dm->DateTimePageNo_nNM_StartNum;
  // The last number of the run: 10 copies from 5 end at 14, and style 2 shows "0005/0014". With 0
  // copies from 1 it is 0, and styles 2 and 4 give an empty text.
  int e = static_cast<int>(dm->nCopies) + s - 1;
  switch (dm->DateTimePageNo_nNM_Style) {
    case 2:
      if (e > 0)
        FormatSample(out, length, u"%04d/%04d", s, e);
      else if (out && length > 0)
        out[0] = 0;
      break;
    case 3: FormatSample(out, length, u"%d", s); break;
    case 4:
      if (e > 0)
        FormatSample(out, length, u"%d/%04d", s, e);
      else if (out && length > 0)
        out[0] = 0;
      break;
    default: FormatSample(out, length, u"%04d", s); break;
  }
}

void SetPageNumberSampleText(HWND dialog, const PageContext* context, int controlId) {
  WCHAR text[260] = {};
  FormatPageNumberSample(GetDocDMode(context), text, 260);
  SetDlgItemTextW(dialog, controlId, text);
}

void SetNumberingSampleText(HWND dialog, const PageContext* context, int controlId) {
  WCHAR text[260] = {};
  FormatNumberingSample(GetDocDMode(context), text, 260);
  SetDlgItemTextW(dialog, controlId, text);
}

int GetCharAdvance(HDC dc, WCHAR ch, int* width) {
  ABC abc{};
  if (!GetCharABCWidthsW(dc, ch, ch, &abc)) return 0;
  // The advance is the glyph's width plus the space on both sides; either space may be negative
  // where glyphs overlap.
  if (width) *width = abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
  return 1;
}

// Stops at the terminator or at count, whichever comes first. An empty text passes, a null one
// does not.
int AllGlyphsMeasurable(HDC dc, LPCWSTR text, int count) {
  if (!text) return 0;
  for (int i = 0; text[i] && i < count; ++i) {
    int w;
    if (!GetCharAdvance(dc, text[i], &w)) return 0;
  }
  return 1;
}

int CheckRotatedTextFits(HDC dc, int, int, const RECT*, SIZE, LPCWSTR text, int, int) {
  return AllGlyphsMeasurable(dc, text, text ? lstrlenW(text) : 0);
}

int CheckTiledTextFits(HDC dc, const RECT* page, SIZE extent, LPCWSTR text, int angle) {
  if (!page || page->right <= page->left || page->bottom <= page->top) return 0;
  // An extent of zero or less is replaced by the page's size, since the loops need a positive step
  // to end. A page 1000 wide with an extent of 400 is tested at 0, 400 and 800 from its left edge.
  int stepX = extent.cx > 0 ? extent.cx : page->right - page->left;
  int stepY = extent.cy > 0 ? extent.cy : page->bottom - page->top;
  for (int y = page->top; y < page->bottom; y += stepY)
    for (int x = page->left; x < page->right; x += stepX)
      if (!CheckRotatedTextFits(dc, x, y, page, extent, text, 0, angle)) return 0;
  return 1;
}
