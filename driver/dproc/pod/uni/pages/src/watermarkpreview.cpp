// The picture of the page with its watermark: drawn off screen into a 24-bit bitmap in page
// points, then copied to the control in one piece (through a palette of its own on a
// 256-colour display, so the watermark's colour is shown exactly).
#include <cstring>

#include "commonpagehook.h"
#include "dialogmodel.h"
#include "watermarkdrawinfo.h"

namespace {

constexpr LONG kPageInset = 10;  // points of the page kept free of the watermark

// The same test as in GetWatermarkPrintColour; the two must agree, or the corner marks and the
// watermark would differ in being grey.
BOOL DrawsGrey(const DocDMode& doc, const FeatureRecord* record) {
  return !record || record->WatermarkColor != 1 || doc.nColorMode == COLOR_MODE_GRAYSCALE;
}

void Line(HDC dc, LONG x1, LONG y1, LONG x2, LONG y2) {
  // LineTo leaves out its end point, so a line from left + 5 to left + 17 paints 12 pixels.
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// Two 12-pixel strokes at each corner, from 5 pixels in from the side and 8 from the top or
// bottom edge, towards the middle of the page.
void DrawOverlayCornerMarks(const DocDMode& doc, const FeatureRecord* record, HDC dc, const RECT& page) {
  if (!WatermarkPictureShowsOverlay(doc, record)) return;
  HPEN pen = CreatePen(PS_SOLID, 1, DrawsGrey(doc, record) ? RGB(0x80, 0x80, 0x80) : RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  const LONG left = page.left, right = page.right, top = page.top, bottom = page.bottom;
  // top left, top right, bottom left, bottom right
  Line(dc, left + 5, top + 8, left + 17, top + 8);
  Line(dc, left + 5, top + 8, left + 5, top + 20);
  Line(dc, right - 5, top + 8, right - 17, top + 8);
  Line(dc, right - 5, top + 8, right - 5, top + 20);
  Line(dc, left + 5, bottom - 8, left + 17, bottom - 8);
  Line(dc, left + 5, bottom - 8, left + 5, bottom - 20);
  Line(dc, right - 5, bottom - 8, right - 17, bottom - 8);
  Line(dc, right - 5, bottom - 8, right - 5, bottom - 20);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The outline belongs to the same centre and angle as the text. A frame value without an outline
// draws nothing.
void DrawFrame(HDC dc, LONG frame, POINT centre, LONG w, LONG h, LONG s, LONG degrees, COLORREF colour, LONG penWidth) {
  POINT points[kWatermarkFramePoints];
  const int count = PlanWatermarkFrame(frame, centre, w, h, s, degrees, points);
  if (count == 0) return;
  const int saved = SaveDC(dc);
  HPEN pen = CreatePen(PS_SOLID, static_cast<int>(penWidth), colour);
  HGDIOBJ old = SelectObject(dc, pen);
  Polyline(dc, points, count);
  // A pen must be out of the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
  RestoreDC(dc, saved);
}

// What is measured or worked out once for the selected font and then shared by all tiles.
struct TextLook {
  LONG w, h;  // extent and character height
  COLORREF colour;
  LONG penWidth;
};

// The font selected in dc must already be turned by the same angle as degrees; this function only
// moves the starting point and turns the frame.
BOOL DrawWatermarkTextAt(HDC dc, POINT centre, const TextLook& look, LPCWSTR text, LONG degrees, LONG frame, LONG s) {
  // Text is placed by its top left corner and turns about it, so that corner is first turned about
  // the centre. For centre (300, 400), a text of 200 by 40 and 90 degrees, the corner (200, 380)
  // moves to (280, 500), from where the text runs upwards.
  const POINT start = RotatePointByDegrees(centre, degrees, POINT{centre.x - look.w / 2, centre.y - look.h / 2});
  ExtTextOutW(dc, start.x, start.y, 0, nullptr, text, static_cast<UINT>(lstrlenW(text)), nullptr);
  DrawFrame(dc, frame, centre, look.w, look.h, s, degrees, look.colour, look.penWidth);
  return TRUE;
}

void DrawWatermarkTiles(HDC dc, const TextLook& look, LPCWSTR text, LONG degrees, LONG frame, LONG s, LONG x,
                        LONG y, LONG pageWidth, LONG pageHeight) {
  const WatermarkTileGrid grid = PlanWatermarkTiles(look.w, look.h, s, frame, degrees, x, y, pageWidth, pageHeight);
  // Goes on until a tile's near edge, half a step before its centre, is past the page, so tiles
  // cut by the right or bottom edge are still drawn.
  for (LONG row = grid.y0; row - grid.stepY / 2 < pageHeight; row += grid.stepY)
    for (LONG column = grid.x0; column - grid.stepX / 2 < pageWidth; column += grid.stepX)
      DrawWatermarkTextAt(dc, POINT{column, row}, look, text, degrees, frame, s);
}

// The block's own text as a terminated copy (a record may stand unaligned).
void CopyBlockText(const DocDMode& doc, WCHAR* text, int capacity) {
  // Clearing first leaves a terminator behind a block shorter than the buffer; the last line
  // covers a block that fills it.
  std::memset(text, 0, sizeof(WCHAR) * static_cast<size_t>(capacity));
  const int chars = static_cast<int>(sizeof doc.WmkInfo_szWmkStr / sizeof(WCHAR));
  std::memcpy(text, doc.WmkInfo_szWmkStr, sizeof(WCHAR) * static_cast<size_t>(chars < capacity ? chars : capacity - 1));
  text[capacity - 1] = 0;
}

// The 256 colours of a palette display: the system's first 253, white, the watermark's colour
// and its lightened form.
HPALETTE CreatePreviewPalette(HDC dc, COLORREF colour) {
  // LOGPALETTE already contains one entry, so 255 more make 256.
  const size_t bytes = sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * 255;
  auto* palette = static_cast<LOGPALETTE*>(LocalAlloc(LPTR, bytes));
  if (!palette) return nullptr;
  palette->palVersion = 0x300;
  palette->palNumEntries = 256;
  GetSystemPaletteEntries(dc, 0, 253, palette->palPalEntry);
  const BYTE red = GetRValue(colour), green = GetGValue(colour), blue = GetBValue(colour);
  palette->palPalEntry[253] = PALETTEENTRY{255, 255, 255, 0};
  palette->palPalEntry[254] = PALETTEENTRY{red, green, blue, 0};
  // Must use the same lightening as GetWatermarkPrintColour, or the background form of the
  // watermark would have no exact entry.
  palette->palPalEntry[255] = PALETTEENTRY{static_cast<BYTE>(red * 5 / 10 + 125), static_cast<BYTE>(green * 5 / 10 + 125),
                                           static_cast<BYTE>(blue * 5 / 10 + 125), 0};
  HPALETTE handle = CreatePalette(palette);
  // CreatePalette makes its own copy, so the buffer can go; the caller deletes the returned
  // palette.
  LocalFree(palette);
  return handle;
}

int DisplayBitsPerPixel() {
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  // Without a display context the answer is 32, which sends the preview down the plain copy path.
  if (!display) return 32;
  const int bits = GetDeviceCaps(display, BITSPIXEL);
  DeleteDC(display);
  return bits;
}

}  // namespace

void SetWatermarkDrawText(WatermarkDrawInfo* info, LPCWSTR text) {
  if (!info) return;
  std::memset(info->text, 0, sizeof info->text);
  // Keeps at most 63 characters and the terminator; a null text leaves the field empty.
  if (text) lstrcpynW(info->text, text, 64);
}
void SetWatermarkDrawColor(WatermarkDrawInfo* info, COLORREF colour) {
  if (info) info->colour = colour;
}
void SetWatermarkDrawFrame(WatermarkDrawInfo* info, LONG frame) {
  if (info) info->frame = frame;
}
void SetWatermarkDrawPosX(WatermarkDrawInfo* info, LONG percent) {
  if (info) info->positionX = percent;
}
void SetWatermarkDrawPosY(WatermarkDrawInfo* info, LONG percent) {
  if (info) info->positionY = percent;
}

// Draws in page points and relies on the caller's mapping to scale them. It puts the font back,
// but leaves the text colour and background mode changed, so the caller should save and restore
// the device context.
void DrawWatermarkText(const WatermarkDrawInfo& info, const DocDMode& doc, const FeatureRecord* record, HDC dc,
                       const RECT& pagePoints) {
  LOGFONTW font = info.font;
  // A negative height asks for the height of the characters, a positive one for the whole cell
  // including its internal leading.
  if (font.lfHeight >= 0) font.lfHeight = -font.lfHeight;
  HFONT handle = CreateFontIndirectW(&font);
  HGDIOBJ oldFont = SelectObject(dc, handle);
  TextLook look{};
  look.colour = GetWatermarkPrintColour(info.colour & 0xFFFFFF, doc, record);
  SetTextColor(dc, look.colour);
  SetBkMode(dc, TRANSPARENT);
  const LONG height = -font.lfHeight;
  // Pen width follows the text: a height of 48 gives 4 for the ellipse and 3 otherwise.
  look.penWidth = info.frame == 2 ? height / 12 : height / 16;
  SIZE extent{};
  TEXTMETRICW metrics{};
  // The extent runs along the baseline whatever the escapement, so w and h describe the text
  // before it is turned.
  GetTextExtentPoint32W(dc, info.text, lstrlenW(info.text), &extent);
  if (GetTextMetricsW(dc, &metrics)) {
    look.w = extent.cx;
    look.h = metrics.tmHeight;
    const LONG width = pagePoints.right - pagePoints.left, pageHeight = pagePoints.bottom - pagePoints.top;
    if (doc.WmkInfo_bMultiStamp) {
      WCHAR text[130];
      CopyBlockText(doc, text, 130);
      // The tiles take text, angle and frame from the document, while the letters turn by the
      // escapement in info.font; both must hold the same angle. The size is reduced here: 48 * 43
      // / 100 = 20.
      DrawWatermarkTiles(dc, look, text, doc.WmkInfo_nAngle, doc.WmkInfo_wFrame, doc.WmkInfo_wSize * 43 / 100,
                         doc.WmkInfo_ptWmkPos_x, doc.WmkInfo_ptWmkPos_y, width, pageHeight);
    } else {
      const LONG halfW = width / 2, halfH = pageHeight / 2;
      // Percentages move the centre over half the page, right and up when positive. On 595 by 841,
      // 50 and 50 give 297 + 148 = 445 and 420 - 210 = 210.
      const POINT centre{halfW + doc.WmkInfo_ptWmkPos_x * halfW / 100, halfH - doc.WmkInfo_ptWmkPos_y * halfH / 100};
      DrawWatermarkTextAt(dc, centre, look, info.text, info.font.lfEscapement / 10, info.frame, doc.WmkInfo_wSize);
    }
  }
  SelectObject(dc, oldFont);
  DeleteObject(handle);
}

// Returns FALSE only when no device context can be had; a null argument or a missing control
// counts as nothing to draw. The fitted page rectangle stays in info->picture after the call.
BOOL DrawWatermarkPreview(WatermarkDrawInfo* info, HWND dialog, int control, const DocDMode* doc, PageContext*,
                          HDC target) {
  if (!info || !doc) return TRUE;
  HWND window = GetDlgItem(dialog, control);
  if (!window) return TRUE;
  RECT client{};
  GetClientRect(window, &client);
  info->picture = FitPageInPreview(*info, client);
  // A context passed in stays the caller's; only one fetched here is released at the end.
  HDC dc = target ? target : GetDC(window);
  if (!dc) return FALSE;
  const FeatureRecord* record = DialogRecord();
  const int width = client.right - client.left, height = client.bottom - client.top;
  HDC memory = CreateCompatibleDC(dc);
  BITMAPINFO bits{};
  bits.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bits.bmiHeader.biWidth = width;
  bits.bmiHeader.biHeight = height;  // bottom-up
  bits.bmiHeader.biPlanes = 1;
  bits.bmiHeader.biBitCount = 24;
  bits.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &bits, DIB_RGB_COLORS, &pixels, nullptr, 0);
  HGDIOBJ oldBitmap = bitmap ? SelectObject(memory, bitmap) : nullptr;

  // A new bitmap section starts as zero bytes, which would show as black.
  FillRect(memory, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawSunkenFrame(memory, &client);
  const int saved = SaveDC(memory);
  // The page and its corner marks are drawn before the extents are set, while one unit is still
  // one pixel. The extents below take effect only because this mode allows them.
  SetMapMode(memory, MM_ANISOTROPIC);
  const RECT& picture = info->picture;
  HGDIOBJ oldPen = SelectObject(memory, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(memory, GetStockObject(WHITE_BRUSH));
  Rectangle(memory, picture.left, picture.top, picture.right, picture.bottom);
  SelectObject(memory, oldBrush);
  SelectObject(memory, oldPen);
  DrawOverlayCornerMarks(*doc, record, memory, picture);
  const RECT& page = info->pagePoints;
  // Maps page points onto the picture's pixels: with 841 points shown over 160 pixels, a text
  // height of 48 becomes about 9 pixels.
  SetWindowExtEx(memory, page.right, page.bottom, nullptr);
  SetViewportExtEx(memory, picture.right - picture.left, picture.bottom - picture.top, nullptr);
  SetViewportOrgEx(memory, picture.left, picture.top, nullptr);
  // Clip coordinates go through the mapping too, so this must follow the extents and origin for
  // the inset to be in points.
  IntersectClipRect(memory, page.left + kPageInset, page.top + kPageInset, page.right - kPageInset,
                    page.bottom - kPageInset);
  DrawWatermarkText(*info, *doc, record, memory, page);
  // Undoes the mapping, clipping and text settings. The copy below reads this context in its
  // logical units, so it would take the wrong area if the mapping stayed.
  RestoreDC(memory, saved);

  if (DisplayBitsPerPixel() == 8) {
    if (HPALETTE palette = CreatePreviewPalette(dc, info->colour & 0xFFFFFF)) {
      HPALETTE previous = SelectPalette(dc, palette, TRUE);
      RealizePalette(dc);
      SetStretchBltMode(dc, COLORONCOLOR);
      // Sends the 24-bit pixels straight to the display context, so that their colours are matched
      // against the palette just realized there.
      if (pixels)
        StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, pixels, &bits, DIB_RGB_COLORS, SRCCOPY);
      // The palette has to be deselected before it is deleted.
      if (previous) SelectPalette(dc, previous, TRUE);
      RealizePalette(dc);
      DeleteObject(palette);
    }
  } else {
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
  }
  // A bitmap still selected in a device context cannot be deleted, so the old one goes back first.
  if (oldBitmap) SelectObject(memory, oldBitmap);
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memory);
  if (!target) ReleaseDC(window, dc);
  return TRUE;
}
