// System settings with Windows defaults: metrics, colours, keyboard state, the cursor, and the
// common-controls start-up calls. Tests and scripts change them through qxvui.h.
#include "managerlock.h"
#include "paint_internal.h"
#include "qxvui.h"

#include <cstdlib>
#include <map>
#include <string>

#include "wingdi.h"
#include "wstr.h"

namespace qxvu {
namespace {

// Stands in for the system's own settings: one shared Settings object holds metrics, colours, keys
// and cursor, and the Win32 calls read and change it. Colours and brushes are tied together:
// SetSysColors hands each pair to SetSysColorValue, which drops the cached brush, and
// GetSysColorBrush makes a new one when next asked. Functions holding QXVU_LOCKED call others that
// take it too, so the lock must allow nested entry.
struct Settings {
  // An index without an entry reads as 0. Entries are independent: changing SM_CXSCREEN does not
  // alter SM_CXFULLSCREEN.
  std::map<int, int> metrics{
      {SM_CXSCREEN, 1920}, {SM_CYSCREEN, 1080}, {SM_CXVSCROLL, 17}, {SM_CYHSCROLL, 17}, {SM_CYCAPTION, 23},
      {SM_CXBORDER, 1}, {SM_CYBORDER, 1}, {SM_CXDLGFRAME, 3}, {SM_CYDLGFRAME, 3}, {SM_CYVTHUMB, 17},
      {SM_CXHTHUMB, 17}, {SM_CXICON, 32}, {SM_CYICON, 32}, {SM_CXCURSOR, 32}, {SM_CYCURSOR, 32},
      {SM_CYMENU, 20}, {SM_CXFULLSCREEN, 1920}, {SM_CYFULLSCREEN, 1017}, {SM_MOUSEPRESENT, 1},
      {SM_CYVSCROLL, 17}, {SM_CXHSCROLL, 17}, {SM_CXMIN, 136}, {SM_CYMIN, 39}, {SM_CXSIZE, 36},
      {SM_CYSIZE, 22}, {SM_CXFRAME, 8}, {SM_CYFRAME, 8}, {SM_CXMINTRACK, 136}, {SM_CYMINTRACK, 39},
      {SM_CXDOUBLECLK, 4}, {SM_CYDOUBLECLK, 4}, {SM_CXICONSPACING, 75}, {SM_CYICONSPACING, 75},
      {SM_CXEDGE, 2}, {SM_CYEDGE, 2}, {SM_CXSMICON, 16}, {SM_CYSMICON, 16}, {SM_CYSMCAPTION, 23},
      {SM_CXMENUCHECK, 15}, {SM_CYMENUCHECK, 15}, {SM_CMONITORS, 1}, {SM_CXVIRTUALSCREEN, 1920},
      {SM_CYVIRTUALSCREEN, 1080}, {SM_CXFOCUSBORDER, 1}, {SM_CYFOCUSBORDER, 1}};
  // Indexed by the COLOR_ constants; the bounds tests below repeat the size 31 and must change
  // with it. A COLORREF holds red in its low byte, so 0xFF9933 is red 0x33, green 0x99, blue 0xFF.
  COLORREF colours[31] = {
      0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000,
      0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000,
      0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF, 0xB5B5B5, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933,
      0xF0F0F0};
  std::map<int, HBRUSH> brushes;
  bool keys[256] = {};
  bool toggled[256] = {};
  HCURSOR cursor = nullptr;
  int cursorCount = 0;
  POINT cursorPos{0, 0};
  std::vector<std::string> beeps;
};

Settings& S() {
  // Built on the first call, so it is ready even for code that runs during static initialisation.
  static Settings s;
  return s;
}

}  // namespace
}  // namespace qxvu

using namespace qxvu;

int GetSystemMetrics(int i) { QXVU_LOCKED;
  auto it = S().metrics.find(i);
  return it == S().metrics.end() ? 0 : it->second;
}

DWORD GetSysColor(int i) { QXVU_LOCKED; return i >= 0 && i < 31 ? S().colours[i] : 0; }

HBRUSH GetSysColorBrush(int i) { QXVU_LOCKED;
  if (i < 0 || i >= 31) return nullptr;
  auto it = S().brushes.find(i);
  if (it != S().brushes.end()) return it->second;
  HBRUSH b = SolidBrushFor(S().colours[i]);
  // Only a brush that was made is cached, so a failure is tried again next time. Later calls
  // return the same shared handle.
  if (b) S().brushes[i] = b;
  return b;
}

BOOL SetSysColors(int n, const INT* which, const COLORREF* values) { QXVU_LOCKED;
  if (n < 0 || (n && (!which || !values))) return FALSE;
  // An index out of range is skipped silently and the result is still TRUE.
  for (int k = 0; k < n; ++k) qxvui::SetSysColorValue(which[k], values[k]);
  // Sent after the whole set is stored, so that handlers do not read a mixture of old and new
  // colours.
  for (HWND t : TopLevelWindows()) SendMessageW(t, WM_SYSCOLORCHANGE, 0, 0);
  return TRUE;
}

// The icon-title font: the face is a platform setting (QXV_ICONTITLEFACE, default "DejaVu Sans"),
// 9 points at the display's 96 dpi, regular.
static BOOL IconTitleLogFont(UINT size, LOGFONTW* lf) { QXVU_LOCKED;
  // A size of 0 is accepted as unspecified; any other must hold a whole LOGFONTW.
  if (!lf || (size != 0 && size < sizeof(LOGFONTW))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lf = LOGFONTW{};
  // 9 points at 96 dpi are 9 * 96 / 72 = 12 pixels; the minus sign asks for character height
  // rather than cell height.
  lf->lfHeight = -12;
  lf->lfWeight = 400;
  lf->lfCharSet = DEFAULT_CHARSET;
  lf->lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf->lfQuality = DEFAULT_QUALITY;
  const char* env = getenv("QXV_ICONTITLEFACE");
  std::u16string face = env && *env ? Utf8ToUtf16(env) : std::u16string(u"DejaVu Sans");
  // Cut to leave the last element at the zero set above, which ends the name.
  if (face.size() >= LF_FACESIZE) face.resize(LF_FACESIZE - 1);
  for (size_t i = 0; i < face.size(); ++i) lf->lfFaceName[i] = face[i];
  return TRUE;
}

BOOL SystemParametersInfoW(UINT action, UINT param, PVOID p, UINT) { QXVU_LOCKED;
  if (action == SPI_GETICONTITLELOGFONT) return IconTitleLogFont(param, static_cast<LOGFONTW*>(p));
  // The screen less 40 rows at the bottom: 1920 by 1040 with the default metrics.
  if (action == SPI_GETWORKAREA && p) {
    *static_cast<RECT*>(p) = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - 40};
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

SHORT GetKeyState(int vk) { QXVU_LOCKED;
  if (vk < 0 || vk > 255) return 0;
  // The high bit means down and makes the result negative; the low bit is the toggle state.
  SHORT r = S().keys[vk] ? (SHORT)0x8000 : 0;
  if (S().toggled[vk]) r |= 1;
  return r;
}

SHORT GetAsyncKeyState(int vk) { QXVU_LOCKED; return vk >= 0 && vk <= 255 && S().keys[vk] ? (SHORT)0x8000 : 0; }

HCURSOR SetCursor(HCURSOR c) { QXVU_LOCKED;
  HCURSOR old = S().cursor;
  S().cursor = c;
  return old;
}
HCURSOR GetCursor() { QXVU_LOCKED; return S().cursor; }
// Returns the count after the change, which may be negative.
int ShowCursor(BOOL show) { QXVU_LOCKED; return show ? ++S().cursorCount : --S().cursorCount; }
BOOL GetCursorPos(LPPOINT p) { QXVU_LOCKED;
  if (!p) return FALSE;
  *p = S().cursorPos;
  return TRUE;
}
BOOL SetCursorPos(int x, int y) { QXVU_LOCKED;
  S().cursorPos = {x, y};
  return TRUE;
}

BOOL MessageBeep(UINT) { QXVU_LOCKED; return TRUE; }

void InitCommonControls() { QXVU_LOCKED; qxvu::EnsureBuiltinClasses(); }
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) { QXVU_LOCKED;
  if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  qxvu::EnsureBuiltinClasses();
  return TRUE;
}

void qxvui::SetSystemMetric(int index, int value) { QXVU_LOCKED; S().metrics[index] = value; }
void qxvui::SetSysColorValue(int index, COLORREF value) { QXVU_LOCKED;
  if (index < 0 || index >= 31) return;
  S().colours[index] = value;
  auto it = S().brushes.find(index);
  if (it != S().brushes.end()) {
    DeleteBitmapCopy(nullptr);
    S().brushes.erase(it);
  }
}
void qxvui::SetKeyDown(int vk, bool down) { QXVU_LOCKED;
  if (vk < 0 || vk > 255) return;
  // Only a change from up to down flips the toggle, so a repeated down leaves it alone: down,
  // down, up, down flips twice. The test must come before the new state is stored.
  if (down && !S().keys[vk]) S().toggled[vk] = !S().toggled[vk];
  S().keys[vk] = down;
}
