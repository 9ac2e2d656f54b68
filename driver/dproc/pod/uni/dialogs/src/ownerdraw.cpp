// Owner-drawn entries and masked pictures of the resource library.
#include "ownerdraw.h"

#include <cstddef>
#include <cstring>

#include "infoicons.h"
#include "dialogmodel.h"
#include "modules.h"
#include "dlgutils.h"
#include "optiondisplay.h"
#include "wstr.h"

namespace {

// The low word is the average character width of the system font in pixels; margins here are
// multiples or halves of it.
int BaseUnit() { return LOWORD(GetDialogBaseUnits()); }

// Id 0 stands for no picture. The caller owns the bitmap and must delete it.
HBITMAP LoadPicture(int id) { return id ? LoadBitmapW(DialogImageModule(), MAKEINTRESOURCEW(id)) : nullptr; }

void DrawIconSquare(HDC dc, int id, int x, int y, int size) {
  if (!id) return;
  // A null module selects the system's predefined icons. These are shared, so the handle is not
  // destroyed.
  HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(id));
  if (icon) DrawIconEx(dc, x, y, icon, size, size, 0, nullptr, DI_NORMAL);
}

// Empty text counts as success. The background mode is transparent, so whatever was painted under
// the text shows through, and both DC settings are put back afterwards.
BOOL DrawItemText(const DRAWITEMSTRUCT* item, int x, int y, LPCWSTR text) {
  if (!text || !text[0]) return TRUE;
  COLORREF old = SetTextColor(item->hDC, ItemTextColor(item->itemState));
  int mode = SetBkMode(item->hDC, TRANSPARENT);
  BOOL ok = TextOutW(item->hDC, x, y, text, lstrlenW(text));
  SetBkMode(item->hDC, mode);
  SetTextColor(item->hDC, old);
  return ok;
}

int FontHeight(HDC dc) {
  // Zeroed first, so a failed query yields height 0 instead of a random offset.
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  return tm.tmHeight;
}

// Draws a masked picture: the mask with SRCAND, then the image with SRCINVERT (SRCAND when no
// mask loaded), stretched from the source rectangle.
void BlitPair(HDC dc, int x, int y, int w, int h, HBITMAP image, HBITMAP mask, int sx, int sy, int sw, int sh) {
  // When a monochrome mask is copied to a colour DC, its 0 bits take the text colour and its 1
  // bits the background colour. Black and white therefore make SRCAND clear the picture's shape
  // and keep everything around it.
  COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
  COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
  HDC mem = CreateCompatibleDC(dc);
  if (mask) {
    HGDIOBJ old = SelectObject(mem, mask);
    StretchBlt(dc, x, y, w, h, mem, sx, sy, sw, sh, SRCAND);
    // The old bitmap goes back before the DC is deleted: callers delete their bitmaps right after
    // this call, and that fails while one is still selected.
    SelectObject(mem, old);
  }
  if (image) {
    HGDIOBJ old = SelectObject(mem, image);
    // Over the cleared shape, XOR yields the image's own colours, and black image pixels leave the
    // surroundings alone. Without a mask, AND lets white image pixels keep the background.
    StretchBlt(dc, x, y, w, h, mem, sx, sy, sw, sh, mask ? SRCINVERT : SRCAND);
    SelectObject(mem, old);
  }
  DeleteDC(mem);
  SetBkColor(dc, back);
  SetTextColor(dc, text);
}

// Paints at once through a DC of its own, outside WM_PAINT, so the picture lasts only until the
// window is next repainted. Nothing is drawn unless both bitmaps load.
void PaintPairOverClient(HWND window, int imageId, int maskId) {
  HBITMAP image = LoadPicture(imageId), mask = LoadPicture(maskId);
  if (image && mask) {
    RECT r;
    GetClientRect(window, &r);
    BITMAP bm{};
    GetObjectW(image, sizeof bm, &bm);
    HDC dc = GetDC(window);
    BlitPair(dc, 0, 0, r.right - r.left, r.bottom - r.top, image, mask, 0, 0, bm.bmWidth, bm.bmHeight);
    ReleaseDC(window, dc);
  }
  if (image) DeleteObject(image);
  if (mask) DeleteObject(mask);
}

}  // namespace

// Selection is tested first, so an item both selected and disabled gets the highlight colour.
COLORREF ItemTextColor(UINT state) {
  if (state & ODS_SELECTED) return GetSysColor(COLOR_HIGHLIGHTTEXT);
  if (state & ODS_DISABLED) return GetSysColor(COLOR_GRAYTEXT);
  return GetSysColor(COLOR_WINDOWTEXT);
}

BOOL DrawItemIconAndTextEx(const DRAWITEMSTRUCT* item, int iconId, LPCWSTR text) {
  const RECT& r = item->rcItem;
  int size = r.bottom - r.top;
  DrawIconSquare(item->hDC, iconId, r.left, r.top, size);
  // Text starts 20 pixels in even without an icon, so list names line up; only the closed combo's
  // field moves an iconless name to 4. With left 0 and height 16, the icon covers 0 to 16 and the
  // text begins at 20.
  int x = (!iconId && (item->itemState & ODS_COMBOBOXEDIT)) ? r.left + 4 : r.left + 20;
  return DrawItemText(item, x, r.top + 1, text);
}

void DrawItemIconAndText(const DRAWITEMSTRUCT* item, int iconId, LPCWSTR text) {
  DrawItemIconAndTextEx(item, iconId, text);
}

void DrawStarredIconItem(const DRAWITEMSTRUCT* item) {
  if (!item) return;
  const bool focusAction = (item->itemAction & ODA_FOCUS) != 0;
  // The state bit alone is not enough: the control must also hold the keyboard focus at this
  // moment.
  const bool focused = (item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem;
  // Item id -1 means an empty control, which has no row to read.
  if (item->itemID != static_cast<UINT>(-1) && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    // The background comes first because the text is drawn transparently over it.
    FillItemBackground(item, 0);
    if (const auto* row = reinterpret_cast<const OptionEntry*>(item->itemData)) {
      WCHAR name[OPTION_NAME_CHARS] = {};
      CopyOptionRowName(row, name, OPTION_NAME_CHARS);
      BYTE mark = 0;
      std::memcpy(&mark, reinterpret_cast<const BYTE*>(row) + OPTION_FLAG_OFFSET, 1);
      WCHAR text[OPTION_NAME_CHARS + 1] = {};
      if (mark) text[0] = u'*';
      // The count includes the terminator: the star, up to OPTION_NAME_CHARS - 1 characters and
      // the zero exactly fill the buffer.
      lstrcpynW(text + (mark ? 1 : 0), name, OPTION_NAME_CHARS);
      // Rows of an odd stride stand unaligned: their fields are read byte-wise.
      LONG shown = 0, icon = 0;
      std::memcpy(&shown, reinterpret_cast<const BYTE*>(row) + offsetof(OptionEntry, iconShown), sizeof shown);
      std::memcpy(&icon, reinterpret_cast<const BYTE*>(row) + offsetof(OptionEntry, iconId), sizeof icon);
      DrawItemIconAndText(item, shown ? static_cast<int>(icon) : 0, text);
    }
  }
  // Outside the block above, so that an empty control can show the focus as well.
  if (focusAction || focused) DrawItemFocusFrame(item, 0);
}

// Lays out an optional icon column, the picture and the text from left to right. With base 8 and
// both sizes 16, the icon stands at 4, the column is 20 wide, the picture starts at 24 and the
// text at 44. The bitmap is a vertical strip: row 2 is read from y = 32.
void DrawItemBitmapAndText(const DRAWITEMSTRUCT* item, int iconId, int imageId, int maskId, int row, LPCWSTR text,
                           int pictureSize, int sourceWidth) {
  const RECT& r = item->rcItem;
  int base = BaseUnit();
  int height = r.bottom - r.top;
  int column = 0;
  if (iconId != OWNERDRAW_NO_ICON_COLUMN) {
    column = base / 2 + 16;
    DrawIconSquare(item->hDC, iconId, r.left + base / 2, r.top + (height - pictureSize) / 2, pictureSize);
  }
  HBITMAP image = LoadPicture(imageId), mask = LoadPicture(maskId);
  // One bitmap is enough here, since BlitPair copes with either one missing.
  if (image || mask)
    BlitPair(item->hDC, r.left + base / 2 + column, r.top + (height - pictureSize) / 2, pictureSize, pictureSize,
             image, mask, 0, row * pictureSize, sourceWidth, pictureSize);
  if (image) DeleteObject(image);
  if (mask) DeleteObject(mask);
  DrawItemText(item, r.left + base + sourceWidth + column, (r.top + r.bottom - FontHeight(item->hDC)) / 2, text);
}

void DrawItemBitmap32AndText(const DRAWITEMSTRUCT* item, int imageId, int maskId, int row, LPCWSTR text) {
  DrawItemBitmapAndText(item, OWNERDRAW_NO_ICON_COLUMN, imageId, maskId, row, text, 32, 32);
}

// Draws one 32-pixel row of a strip, with an optional overlay on the same square. The text
// position doesn't depend on the bitmaps loading, so names stay aligned.
void DrawItemLargeBitmapAndText(const DRAWITEMSTRUCT* item, int imageId, int maskId, int row, LPCWSTR text,
                                int overlayImageId, int overlayMaskId) {
  const RECT& r = item->rcItem;
  int base = BaseUnit();
  int height = r.bottom - r.top;
  HBITMAP image = LoadPicture(imageId), mask = LoadPicture(maskId);
  if (image && mask) {
    int x = r.left + base / 2, y = r.top + (height - 32) / 2;
    BlitPair(item->hDC, x, y, 32, 32, image, mask, 0, row * 32, 32, 32);
    if (overlayImageId && overlayMaskId) {
      HBITMAP oi = LoadPicture(overlayImageId), om = LoadPicture(overlayMaskId);
      // The overlay goes on after the base picture and comes from the top of its own bitmaps,
      // whatever the row.
      if (oi && om) BlitPair(item->hDC, x, y, 32, 32, oi, om, 0, 0, 32, 32);
      if (oi) DeleteObject(oi);
      if (om) DeleteObject(om);
    }
  }
  if (image) DeleteObject(image);
  if (mask) DeleteObject(mask);
  DrawItemText(item, r.left + base + 32, (r.top + r.bottom - FontHeight(item->hDC)) / 2, text);
}

// The picture stays the caller's and is not deleted.
void DrawItemSquareBitmapAndText(const DRAWITEMSTRUCT* item, HBITMAP picture, int size, int largest, LPCWSTR text) {
  if (!item) return;
  const RECT& r = item->rcItem;
  const int base = BaseUnit();
  BITMAP bm{};
  if (picture && GetObjectW(picture, sizeof bm, &bm) && bm.bmWidth > 0 && bm.bmHeight > 0) {
    // The source is a square from the top left corner, as wide as the shorter side and at most
    // largest: a 48 by 32 picture with largest 64 gives 32.
    int side = bm.bmWidth < bm.bmHeight ? bm.bmWidth : bm.bmHeight;
    if (side > largest) side = largest;
    HDC mem = CreateCompatibleDC(item->hDC);
    HGDIOBJ old = SelectObject(mem, picture);
    // COLORONCOLOR drops surplus lines when shrinking; the default mode would AND them together
    // and darken a colour picture.
    const int mode = SetStretchBltMode(item->hDC, COLORONCOLOR);
    StretchBlt(item->hDC, r.left + base / 2, r.top + (r.bottom - r.top - size) / 2, size, size, mem, 0, 0, side, side,
               SRCCOPY);
    SetStretchBltMode(item->hDC, mode);
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  DrawItemText(item, r.left + base + size, (r.top + r.bottom - FontHeight(item->hDC)) / 2, text);
}

void DrawItemCenteredBitmap(void*, const DRAWITEMSTRUCT* item) {
  // A hint icon without a hint is moved out of the way at no size: centred on its empty
  // rectangle it would land on the window's corner.
  if (item->rcItem.right <= item->rcItem.left || item->rcItem.bottom <= item->rcItem.top) return;
  HBITMAP image = LoadPicture(410), mask = LoadPicture(411);
  if (image || mask) {
    BITMAP bm{};
    // The mask supplies the size when the image did not load.
    GetObjectW(image ? image : mask, sizeof bm, &bm);
    const RECT& r = item->rcItem;
    int x = r.left + (r.right - r.left) / 2 - bm.bmWidth / 2;
    int y = r.top + (r.bottom - r.top) / 2 - bm.bmHeight / 2;
    BlitPair(item->hDC, x, y, bm.bmWidth, bm.bmHeight, image, mask, 0, 0, bm.bmWidth, bm.bmHeight);
  }
  if (image) DeleteObject(image);
  if (mask) DeleteObject(mask);
}

// Stretching overrides the centring flags; with no flag the picture keeps its size at the top
// left. Centring 32 pixels in a width of 20 starts at -6, so both edges stick out equally.
void DrawItemPicture(const DRAWITEMSTRUCT* item, int imageId, int maskId, UINT placement) {
  if (!item) return;
  HBITMAP image = LoadPicture(imageId), mask = LoadPicture(maskId);
  if (image || mask) {
    BITMAP bm{};
    GetObjectW(image ? image : mask, sizeof bm, &bm);
    const RECT& r = item->rcItem;
    int x = r.left, y = r.top, w = bm.bmWidth, h = bm.bmHeight;
    if (placement & OWNERDRAW_PICTURE_STRETCH) {
      w = r.right - r.left;
      h = r.bottom - r.top;
    } else {
      if (placement & OWNERDRAW_PICTURE_CENTRE_X) x = r.left + (r.right - r.left - bm.bmWidth) / 2;
      if (placement & OWNERDRAW_PICTURE_CENTRE_Y) y = r.top + (r.bottom - r.top - bm.bmHeight) / 2;
    }
    BlitPair(item->hDC, x, y, w, h, image, mask, 0, 0, bm.bmWidth, bm.bmHeight);
  }
  if (image) DeleteObject(image);
  if (mask) DeleteObject(mask);
}

void DrawMaskedBitmapInWindow(void*, const DRAWITEMSTRUCT* item, const InfoIconEntry* row) {
  if (!item || !row || !item->hwndItem) return;
  PaintPairOverClient(item->hwndItem, row->imageId, row->maskId);
}

// The item's own window takes precedence over the control id.
void PlaceBitmapControl(HWND dialog, int controlId, const DRAWITEMSTRUCT* item, const RECT* rect, BOOL show,
                        int imageId, int maskId) {
  HWND control = item ? item->hwndItem : GetDlgItem(dialog, controlId);
  if (!control || !IsWindow(control)) return;
  if (!show) {
    // Hiding means shrinking to nothing and disabling; the window's visible style is not changed.
    MoveWindow(control, 0, 0, 0, 0, TRUE);
    EnableWindow(control, FALSE);
    return;
  }
  if (rect) MoveWindow(control, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
  // IsWindowVisible looks at the parents too, so a control in a dialog not yet shown becomes
  // disabled.
  EnableWindow(control, IsWindowVisible(control) ? TRUE : FALSE);
  // Painted after the move, because the picture is stretched to the client area as it is now.
  PaintPairOverClient(control, imageId, maskId);
}

// The caller owns the palette. The colour table must be complete for its depth, since biClrUsed is
// not consulted: 8 bits read 256 entries.
HPALETTE CreateDibPalette(const BITMAPINFO* info) {
  if (!info) return nullptr;
  int count = 0;
  switch (info->bmiHeader.biBitCount) {
    case 1: count = 2; break;
    case 4: count = 16; break;
    case 8: count = 256; break;
    default: count = 0;
  }
  // LOGPALETTE already contains one entry, so 256 colours need 255 more.
  size_t bytes = sizeof(LOGPALETTE) + (count > 0 ? count - 1 : 0) * sizeof(PALETTEENTRY);
  HGLOBAL block = GlobalAlloc(GHND, bytes);
  if (!block) return nullptr;
  LOGPALETTE* pal = static_cast<LOGPALETTE*>(GlobalLock(block));
  pal->palVersion = 0x300;
  pal->palNumEntries = static_cast<WORD>(count);
  for (int i = 0; i < count; ++i) {
    // RGBQUAD begins with blue and PALETTEENTRY with red, so the fields are copied one by one, not
    // as a block.
    pal->palPalEntry[i].peRed = info->bmiColors[i].rgbRed;
    pal->palPalEntry[i].peGreen = info->bmiColors[i].rgbGreen;
    pal->palPalEntry[i].peBlue = info->bmiColors[i].rgbBlue;
    pal->palPalEntry[i].peFlags = 0;
  }
  HPALETTE palette = CreatePalette(pal);
  // CreatePalette has copied the entries, so the block can go.
  GlobalUnlock(block);
  GlobalFree(block);
  return palette;
}
