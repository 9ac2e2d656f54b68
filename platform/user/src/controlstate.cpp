// A control described as a user would read it off the screen: id, class, text, what it holds
// or shows selected, whether it is enabled and shown; and whether its caption fitted.
#include "managerlock.h"
#include "qxvui.h"

#include "dialog_internal.h"

namespace {

using qxvu::ClassIs;

// Expects a type already masked with BS_TYPEMASK. Push buttons and group boxes fall outside, so
// StateOf gives them no check state.
bool IsCheckOrRadio(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
         type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// The second number is an index, not a count: a list with three entries and the first chosen reads
// " items 3 selected 0", and with none chosen -1 stands there.
std::string Items(LRESULT count, LRESULT selected) {
  return " items " + std::to_string((long long)count) + " selected " + std::to_string((long long)selected);
}

// The entries of a list view whose check box is ticked, as " checked 0,3" (nothing when none).
std::string CheckedEntries(HWND lv, int count) {
  // Without this extended style the state images are not check boxes, so an entry showing image 2
  // must not be read as ticked.
  if (!(SendMessageW(lv, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES)) return "";
  std::string list;
  for (int i = 0; i < count; ++i) {
    UINT state = (UINT)SendMessageW(lv, LVM_GETITEMSTATE, (WPARAM)i, LVIS_STATEIMAGEMASK);
    // State image 1 is the empty box and 2 the ticked one.
    if ((state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2)) list += (list.empty() ? "" : ",") + std::to_string(i);
  }
  return list.empty() ? "" : " checked " + list;
}

// Each non-empty answer starts with a space, because DescribeControl appends it straight after the
// closing quote of the caption.
std::string StateOf(HWND c, DWORD style) {
  if (ClassIs(c, u"Button")) {
    if (!IsCheckOrRadio(style & BS_TYPEMASK)) return "";
    LRESULT check = SendMessageW(c, BM_GETCHECK, 0, 0);
    return check == BST_CHECKED ? " checked" : check == BST_INDETERMINATE ? " indeterminate" : " unchecked";
  }
  if (ClassIs(c, u"ComboBox"))
    return Items(SendMessageW(c, CB_GETCOUNT, 0, 0), SendMessageW(c, CB_GETCURSEL, 0, 0));
  if (ClassIs(c, u"ListBox"))
    return Items(SendMessageW(c, LB_GETCOUNT, 0, 0), SendMessageW(c, LB_GETCURSEL, 0, 0));
  if (ClassIs(c, WC_LISTVIEWW)) {
    int count = (int)SendMessageW(c, LVM_GETITEMCOUNT, 0, 0);
    // Searching from -1 includes item 0 and stops at the lowest selected entry; further selected
    // entries are not reported.
    return Items(count, SendMessageW(c, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED)) + CheckedEntries(c, count);
  }
  if (ClassIs(c, WC_TABCONTROLW))
    return Items(SendMessageW(c, TCM_GETITEMCOUNT, 0, 0), SendMessageW(c, TCM_GETCURSEL, 0, 0));
  if (ClassIs(c, u"msctls_updown32")) return " position " + std::to_string((int)SendMessageW(c, UDM_GETPOS32, 0, 0));
  if (ClassIs(c, u"msctls_trackbar32")) return " position " + std::to_string((int)SendMessageW(c, TBM_GETPOS, 0, 0));
  if (ClassIs(c, u"msctls_progress32")) return " position " + std::to_string((int)SendMessageW(c, PBM_GETPOS, 0, 0));
  return "";
}

}  // namespace

namespace qxvui {

// A ticked box might read: control 5 Button "Wrap" checked enabled. Only the control's own style
// bits count, so one inside a hidden parent is not called hidden.
std::string DescribeControl(HWND c) { QXVU_LOCKED;
  if (!IsWindow(c)) return "control (gone)";
  WCHAR cls[64] = {};
  GetClassNameW(c, cls, 64);
  const DWORD style = (DWORD)GetWindowLongW(c, GWL_STYLE);
  std::string line = "control " + std::to_string(GetDlgCtrlID(c)) + " " + Utf16ToUtf8(cls) + " \"" +
                     Utf16ToUtf8(TextOf(c)) + "\"" + StateOf(c, style);
  line += (style & WS_DISABLED) ? " disabled" : " enabled";
  if (!(style & WS_VISIBLE)) line += " hidden";
  int need = 0, have = 0;
  // A caption needing 80 where 60 is available adds " clipped 80>60".
  if (!CaptionFits(c, &need, &have)) line += " clipped " + std::to_string(need) + ">" + std::to_string(have);
  return line;
}

// A negative captionNeed means there is no measurement; that counts as fitting, with both numbers
// zero. Either pointer may be null, and an exact fit is still a fit.
bool CaptionFits(HWND c, int* need, int* have) { QXVU_LOCKED;
  qxvu::Wnd* w = qxvu::Find(c);
  if (!w || w->captionNeed < 0) {
    if (need) *need = 0;
    if (have) *have = 0;
    return true;
  }
  if (need) *need = w->captionNeed;
  if (have) *have = w->captionHave;
  return w->captionNeed <= w->captionHave;
}

}  // namespace qxvui
