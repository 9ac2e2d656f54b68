// The save dialog of presets ("Dlg_SaveEasySet", template 167, or "Dlg_SaveEasySet2", template
// 220, with the groups of settings the preset recalls) and the option dialog that edits those
// groups for an existing preset ("Dlg_EasySetOpt", template 170).
#include <cstring>

#include "ddprocbind.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "easysetstore.h"
#include "editrules.h"
#include "featurerecord.h"
#include "formstore.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "modules.h"
#include "presetdialogs.h"
#include "presets.h"
#include "qxvlibws_ids.h"
#include "sheetuserdata.h"
#include "userkey.h"
#include "winuser.h"
#include "wstr.h"

namespace {

constexpr int kNameChars = 30, kCommentChars = 255;
// Lies just past the last restricted range of the icon table, 44 to 55, so the default does not
// depend on staples or punches.
constexpr int kDefaultIcon = 56;
constexpr DWORD kMaxSharedPresets = 30;   // the default entry counted
constexpr DWORD kMaxPrivatePresets = 20;
// Message entries of the name checks.
constexpr int kCaption = 1, kNotComplete = 3, kEnterName = 100, kChanged = 4, kNameUsed = 160;

// The section flags a new preset starts with: none of the optional groups.
constexpr BYTE kDefaultFlags[8] = {};

// The flag boxes by section flag.
constexpr int kFlagBoxes[8] = {IDC_SaveEasy2_Paper,        IDC_SaveEasy2_Copies,     IDC_SaveEasy2_PaperTypeList,
                               IDC_SaveEasy2_OverlayList,  IDC_SaveEasy2_PerPageList, IDC_SaveEasy2_WMList,
                               IDC_SaveEasy2_WMPub,        IDC_SaveEasy2_ColorProfile};
constexpr int kSharedWatermarksFlag = 6, kProfilesFlag = 7;

// Pairs of control id and help topic, closed by two zeros. The templates share controls but have
// their own topics, so each has its own table.
const DWORD kHelp167[] = {IDC_SaveEasy_Name, 9600, IDC_EditEasy_NameEdit, 9600, IDC_SaveEasy_Comment, 9610,
                          IDC_EditEasy_CommentEdit, 9610, IDC_SaveEasy_Icon, 9630, IDC_EditEasy_IconCombo, 9630,
                          IDC_EditEasy_Sharing, 9620, 0, 0};
const DWORD kHelp220[] = {IDC_SaveEasy_Name, 9601, IDC_EditEasy_NameEdit, 9601, IDC_SaveEasy_Comment, 9611,
                          IDC_EditEasy_CommentEdit, 9611, IDC_SaveEasy_Icon, 9631, IDC_EditEasy_IconCombo, 9631,
                          IDC_EditEasy_Sharing, 9621, IDC_SaveEasy2_CallItem, 9632, IDC_SaveEasy2_Paper, 9633,
                          IDC_SaveEasy2_Copies, 9634, IDC_SaveEasy2_PaperTypeList, 9635, IDC_SaveEasy2_OverlayList, 9636,
                          IDC_SaveEasy2_PerPageList, 9637, IDC_SaveEasy2_WMList, 9638, IDC_SaveEasy2_WMPub, 9639,
                          IDC_SaveEasy2_ColorProfile, 9640, IDC_SaveEasy2_SelectAll, 9642, IDC_DEFAULT, 9643, 0, 0};
const DWORD kHelp170[] = {IDC_SaveEasy2_CallItem, 9850, IDC_SaveEasy2_Paper, 9860, IDC_SaveEasy2_Copies, 9870,
                          IDC_SaveEasy2_PaperTypeList, 9880, IDC_SaveEasy2_OverlayList, 9890,
                          IDC_SaveEasy2_PerPageList, 9900, IDC_SaveEasy2_WMList, 9910, IDC_SaveEasy2_WMPub, 9920,
                          IDC_SaveEasy2_ColorProfile, 9921, IDC_SaveEasy2_SelectAll, 9923, IDC_DEFAULT, 9510, 0, 0};

typedef LRESULT (*DDProcDlgProcFn)(LONG, HWND, UINT, WPARAM, LPARAM, BOOL*);

// The device library's dialog hook; TRUE when it handled the message (its answer in *answer).
BOOL DeviceHook(LONG templateId, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* answer) {
  // The device library need not supply a hook; without one the dialogs handle every message
  // themselves.
  auto proc = reinterpret_cast<DDProcDlgProcFn>(DDProc().DDProc_DlgProc);
  if (!proc) return FALSE;
  BOOL handled = FALSE;
  const LRESULT result = proc(templateId, dialog, message, wParam, lParam, &handled);
  // The answer is written only for a handled message, so the caller's value stays valid otherwise.
  if (handled) *answer = static_cast<INT_PTR>(result);
  return handled;
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
bool ProfilesOffered() { return SetChildInfo() != 0; }

void EnableSharedWatermarks(HWND dialog, BOOL administrator) {
  // The shared watermarks are part of the watermark group, so their box can be used only while
  // that group is ticked, and only by an administrator.
  EnableDlgItemIfShown(dialog, IDC_SaveEasy2_WMPub, Checked(dialog, IDC_SaveEasy2_WMList) && administrator);
}

// Sets the flag boxes from `flags` with the rules both dialogs share.
void ShowFlags(HWND dialog, const BYTE* flags, BOOL administrator) {
  for (int i = 0; i < 8; ++i) {
    // The box of colour profiles is left as it is on a model without them; ReadFlags skips the
    // same flag.
    if (i == kProfilesFlag && !ProfilesOffered()) continue;
    Check(dialog, kFlagBoxes[i], flags[i] != 0);
  }
  // Must follow the loop, which may just have ticked this box from the flags.
  if (!administrator) Check(dialog, kFlagBoxes[kSharedWatermarksFlag], false);
  // Comes last because it reads the watermark box the loop has set.
  EnableSharedWatermarks(dialog, administrator);
}

void ReadFlags(HWND dialog, BYTE* flags, BOOL administrator) {
  // The flags up to the watermarks are read for everyone. The two below are written only if the
  // user could set them; otherwise the array keeps its values, so a user without rights does not
  // erase an administrator's choice.
  for (size_t i = 0; i <= kSectionWatermarks; ++i) flags[i] = Checked(dialog, kFlagBoxes[i]) ? 1 : 0;
  if (administrator) flags[kSharedWatermarksFlag] = Checked(dialog, kFlagBoxes[kSharedWatermarksFlag]) ? 1 : 0;
  if (ProfilesOffered()) flags[kProfilesFlag] = Checked(dialog, kFlagBoxes[kProfilesFlag]) ? 1 : 0;
}

void SelectAllFlags(HWND dialog, BOOL administrator) {
  static constexpr BYTE kAll[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  // Going through ShowFlags keeps its rules in force: without administrator rights the shared
  // watermarks stay unticked even here.
  ShowFlags(dialog, kAll, administrator);
}

// The buttons of the recalled groups both dialogs have; false for any other button.
bool HandleFlagButton(HWND dialog, int id, BOOL administrator) {
  switch (id) {
    // The button has already changed its own tick; only the box that depends on it must follow.
    case IDC_SaveEasy2_WMList: EnableSharedWatermarks(dialog, administrator); return true;
    case IDC_SaveEasy2_SelectAll: SelectAllFlags(dialog, administrator); return true;
    case IDC_DEFAULT:
      SetFocus(GetDlgItem(dialog, IDC_DEFAULT));
      ShowFlags(dialog, kDefaultFlags, administrator);
      return true;
    default: return false;
  }
}

// The groups a model lacks are not offered.
void HideMissingGroups(HWND dialog) {
  const FeatureRecord* record = DialogRecord();
  // It only hides and never shows a control again, so it is meant for a dialog that has just been
  // created.
  auto hide = [&](int id, bool shown) {
    if (!shown) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
  };
  if (!ProfilesOffered()) hide(IDC_SaveEasy2_ColorProfile, false);
  // Without a feature record the paper source and per-page groups count as missing.
  hide(IDC_SaveEasy2_PaperTypeList, record && record->PaperSourceTraySetting);
  hide(IDC_SaveEasy2_OverlayList, ModelUsesFormFiles(record));
  hide(IDC_SaveEasy2_PerPageList, record && record->PerPageSetting);
}

// ---- the save dialog ----

// The dialog services read the sheet from the dialog's DWL_USER, so the dialog keeps its page
// context there and the rest of its state here (the dialog is modal: one at a time).
struct SaveState {
  const PageContext* context;
  LONG templateId;
  HWND tooltip;
};
SaveState g_save{};

EasySetStore* StoreOf(const PageContext* context) {
  // A sheet without UI state has no store either, so callers must expect null.
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? static_cast<EasySetStore*>(ui->pEasySetStore) : nullptr;
}

// DWLP_USER is zero until InitSave has run, so messages that come earlier get no state.
SaveState* StateOf(HWND dialog) { return GetWindowLongPtrW(dialog, DWLP_USER) ? &g_save : nullptr; }

// One procedure serves both templates; the paper box exists only in the second and tells them
// apart, even before any state is set.
LONG TemplateOf(HWND dialog) { return GetDlgItem(dialog, IDC_SaveEasy2_Paper) ? IDD_SAVE_EASY_SET2 : IDD_SAVE_EASY_SET; }

void InitSave(HWND dialog, const PageContext* context) {
  SaveState* state = &g_save;
  *state = SaveState{context, TemplateOf(dialog), nullptr};
  // Must come before the calls below that take the dialog, since the dialog services look for the
  // sheet here.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  const bool second = state->templateId == IDD_SAVE_EASY_SET2;
  ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(dialog, second ? g_Disp_Dlg_SaveEasySet2 : g_Disp_Dlg_SaveEasySet);
  // Created before DoConstraints, which is given its handle; it is destroyed in WM_DESTROY.
  state->tooltip = CreateToolWnd(dialog);
  StoreInfoIconRects(dialog, GetInfoIconTable());
  DoConstraints(0, dialog, state->tooltip, 0, -1, 0);
  DispHintControl(dialog, context, state->templateId);
  LimitEditFieldText(dialog, nullptr, IDC_EditEasy_NameEdit, kNameChars);
  LimitEditFieldText(dialog, nullptr, IDC_EditEasy_CommentEdit, kCommentChars);

  const BOOL administrator = HasAdministerAccess(context);
  const EasySetStore* store = StoreOf(context);
  // With 29 shared presets an administrator starts with the box ticked; with 30, or without the
  // rights, it is unticked and locked, and the preset becomes a private one.
  if (administrator && CountSharedEasySets(store) < kMaxSharedPresets) {
    // The preset is shared; a user who already has his 20 private ones cannot choose otherwise.
    Check(dialog, IDC_EditEasy_Sharing, true);
    if (CountPrivateEasySets(store) >= kMaxPrivatePresets) EnableWindow(GetDlgItem(dialog, IDC_EditEasy_Sharing), FALSE);
  } else {
    Check(dialog, IDC_EditEasy_Sharing, false);
    EnableWindow(GetDlgItem(dialog, IDC_EditEasy_Sharing), FALSE);
  }

  if (GetPresetIconCount() > 0) {
    FillPresetIconCombo(dialog, IDC_EditEasy_IconCombo);
    // Icon 56 exists only from 57 icons on. Its place in the list is looked up because the icons
    // this model lacks are left out; with fewer icons the first entry is taken.
    const int at = GetPresetIconCount() > kDefaultIcon ? GetPresetIconListPosition(kDefaultIcon) : 0;
    SendDlgItemMessageW(dialog, IDC_EditEasy_IconCombo, CB_SETCURSEL, at < 0 ? 0 : at, 0);
    Check(dialog, IDC_SaveEasy_Icon, true);
  } else {
    EnableWindow(GetDlgItem(dialog, IDC_SaveEasy_Icon), FALSE);
  }
  // The combo follows the tick of the icon box, here and at each later click on it.
  EnableWindow(GetDlgItem(dialog, IDC_EditEasy_IconCombo), Checked(dialog, IDC_SaveEasy_Icon));

  if (second) {
    HideMissingGroups(dialog);
    ShowFlags(dialog, kDefaultFlags, administrator);
  }
}

void Refuse(HWND dialog, int text, int append, LPCWSTR name) {
  // The variant with a string puts the name into the message; both end with the focus in the name
  // field, ready for a correction.
  if (name) ShowTableMessageBoxStr(dialog, kCaption, text, append, MB_OK | MB_ICONWARNING, name, nullptr);
  else ShowTableMessageBox(dialog, kCaption, text, append, MB_OK | MB_ICONWARNING, 0, 0);
  SetFocus(GetDlgItem(dialog, IDC_EditEasy_NameEdit));
}

// OK: the checks, the new preset made from the sheet's settings and lists, stored at once.
void SavePreset(HWND dialog, SaveState* state) {
  const PageContext* context = state->context;
  // Each early return in this method leaves the dialog open with the user's entries in it.
  if (!ValidateEditField(dialog, nullptr, IDC_EditEasy_NameEdit, 0, 0, 0, kNameChars) ||
      !ValidateEditField(dialog, nullptr, IDC_EditEasy_CommentEdit, 0, 0, 0, kCommentChars))
    return;
  EasySetStore* store = StoreOf(context);
  DocDMode* block = GetDocDMode(context);
  HANDLE printer = GetSheetPrinterHandle(context);
  if (!store || !block) return;
  WCHAR name[32] = {};
  GetDlgItemTextW(dialog, IDC_EditEasy_NameEdit, name, 32);
  if (!name[0]) return Refuse(dialog, kNotComplete, kEnterName, nullptr);
  const bool shared = Checked(dialog, IDC_EditEasy_Sharing);
  // The last argument is 0 for shared and 1 for private presets, the same value AddEasySet gets
  // below, so the name is checked for the list it will go into.
  if (FindEasySet(store, name, shared ? 0 : 1)) return Refuse(dialog, kChanged, kNameUsed, name);
  WCHAR comment[256] = {};
  GetDlgItemTextW(dialog, IDC_EditEasy_CommentEdit, comment, 256);
  // Without icons the combo stays empty and the preset has none.
  WORD iconNumber = 0;
  if (GetPresetIconCount() > 0) {
    const LRESULT at = SendDlgItemMessageW(dialog, IDC_EditEasy_IconCombo, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives a negative value when nothing is selected. The preset needs an icon
    // number here even if the icon box is not ticked.
    if (at < 0) {
      SetFocus(GetDlgItem(dialog, IDC_EditEasy_IconCombo));
      return;
    }
    WCHAR text[16] = {};
    SendDlgItemMessageW(dialog, IDC_EditEasy_IconCombo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
    // The number comes from the entry's text, not from its position, which differs once icons are
    // left out: "008" at position 3 gives 8.
    for (const WCHAR* c = text; *c >= u'0' && *c <= u'9'; ++c) iconNumber = static_cast<WORD>(iconNumber * 10 + (*c - u'0'));
  }
  // Whether the icon is shown is kept apart from its number, so the number is stored even when the
  // box is not ticked.
  const WORD iconShown = Checked(dialog, IDC_SaveEasy_Icon) ? 1 : 0;

  // Cannot be null at this point, because StoreOf has already got the store from the same state.
  SheetUiState* ui = GetSheetUiState(context);
  // The record only points at the sheet's own lists and counts. The preset thus starts from what
  // the sheet holds now, including changes not yet stored anywhere else.
  PresetSheetLists lists{};
  for (int i = 0; i < kSheetPerPageListCount; ++i) lists.interSheet[i] = ui->pPerPageLists[i];
  lists.sharedWatermarks = ui->pPrinterWatermarks;
  lists.sharedWatermarkCount = static_cast<DWORD>(ui->nPrinterWatermarks);
  lists.userWatermarks = ui->pUserWatermarks;
  lists.userWatermarkCount = static_cast<DWORD>(ui->nUserWatermarks);
  lists.order = ui->pWatermarkOrder;
  lists.orderCount = static_cast<DWORD>(ui->nWatermarkOrder);
  for (int i = 0; i < kSheetResidentProfileLists; ++i) {
    lists.profiles[i] = ui->residentProfiles[i].pEntries;
    lists.profileCounts[i] = static_cast<DWORD>(ui->residentProfiles[i].nCount);
  }
  lists.formStore = ui->pFormList;
  PresetNode* node = CreatePresetFromSettings(name, comment, 0, 0, 0, iconShown, iconNumber, printer, block, &lists);
  if (!node) return;
  // Until the store has taken the node it belongs to this method, which frees it on failure; after
  // success it must not be freed here.
  if (!AddEasySet(store, node, shared ? 0 : 1)) {
    FreePresetNode(node);
    return;
  }
  SelectEasySet(store, node);
  // The flags must be in the node before the save below, or they would not be stored. With the
  // first template the node keeps the flags it was created with.
  if (state->templateId == IDD_SAVE_EASY_SET2) ReadFlags(dialog, node->header.flags, HasAdministerAccess(context));
  WCHAR printerName[MAX_PATH] = {}, driverName[MAX_PATH] = {};
  GetPrinterNameOfHandle(printer, printerName, MAX_PATH);
  GetPrinterDriverName(printer, driverName, MAX_PATH);
  // Only the list that received the preset is written, shared or private; the order is written in
  // both cases.
  if (shared) SaveSharedEasySetsByName(store, printerName);
  else SavePrivateEasySets(store, CompanyNameText(), printerName, driverName);
  SaveEasySetOrder(store, CompanyNameText(), printerName, driverName);
  EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK SaveEasySetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  // The device library sees each message first and can answer it for the dialog. At WM_INITDIALOG
  // the state is not filled yet, so the template is told from the controls.
  if (DeviceHook(message == WM_INITDIALOG ? TemplateOf(dialog) : (StateOf(dialog) ? StateOf(dialog)->templateId : TemplateOf(dialog)),
                 dialog, message, wParam, lParam, &answer))
    return answer;
  PreprocessDialogMessage(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    InitSave(dialog, reinterpret_cast<const PageContext*>(lParam));
    return TRUE;
  }
  SaveState* state = StateOf(dialog);
  if (!state) return FALSE;
  const BOOL administrator = HasAdministerAccess(state->context);
  switch (message) {
    case WM_DESTROY:
      // The tooltip window belongs to this dialog. Clearing the state afterwards keeps its handle
      // and the sheet's context from outliving the dialog.
      if (state->tooltip) DestroyWindow(state->tooltip);
      g_save = SaveState{};
      return FALSE;
    case WM_HELP:
    case WM_CONTEXTMENU:
      AnswerHelpMessage(message, wParam, lParam, state->templateId == IDD_SAVE_EASY_SET2 ? kHelp220 : kHelp167);
      return TRUE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item) return FALSE;
      if (item->CtlID == IDC_EditEasy_IconCombo) DrawPresetIconItem(dialog, item);
      else if (item->CtlID == IDC_INFO_SaveEasy) DrawInfoIcon(dialog, IDC_INFO_SaveEasy, item, GetInfoIconTable());
      else return FALSE;
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (code == EN_UPDATE && (id == IDC_EditEasy_NameEdit || id == IDC_EditEasy_CommentEdit)) {
        FilterEditFieldOnUpdate(dialog, nullptr, id, 0, 0, 0, id == IDC_EditEasy_NameEdit ? kNameChars : kCommentChars);
        return TRUE;
      }
      // Enter and Esc arrive as IDOK and IDCANCEL with code 0, which equals BN_CLICKED, so the
      // keyboard passes this test too.
      if (code != BN_CLICKED) return FALSE;
      // The buttons of the groups are tried first; an id they do not know falls through to the
      // dialog's own.
      if (HandleFlagButton(dialog, id, administrator)) return TRUE;
      switch (id) {
        case IDC_SaveEasy_Icon:
          EnableWindow(GetDlgItem(dialog, IDC_EditEasy_IconCombo), Checked(dialog, IDC_SaveEasy_Icon));
          return TRUE;
        case IDHELP:
          ShowDriverHelp(dialog, HELP_CONTEXT, state->templateId == IDD_SAVE_EASY_SET2 ? 9596 : 9595);
          return TRUE;
        case IDOK: SavePreset(dialog, state); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

// ---- the option dialog ----

INT_PTR CALLBACK EasySetOptDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  if (DeviceHook(IDD_EASY_SET_OPT, dialog, message, wParam, lParam, &answer)) return answer;
  if (message == WM_INITDIALOG) {
    auto* record = reinterpret_cast<EasySetOptRecord*>(lParam);
    // Stores the caller's record, which must live as long as the dialog; its flags are edited in
    // place.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
    ReplaceDlgDispString(dialog, g_Disp_Dlg_EasySetOpt);
    HideMissingGroups(dialog);
    if (record && record->flags) ShowFlags(dialog, record->flags, HasAdministerAccess(record->context));
    return TRUE;
  }
  auto* record = reinterpret_cast<EasySetOptRecord*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // Messages before WM_INITDIALOG, and a dialog started without a record, end here.
  if (!record) return FALSE;
  const BOOL administrator = HasAdministerAccess(record->context);
  switch (message) {
    case WM_HELP:
    case WM_CONTEXTMENU: AnswerHelpMessage(message, wParam, lParam, kHelp170); return TRUE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item || item->CtlID != IDC_INFO_SaveEasy) return FALSE;
      DrawInfoIcon(dialog, IDC_INFO_SaveEasy, item, GetInfoIconTable());
      return TRUE;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      if (HandleFlagButton(dialog, LOWORD(wParam), administrator)) return TRUE;
      switch (LOWORD(wParam)) {
        case IDHELP: ShowDriverHelp(dialog, HELP_CONTEXT, 9845); return TRUE;
        case IDOK:
          // The caller's flags change only on OK; the ticks live in the boxes until then, so
          // Cancel needs no undo.
          if (record->flags) ReadFlags(dialog, record->flags, administrator);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

struct RegisterPresetDialogs {
  // Runs while the module's static objects are constructed, so both procedures are registered
  // under their names before a dialog can be opened through them.
  RegisterPresetDialogs() {
    RegisterDialogProcedure("SaveEasySetDlgProc", SaveEasySetDlgProc);
    RegisterDialogProcedure("EasySetOptDlgProc", EasySetOptDlgProc);
  }
} g_register;

}  // namespace
