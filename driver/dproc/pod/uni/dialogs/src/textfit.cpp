// The text-fit rule and the developer trace of the dialogs' texts.
#include "textfit.h"

#include <string>

#include "winformat.h"
#include "winprocess.h"
#include "winspool.h"
#include "wingdi.h"
#include "winuser.h"

int ClipTestMargin(int kind) {
  switch (kind) {
    case kClipButton: return 10;
    case kClipCheck:
    case kClipRadio:
    case kClipGroup: return 18;
    case 6:
    case 7: return 23;
    default: return 0;
  }
}

int ClipTestDisplayWidth(int controlWidth, int margin, int extraMargin) {
  const int available = controlWidth - margin - extraMargin;
  int display = static_cast<int>(available * 0.95);
  if (available - display < 4) display = available - 4;
  return display;
}

BOOL TextFitsWidth(int controlWidth, int textWidth, int margin, int extraMargin) {
  return ClipTestDisplayWidth(controlWidth, margin, extraMargin) >= textWidth ? TRUE : FALSE;
}

DWORD IsClipTestEnabled(HWND, HANDLE printer) {
  const bool held = (GetKeyState(VK_LSHIFT) & 0x8000) && (GetKeyState(VK_LCONTROL) & 0x8000) &&
                    (GetKeyState(VK_LMENU) & 0x8000);
  if (!held || !printer) return 0;
  DWORD type = 0, level = 0, needed = 0;
  WCHAR name[] = u"ClipTest";
  if (GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&level), sizeof level, &needed) != ERROR_SUCCESS ||
      needed != sizeof level)
    return 0;
  return level;
}

void ClipTestTraceBanner(LPCSTR dialogName, BOOL start) {
  char line[256];
  const QxvFormatArg arg = QxvArg(dialogName ? dialogName : "");
  QxvCheckedFormatA(line, sizeof line,
                    start ? "********** %s Start  ********************\n" : "********** %s Finish ********************\n",
                    &arg, 1);
  OutputDebugStringA(line);
}

void ClipTestReportLine(LPCWSTR text, int displayWidth, int textWidth, int controlWidth, int margin, int extraMargin,
                        DWORD level, LPWSTR line, int capacity) {
  if (!line || capacity <= 0) return;
  line[0] = 0;
  const bool fits = displayWidth >= textWidth;
  // Levels 2 and 4 report only the texts that do not fit; 3 and 4 give the measures.
  if (fits && (level == 2 || level == 4)) return;
  const LPCWSTR mark = fits ? u"Ok     " : u"Check!!";
  if (level == 3 || level == 4) {
    const QxvFormatArg args[] = {QxvArg(mark),         QxvArg(text ? text : u""), QxvArg(displayWidth),
                                 QxvArg(textWidth),    QxvArg(controlWidth),      QxvArg(margin),
                                 QxvArg(extraMargin)};
    QxvCheckedFormatW(line, capacity,
                      u"%s \"%s\"        #[DisplayWidth: %d, CharWidth: %d, Ctrl: %d, Mrgn: %d, MrgnAdd: %d]#\n", args,
                      7);
  } else {
    const QxvFormatArg args[] = {QxvArg(mark), QxvArg(text ? text : u"")};
    QxvCheckedFormatW(line, capacity, u"%s \"%s\"\n", args, 2);
  }
}

void ClipTestCheckControlText(HWND dialog, int controlId, int kind, int extraMargin, DWORD level) {
  HWND control = GetDlgItem(dialog, controlId);
  if (!control || !IsWindowVisible(control)) return;
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  WCHAR raw[257] = {};
  GetWindowTextW(control, raw, 257);
  std::u16string text;
  for (const WCHAR* p = raw; *p; ++p) {
    if (*p == u'&') {
      if (p[1] == u'&') text += *++p;
      continue;
    }
    text += *p;
  }
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  RECT rect{};
  GetWindowRect(control, &rect);
  const int width = rect.right - rect.left, margin = ClipTestMargin(kind);
  WCHAR line[512];
  ClipTestReportLine(text.c_str(), ClipTestDisplayWidth(width, margin, extraMargin), size.cx, width, margin,
                     extraMargin, level, line, 512);
  if (line[0]) OutputDebugStringW(line);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
}
