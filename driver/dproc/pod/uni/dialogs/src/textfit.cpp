// The text-fit rule and the developer trace of the dialogs' texts.
#include "textfit.h"

#include <string>

#include "winformat.h"
#include "winprocess.h"
#include "winspool.h"
#include "wingdi.h"
#include "winuser.h"

// Pixels of a control's width that its text cannot use, by kind of control; an unknown kind gives
// 0.
int ClipTestMargin(int kind) {
  switch (kind) {
    case kClipButton: return 10;
    case kClipCheck:
    case kClipRadio:
    case kClipGroup: return 18;
    case kClipComboItem:
    case kClipListItem: return 23;
    default: return 0;
  }
}

// Holds back 5 percent of the available width, but at least 4 pixels. A width of 200 with margin
// 18 leaves 182 and gives 172; a width of 60 with margin 10 leaves 50, where 47 would hold back
// only 3, so the result is 46. A control narrower than its margins gives a negative width, which
// no text fits.
int ClipTestDisplayWidth(int controlWidth, int margin, int extraMargin) {
  const int available = controlWidth - margin - extraMargin;
  int display = static_cast<int>(available * 0.95);
  if (available - display < 4) display = available - 4;
  return display;
}

BOOL TextFitsWidth(int controlWidth, int textWidth, int margin, int extraMargin) {
  return ClipTestDisplayWidth(controlWidth, margin, extraMargin) >= textWidth ? TRUE : FALSE;
}

// Returns the trace level stored with the printer under "ClipTest", but only while the left Shift,
// Ctrl and Alt keys are all held down; otherwise 0. The 0x8000 bit is the one that says a key is
// down.
DWORD IsClipTestEnabled(HWND, HANDLE printer) {
  const bool held = (GetKeyState(VK_LSHIFT) & 0x8000) && (GetKeyState(VK_LCONTROL) & 0x8000) &&
                    (GetKeyState(VK_LMENU) & 0x8000);
  if (!held || !printer) return 0;
  DWORD type = 0, level = 0, needed = 0;
  WCHAR name[] = u"ClipTest";
  // The stored value is accepted by its size: anything other than exactly four bytes counts as
  // off.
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

// Writes one report line, or leaves it empty when the level suppresses it; callers test for the
// empty line before they send it out. A text exactly as wide as the display width is "Ok", one
// pixel more is "Check!!".
void ClipTestReportLine(LPCWSTR text, int displayWidth, int textWidth, int controlWidth, int margin, int extraMargin,
                        DWORD level, LPWSTR line, int capacity, LPCWSTR label) {
  if (!line || capacity <= 0) return;
  line[0] = 0;
  const bool fits = displayWidth >= textWidth;
  // Levels 2 and 4 report only the texts that do not fit; 3 and 4 give the measures.
  if (fits && (level == 2 || level == 4)) return;
  const LPCWSTR mark = fits ? u"Ok     " : u"Check!!";
  if (label) {
    // The order follows the format string. The short form takes only the first three entries, so
    // mark, label and text must stay in front.
    const QxvFormatArg args[] = {QxvArg(mark),         QxvArg(label),        QxvArg(text ? text : u""),
                                 QxvArg(displayWidth), QxvArg(textWidth),    QxvArg(controlWidth),
                                 QxvArg(margin),       QxvArg(extraMargin)};
    if (level == 3 || level == 4)
      QxvCheckedFormatW(line, capacity,
                        u"%s   %s -- \"%s\"        #[DisplayWidth: %d, CharWidth: %d, Ctrl: %d, Mrgn: %d, MrgnAdd: %d]#\n",
                        args, 8);
    else
      QxvCheckedFormatW(line, capacity, u"%s   %s -- \"%s\"\n", args, 3);
    return;
  }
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
  // A DC from GetDC starts with the system font, so the control's own font is selected to get the
  // width the text has on screen.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  WCHAR raw[257] = {};
  GetWindowTextW(control, raw, 257);
  std::u16string text;
  // Drops the marks that are not drawn: "&&" shows as one "&", and a single "&" only underlines
  // the next letter. "Save && E&xit" is measured as "Save & Exit".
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
  // The control's font is taken out of the DC before the DC is released.
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
}

namespace {

// Measures every entry of a combo or list box in the control's font against its width.
void CheckItems(HWND dialog, int controlId, LPCSTR label, int extraMargin, DWORD level, int kind) {
  HWND control = GetDlgItem(dialog, controlId);
  if (!control || !IsWindowVisible(control)) return;
  const bool combo = kind == kClipComboItem;
  // Combo and list boxes answer the same three questions under different messages, so the loop
  // below serves both.
  const UINT countMessage = combo ? CB_GETCOUNT : LB_GETCOUNT, lengthMessage = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN,
             textMessage = combo ? CB_GETLBTEXT : LB_GETTEXT;
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT rect{};
  GetWindowRect(control, &rect);
  const int width = rect.right - rect.left, margin = ClipTestMargin(kind);
  WCHAR name[64] = {};
  MultiByteToWideChar(CP_ACP, 0, label ? label : "", -1, name, 64);
  const int count = static_cast<int>(SendMessageW(control, countMessage, 0, 0));
  for (int i = 0; i < count; ++i) {
    const LRESULT length = SendMessageW(control, lengthMessage, static_cast<WPARAM>(i), 0);
    // A negative length is the control's error answer; that entry is left out and the others are
    // still tested.
    if (length < 0) continue;
    // The reported length leaves out the terminator, hence one more, and it may be larger than the
    // real text. The string is therefore cut at its first null afterwards, so that no trailing
    // nulls are measured.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    SendMessageW(control, textMessage, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(lstrlenW(text.c_str())));
    // Longer entries are measured and reported by their first 256 characters, which leaves room in
    // the line for the label and the measures.
    if (text.size() > 256) text.resize(256);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    WCHAR line[640];
    ClipTestReportLine(text.c_str(), ClipTestDisplayWidth(width, margin, extraMargin), size.cx, width, margin,
                       extraMargin, level, line, 640, name);
    if (line[0]) OutputDebugStringW(line);
  }
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
}

// The room the wide-entry combos keep beside their entries, by control id; -1 for a combo the
// test does not cover.
int DropListExtraMargin(int controlId) {
  switch (controlId) {
    case 1053:
    case 1138:
    case 1286:
    case 1305:
    // The low word is the average character width of the system font: at 8 pixels the margin is
    // 40.
    case 1314: return LOWORD(GetDialogBaseUnits()) + 32;
    case 1081:
    case 1144:
    case 1179: return 20;
    case 1350:
    case 2180: return 0;
    default: return -1;
  }
}

}  // namespace

void ClipTestCheckComboItems(HWND dialog, int controlId, LPCSTR label, int extraMargin, DWORD level) {
  CheckItems(dialog, controlId, label, extraMargin, level, kClipComboItem);
}

void ClipTestCheckListBoxItems(HWND dialog, int controlId, LPCSTR label, int extraMargin, DWORD level) {
  CheckItems(dialog, controlId, label, extraMargin, level, kClipListItem);
}

// FALSE means the entry was measured and is too wide. TRUE is also the answer when nothing is
// measured: no text, a hidden combo, or one that DropListExtraMargin does not cover.
BOOL DropListItemFits(HWND combo, HWND dropList, LPCWSTR text) {
  HWND dialog = combo ? GetParent(combo) : nullptr;
  const int id = combo ? GetDlgCtrlID(combo) : 0;
  if (!dialog || !text || id == 0 || !IsWindowVisible(combo)) return TRUE;
  const int extra = DropListExtraMargin(id);
  if (extra < 0) return TRUE;
  RECT rect{};
  if (dropList) GetWindowRect(dropList, &rect);
  const int width = rect.right - rect.left;
  int margin = ClipTestMargin(kClipListItem);
  // The list item margin includes room for a vertical scroll bar, which is given back when the
  // list has none. With a bar 17 pixels wide the margin falls from 23 to 6; a list 200 wide with
  // 20 extra then has 174 available and takes texts up to 165.
  if (!dropList || !(GetWindowLongW(dropList, GWL_STYLE) & WS_VSCROLL)) margin -= GetSystemMetrics(SM_CXVSCROLL);
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(combo, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  return TextFitsWidth(width, size.cx, margin, extra);
}
