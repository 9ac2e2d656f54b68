// Painting: invalid areas, WM_PAINT delivery when the queue is idle, BeginPaint/EndPaint and
// window DCs. With the drawing layer present every window paints into a memory DC of its own
// size; without it DCs are null and painting only sends the messages.
#include "managerlock.h"
#include "dialog_internal.h"
#include "look.h"
#include "paint_internal.h"

#include <cstring>
#include <map>

#include "wingdi.h"

namespace qxvu {
namespace {

// Tracks which windows need painting and gives each top-level window one memory DC with a 32-bit
// bitmap. InvalidateRect grows the update rectangle and sets needsPaint; DeliverOnePaint or
// UpdateWindow then sends WM_PAINT, and BeginPaint hands over the rectangle, clears the flag and
// has the background erased if that was asked for. Painting and GetDC both go through
// AcquireWindowDc, so children share their top-level window's DC and differ only in the viewport
// origin. The bitmap functions decode, copy, mask and draw images, and their callers own the
// bitmaps returned.
struct Surface {
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HGDIOBJ oldBmp = nullptr;
  int w = 0, h = 0;
};

// Keyed by the top-level window, never by a child that has a living parent. A std::map keeps
// references to its entries valid while others are added.
std::map<HWND, Surface>& Surfaces() {
  static std::map<HWND, Surface> m;
  return m;
}

}  // namespace

// A 32-bit colour bitmap: bitmaps compatible with a fresh memory DC would be monochrome.
HBITMAP NewColourBitmap(int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // A negative height makes the rows run from the top down.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
}

namespace {

// Takes the header with its colour table and the pixels as separate pointers, so a caller can pass
// a changed header with the original pixels. Sizes are not checked here; the callers compare them
// with the data first.
HBITMAP BitmapFromPackedDibWithBits(const BYTE* info, size_t, const BYTE* bits) {
  const BITMAPINFO* bi = reinterpret_cast<const BITMAPINFO*>(info);
  HDC screen = CreateCompatibleDC(nullptr);
  void* out = nullptr;
  HBITMAP b = CreateDIBSection(screen, bi, DIB_RGB_COLORS, &out, nullptr, 0);
  if (b) SetDIBits(screen, b, 0, (UINT)std::abs(bi->bmiHeader.biHeight), bits, bi, DIB_RGB_COLORS);
  DeleteDC(screen);
  return b;
}

// A window that is hidden or has redraw switched off keeps needsPaint, and so is painted once it
// can be again.
bool Paintable(Wnd* w) { return w && w->needsPaint && IsWindowVisible(w->h) && w->redraw; }

// Searches depth first, a window before its children, and stops at the first that is due. With a
// window given, only its subtree is searched and the thread is not compared.
HWND FindPaintable(HWND within) {
  // A lambda cannot name itself, so it receives itself as an argument to recurse.
  auto visit = [&](auto&& self, HWND h) -> HWND {
    Wnd* w = Find(h);
    if (!w) return nullptr;
    if (Paintable(w)) return h;
    for (HWND c : w->children)
      if (HWND r = self(self, c)) return r;
    return nullptr;
  };
  if (within) return visit(visit, within);
  // A thread paints only its own windows.
  const DWORD thread = GetCurrentThreadId();
  for (HWND t : TopLevelWindows()) {
    Wnd* w = Find(t);
    // A window whose thread is 0 counts as belonging to whichever thread asks.
    if (w && w->thread && w->thread != thread) continue;
    if (HWND r = visit(visit, t)) return r;
  }
  return nullptr;
}

}  // namespace

HWND NextWindowToPaint(HWND within) { return FindPaintable(within); }

// Sends at most one WM_PAINT and tells whether it did, so a message loop can look at its queue
// between paints. The window is looked up again afterwards, since its procedure may have destroyed
// it.
bool DeliverOnePaint() {
  HWND h = FindPaintable(nullptr);
  if (!h) return false;
  SendMessageW(h, WM_PAINT, 0, 0);
  if (Wnd* w = Find(h)) w->needsPaint = false;  // a procedure that ignores WM_PAINT is not asked again
  return true;
}

// Climbs from the window to the first ancestor that is no child, or whose parent no longer exists,
// and uses that one's surface. The surface is made on first use and rebuilt, with its old contents
// dropped, when the window's size has changed.
HDC AcquireWindowDc(HWND h) {
  Wnd* w = Find(h);
  if (!w) return nullptr;
  // Children draw into their top-level window's surface at their offset.
  Wnd* root = w;
  while ((root->style & WS_CHILD) && Find(root->parent)) root = Find(root->parent);
  Surface& s = Surfaces()[root->h];
  // At least 1 by 1, so a window without area still gets a bitmap.
  int rw = std::max(1, WidthOf(root->rc)), rh = std::max(1, HeightOf(root->rc));
  if (!s.dc || s.w != rw || s.h != rh) {
    if (s.dc) {
      // The bitmap the DC started with goes back in first, so that ours is free to be deleted.
      SelectObject(s.dc, s.oldBmp);
      DeleteObject(s.bmp);
      DeleteDC(s.dc);
    }
    s.dc = CreateCompatibleDC(nullptr);
    s.bmp = NewColourBitmap(rw, rh);
    s.oldBmp = SelectObject(s.dc, s.bmp);
    s.w = rw, s.h = rh;
  }
  POINT o = ClientOriginOnScreen(w), ro = ClientOriginOnScreen(root);
  // Set on each call because the DC is shared. A child whose client origin is at (110, 150) under
  // a root at (100, 120) gets the origin (10, 30), and its own (0, 0) lands there.
  SetViewportOrgEx(s.dc, o.x - ro.x, o.y - ro.y, nullptr);
  return s.dc;
}

// The DC belongs to the surface and outlives the caller's use of it, so there is nothing to give
// back.
void ReleaseWindowDc(HWND, HDC) {}

void SendDrawItem(HWND owner, HWND ctl, UINT type, UINT itemId, UINT action, UINT state, const RECT& rc,
                  ULONG_PTR data, HDC dc) {
  if (!owner || !Find(owner)) return;
  // The owner draws with the control's own font (WM_SETFONT), else the one the control would use.
  HGDIOBJ oldFont = dc ? SelectObject(dc, look::FontOf(ctl)) : nullptr;
  DRAWITEMSTRUCT di{type, (UINT)GetDlgCtrlID(ctl), itemId, action, state, ctl, dc, rc, data};
  SendMessageW(owner, WM_DRAWITEM, di.CtlID, (LPARAM)&di);
  // The DC is the caller's and may go on to draw other things, so its font is restored.
  if (oldFont) SelectObject(dc, oldFont);
}

// On failure the outputs are left as they were, so callers must test the result before reading
// them.
bool BitmapSize(HBITMAP bmp, int* w, int* h) {
  BITMAP bm{};
  if (!bmp || !GetObjectW(bmp, sizeof bm, &bm)) return false;
  *w = bm.bmWidth;
  *h = bm.bmHeight;
  return true;
}

// The caller owns the copy and frees it with DeleteBitmapCopy. A null source or an empty size
// gives null.
HBITMAP CopyBitmapPart(HBITMAP src, int x, int y, int w, int h) {
  if (!src || w <= 0 || h <= 0) return nullptr;
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  BITMAP info{};
  GetObjectW(src, sizeof info, &info);
  // A monochrome source (a mask) stays monochrome; anything else is copied in colour.
  HBITMAP out = info.bmBitsPixel == 1 ? CreateBitmap(w, h, 1, 1, nullptr) : NewColourBitmap(w, h);
  HGDIOBJ oa = SelectObject(a, src), ob = SelectObject(b, out);
  BitBlt(b, 0, 0, w, h, a, x, y, SRCCOPY);
  SelectObject(a, oa);
  SelectObject(b, ob);
  DeleteDC(a);
  DeleteDC(b);
  return out;
}

// Pixels equal to the colour become white and all others black. Used as the mask of
// DrawMaskedPair, white keeps what is on the target and black clears it for the image.
HBITMAP MaskFromColour(HBITMAP image, COLORREF colour) {
  int w, h;
  if (!BitmapSize(image, &w, &h)) return nullptr;
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  HBITMAP mask = NewColourBitmap(w, h);
  HGDIOBJ oa = SelectObject(a, image), ob = SelectObject(b, mask);
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx)
      SetPixel(b, xx, yy, GetPixel(a, xx, yy) == colour ? RGB(255, 255, 255) : RGB(0, 0, 0));
  SelectObject(a, oa);
  SelectObject(b, ob);
  DeleteDC(a);
  DeleteDC(b);
  return mask;
}

void DeleteBitmapCopy(HBITMAP bmp) {
  if (bmp) DeleteObject(bmp);
}

// The mask is ANDed in first, then the image XORed over it. Where the mask is white the target
// stays, provided the image is black there; where it is black the target becomes 0 and takes the
// image's pixel. Without a mask the image is simply copied.
BOOL DrawMaskedPair(HDC dc, int x, int y, int w, int h, HBITMAP image, HBITMAP mask) {
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = nullptr;
  if (mask) {
    old = SelectObject(mem, mask);
    BitBlt(dc, x, y, w, h, mem, 0, 0, SRCAND);
  }
  if (image) {
    HGDIOBJ o2 = SelectObject(mem, image);
    // Only the DC's original bitmap is remembered; with a mask present, o2 is that mask.
    if (!old) old = o2;
    BitBlt(dc, x, y, w, h, mem, 0, 0, mask ? SRCINVERT : SRCCOPY);
  }
  if (old) SelectObject(mem, old);
  DeleteDC(mem);
  return TRUE;
}

HBITMAP BitmapFromPackedDib(const BYTE* data, size_t size) {
  if (!data || size < 40) return nullptr;
  DWORD hdr;
  LONG w, h;
  WORD planes, bits;
  DWORD compression, used;
  // Fields are copied out byte by byte, since resource data need not be aligned for direct access.
  std::memcpy(&hdr, data, 4);
  if (hdr < 40 || hdr > size) return nullptr;
  std::memcpy(&w, data + 4, 4);
  std::memcpy(&h, data + 8, 4);
  std::memcpy(&planes, data + 12, 2);
  std::memcpy(&bits, data + 14, 2);
  std::memcpy(&compression, data + 16, 4);
  std::memcpy(&used, data + 32, 4);
  // A negative height is valid and means rows from the top down; only zero and extreme sizes are
  // refused.
  if (w <= 0 || h == 0 || w > 32768 || h > 32768 || h < -32768) return nullptr;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
  // A count of 0 stands for the full table of a palette format, such as 256 entries at 8 bits, and
  // for no table above 8 bits.
  size_t colours = used ? used : (bits <= 8 ? (size_t)1 << bits : 0);
  // With a 40-byte header the three channel masks follow it, where the colour table would be.
  if (compression == 3 /*BI_BITFIELDS*/ && hdr == 40) colours = 3;
  // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, rounded up to 8 words or 32
  // bytes.
  size_t stride = (((size_t)w * bits + 31) / 32) * 4;
  size_t need = hdr + colours * 4 + (compression == 0 || compression == 3 ? stride * (size_t)std::abs(h) : 0);
  if (need > size) return nullptr;  // a truncated bitmap is refused rather than read past its end
  return BitmapFromPackedDibWithBits(data, hdr + colours * 4, data + hdr + colours * 4);
}

// Splits the image into two bitmaps that the caller owns. A 32 by 32 icon at 4 bits states height
// 64 and needs 40 + 16 * 4 + 32 * 16 + 32 * 4 = 744 bytes. Success depends on the colour bitmap
// alone, so the mask may still be null.
bool IconBitmapsFromImage(const BYTE* data, size_t size, HBITMAP* colour, HBITMAP* mask, int* w, int* h) {
  *colour = *mask = nullptr;
  if (!data || size < 40) return false;
  if (std::memcmp(data, "\x89PNG", 4) == 0) return false;  // PNG icons are not decoded here
  LONG bw, bh;
  WORD bits;
  std::memcpy(&bw, data + 4, 4);
  std::memcpy(&bh, data + 8, 4);
  std::memcpy(&bits, data + 14, 2);
  if (bw <= 0 || bh <= 0 || bw > 1024 || bh > 2048) return false;
  *w = bw;
  *h = bh / 2;  // the image is followed by its AND mask in one doubled height
  DWORD hdr;
  std::memcpy(&hdr, data, 4);
  size_t colours = bits <= 8 ? (size_t)1 << bits : 0;
  size_t xorStride = (((size_t)bw * bits + 31) / 32) * 4, andStride = (((size_t)bw + 31) / 32) * 4;
  size_t need = hdr + colours * 4 + xorStride * (size_t)*h + andStride * (size_t)*h;
  if (need > size) return false;
  std::vector<BYTE> info(hdr + colours * 4);
  std::memcpy(info.data(), data, info.size());
  LONG half = *h;
  // The copied header gets the single height, or the colour bitmap would take in the mask rows as
  // well.
  std::memcpy(info.data() + 8, &half, 4);
  *colour = BitmapFromPackedDibWithBits(info.data(), info.size(), data + info.size());
  // Builds a header for the mask from the image's own: single height, 1 bit a pixel, uncompressed,
  // two colours. Entry 0 is black and entry 1 white, so a set mask bit keeps the target when
  // drawn.
  std::vector<BYTE> minfo(40 + 8, 0);
  std::memcpy(minfo.data(), data, 40);
  WORD one = 1;
  DWORD zero = 0, two = 2;
  std::memcpy(minfo.data() + 8, &half, 4);
  std::memcpy(minfo.data() + 14, &one, 2);
  std::memcpy(minfo.data() + 16, &zero, 4);
  std::memcpy(minfo.data() + 32, &two, 4);
  std::memset(minfo.data() + 40, 0, 4);
  std::memset(minfo.data() + 44, 0xFF, 3);
  *mask = BitmapFromPackedDibWithBits(minfo.data(), minfo.size(), data + info.size() + xorStride * (size_t)*h);
  return *colour != nullptr;
}

HBRUSH SolidBrushFor(COLORREF c) {
  return CreateSolidBrush(c);
}

HFONT DialogFont(const DialogTemplate& t) {
  LOGFONTW lf{};
  // Points to pixels at 96 dpi, where the 36 rounds to the nearest: 8 points give 804 / 72 = 11,
  // stored as -11 to mean character height.
  lf.lfHeight = -(t.pointSize * 96 + 36) / 72;
  lf.lfWeight = t.weight ? t.weight : 400;
  lf.lfItalic = t.italic;
  lf.lfCharSet = t.charset;
  // The field holds 32 characters; stopping at 31 leaves the zero from the initialiser as the
  // terminator.
  size_t n = std::min<size_t>(t.face.size(), 31);
  std::memcpy(lf.lfFaceName, t.face.data(), n * 2);
  return CreateFontIndirectW(&lf);
}

void DeleteDialogFont(HFONT f) {
  if (f) DeleteObject(f);
}

}  // namespace qxvu

using namespace qxvu;

// A null window invalidates all top-level windows, and a null rectangle the whole client area. An
// erase once requested stays requested, even if a later call passes FALSE.
BOOL InvalidateRect(HWND h, const RECT* r, BOOL erase) { QXVU_LOCKED;
  if (!h) {
    for (HWND t : TopLevelWindows()) InvalidateRect(t, r, erase);
    return TRUE;
  }
  Wnd* w = FindOrSetError(h);
  if (!w) return FALSE;
  RECT all;
  ClientRectOf(w, &all);
  RECT add = r ? *r : all;
  // A pending area is widened to the rectangle around both; otherwise the old one is stale and is
  // replaced.
  if (w->needsPaint) UnionRect(&w->update, &w->update, &add);
  else w->update = add;
  w->needsPaint = true;
  if (erase) w->eraseNeeded = true;
  return TRUE;
}

BOOL InvalidateRgn(HWND h, HRGN, BOOL erase) { QXVU_LOCKED; return InvalidateRect(h, nullptr, erase); }

BOOL ValidateRect(HWND h, const RECT*) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w) return FALSE;
  w->needsPaint = false;
  SetRectEmpty(&w->update);
  return TRUE;
}

BOOL GetUpdateRect(HWND h, LPRECT r, BOOL) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w) return FALSE;
  if (r) *r = w->needsPaint ? w->update : RECT{0, 0, 0, 0};
  return w->needsPaint && !IsRectEmpty(&w->update);
}

// Paints at once instead of waiting for an idle queue, the window first and then its children.
// Handlers may destroy windows, hence the repeated lookups and the copy of the child list.
BOOL UpdateWindow(HWND h) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w) return FALSE;
  if (Paintable(w)) {
    SendMessageW(h, WM_PAINT, 0, 0);
    if ((w = Find(h))) w->needsPaint = false;
  }
  if (!(w = Find(h))) return TRUE;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) UpdateWindow(c);
  return TRUE;
}

// Invalidates first and paints last. Children are invalidated whole and without RDW_UPDATENOW,
// because the one UpdateWindow at the end walks down to them anyway.
BOOL RedrawWindow(HWND h, const RECT* r, HRGN, UINT flags) { QXVU_LOCKED;
  if (flags & RDW_INVALIDATE) InvalidateRect(h, r, (flags & RDW_ERASE) != 0);
  if (flags & RDW_VALIDATE) ValidateRect(h, r);
  if ((flags & RDW_ALLCHILDREN) && (flags & RDW_INVALIDATE)) {
    if (Wnd* w = Find(h))
      for (HWND c : std::vector<HWND>(w->children)) RedrawWindow(c, nullptr, nullptr, flags & ~RDW_UPDATENOW);
  }
  if (flags & RDW_UPDATENOW) UpdateWindow(h);
  return Find(h) != nullptr;
}

HDC BeginPaint(HWND h, LPPAINTSTRUCT ps) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w || !ps) return nullptr;
  std::memset(ps, 0, sizeof *ps);
  // Called with nothing pending, it offers the whole window, so painting outside WM_PAINT still
  // draws everything.
  ps->rcPaint = w->needsPaint ? w->update : RECT{0, 0, WidthOf(w->rc), HeightOf(w->rc)};
  w->needsPaint = false;
  SetRectEmpty(&w->update);
  HDC dc = AcquireWindowDc(h);
  ps->hdc = dc;
  if (w->eraseNeeded) {
    // Cleared before sending, so a handler that calls BeginPaint itself does not start another
    // erase. The window is not touched after the message, which may have destroyed it.
    w->eraseNeeded = false;
    ps->fErase = !SendMessageW(h, WM_ERASEBKGND, (WPARAM)dc, 0);
  }
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) { QXVU_LOCKED; return TRUE; }

HDC GetDC(HWND h) { QXVU_LOCKED;
  if (h && !FindOrSetError(h)) return nullptr;
  return AcquireWindowDc(h ? h : DesktopHandle());
}

HDC GetWindowDC(HWND h) { QXVU_LOCKED; return GetDC(h); }
HDC GetDCEx(HWND h, HRGN, DWORD) { QXVU_LOCKED; return GetDC(h); }
int ReleaseDC(HWND h, HDC dc) { QXVU_LOCKED;
  ReleaseWindowDc(h, dc);
  return 1;
}

// Surfaces are keyed by top-level window, so a DC obtained for a child answers that window.
HWND WindowFromDC(HDC dc) { QXVU_LOCKED;
  for (auto& [h, s] : Surfaces())
    if (s.dc == dc) return h;
  return nullptr;
}

BOOL LockWindowUpdate(HWND) { QXVU_LOCKED; return TRUE; }
