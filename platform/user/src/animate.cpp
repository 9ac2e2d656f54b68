// Animation control: opens an uncompressed video animation (an "AVI" resource of a module, or a
// file), plays its frames on a timer at the animation's own rate, draws the current frame and
// tells its parent when playing starts and stops.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "avireader.h"
#include "dialog_internal.h"
#include "look.h"

namespace qxvu {
namespace {

constexpr UINT_PTR kFrameTimer = 1;

struct AnimateState : ControlState {
  AviAnimation movie;
  bool open = false;
  bool playing = false;
  int frame = 0;           // the frame drawn
  int from = 0, to = 0;    // the frames played, both included
  int repeat = 0;          // passes left; -1 forever
};

// The animation's bytes: the module's "AVI" resource of that name, else the file of that name.
bool LoadBytes(HWND h, HINSTANCE inst, LPCWSTR name, std::vector<uint8_t>* bytes) {
  if (!inst) inst = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(h, GWLP_HINSTANCE));
  if (HRSRC r = FindResourceW(inst, name, u"AVI")) {
    const uint8_t* p = static_cast<const uint8_t*>(LockResource(LoadResource(inst, r)));
    const DWORD size = SizeofResource(inst, r);
    if (!p) return false;
    bytes->assign(p, p + size);
    return true;
  }
  if (IS_INTRESOURCE(name)) return false;
  std::string path;
  for (const char16_t* c = name; *c; ++c) {
    if (*c >= 0x80) return false;  // file names are read as plain ASCII paths
    path += static_cast<char>(*c);
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) {
    bytes->insert(bytes->end(), chunk, chunk + n);
    if (bytes->size() > size_t(1) << 30) break;  // no animation is that large; the reader refuses it
  }
  std::fclose(f);
  return true;
}

void Stop(HWND h, AnimateState* s) {
  if (!s->playing) return;
  s->playing = false;
  KillTimer(h, kFrameTimer);
  NotifyParentCommand(h, ACN_STOP);
}

// Where the frame goes: centred in the client area with ACS_CENTER, else at its top left.
RECT FrameRect(HWND h, const AnimateState* s) {
  RECT rc;
  ClientRectOf(Find(h), &rc);
  RECT f{0, 0, s->movie.width, s->movie.height};
  if (Find(h)->style & ACS_CENTER) OffsetRect(&f, (rc.right - rc.left - s->movie.width) / 2, (rc.bottom - rc.top - s->movie.height) / 2);
  return f;
}

COLORREF BrushColour(HBRUSH b, COLORREF fallback) {
  LOGBRUSH lb{};
  return b && GetObjectW(b, sizeof lb, &lb) == sizeof lb && lb.lbStyle == BS_SOLID ? lb.lbColor : fallback;
}

void Paint(HWND h, AnimateState* s, HDC dc) {
  RECT rc;
  ClientRectOf(Find(h), &rc);
  HBRUSH back = look::AskColours(h, ParentOf(h), WM_CTLCOLORSTATIC, dc, COLOR_BTNFACE, COLOR_WINDOWTEXT);
  look::Fill(dc, rc, back);
  if (!s->open) return;
  const AviAnimation& m = s->movie;
  const std::vector<uint8_t>& bits = m.frames[static_cast<size_t>(s->frame)];
  const RECT f = FrameRect(h, s);
  const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(m.info.data());
  if (!(Find(h)->style & ACS_TRANSPARENT)) {
    SetDIBitsToDevice(dc, f.left, f.top, m.width, m.height, 0, 0, 0, m.height, bits.data(), info, DIB_RGB_COLORS);
    return;
  }
  // Transparent: the pixels of the colour of the frame's top-left pixel take the background.
  const size_t stride = ((size_t(m.width) * m.bitCount + 31) / 32) * 4;
  auto pixel = [&](int x, int y) -> COLORREF {  // y counted from the top
    const uint8_t* row = bits.data() + stride * size_t(m.height - 1 - y);
    if (m.bitCount == 8) {
      const uint8_t* q = m.info.data() + 40 + 4 * row[x];
      return RGB(q[2], q[1], q[0]);
    }
    const uint8_t* p = row + x * (m.bitCount / 8);
    return RGB(p[2], p[1], p[0]);
  };
  const COLORREF key = pixel(0, 0), fill = BrushColour(back, GetSysColor(COLOR_BTNFACE));
  std::vector<uint8_t> out(size_t(m.width) * m.height * 4);
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      COLORREF c = pixel(x, y);
      if (c == key) c = fill;
      uint8_t* o = out.data() + (size_t(m.height - 1 - y) * m.width + x) * 4;
      o[0] = GetBValue(c), o[1] = GetGValue(c), o[2] = GetRValue(c), o[3] = 0;
    }
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = m.width;
  bi.bmiHeader.biHeight = m.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, f.left, f.top, m.width, m.height, 0, 0, 0, m.height, out.data(), &bi, DIB_RGB_COLORS);
}

BOOL Open(HWND h, AnimateState* s, HINSTANCE inst, LPCWSTR name) {
  Stop(h, s);
  s->open = false;
  s->movie = AviAnimation{};
  s->frame = 0;
  InvalidateRect(h, nullptr, TRUE);
  if (!name) return TRUE;  // closing
  std::vector<uint8_t> bytes;
  std::string why;
  if (!LoadBytes(h, inst, name, &bytes) || !ReadAviAnimation(bytes.data(), bytes.size(), &s->movie, &why)) {
    s->movie = AviAnimation{};
    return FALSE;
  }
  s->open = true;
  Wnd* w = Find(h);
  if (!(w->style & ACS_CENTER)) {
    // Without centring the control takes the size of the frames.
    RECT r{0, 0, s->movie.width, s->movie.height};
    AdjustWindowRectEx(&r, w->style, FALSE, w->exStyle);
    SetWindowPos(h, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (w->style & ACS_AUTOPLAY) SendMessageW(h, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
  return TRUE;
}

BOOL Play(HWND h, AnimateState* s, int repeat, int from, int to) {
  if (!s->open) return FALSE;
  const int last = static_cast<int>(s->movie.frames.size()) - 1;
  if (to == -1 || to > last) to = last;
  if (from < 0 || from > to) return FALSE;
  s->from = from;
  s->to = to;
  s->frame = from;
  InvalidateRect(h, nullptr, FALSE);
  if (from == to || repeat == 0) {  // a seek: show that frame and stay
    Stop(h, s);
    return TRUE;
  }
  s->repeat = repeat;
  const UINT ms = std::max<UINT>(1, (s->movie.microsPerFrame + 999) / 1000);
  SetTimer(h, kFrameTimer, ms, nullptr);
  if (!s->playing) {
    s->playing = true;
    NotifyParentCommand(h, ACN_START);
  }
  return TRUE;
}

void NextFrame(HWND h, AnimateState* s) {
  if (!s->playing) return;
  if (s->frame < s->to) {
    ++s->frame;
  } else if (s->repeat == -1 || --s->repeat > 0) {
    s->frame = s->from;
  } else {
    Stop(h, s);  // the last pass ends on its last frame
    return;
  }
  InvalidateRect(h, nullptr, FALSE);
}

}  // namespace

LRESULT CALLBACK AnimateProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  AnimateState* s = EnsureState<AnimateState>(h);
  if (!s) return 0;
  switch (m) {
    case ACM_OPENW:
      return Open(h, s, reinterpret_cast<HINSTANCE>(wp), reinterpret_cast<LPCWSTR>(lp));
    case ACM_PLAY:
      return Play(h, s, static_cast<int>(wp), LOWORD(lp), static_cast<SHORT>(HIWORD(lp)));
    case ACM_STOP:
      Stop(h, s);
      return TRUE;
    case ACM_ISPLAYING:
      return s->playing;
    case WM_TIMER:
      if (wp == kFrameTimer) NextFrame(h, s);
      return 0;
    case WM_PAINT:
      look::Painted(h, [&](HDC dc) { if (dc) Paint(h, s, dc); });
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_DESTROY:
      if (s->playing) KillTimer(h, kFrameTimer);
      s->playing = false;
      break;
  }
  return DefWindowProcW(h, m, wp, lp);
}

}  // namespace qxvu
