// Test support: what a dialog procedure expects a template control to be, checked against the
// parsed template item, and the room a control leaves for its text as the window layer draws it.
#pragma once

#include <cstdio>
#include <string>

#include "commctrl.h"
#include "dialog_internal.h"
#include "windows.h"
#include "wingdi.h"
#include "winuser.h"

enum Kind {
  Text,          // static text (labels, range labels, values)
  Edit,          // single-line edit
  Password,      // edit with a password mask
  MultiEdit,     // multi-line edit
  UpDown,        // up-down control
  DropList,      // combo box with a drop-down list
  OwnerList,     // owner-drawn drop-list combo box (fixed item height)
  Check,         // check box
  Radio,         // radio button
  Group,         // group box
  Push,          // push button
  Picture,       // owner-drawn static (pictures, hint icon, info icons)
  List,          // list box
  TabList,       // list box with tab stops
  OwnerListBox,  // owner-drawn list box (fixed item height, with strings)
  Report,        // list view in report view
  OwnerReport,   // report list view with owner-drawn rows
  Tabs,          // tab control
  Progress,      // progress bar
  Trackbar,      // trackbar
  Any,           // present, of a kind the dialog does not depend on
};

inline std::u16string LowerClass(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = (char16_t)(c - u'A' + u'a');
  return s;
}

inline std::u16string ClassOf(const qxvu::DialogItem& it) {
  return LowerClass(it.cls.isId ? qxvu::ClassForOrdinal(it.cls.id) : it.cls.name);
}

// "" when the item is of the kind, else what it is instead.
inline std::string KindProblem(const qxvu::DialogItem& it, Kind kind) {
  const std::u16string cls = ClassOf(it);
  const DWORD s = it.style, button = s & BS_TYPEMASK, stat = s & SS_TYPEMASK;
  auto is = [&](const char16_t* c, bool styleOk) { return cls == c && styleOk; };
  bool ok = false;
  switch (kind) {
    case Text: ok = is(u"static", stat != SS_OWNERDRAW); break;
    case Edit: ok = is(u"edit", !(s & (ES_PASSWORD | ES_MULTILINE))); break;
    case Password: ok = is(u"edit", (s & ES_PASSWORD) != 0); break;
    case MultiEdit: ok = is(u"edit", (s & ES_MULTILINE) != 0); break;
    case UpDown: ok = is(u"msctls_updown32", true); break;
    case DropList: ok = is(u"combobox", (s & 3) == CBS_DROPDOWNLIST && !(s & CBS_OWNERDRAWFIXED)); break;
    case OwnerList: ok = is(u"combobox", (s & 3) == CBS_DROPDOWNLIST && (s & CBS_OWNERDRAWFIXED)); break;
    case Check: ok = is(u"button", button == BS_AUTOCHECKBOX || button == BS_CHECKBOX); break;
    case Radio: ok = is(u"button", button == BS_AUTORADIOBUTTON || button == BS_RADIOBUTTON); break;
    case Group: ok = is(u"button", button == BS_GROUPBOX); break;
    case Push: ok = is(u"button", button == BS_PUSHBUTTON || button == BS_DEFPUSHBUTTON); break;
    case Picture: ok = is(u"static", stat == SS_OWNERDRAW); break;
    case List: ok = is(u"listbox", true); break;
    case TabList: ok = is(u"listbox", (s & LBS_USETABSTOPS) != 0); break;
    case OwnerListBox: ok = is(u"listbox", (s & LBS_OWNERDRAWFIXED) && (s & LBS_HASSTRINGS)); break;
    case Report: ok = is(u"syslistview32", (s & LVS_TYPEMASK) == LVS_REPORT); break;
    case OwnerReport:
      ok = is(u"syslistview32", (s & LVS_TYPEMASK) == LVS_REPORT && (s & LVS_OWNERDRAWFIXED));
      break;
    case Tabs: ok = is(u"systabcontrol32", true); break;
    case Progress: ok = is(u"msctls_progress32", true); break;
    case Trackbar: ok = is(u"msctls_trackbar32", true); break;
    case Any: ok = true; break;
  }
  if (ok) return "";
  char buf[160];
  std::snprintf(buf, sizeof buf, "kind %d expected, found class %s style 0x%08x", (int)kind,
                std::string(cls.begin(), cls.end()).c_str(), (unsigned)s);
  return buf;
}

// Why the text of a control does not fit it as the window layer draws it, or "": the text is
// measured in the control's own font. A static wraps its words within its width; a check box or
// radio button keeps 17 pixels for its box, a push button its frame, a group box the gap of its
// title; single-line controls must be as tall as a line.
inline std::string TextFitProblem(HWND control, const std::u16string& text) {
  if (text.empty() || !IsWindow(control)) return "";
  WCHAR cls[32] = {};
  GetClassNameW(control, cls, 32);
  const std::u16string c = LowerClass(cls);
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  RECT rc;
  GetClientRect(control, &rc);
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageW(control, WM_GETFONT, 0, 0));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), (int)text.size(), &size);
  int room = rc.right;
  bool wraps = false;
  if (c == u"button") {
    const DWORD type = style & BS_TYPEMASK;
    if (type == BS_GROUPBOX) room -= 14;
    else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) room -= 6;
    else room -= 17;
    wraps = (style & BS_MULTILINE) != 0;
  } else if (c == u"static") {
    const DWORD type = style & SS_TYPEMASK;
    wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
  }
  std::string why;
  char buf[200];
  if (wraps) {
    RECT need{0, 0, room, 0};
    DrawTextW(dc, text.c_str(), (int)text.size(), &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    if (need.right > room || need.bottom > rc.bottom) {
      std::snprintf(buf, sizeof buf, "needs %ldx%ld pixels, has %dx%ld", (long)need.right, (long)need.bottom, room,
                    (long)rc.bottom);
      why = buf;
    }
  } else if (size.cx > room || tm.tmHeight > rc.bottom) {
    std::snprintf(buf, sizeof buf, "needs %ldx%ld pixels, has %dx%ld", (long)size.cx, (long)tm.tmHeight, room,
                  (long)rc.bottom);
    why = buf;
  }
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return why;
}
