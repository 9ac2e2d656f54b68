// "Dlg_MyTab_Setting" (template 820), opened by the My Tab page's setting button: the offered
// groups page by page on the left, the two My Tab columns on the right; OK stores the columns
// as the arrangement and the page rebuilds its content.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "modules.h"
#include "mytabhosting.h"
#include "mytabpage.h"
#include "mytabservices.h"
#include "mytabstorage.h"
#include "osversionclass.h"
#include "rangegetters.h"
#include "winformat.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

constexpr int kTemplate = 820;
constexpr int kPages = 843, kOffered = 822, kMyTabTab = 844, kLeft = 824, kRight = 826;
constexpr int kAddLeft = 827, kAddRight = 828, kRemove = 829, kUp = 830, kDown = 831, kOther = 838;
constexpr int kOfferedFrame = 851, kColumnsFrame = 852;
constexpr int kColumnLabels[] = {823, 845, 825, 846};
constexpr int kFrameControls[] = {823, 824, 845, 825, 826, 846};
constexpr int kOfferedFrameControls[] = {kOffered};
constexpr int kName = 833, kDefault = 1032;
constexpr int kItemHeight = 13;
constexpr DWORD kDialogHelp = 210;
constexpr int kIconMyTab = 920, kMarkLeft = 925, kMarkRight = 926;
constexpr int kNameChars = 30;
constexpr int kZoomLeader = 1178;
constexpr LPCWSTR kFrameProcProp = u"QxvMyTabFrameProc";

// The arrow buttons and the icon each shows before its caption (0: the caption alone).
struct ArrowButton {
  int id;
  int icon;
};
constexpr ArrowButton kArrowButtons[] = {
    {kUp, 921}, {kAddLeft, 922}, {kAddRight, 922}, {kDown, 922}, {kOther, 923}, {kRemove, 0},
};

const DWORD kHelp[] = {811, 201, 821, 211, 822, 211, 843, 220, 827, 212, 828, 213, 844, 221, 823, 214,
                       824, 214, 845, 214, 825, 215, 826, 215, 846, 215, 830, 216, 831, 217, 838, 218,
                       829, 219, 1032, 9510, 0, 0};

struct SettingState {
  PageContext* context = nullptr;
  int32_t* available = nullptr;  // the dialog's own available list
  std::vector<int> pages;        // the template ids of the tabs of 843
  HIMAGELIST images = nullptr;
  HICON marks[2] = {};
  ~SettingState() {
    if (available) LocalFree(available);
    if (images) ImageList_Destroy(images);
    for (HICON icon : marks)
      if (icon) DestroyIcon(icon);
  }
};

// A control of the dialog, wherever it lies: in one of the two frames or on the dialog itself.
HWND SettingControl(HWND dialog, int id) {
  for (int frameId : {kColumnsFrame, kOfferedFrame})
    if (HWND frame = GetDlgItem(dialog, frameId))
      if (HWND inFrame = GetDlgItem(frame, id)) return inFrame;
  return GetDlgItem(dialog, id);
}

SettingState* StateOf(HWND dialog) { return reinterpret_cast<SettingState*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

std::u16string WithoutAmpersands(LPCWSTR text) {
  std::u16string out;
  for (; text && *text; ++text)
    if (*text != u'&') out.push_back(*text);
  return out;
}

// The row of the hostable pages' tables whose first control id is `id`, with its table.
const DispStringRow* RowLedBy(int id, const DispStringRow** tableOut = nullptr) {
  for (const HostedPageRow* page = HostedPageTable(); page->templateId; ++page)
    for (const DispStringRow* row = page->texts; row && row->ids[0]; ++row)
      if (row->ids[0] == id) {
        if (tableOut) *tableOut = page->texts;
        return row;
      }
  return nullptr;
}

std::u16string Join(const std::u16string& a, const std::u16string& b) {
  WCHAR buffer[1024] = {};
  wsprintfW(buffer, u"%s, %s", a.c_str(), b.c_str());
  return buffer;
}

}  // namespace

// The name a group is shown by: its leader's display text; the zoom group with the model's zoom
// range filled in; the date/time groups with the names of the rows that follow them.
std::u16string MyTabGroupName(int leader) {
  const DispStringRow* table = nullptr;
  const DispStringRow* row = RowLedBy(leader, &table);
  if (!row) return std::u16string();
  std::u16string name = WithoutAmpersands(row->text);
  if (leader == kZoomLeader) {
    WCHAR buffer[256] = {};
    wsprintfW(buffer, name.c_str(), static_cast<int>(GetZoomMin()), static_cast<int>(GetZoomMax()));
    return buffer;
  }
  const DispStringRow* next = row + 1;
  if (leader == 2113 && next->ids[0] == 2114) return Join(name, WithoutAmpersands(next->text));
  if (leader == 2629 && next->ids[0] == 2113 && next[1].ids[0] == 2114)
    return Join(Join(name, WithoutAmpersands(next->text)), WithoutAmpersands(next[1].text));
  return name;
}

namespace {

LRESULT AddEntry(HWND list, int leader) {
  const std::u16string name = MyTabGroupName(leader);
  const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  if (at >= 0) SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), leader);
  return at;
}

int EntryLeader(HWND list, LRESULT index) {
  return static_cast<int>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

bool ListHolds(HWND list, int leader) {
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (EntryLeader(list, i) == leader) return true;
  return false;
}

// The offered groups of the page selected in 843.
void FillOffered(HWND dialog, SettingState* state) {
  HWND list = SettingControl(dialog, kOffered);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const int tab = TabCtrl_GetCurSel(GetDlgItem(dialog, kPages));
  if (tab < 0 || tab >= static_cast<int>(state->pages.size())) return;
  const int page = state->pages[static_cast<size_t>(tab)];
  for (const int32_t* p = state->available; p && *p;) {
    const int id = *p++;
    while (*p && *p != -2) {
      const int32_t leader = *p;
      while (*p > 0) ++p;
      if (id == page) AddEntry(list, leader);
      if (*p == -1) ++p;
    }
    if (*p == -2) ++p;
  }
  if (SendMessageW(list, LB_GETCOUNT, 0, 0) > 0) SendMessageW(list, LB_SETCURSEL, 0, 0);
}

void FillColumns(HWND dialog, const std::vector<int32_t>& arrangement) {
  HWND left = SettingControl(dialog, kLeft), right = SettingControl(dialog, kRight);
  SendMessageW(left, LB_RESETCONTENT, 0, 0);
  SendMessageW(right, LB_RESETCONTENT, 0, 0);
  HWND column = left;
  for (int32_t id : arrangement) {
    if (id == 0) break;
    if (id == -1) {
      column = right;
      continue;
    }
    AddEntry(column, id);
  }
}

void FillTabs(HWND dialog, SettingState* state) {
  HWND tabs = GetDlgItem(dialog, kPages);
  for (const int32_t* p = state->available; p && *p;) {
    const int page = *p++;
    while (*p && *p != -2) ++p;
    if (*p == -2) ++p;
    const DispStringRow* row = nullptr;
    if (const HostedPageRow* hosted = FindHostedPage(page))
      for (const DispStringRow* r = hosted->texts; r && r->ids[0]; ++r)
        if (r->ids[0] == page) {
          row = r;
          break;
        }
    std::u16string title = row ? WithoutAmpersands(row->text) : std::u16string();
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = title.data();
    SendMessageW(tabs, TCM_INSERTITEMW, state->pages.size(), reinterpret_cast<LPARAM>(&item));
    state->pages.push_back(page);
  }
  HWND mine = GetDlgItem(dialog, kMyTabTab);
  state->images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
  if (HICON icon = static_cast<HICON>(LoadImageW(GetDlgResInst(), MAKEINTRESOURCEW(kIconMyTab), IMAGE_ICON, 16, 16, 0))) {
    ImageList_AddIcon(state->images, icon);
    DestroyIcon(icon);
  }
  SendMessageW(mine, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(state->images));
  const DispStringRow* title = FindDispStringRow(g_Disp_Property_MT1, "Prop_MyTab1");
  std::u16string text = title ? WithoutAmpersands(title->text) : std::u16string(u"My Tab");
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = text.data();
  item.iImage = 0;
  SendMessageW(mine, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// Moves the selected entry of `from` to `to` (or within one list by `delta`).
void MoveSettingListItem(HWND dialog, int from, int to, int delta) {
  HWND source = SettingControl(dialog, from), target = SettingControl(dialog, to);
  const LRESULT selected = SendMessageW(source, LB_GETCURSEL, 0, 0);
  if (selected < 0) return;
  const int leader = EntryLeader(source, selected);
  HWND offered = SettingControl(dialog, kOffered);
  if (from == kOffered) {
    const LRESULT count = SendMessageW(source, LB_GETCOUNT, 0, 0);
    if (selected + 1 < count) SendMessageW(source, LB_SETCURSEL, static_cast<WPARAM>(selected + 1), 0);
    if (ListHolds(SettingControl(dialog, kLeft), leader) || ListHolds(SettingControl(dialog, kRight), leader)) {
      InvalidateRect(offered, nullptr, TRUE);
      return;
    }
    const LRESULT at = AddEntry(target, leader);
    SendMessageW(target, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    SendMessageW(SettingControl(dialog, to == kLeft ? kRight : kLeft), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  } else if (to == kOffered) {
    SendMessageW(source, LB_DELETESTRING, static_cast<WPARAM>(selected), 0);
    const LRESULT count = SendMessageW(source, LB_GETCOUNT, 0, 0);
    if (count > 0) SendMessageW(source, LB_SETCURSEL, static_cast<WPARAM>(std::min(selected, count - 1)), 0);
  } else if (from != to) {
    SendMessageW(source, LB_DELETESTRING, static_cast<WPARAM>(selected), 0);
    const LRESULT at = AddEntry(target, leader);
    SendMessageW(target, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    SendMessageW(source, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  } else {
    const LRESULT count = SendMessageW(source, LB_GETCOUNT, 0, 0);
    const LRESULT moved = selected + delta;
    if (moved < 0 || moved >= count) return;
    SendMessageW(source, LB_DELETESTRING, static_cast<WPARAM>(selected), 0);
    const std::u16string name = MyTabGroupName(leader);
    SendMessageW(source, LB_INSERTSTRING, static_cast<WPARAM>(moved), reinterpret_cast<LPARAM>(name.c_str()));
    SendMessageW(source, LB_SETITEMDATA, static_cast<WPARAM>(moved), leader);
    SendMessageW(source, LB_SETCURSEL, static_cast<WPARAM>(moved), 0);
  }
  InvalidateRect(offered, nullptr, TRUE);
}

std::vector<int32_t> ColumnsAsArrangement(HWND dialog) {
  std::vector<int32_t> out;
  for (int id : {kLeft, kRight}) {
    HWND list = SettingControl(dialog, id);
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) out.push_back(EntryLeader(list, i));
    out.push_back(id == kLeft ? -1 : 0);
  }
  return out;
}

void DrawOffered(HWND dialog, SettingState* state, const DRAWITEMSTRUCT* item) {
  if (item->itemID == static_cast<UINT>(-1)) return;
  HWND list = item->hwndItem;
  const int leader = EntryLeader(list, item->itemID);
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const int mark = ListHolds(SettingControl(dialog, kLeft), leader) ? 0 : ListHolds(SettingControl(dialog, kRight), leader) ? 1 : -1;
  if (mark >= 0) {
    if (!state->marks[mark])
      state->marks[mark] = static_cast<HICON>(
          LoadImageW(GetDlgResInst(), MAKEINTRESOURCEW(mark ? kMarkRight : kMarkLeft), IMAGE_ICON, 16, 16, 0));
    if (state->marks[mark])
      DrawIconEx(item->hDC, item->rcItem.left, item->rcItem.top, state->marks[mark], 16, kItemHeight, 0, nullptr,
                 DI_NORMAL);
  }
  WCHAR text[256] = {};
  SendMessageW(list, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
  RECT r = item->rcItem;
  r.left += 16;
  SetBkMode(item->hDC, TRANSPARENT);
  SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT
                                      : (item->itemState & ODS_DISABLED) ? COLOR_GRAYTEXT
                                                                         : COLOR_WINDOWTEXT));
  DrawTextW(item->hDC, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

BOOL Command(HWND dialog, SettingState* state, WPARAM wParam) {
  const int id = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  if ((id == kLeft || id == kRight) && code == LBN_SELCHANGE) {
    if (SendMessageW(SettingControl(dialog, id), LB_GETCURSEL, 0, 0) >= 0)
      SendMessageW(SettingControl(dialog, id == kLeft ? kRight : kLeft), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return TRUE;
  }
  if ((id == kLeft || id == kRight) && code == LBN_SETFOCUS) {
    HWND list = SettingControl(dialog, id);
    if (SendMessageW(list, LB_GETCURSEL, 0, 0) < 0 && SendMessageW(list, LB_GETCOUNT, 0, 0) > 0) {
      SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(std::max<LRESULT>(0, SendMessageW(list, LB_GETCARETINDEX, 0, 0))), 0);
      SendMessageW(SettingControl(dialog, id == kLeft ? kRight : kLeft), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case kAddLeft: MoveSettingListItem(dialog, kOffered, kLeft, 0); return TRUE;
    case kAddRight: MoveSettingListItem(dialog, kOffered, kRight, 0); return TRUE;
    case kRemove:
      MoveSettingListItem(dialog, kLeft, kOffered, 0);
      MoveSettingListItem(dialog, kRight, kOffered, 0);
      return TRUE;
    case kUp:
      MoveSettingListItem(dialog, kLeft, kLeft, -1);
      MoveSettingListItem(dialog, kRight, kRight, -1);
      return TRUE;
    case kDown:
      MoveSettingListItem(dialog, kLeft, kLeft, 1);
      MoveSettingListItem(dialog, kRight, kRight, 1);
      return TRUE;
    case kOther: {
      const LRESULT before = SendMessageW(SettingControl(dialog, kRight), LB_GETCOUNT, 0, 0);
      MoveSettingListItem(dialog, kLeft, kRight, 0);
      const bool moved = SendMessageW(SettingControl(dialog, kRight), LB_GETCOUNT, 0, 0) != before;
      if (!moved) MoveSettingListItem(dialog, kRight, kLeft, 0);
      SetFocus(SettingControl(dialog, moved ? kRight : kLeft));
      return TRUE;
    }
    case kDefault: {
      std::vector<int32_t> defaults;
      if (LoadModelDefaultMyTabArrangement(&defaults)) {
        // Only groups the model offers, as a stored arrangement is read.
        std::vector<int32_t> bounded(defaults.size() + 2, 0);
        CopyStoredArrangement(reinterpret_cast<const BYTE*>(defaults.data()),
                              static_cast<DWORD>(defaults.size() * sizeof(int32_t)), state->available, bounded.data(),
                              static_cast<int>(bounded.size()));
        FillColumns(dialog, bounded);
      }
      InvalidateRect(SettingControl(dialog, kOffered), nullptr, TRUE);
      return TRUE;
    }
    case IDOK: {
      MyTabContext* tab = GetMyTabContext(dialog, state->context);
      const std::vector<int32_t> columns = ColumnsAsArrangement(dialog);
      if (tab && tab->pArrangement && tab->nArrangementRoom >= 2) {
        CopyStoredArrangement(reinterpret_cast<const BYTE*>(columns.data()),
                              static_cast<DWORD>(columns.size() * sizeof(int32_t)),
                              static_cast<const int32_t*>(tab->pAvailableList), tab->pArrangement,
                              tab->nArrangementRoom);
        SaveMyTabArrangement(state->context);
      }
      EndDialog(dialog, 1);
      return TRUE;
    }
    case IDCANCEL: EndDialog(dialog, 2); return TRUE;
    case IDHELP: ShowDriverHelp(dialog, HELP_CONTEXT, kDialogHelp); return TRUE;
    default: return FALSE;
  }
}

// The frames hold the lists and labels as their own children, so the controls' notifications,
// the owner drawing of 822 and the colour questions of the labels reach a frame: it hands them
// on to the dialog. A colour question the dialog leaves unanswered gets the frame's own answer.
bool IsHandedOn(UINT message) {
  return message == WM_COMMAND || message == WM_DRAWITEM || message == WM_MEASUREITEM ||
         (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

LRESULT CALLBACK FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto previous = reinterpret_cast<WNDPROC>(GetPropW(frame, kFrameProcProp));
  if (IsHandedOn(message))
    if (HWND dialog = GetParent(frame)) {
      const LRESULT answer = SendMessageW(dialog, message, wParam, lParam);
      if (answer || message < WM_CTLCOLORMSGBOX || message > WM_CTLCOLORSTATIC) return answer;
    }
  return previous ? CallWindowProcW(previous, frame, message, wParam, lParam)
                  : DefWindowProcW(frame, message, wParam, lParam);
}

// Makes the controls children of the frame at the same place on the screen, and subclasses the
// frame so that what they send reaches the dialog. The frame becomes a control parent, so the
// keyboard still tabs through its controls.
template <size_t N>
void MoveIntoFrame(HWND dialog, int frameId, const int (&ids)[N]) {
  HWND frame = GetDlgItem(dialog, frameId);
  if (!frame) return;
  for (int id : ids) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) continue;
    RECT r{};
    GetWindowRect(control, &r);
    SetParent(control, frame);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SetWindowLongPtrW(frame, GWL_EXSTYLE, GetWindowLongPtrW(frame, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
  SetPropW(frame, kFrameProcProp,
           reinterpret_cast<HANDLE>(SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FrameProc))));
}

void ReleaseFrame(HWND dialog, int frameId) {
  HWND frame = GetDlgItem(dialog, frameId);
  if (!frame || !GetPropW(frame, kFrameProcProp)) return;
  SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RemovePropW(frame, kFrameProcProp)));
}

// Static labels, on the dialog and in the frames, let the dialog face show through.
INT_PTR LabelColours(HDC dc, HWND control) {
  WCHAR cls[16] = {};
  if (!control || !GetClassNameW(control, cls, 16) || lstrcmpiW(cls, u"Static") != 0) return FALSE;
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
}

int ArrowIcon(UINT id, bool* known) {
  for (const ArrowButton& button : kArrowButtons)
    if (static_cast<UINT>(button.id) == id) {
      *known = true;
      return button.icon;
    }
  *known = false;
  return 0;
}

// From Windows XP on the arrow buttons are custom-drawn: icon and caption at the prepaint stage.
BOOL ArrowCustomDraw(HWND dialog, const NMCUSTOMDRAW* draw) {
  bool known = false;
  const int icon = ArrowIcon(static_cast<UINT>(draw->hdr.idFrom), &known);
  // The remove button shows its caption alone: from Windows XP on the button draws it itself.
  if (!known || !icon || draw->dwDrawStage != CDDS_PREPAINT) return FALSE;
  DrawMyTabIconButton(draw->hdr.hwndFrom, draw->hdc, draw->rc, (draw->uItemState & CDIS_SELECTED) != 0,
                      (draw->uItemState & CDIS_FOCUS) != 0, icon);
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, CDRF_SKIPDEFAULT);
  return TRUE;
}

bool IsUnder(HWND window, POINT screen) {
  RECT r{};
  return window && IsWindowVisible(window) && GetWindowRect(window, &r) && PtInRect(&r, screen);
}

void ShowSettingHelp(HWND dialog, HWND hit, POINT screen, UINT command) {
  ShowDriverHelp(MyTabSettingHelpWindow(dialog, hit, screen), command, reinterpret_cast<ULONG_PTR>(kHelp));
}

}  // namespace

INT_PTR CALLBACK MyTabSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  SettingState* state = StateOf(dialog);
  switch (message) {
    case WM_INITDIALOG: {
      auto owned = std::make_unique<SettingState>();
      owned->context = reinterpret_cast<PageContext*>(lParam);
      owned->available = BuildMyTabControlList(owned->context, nullptr);
      state = owned.release();
      SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
      ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
      ReplaceDlgDispString(dialog, g_Disp_Dlg_MyTab_Setting);
      if (GetOSVersionClass() > 1)
        for (int id : {kAddLeft, kAddRight, kUp, kDown, kOther})
          if (HWND button = GetDlgItem(dialog, id)) {
            const LONG_PTR style = GetWindowLongPtrW(button, GWL_STYLE);
            SetWindowLongPtrW(button, GWL_STYLE, (style & ~static_cast<LONG_PTR>(0x0F)) | BS_PUSHBUTTON);
          }
      MoveIntoFrame(dialog, kColumnsFrame, kFrameControls);
      MoveIntoFrame(dialog, kOfferedFrame, kOfferedFrameControls);
      FillTabs(dialog, state);
      FillOffered(dialog, state);
      std::vector<int32_t> current{-1, 0};
      if (MyTabContext* tab = GetMyTabContext(dialog, state->context); tab && tab->pArrangement)
        current.assign(tab->pArrangement, tab->pArrangement + tab->nArrangementRoom);
      FillColumns(dialog, current);
      SendDlgItemMessageW(dialog, kName, CB_LIMITTEXT, kNameChars, 0);
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (!item || item->CtlID != kOffered) return FALSE;
      item->itemHeight = kItemHeight;
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!state || !item) return FALSE;
      if (item->CtlID == kOffered) {
        DrawOffered(dialog, state, item);
        return TRUE;
      }
      // Before Windows XP the arrow buttons are owner-drawn, the same way.
      bool known = false;
      const int icon = ArrowIcon(item->CtlID, &known);
      if (!known || item->CtlType != ODT_BUTTON) return FALSE;
      DrawMyTabIconButton(item->hwndItem, item->hDC, item->rcItem, (item->itemState & ODS_SELECTED) != 0,
                          (item->itemState & ODS_FOCUS) != 0, icon);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC: return LabelColours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header) return FALSE;
      if (state && header->idFrom == kPages && header->code == static_cast<UINT>(TCN_SELCHANGE))
        FillOffered(dialog, state);
      if (header->code == static_cast<UINT>(NM_CUSTOMDRAW))
        return ArrowCustomDraw(dialog, reinterpret_cast<const NMCUSTOMDRAW*>(lParam));
      return FALSE;
    }
    case WM_COMMAND: return state ? Command(dialog, state, wParam) : FALSE;
    case WM_HELP:
      if (const auto* info = reinterpret_cast<const HELPINFO*>(lParam))
        ShowSettingHelp(dialog, static_cast<HWND>(info->hItemHandle), info->MousePos, HELP_WM_HELP);
      return TRUE;
    case WM_CONTEXTMENU:
      ShowSettingHelp(dialog, reinterpret_cast<HWND>(wParam),
                      POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))},
                      HELP_CONTEXTMENU);
      return TRUE;
    case WM_DESTROY:
      ReleaseFrame(dialog, kColumnsFrame);
      ReleaseFrame(dialog, kOfferedFrame);
      delete state;
      SetWindowLongPtrW(dialog, DWLP_USER, 0);
      return FALSE;
    default: return FALSE;
  }
}

HWND MyTabSettingHelpWindow(HWND dialog, HWND hit, POINT screen) {
  // The frame of the offered groups holds their list alone: its help is the list's.
  if (HWND offeredFrame = GetDlgItem(dialog, kOfferedFrame); hit && hit == offeredFrame)
    if (HWND offered = SettingControl(dialog, kOffered)) return offered;
  if (screen.x == -1 && screen.y == -1) return hit;
  HWND frame = GetDlgItem(dialog, kColumnsFrame);
  if (hit == frame || (hit == dialog && IsUnder(frame, screen))) {
    for (int id : kFrameControls)
      if (HWND control = SettingControl(dialog, id); IsUnder(control, screen)) return control;
    return frame;
  }
  if (hit && hit == GetDlgItem(dialog, kMyTabTab)) {
    for (int id : kColumnLabels)
      if (HWND label = SettingControl(dialog, id); IsUnder(label, screen)) return label;
  }
  return hit;
}

int RunMyTabSettingDialog(HWND page, PageContext* context) {
  if (!GetMyTabContext(page, context)) return 0;
  SetPopupActive(context, 1);
  const INT_PTR result = MyDialogBox(GetDlgResInst(), page, kTemplate, MyTabSettingDlgProc, reinterpret_cast<LPARAM>(context));
  SetPopupActive(context, 0);
  if (result != 1) return 0;
  RebuildMyTab(page, context, TRUE, FALSE);
  return 1;
}
