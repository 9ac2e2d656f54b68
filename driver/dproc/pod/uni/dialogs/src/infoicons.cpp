// Placing, drawing and tool tips of the info icons, and the composition of the page hints.
#include "infoicons.h"

#include <cstring>

#include "attach.h"
#include "commctrl.h"
#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "dlgutils.h"
#include "exportdecl.h"
#include "featurerecord.h"
#include "messagetables.h"
#include "modules.h"
#include "ownerdraw.h"
#include "qxvlibws_ids.h"
#include "qxvlibws_ids_dialogs.h"
#include "qxvlibws_ids_pages.h"
#include "wstr.h"

namespace {

// Each hook may be null until SetDialogServiceHooks fills it, so every use below tests the pointer
// first and falls back to the plain dialog behaviour or to no hint.
DialogServiceHooks g_hooks{};

// A "HintStr" entry as a line of the hint text, the whole text kept within `bound` characters.
bool AddHintLine(LPWSTR text, int bound, int entry) {
  WCHAR line[MESSAGE_TABLE_STRIDE] = {};
  CopyMessageEntry(GetHintStrTable(), entry, line, MESSAGE_TABLE_STRIDE);
  if (!line[0]) return false;
  // The count passed on includes the terminator, so a bound of 290 becomes 291. The bound covers
  // the whole text, not this line alone.
  AppendTextLine(text, bound + 1, line);
  return true;
}

bool HintEntryEmpty(int entry) {
  WCHAR line[MESSAGE_TABLE_STRIDE] = {};
  CopyMessageEntry(GetHintStrTable(), entry, line, MESSAGE_TABLE_STRIDE);
  return line[0] == 0;
}

int HintEntryLength(int entry) {
  WCHAR line[MESSAGE_TABLE_STRIDE] = {};
  CopyMessageEntry(GetHintStrTable(), entry, line, MESSAGE_TABLE_STRIDE);
  return lstrlenW(line);
}

// Writes the entry straight into its own control, past the composed hint text. The size is given
// in bytes, as in ShowHintText. An empty entry passes an empty string.
void SetHintPair(HWND dialog, int textId, int imageId, int entry) {
  WCHAR line[MESSAGE_TABLE_STRIDE] = {};
  CopyMessageEntry(GetHintStrTable(), entry, line, MESSAGE_TABLE_STRIDE);
  (void)imageId;
  SetDlgItemTextFromIdOrText(dialog, textId, reinterpret_cast<ULONG_PTR>(line), sizeof line, 0);
}

// A caller that also needs the text passes its own buffer, as the file name check does; otherwise
// a local one is used. Buffers start zeroed, so a control that yields no text counts as empty.
bool EditEmpty(HWND dialog, int id, WCHAR* buffer = nullptr, int count = 0) {
  WCHAR local[260] = {};
  if (!buffer) buffer = local, count = 260;
  GetDlgItemTextW(dialog, id, buffer, count);
  return buffer[0] == 0;
}

const FeatureRecord* Record() { return DialogRecord(); }

}  // namespace

// Copies the whole struct, so a hook left null in the new set is switched off even if it was set
// before.
void SetDialogServiceHooks(const DialogServiceHooks& hooks) { g_hooks = hooks; }
const DialogServiceHooks& GetDialogServiceHooks() { return g_hooks; }

// Remembers where the icons stand, in client coordinates of the dialog. It must run before
// DrawInfoIcon hides an icon: hiding shrinks the control to nothing, and storing after that would
// save an empty rectangle. A row whose control is missing keeps its old rectangle; a zero
// controlId ends the table.
void StoreInfoIconRects(HWND dialog, InfoIconEntry* table) {
  for (InfoIconEntry* e = table; e && e->controlId; ++e) {
    HWND control = GetDlgItem(dialog, e->controlId);
    if (!control) continue;
    RECT r;
    GetWindowRect(control, &r);
    RectScreenToClient(dialog, &r);
    e->rect = r;
  }
}

// TRUE means that the control is one of the table's icons, not that something was painted: an icon
// that is not shown is collapsed and still gives TRUE.
BOOL DrawInfoIconItem(HWND dialog, const DRAWITEMSTRUCT* item) {
  if (!item || !FindInfoIconRow(GetInfoIconTable(), static_cast<LONG>(item->CtlID))) return FALSE;
  DrawInfoIcon(dialog, static_cast<LONG>(item->CtlID), item, GetInfoIconTable());
  return TRUE;
}

void DrawInfoIcon(HWND dialog, LONG controlId, const DRAWITEMSTRUCT* item, InfoIconEntry* table) {
  HWND control = GetDlgItem(dialog, controlId);
  if (!control) return;
  DRAWITEMSTRUCT made{};
  // Calls made outside a draw message pass no item, so a minimal one is built from the control
  // itself.
  if (!item) {
    made.CtlType = ODT_STATIC;
    made.CtlID = controlId;
    made.hwndItem = control;
    GetClientRect(control, &made.rcItem);
    item = &made;
  }
  InfoIconEntry* e = FindInfoIconRow(table, controlId);
  if (!e) return;
  if (e->shown) {
    RECT r = e->rect;
    RECT placed;
    const PageContext* context = GetPagePropSheetPage(dialog);
    // The placement hook is asked only for a dialog that the other hook accepts, and its rectangle
    // replaces the stored one only on success; until then it is uninitialised.
    if (g_hooks.getMyTabControlPlacement && g_hooks.isMyTabDialog && g_hooks.isMyTabDialog(dialog, context) &&
        g_hooks.getMyTabControlPlacement(dialog, controlId, &placed))
      r = placed;
    // The stored corners become a position and a size: left 10 and right 26 give a width of 16.
    // This also brings back an icon that was collapsed earlier.
    MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    EnableWindowIfShown(control, TRUE);
    // The item is copied because its rectangle may date from before the move, when the control
    // could still have been 0 by 0. The size is read again after MoveWindow.
    DRAWITEMSTRUCT drawn = *item;
    GetClientRect(control, &drawn.rcItem);
    DrawMaskedBitmapInWindow(nullptr, &drawn, e);
  } else {
    // Only the control collapses; the row keeps its rectangle, so the icon returns to its place
    // once shown is set again.
    MoveWindow(control, 0, 0, 0, 0, TRUE);
    EnableWindow(control, FALSE);
  }
}

namespace {
// Set when an icon's tool tip is made; the icon rows hold no tool tip before.
bool g_iconToolTipsMade = false;
}  // namespace

HWND CreateInfoIconToolTipWindow(HWND owner) {
  // Set before the window exists, so DestroyInfoIconTooltips will look through the table after any
  // attempt, even a failed one.
  g_iconToolTipsMade = true;
  static bool initialised = false;
  if (!initialised) {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    initialised = true;
  }
  // TTS_NOPREFIX keeps ampersands in the tip text, and TTS_ALWAYSTIP shows tips while the owner is
  // inactive. No tool is registered here, so the new window has nothing to show yet.
  return CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, DialogImageModule(), nullptr);
}

void RecreateInfoIconToolTips(HWND dialog) {
  for (InfoIconEntry* e = GetInfoIconTable(); e->controlId; ++e) {
    HWND control = GetDlgItem(dialog, e->controlId);
    if (!control) continue;
    // The old window goes first, since overwriting the handle would leave it without a row to
    // destroy it through.
    if (e->tooltip) DestroyWindow(e->tooltip);
    e->tooltip = CreateInfoIconToolTipWindow(control);
  }
}

HWND RecreateInfoIconToolTip(HWND dialog, LONG controlId, InfoIconEntry* table) {
  HWND control = GetDlgItem(dialog, controlId);
  InfoIconEntry* e = FindInfoIconRow(table, controlId);
  if (!control || !e) return nullptr;
  if (e->tooltip) DestroyWindow(e->tooltip);
  e->tooltip = CreateInfoIconToolTipWindow(control);
  return e->tooltip;
}

void DestroyInfoIconTooltips() {
  // The icon rows are read only when a tool tip was made since the last time, and only rows
  // that hold one are written: a process that showed no dialog never touches the table.
  if (!g_iconToolTipsMade) return;
  g_iconToolTipsMade = false;
  for (InfoIconEntry* e = GetInfoIconTable(); e->controlId; ++e) {
    if (!e->tooltip) continue;
    // Windows destroys owned windows along with their owner, so a stored handle may already be
    // dead.
    if (IsWindow(e->tooltip)) DestroyWindow(e->tooltip);
    e->tooltip = nullptr;
  }
}

// Appends the hint that depends on the dialog's current state and returns 1 if there was one, else
// 0. The text must be a terminated string on entry, with room for at least 501 characters, the
// largest count used below. UpdateHintText goes by the text, not by the result.
int BuildDynamicHintText(HWND dialog, const PageContext* context, LONG id, LPWSTR text) {
  const FeatureRecord* rec = Record();
  DocDMode* dm = GetDocDMode(context);
  DevOption* dev = GetDevOption(context);
  SheetUiState* ui = GetSheetUiState(context);
  constexpr int kBound = 290;
  switch (id) {
    case 102:  // hint ids of dialogs that have no template or name yet
    case 177:
    case IDD_PAGE_DEVICE_OPTION:
      return AddHintLine(text, kBound, 304) ? 1 : 0;
    case 112:  // hint id of a dialog that has no template or name yet
      if (dm && dm->bNup && (dm->bFrontCover || dm->bBackCover)) return AddHintLine(text, kBound, 130) ? 1 : 0;
      return 0;
    case IDD_USER_SETTING:
    case IDD_USER_SETTING_2: {
      DWORD flags = ui ? ui->dwFlags : 0;
      // Bit 0x8 wins over 0x10, so flags of 0x18 give entry 56. Without a UI state the flags are 0
      // and entry 58 is used.
      int entry = (flags & 0x8) ? 56 : (flags & 0x10) ? 57 : 58;
      return AddHintLine(text, kBound, entry) ? 1 : 0;
    }
    case IDD_USER_PAPER:
    case IDD_PB_USER_PAPER:
    case IDD_PPS_USER_PAPER: {
      if (IsStandaloneContext(context)) return 0;
      int answer = 0;
      AddHintLine(text, kBound, 13);
      if (text[0]) answer = 1;
      // Entry 306 follows entry 13 on a line of its own; if it is empty, the answer from entry 13
      // stands.
      if (!HintEntryEmpty(306)) answer = AddHintLine(text, kBound, 306) ? 1 : answer;
      return answer;
    }
    case IDD_PAGE_SETTINGS:
      if (rec && rec->FixSecurePrint == 1 && dev && dev->nFixSecurePrint == 1 && dev->nPopupUserSettingDlg == 0)
        return AddHintLine(text, kBound, 285) ? 1 : 0;
      return 0;
    case IDD_EDIT_EASY_SET: {
      LONG selected = static_cast<LONG>(SendDlgItemMessageW(dialog, IDC_EditEasy_PresetList, LB_GETCURSEL, 0, 0));
      LONG locked = 0, second = 0;
      // LB_GETCURSEL gives a negative value when nothing is selected. Without a selected preset
      // and its record there is no hint at all, not even the one for an empty name.
      if (selected < 0 || !g_hooks.getSelectedPresetRecord ||
          !g_hooks.getSelectedPresetRecord(dialog, &locked, &second))
        return 0;
      int answer = 0;
      bool admin = HasAdministerAccess(context) != 0;
      if (admin && locked)
        answer |= AddHintLine(text, kBound, 33);
      else if (!admin && (locked || second == 0))
        answer |= AddHintLine(text, kBound, 34);
      else if (rec && rec->Dlg_EasySet == 2 && !EditEmpty(dialog, IDC_EditEasy_NameEdit))
        answer |= AddHintLine(text, kBound, 36);
      // Stands outside the chain, so it can follow another line: an administrator on a locked
      // preset with an empty name gets 33, then 35. Entry 36 needs a name, so it never meets 35.
      if (EditEmpty(dialog, IDC_EditEasy_NameEdit)) answer |= AddHintLine(text, kBound, 35);
      return answer ? 1 : 0;
    }
    case IDD_USER_SETTING_SECURITY: {
      int a = AddHintLine(text, 350, 54) ? 1 : 0;
      // Both lines share the bound of 350, so entry 55 gets only the room that entry 54 left.
      a |= AddHintLine(text, 350, 55) ? 1 : 0;
      return a;
    }
    case IDD_CUSTOM_PAPER: {
      WCHAR name[64] = {};
      GetDlgItemTextW(dialog, IDC_Paper_Name, name, 64);
      if (ui && ui->nPageCount > 0 && (!name[0] || IsAllSpaces(name, lstrlenW(name))))
        return AddHintLine(text, kBound, 291) ? 1 : 0;
      return 0;
    }
    case IDD_OVERLAY_SHARED_FOLDER: {
      HGLOBAL block = GetHintStrLongText();
      LPWSTR longText = block ? static_cast<LPWSTR>(GlobalLock(block)) : nullptr;
      if (!longText) return 0;
      int answer = 0;
      if (longText[0]) {
        AppendTextLine(text, 501, longText);
        answer = 1;
      }
      GlobalUnlock(block);
      return answer;
    }
    case IDD_COLOR_ADJUST_DETAIL:
      return AddHintLine(text, kBound, 317) ? 1 : 0;
    case IDD_COLOR_ADJUST_TAB1:
      // An entry of a single character counts as no hint. The text goes directly to the tab's own
      // control and the composed text stays unchanged, so only the result reports it.
      if (HintEntryLength(315) >= 2) {
        SetHintPair(dialog, IDC_HINT_TEXT_2, IDC_HINT_IMAGE_2, 315);
        return 1;
      }
      return 0;
    case IDD_COLOR_ADJUST_TAB2:
      if (HintEntryLength(316) >= 2) {
        SetHintPair(dialog, IDC_HINT_TEXT_3, IDC_HINT_IMAGE_3, 316);
        return 1;
      }
      return 0;
    case IDH_CUSTOM_PAPER_1:
      if (ui && ui->nPageCount <= 8) return AddHintLine(text, kBound, 290) ? 1 : 0;
      return 0;
    case IDH_MANAGE_PROFILE_1:
    case IDH_MANAGE_OVL_FORM_2: {
      int edit = id == IDH_MANAGE_PROFILE_1 ? IDC_Prof_FileName : IDC_OvlForm_FileName;
      LONG fileNameSwitch = rec ? (id == IDH_MANAGE_PROFILE_1 ? rec->ColorProfile_FileName : rec->PrinterOverlay_FileName) : 0;
      WCHAR name[260] = {};
      // The first failed check decides the hint: empty name 202, bad short name 203, name already
      // taken 204. The short name rule applies only when the switch is 2; without a feature record
      // it is 0 and the rule is skipped.
      if (EditEmpty(dialog, edit, name, 260)) return AddHintLine(text, kBound, 202) ? 1 : 0;
      if (fileNameSwitch == 2 && !IsValidShortFileName(name)) return AddHintLine(text, kBound, 203) ? 1 : 0;
      int unique = id == IDH_MANAGE_PROFILE_1 ? IsProfileNameUnique(dialog) : IsOverlayFormNameUnique(dialog);
      if (!unique) return AddHintLine(text, kBound, 204) ? 1 : 0;
      return 0;
    }
    case IDH_MANAGE_PROFILE_2:
      if (ui && (ui->profileStates[0] || ui->profileStates[1] || ui->profileStates[2]))
        return AddHintLine(text, kBound, 262) ? 1 : 0;
      return AddHintLine(text, kBound, 261) ? 1 : 0;
    case IDH_MANAGE_OVL_FORM_1: {
      LRESULT items = SendDlgItemMessageW(dialog, IDC_OvlForm_AvailableView, LVM_GETITEMCOUNT, 0, 0);
      return AddHintLine(text, kBound, items > 0 ? 201 : 200) ? 1 : 0;
    }
    case IDD_ENTRY_NAME_SELECT:
      return AddHintLine(text, kBound, 295) ? 1 : 0;
    case IDD_DEFAULT_MEDIA_TYPE_TAB1:
    case IDD_DEFAULT_MEDIA_TYPE_TAB2:
      return AddHintLine(text, kBound, 60) ? 1 : 0;
    case IDD_IMG_SHIFT_POD_TAB1:
      return AddHintLine(text, kBound, 100) ? 1 : 0;
    case IDD_IMG_SHIFT_POD_TAB2:
      return AddHintLine(text, kBound, 101) ? 1 : 0;
    default:
      return 0;
  }
}

namespace {

// Turns a page id into the dialog id that the switch in BuildDynamicHintText and the hint table
// lookup work with; other ids pass unchanged.
LONG RemapPageHintId(LONG id) {
  static const LONG kMap[][2] = {{IDP_BASIC, IDD_PAGE_BASIC},         {IDP_LAYOUT, IDD_PAGE_LAYOUT},
                                 {IDP_FINISHING, IDD_PAGE_FINISHING},   {IDP_COVER, IDD_PAGE_COVER},
                                 {IDP_STAMP, IDD_PAGE_STAMP},           {IDP_QUALITY, IDD_PAGE_QUALITY},
                                 {IDP_OTHER, IDD_PAGE_OTHER},           {IDP_DEVICE_OPTION, IDD_PAGE_DEVICE_OPTION},
                                 {IDP_SETTINGS, IDD_PAGE_SETTINGS}};
  for (const auto& m : kMap)
    if (m[0] == id) return m[1];
  return id;
}

// Several hint ids share one table row. This mapping must come after BuildDynamicHintText, which
// still needs the separate ids to choose its text.
LONG RemapHintRow(LONG id) {
  if (id == IDH_MANAGE_PROFILE_1 || id == IDH_MANAGE_PROFILE_2) return IDD_MANAGE_PROFILE;
  if (id == IDH_CUSTOM_PAPER_1) return IDD_CUSTOM_PAPER;
  if (id == IDH_MANAGE_OVL_FORM_1 || id == IDH_MANAGE_OVL_FORM_2) {
    const FeatureRecord* rec = Record();
    return rec && rec->PrinterOverlay_MgrType == 2 ? 194 : IDD_MANAGE_OVL_FORM;
  }
  return id;
}

void ShowHintText(HWND dialog, const PageContext* context, LONG pageId, LPWSTR text) {
  ShowHintImages(dialog, context, pageId);
  SetDlgItemTextFromIdOrText(dialog, HINT_CONTROL, reinterpret_cast<ULONG_PTR>(text), INFO_ICON_TEXT_CHARS * 2, 0);
}

}  // namespace

void UpdateHintText(HWND dialog, const PageContext* context, LONG id, BOOL myTabTest) {
  if (myTabTest) {
    SheetUiState* ui = GetSheetUiState(context);
    // A sheet already tagged this way, or a dialog the hook accepts, leaves with its hint
    // untouched.
    if (ui && ui->pMyTab && std::memcmp(ui->pMyTab->tag, kMyTabTag, 4) == 0) return;
    if (g_hooks.isMyTabDialog && g_hooks.isMyTabDialog(dialog, context)) return;
  }
  LONG pageId = RemapPageHintId(id);
  WCHAR text[HINT_TEXT_CHARS] = {};
  BuildDynamicHintText(dialog, context, pageId, text);
  LONG rowId = RemapHintRow(pageId);
  // The first active row with the id ends the search. Its messages follow the dynamic text, and
  // the hint is shown even if the list cannot be locked or adds nothing.
  for (HintMessageEntry* h = GetHintMessageTable(); h->id; ++h) {
    if (h->id != rowId || !h->active) continue;
    LONG* list = h->messages ? static_cast<LONG*>(GlobalLock(h->messages)) : nullptr;
    if (list) {
      // The list ends at its count, at HINT_MESSAGES or at the first zero, whichever comes first:
      // 12, 0, 15 with a count of 3 adds entry 12 only.
      for (LONG i = 0; i < h->count && i < HINT_MESSAGES && list[i]; ++i) {
        WCHAR line[MESSAGE_TABLE_STRIDE] = {};
        CopyMessageEntry(GetHintStrTable(), list[i], line, MESSAGE_TABLE_STRIDE);
        AppendTextLine(text, HINT_TEXT_CHARS, line);
      }
      GlobalUnlock(h->messages);
    }
    ShowHintText(dialog, context, pageId, text);
    return;
  }
  if (!text[0]) {
    HideHintImages(dialog, context, pageId);
    return;
  }
  // Reached only when no active row matched and there is dynamic text; entry 55 then fills the
  // second hint control beside the main one.
  if (pageId == IDD_USER_SETTING || pageId == IDD_USER_SETTING_2) SetHintPair(dialog, IDC_HINT_TEXT_2, IDC_HINT_IMAGE_2, 55);
  ShowHintText(dialog, context, pageId, text);
}

// ---- exports ----

QXVUIPRC_EXPORT void StoreStopIconRectExp(HWND dialog) { StoreInfoIconRects(dialog, GetInfoIconTable()); }

QXVUIPRC_EXPORT void ReqDrawStopInfoIconExp(HWND dialog, LONG controlId, const DRAWITEMSTRUCT* item) {
  DrawInfoIcon(dialog, controlId, item, GetInfoIconTable());
}

QXVUIPRC_EXPORT HWND CreateToolWnd(HWND dialog) {
  RecreateInfoIconToolTips(dialog);
  // This window belongs to the dialog itself and is stored in no row, so DestroyInfoIconTooltips
  // does not destroy it; the caller has to keep the handle.
  return CreateInfoIconToolTipWindow(dialog);
}

QXVUIPRC_EXPORT void DispHintControl(HWND dialog, const PageContext* context, LONG id) {
  UpdateHintText(dialog, context, id, TRUE);
}
