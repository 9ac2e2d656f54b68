// The edit presets dialog ("Dlg_EditEasySet", template 168): the sheet's presets as one working
// list (rename, comment, icon, sharing, order, delete, import, export, recalled groups), the
// selected preset shown on the sheet's preview and summarised on seven tabs. Nothing reaches
// the store before OK.
#include <cstring>

#include "commctrl.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "easysetgroup.h"
#include "easysetstore.h"
#include "editrules.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "modules.h"
#include "osversionclass.h"
#include "ownerdraw.h"
#include "pagepicture.h"
#include "presetdialogs.h"
#include "presets.h"
#include "presetsummary.h"
#include "qxvlibws_ids.h"
#include "rangegetters.h"
#include "settingsdocument.h"
#include "summarylines.h"
#include "userkey.h"
#include "winuser.h"
#include "wstr.h"

namespace {

constexpr int kNameChars = 30, kCommentChars = 255;
constexpr int kMaxShared = 30;   // the default entry counted
// Import puts its preset among the private ones, so this limit also decides whether the Import
// button is on. It bounds the change of a shared preset to a private one as well.
constexpr int kMaxPrivate = 20;
// The value lies in the WM_USER range, which a window class may use for messages of its own. It
// carries no parameters; SelectEntry asks the list where the selection is when the message
// arrives.
constexpr UINT kSelectEntry = 0x700;  // posted by the list's owner-draw when the selection moved
constexpr int kTabs = 7;
// Message entries.
constexpr int kWarningCaption = 1, kChanged = 4, kNameTaken = 161;
constexpr int kConfirmCaption = 5, kDeleteItem = 6, kDeletePreset = 300;
constexpr int kImportFailed = 242, kExportFailed = 243;
// Gaps of the summary toggle, in pixels.
constexpr int kBottomGap = 12, kButtonGap = 5;

// Pairs of control id and help number, ended by two zeros. A caption and the field it labels share
// a number, as the name caption and its edit field do with 9720.
const DWORD kHelp[] = {IDC_EditEasy_List,      9650, IDC_EditEasy_PresetList, 9650, IDC_EditEasy_Num,     9660,
                       IDC_EditEasy_Up,        9670, IDC_EditEasy_Down,       9680, IDC_EditEasy_Del,     9690,
                       IDC_EditEasy_Import,    9700, IDC_EditEasy_Export,     9710, IDC_EditEasy_Name,    9720,
                       IDC_EditEasy_NameEdit,  9720, IDC_EditEasy_Icon,       9740, IDC_EditEasy_IconCombo, 9740,
                       IDC_EditEasy_Sharing,   9750, IDC_EditEasy_Comment,    9730, IDC_EditEasy_CommentEdit, 9730,
                       IDC_EditEasy_Option,    9760, IDC_EditEasy_ShowSetting, 9770, IDC_EditEasy_SummaryTab, 9780,
                       IDHELP,                 9645, 0, 0};

// One line of the list, owned by the list (freed on WM_DELETEITEM). The node comes first: the
// list's owner-draw and the file dialog read it through the item data.
struct EditEntry {
  // CommitCurrent may replace this pointer with the node that RebuildPresetText returns, so fetch
  // the node again after a commit instead of keeping an older pointer.
  PresetNode* node;
  BOOL selected;           // the node was the store's selection
  SettingsRecord* record;  // the preset read with every section, over `block`
  DocDMode* block;         // the sheet's settings with the preset applied
};

// State shared by the handlers while the dialog is open. `current` and the list's own selection
// differ for a moment after a click: the list has moved on, but the fields still belong to the old
// entry. DrawListItem detects the user's change by that difference, and SelectEntry commits the
// old entry before bringing the two together.
struct EditState {
  const PageContext* context;
  HWND tooltip;
  int current;  // the entry whose fields are shown, -1 none
  bool editingFields;  // the fields are being filled: their notifications change nothing
};
EditState g_edit{};  // the dialog is modal: one at a time

// Null until Init stores the context, which is how the dialog procedure recognises messages that
// arrive before WM_INITDIALOG.
const PageContext* ContextOf(HWND dialog) {
  return reinterpret_cast<const PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
}
HWND List(HWND dialog) { return GetDlgItem(dialog, IDC_EditEasy_PresetList); }
int LineCount(HWND dialog) { return static_cast<int>(SendMessageW(List(dialog), LB_GETCOUNT, 0, 0)); }
int Selection(HWND dialog) { return static_cast<int>(SendMessageW(List(dialog), LB_GETCURSEL, 0, 0)); }

// Null for a line outside the list and for a line whose data is 0, so callers can pass -1 from an
// empty selection without a check of their own.
EditEntry* EntryAt(HWND dialog, int line) {
  if (line < 0 || line >= LineCount(dialog)) return nullptr;
  const LRESULT data = SendMessageW(List(dialog), LB_GETITEMDATA, line, 0);
  return data == LB_ERR ? nullptr : reinterpret_cast<EditEntry*>(data);
}
EditEntry* Current(HWND dialog) { return EntryAt(dialog, g_edit.current); }

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

// The zeroed buffer has 33 characters, so a name that fills 32 characters of the header without a
// terminator still ends properly.
std::u16string NameOf(const PresetNode* node) {
  WCHAR name[33] = {};
  std::memcpy(name, node->header.name, sizeof node->header.name);
  return name;
}

// The counterpart of NewEntry, reached through WM_DELETEITEM. The record goes before the block
// because it was read over that block. Null is accepted, which MoveLine relies on when it clears a
// line's data.
void FreeEntry(EditEntry* entry) {
  if (!entry) return;
  if (entry->record) FreeSettingsRecord(entry->record);
  if (entry->block) HeapFree(GetProcessHeap(), 0, entry->block);
  if (entry->node) FreePresetNode(entry->node);
  HeapFree(GetProcessHeap(), 0, entry);
}

// A new entry over `node` (taken over): a copy of the sheet's settings with the preset read into
// it with every section. Null when memory is short (the node is then freed).
EditEntry* NewEntry(const PageContext* context, PresetNode* node, BOOL selected) {
  auto* entry = static_cast<EditEntry*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(EditEntry)));
  auto* block = static_cast<DocDMode*>(HeapAlloc(GetProcessHeap(), 0, sizeof(DocDMode)));
  // The three conditions are tested together, so one failure releases whatever the others
  // obtained. The caller must not free the node again after a null result.
  if (!entry || !block || !node) {
    if (entry) HeapFree(GetProcessHeap(), 0, entry);
    if (block) HeapFree(GetProcessHeap(), 0, block);
    if (node) FreePresetNode(node);
    return nullptr;
  }
  // Settings that the preset does not hold keep the sheet's values in the block. Each entry gets
  // its own copy, so showing one preset cannot alter another.
  const DocDMode* sheet = GetDocDMode(context);
  if (sheet) std::memcpy(block, sheet, sizeof(DocDMode));
  else std::memset(block, 0, sizeof(DocDMode));
  entry->node = node;
  entry->selected = selected;
  entry->block = block;
  // The summary shows everything the preset holds: read with all eight section flags.
  PresetNode every = *node;
  // The flags are set in a local copy of the node, so the entry keeps the user's own choice of
  // recalled groups, which Options edits and Finish saves.
  std::memset(every.header.flags, 1, sizeof every.header.flags);
  entry->record = LoadPresetRecord(GetSheetPrinterHandle(context), &every, block);
  return entry;
}

// The text must be added first, because LB_ADDSTRING returns the index that the item data is then
// attached to. Import uses the returned line to make the new entry current.
int AddLine(HWND dialog, EditEntry* entry) {
  const std::u16string name = NameOf(entry->node);
  const int line = static_cast<int>(SendMessageW(List(dialog), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())));
  SendMessageW(List(dialog), LB_SETITEMDATA, line, reinterpret_cast<LPARAM>(entry));
  return line;
}

// Counts either the private or the shared entries of the working list, not of the store, so the
// limits react at once to deletions, imports and changes of sharing.
int CountKind(HWND dialog, bool isPrivate) {
  int n = 0;
  for (int i = 0; i < LineCount(dialog); ++i)
    if (EntryAt(dialog, i) && (EntryAt(dialog, i)->node->isPrivate != 0) == isPrivate) ++n;
  return n;
}

bool Administrator(HWND dialog) { return HasAdministerAccess(ContextOf(dialog)) != 0; }

// Three conditions: the entry is the one shown in the fields, it is not protected, and it is
// either private or the user has administer access to the printer. UpdateFields derives the state
// of most controls from this.
bool Editable(HWND dialog, const EditEntry* entry) {
  if (!entry || entry != Current(dialog) || entry->node->header.protect) return false;
  return entry->node->isPrivate || Administrator(dialog);
}

int NameLength(HWND dialog) { return GetWindowTextLengthW(GetDlgItem(dialog, IDC_EditEasy_NameEdit)); }

// A button that goes grey while it has the focus gives the focus to the list.
void EnableButton(HWND dialog, int id, bool on) {
  // A disabled window that keeps the focus would swallow the keyboard, so the focus moves first.
  // BM_SETSTATE releases the pressed look, since the button may be going grey as a result of its
  // own click.
  HWND button = GetDlgItem(dialog, id);
  if (!on && GetFocus() == button) {
    SendMessageW(button, BM_SETSTATE, FALSE, 0);
    SetFocus(List(dialog));
  }
  EnableWindow(button, on ? TRUE : FALSE);
}

void UpdateRemaining(HWND dialog) {
  const int shared = CountKind(dialog, false), own = CountKind(dialog, true);
  // Shared places count for an administrator alone. With 12 shared and 5 private presets an
  // administrator sees 18 + 15 = 33 left, another user 15.
  const LONG left = (Administrator(dialog) ? kMaxShared - shared : 0) + kMaxPrivate - own;
  WCHAR format[64] = {}, text[96] = {};
  GetDispStringByKey(g_Disp_Dlg_EditEasySet, "EditEasy_Num", format, 64);
  summary::FormatNumbers(format, &left, 1, text, 96);
  SetDlgItemTextW(dialog, IDC_EditEasy_Num, text);
}

// Derives the enabled state of the controls from the current entry, the counts and the length of
// the name. Call it after any change to one of these, and after DoConstraints, so that the states
// set here are the last word for these controls.
void UpdateFields(HWND dialog) {
  const EditEntry* entry = Current(dialog);
  const bool editable = Editable(dialog, entry);
  for (int id : {IDC_EditEasy_Name, IDC_EditEasy_NameEdit, IDC_EditEasy_Icon, IDC_EditEasy_Comment,
                 IDC_EditEasy_CommentEdit})
    Enable(dialog, id, editable);
  EnableButton(dialog, IDC_EditEasy_Del, editable);
  EnableButton(dialog, IDC_EditEasy_Option, editable);
  Enable(dialog, IDC_EditEasy_IconCombo, editable && Checked(dialog, IDC_EditEasy_Icon) && GetPresetIconCount() > 0);
  // The loop above may just have enabled the icon check box; without any icon to offer it has to
  // go off again.
  if (GetPresetIconCount() == 0) Enable(dialog, IDC_EditEasy_Icon, false);
  const bool admin = Administrator(dialog);
  bool sharing = false;
  // Switching the box moves the preset to the other kind, so the room is checked there: a private
  // preset needs fewer than 30 shared ones, a shared preset fewer than 20 private ones.
  if (editable && admin)
    sharing = entry->node->isPrivate ? CountKind(dialog, false) < kMaxShared : CountKind(dialog, true) < kMaxPrivate;
  Enable(dialog, IDC_EditEasy_Sharing, sharing);
  const bool named = NameLength(dialog) > 0;
  EnableButton(dialog, IDC_EditEasy_Import, named && CountKind(dialog, true) < kMaxPrivate);
  EnableButton(dialog, IDC_EditEasy_Export, named && editable);
  const int selection = Selection(dialog), lines = LineCount(dialog);
  EnableButton(dialog, IDC_EditEasy_Up, named && selection > 0);
  EnableButton(dialog, IDC_EditEasy_Down, named && selection >= 0 && selection < lines - 1);
  // While the name is empty the list and OK are off, so the user cannot leave the entry or save it
  // unnamed. Without a current entry both stay on, which lets the user confirm a list that has
  // been emptied.
  Enable(dialog, IDC_EditEasy_PresetList, named || !entry);
  Enable(dialog, IDOK, named || !entry);
}

void ShowFields(HWND dialog) {
  const EditEntry* entry = Current(dialog);
  // Setting the edit text sends EN_CHANGE at once, and NameChanged would write back into the node
  // while the fields are only partly filled. The flag makes it ignore those notifications.
  g_edit.editingFields = true;
  if (entry) {
    const PresetNode* node = entry->node;
    // One character longer than the 256 of a full comment and zeroed, so the text ends even when
    // the field in the header has no terminator.
    WCHAR comment[257] = {};
    std::memcpy(comment, node->header.comment, sizeof node->header.comment);
    SetDlgItemTextW(dialog, IDC_EditEasy_NameEdit, NameOf(node).c_str());
    SetDlgItemTextW(dialog, IDC_EditEasy_CommentEdit, comment);
    CheckDlgButton(dialog, IDC_EditEasy_Icon, node->header.iconShown ? BST_CHECKED : BST_UNCHECKED);
    // The combo holds only the icons allowed for the model, so its positions are not icon numbers
    // and the number has to be translated. A result of -1 means there are no icons, and the combo
    // is left alone.
    const int at = GetPresetIconListPosition(node->header.iconNumber);
    if (at >= 0) SendDlgItemMessageW(dialog, IDC_EditEasy_IconCombo, CB_SETCURSEL, at, 0);
    CheckDlgButton(dialog, IDC_EditEasy_Sharing, node->isPrivate ? BST_UNCHECKED : BST_CHECKED);
  }
  g_edit.editingFields = false;
  UpdateFields(dialog);
}

// The icon number the icon combo shows (its first entry when none is selected).
WORD ChosenIcon(HWND dialog) {
  // The icon number is read back from the item's text, because a position says nothing about the
  // number where icons are left out. For "012" the loop gives 0, 1 and then 12. A combo without
  // items yields 0.
  LRESULT at = SendDlgItemMessageW(dialog, IDC_EditEasy_IconCombo, CB_GETCURSEL, 0, 0);
  if (at < 0) at = 0;
  WCHAR text[16] = {};
  if (SendDlgItemMessageW(dialog, IDC_EditEasy_IconCombo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text)) == CB_ERR)
    return 0;
  WORD number = 0;
  for (const WCHAR* c = text; *c >= u'0' && *c <= u'9'; ++c) number = static_cast<WORD>(number * 10 + (*c - u'0'));
  return number;
}

// The current entry's fields written into its node: FALSE (the entry re-selected, the name
// focused, 1 in DWL_MSGRESULT) when its name is empty or taken by another entry of its kind.
BOOL CommitCurrent(HWND dialog) {
  // Called before the current entry is left or used: on a change of selection, import, export and
  // OK. With no current entry there is nothing to write and the answer is TRUE.
  EditEntry* entry = Current(dialog);
  if (!entry) return TRUE;
  WCHAR name[32] = {};
  GetDlgItemTextW(dialog, IDC_EditEasy_NameEdit, name, 32);
  bool valid = name[0] != 0;
  for (int i = 0; valid && i < LineCount(dialog); ++i) {
    const EditEntry* other = EntryAt(dialog, i);
    // Names must be unique within the private or within the shared presets; a private and a shared
    // preset may have the same name. The comparison is exact, so "Draft" and "draft" count as
    // different.
    if (!other || other == entry || other->node->isPrivate != entry->node->isPrivate) continue;
    if (NameOf(other->node) == name) {
      ShowTableMessageBoxStr(dialog, kWarningCaption, kChanged, kNameTaken, MB_OK | MB_ICONWARNING, name, nullptr);
      valid = false;
    }
  }
  if (!valid) {
    // The list may already show the line the user clicked, so the selection returns to the refused
    // entry. That line equals `current`, and DrawListItem therefore posts no further kSelectEntry
    // for it.
    SendMessageW(List(dialog), LB_SETCURSEL, g_edit.current, 0);
    SetFocus(GetDlgItem(dialog, IDC_EditEasy_NameEdit));
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
    return FALSE;
  }
  PresetNode* node = entry->node;
  // Cleared before the copy, so that no characters of a longer earlier name remain behind the
  // terminator. The comment is handled the same way below.
  std::memset(node->header.name, 0, sizeof node->header.name);
  lstrcpynW(node->header.name, name, 32);
  WCHAR comment[256] = {};
  GetDlgItemTextW(dialog, IDC_EditEasy_CommentEdit, comment, 256);
  std::memset(node->header.comment, 0, sizeof node->header.comment);
  lstrcpynW(node->header.comment, comment, 256);
  node->header.iconShown = Checked(dialog, IDC_EditEasy_Icon) ? 1 : 0;
  if (GetPresetIconCount() > 0) node->header.iconNumber = ChosenIcon(dialog);
  // The header has changed, so the preset's text is built again from it; Export writes that text.
  // If the rebuild returns null, the entry keeps the node it has.
  if (PresetNode* rebuilt = RebuildPresetText(node)) entry->node = rebuilt;
  return TRUE;
}

// The preview draws from the sheet's live settings, so the entry's block is copied over them. This
// is temporary: WM_DESTROY puts back the backup that Init made.
void RefreshPreview(HWND dialog) {
  const PageContext* context = ContextOf(dialog);
  DocDMode* sheet = GetDocDMode(context);
  const EditEntry* entry = Current(dialog);
  if (!sheet || !entry) return;
  const DocDMode* from = entry->block ? entry->block : GetDialogBackupDMode(context);
  if (from) std::memcpy(sheet, from, sizeof(DocDMode));
  InvalidateRect(GetDlgItem(dialog, IDC_PREVIEW), nullptr, FALSE);
}

void FillSummary(HWND dialog) {
  HWND tab = GetDlgItem(dialog, IDC_EditEasy_SummaryTab);
  const int at = static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0));
  TCITEMW item{};
  item.mask = TCIF_PARAM;
  // The tab's own parameter, not its position, says which builder to run; AddTabs stored 1 to 7
  // there. Without a selected tab the list stays as it is.
  if (at < 0 || !SendMessageW(tab, TCM_GETITEMW, at, reinterpret_cast<LPARAM>(&item))) return;
  const EditEntry* entry = Current(dialog);
  HWND list = GetDlgItem(dialog, IDC_EditEasy_SummaryList);
  if (!entry || !entry->record) {
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    return;
  }
  ShowPresetSummary(static_cast<int>(item.lParam), ContextOf(dialog), list, entry->record);
}

// After the current entry changed: constraints, fields, buttons, count, preview, hint, summary.
void ShowCurrent(HWND dialog) {
  DoConstraints(0, dialog, g_edit.tooltip, IDC_EditEasy_PresetList, -1, 0);
  ShowFields(dialog);
  UpdateRemaining(dialog);
  RefreshPreview(dialog);
  DispHintControl(dialog, ContextOf(dialog), IDD_EDIT_EASY_SET);
  FillSummary(dialog);
}

// The current entry is set before the list's selection, so that the selection's draw does not
// take it for a change made by the user.
void MakeCurrent(HWND dialog, int line) {
  g_edit.current = line;
  SendMessageW(List(dialog), LB_SETCURSEL, line, 0);
  ShowCurrent(dialog);
}

// ---- the summary toggle ----

RECT ScreenRect(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  return r;
}

// The rectangles are in screen coordinates while a child is placed in client coordinates, hence
// the conversion. Each button keeps its left edge; the zero width and height are ignored because
// of SWP_NOSIZE.
void MoveButtonsTo(HWND dialog, LONG screenTop) {
  for (int id : {IDOK, IDCANCEL, IDHELP}) {
    HWND button = GetDlgItem(dialog, id);
    RECT r{};
    GetWindowRect(button, &r);
    POINT at{r.left, screenTop};
    ScreenToClient(dialog, &at);
    SetWindowPos(button, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void ToggleSummary(HWND dialog) {
  RECT window{};
  GetWindowRect(dialog, &window);
  const RECT tab = ScreenRect(dialog, IDC_EditEasy_SummaryTab);
  const RECT toggle = ScreenRect(dialog, IDC_EditEasy_ShowSetting);
  WCHAR text[64] = {};
  // No flag records the state: the summary counts as open when the tab control's bottom lies
  // inside the window. With the window's top at 100 and the toggle's bottom at 400, closing gives
  // a height of 312, so the window ends at 412. A tab control ending at 600 is then outside, and
  // the next call opens the summary.
  if (tab.bottom < window.bottom) {
    MoveButtonsTo(dialog, toggle.top);
    SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, toggle.bottom - window.top + kBottomGap,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(GetDlgItem(dialog, IDC_EditEasy_SummaryTab), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDC_EditEasy_SummaryList), SW_HIDE);
    GetDispStringByKey(g_Disp_Dlg_EditEasySet, "EditEasy_ShowSetting", text, 64);
  } else {
    // The buttons move first, because the new height is measured from OK in its new place. With
    // the tab control ending at 600 they start at 605; if OK then ends at 628 and the window's top
    // is 100, the height becomes 540.
    MoveButtonsTo(dialog, tab.bottom + kButtonGap);
    const RECT ok = ScreenRect(dialog, IDOK);
    SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, ok.bottom + kBottomGap - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(GetDlgItem(dialog, IDC_EditEasy_SummaryTab), SW_SHOW);
    ShowWindow(GetDlgItem(dialog, IDC_EditEasy_SummaryList), SW_SHOW);
    GetDispStringByKey(g_Disp_Dlg_EditEasySet, "EditEasy_HideSetting", text, 64);
  }
  // If no text was found the button keeps its present label instead of turning blank.
  if (text[0]) SetDlgItemTextW(dialog, IDC_EditEasy_ShowSetting, text);
}

// ---- set-up ----

void AddTabs(HWND dialog) {
  static const struct {
    const DispStringRow* table;
    LPCSTR key;
  } kTabTexts[kTabs] = {{g_Disp_Property_1, "Prop_Basic"},         {g_Disp_Property_2, "Prop_Layout"},
                        {g_Disp_Property_12, "Prop_Finisher"},     {g_Disp_Property_3, "Prop_CoverPage"},
                        {g_Disp_Property_4, "Prop_WatermarksForms"}, {g_Disp_Property_6, "Prop_Quality"},
                        {g_Disp_Property_Other, "Prop_Other"}};
  HWND tab = GetDlgItem(dialog, IDC_EditEasy_SummaryTab);
  for (int i = 0; i < kTabs; ++i) {
    WCHAR text[64] = {}, plain[64] = {};
    GetDispStringByKey(kTabTexts[i].table, kTabTexts[i].key, text, 64);
    // A mnemonic marker before another character is dropped.
    int n = 0;
    // "&Layout" becomes "Layout", while a marker that is the last character stays. The result is
    // never longer than the source, and the zeroed buffer supplies the terminator.
    for (int k = 0; text[k]; ++k)
      if (text[k] != u'&' || !text[k + 1]) plain[n++] = text[k];
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = plain;
    // Matches the tab numbers 1 to 7 that ShowPresetSummary expects, so the order of kTabTexts
    // must follow the order of its builders.
    item.lParam = i + 1;
    SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
}

void AddColumns(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_EditEasy_SummaryList);
  RECT client{};
  GetClientRect(list, &client);
  // The third column takes what the first two leave, 250 being their 150 + 100. A client width of
  // 400 gives it 150; at 250 or less it gets width 0 instead of a negative one.
  const LONG rest = client.right - client.left - 250;
  static const LPCSTR kKeys[] = {"EditEasy_Control", "EditEasy_Value1", "EditEasy_Value2"};
  const int widths[] = {150, 100, rest > 0 ? static_cast<int>(rest) : 0};
  for (int i = 0; i < 3; ++i) {
    WCHAR text[64] = {};
    GetDispStringByKey(g_Disp_Dlg_EditEasySet, kKeys[i], text, 64);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = text;
    column.cx = widths[i];
    column.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  if (HIMAGELIST images = CreateStateImageList())
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
}

BOOL Init(HWND dialog, const PageContext* context) {
  g_edit = EditState{context, nullptr, -1, false};
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  const DocDMode* sheet = GetDocDMode(context);
  DocDMode* backup = GetDialogBackupDMode(context);
  // The backup has to be taken before the first RefreshPreview overwrites the sheet. WM_DESTROY
  // copies it back.
  if (sheet && backup) std::memcpy(backup, sheet, sizeof(DocDMode));
  ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(dialog, g_Disp_Dlg_EditEasySet);

  // Hidden during the toggle, so the user does not see the dialog change its size while it opens.
  ShowWindow(dialog, SW_HIDE);
  ToggleSummary(dialog);
  ShowWindow(dialog, SW_SHOW);
  AddTabs(dialog);
  AddColumns(dialog);
  g_edit.tooltip = CreateToolWnd(dialog);
  StoreInfoIconRects(dialog, GetInfoIconTable());
  LimitEditFieldText(dialog, nullptr, IDC_EditEasy_NameEdit, kNameChars);
  LimitEditFieldText(dialog, nullptr, IDC_EditEasy_CommentEdit, kCommentChars);

  SheetUiState* ui = GetSheetUiState(context);
  const auto* store = ui ? static_cast<const EasySetStore*>(ui->pEasySetStore) : nullptr;
  const PresetNode* selected = store ? GetSelectedEasySet(store) : nullptr;
  // The entries work on copies of the store's nodes, so edits do not touch the store until Finish.
  // They are all built before the first preview, while the sheet still holds its own settings.
  for (const PresetNode* n = store ? GetFirstEasySet(store) : nullptr; n; n = GetNextEasySet(n)) {
    EditEntry* entry = NewEntry(context, CopyPresetNode(n), n == selected);
    // Closing is enough here: the lines added so far are released through WM_DELETEITEM when the
    // list is destroyed.
    if (!entry) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    AddLine(dialog, entry);
  }
  if (GetPresetIconCount() > 0) {
    FillPresetIconCombo(dialog, IDC_EditEasy_IconCombo);
    SendDlgItemMessageW(dialog, IDC_EditEasy_IconCombo, CB_SETCURSEL, 0, 0);
  } else {
    Enable(dialog, IDC_EditEasy_Icon, false);
    Enable(dialog, IDC_EditEasy_IconCombo, false);
  }
  // The first line is the fallback when no entry carries the store's selection.
  int first = 0;
  for (int i = 0; i < LineCount(dialog); ++i)
    if (EntryAt(dialog, i)->selected) {
      first = i;
      break;
    }
  if (LineCount(dialog) > 0) {
    g_edit.current = first;
    SendMessageW(List(dialog), LB_SETCURSEL, first, 0);
  }
  ShowFields(dialog);
  // Filling the list may have left a draw action behind; clearing it keeps DrawListItem from
  // taking it for a selection by the user.
  if (ui) ui->nEditEasySetDrawAction = 0;
  DoConstraints(0, dialog, g_edit.tooltip, 0, -1, 0);
  UpdateFields(dialog);
  UpdateRemaining(dialog);
  RefreshPreview(dialog);
  DispHintControl(dialog, context, IDD_EDIT_EASY_SET);
  // Must come before FillSummary, whose lines take their captions and fixed words from this table.
  // WM_DESTROY frees it.
  LoadEasyShowSettingTable();
  FillSummary(dialog);
  SetFocus(GetDlgItem(dialog, IDC_PREVIEW_GROUP));
  // FALSE tells the dialog manager that the focus has already been set; TRUE would move it to the
  // default control.
  return FALSE;
}

// ---- the list's owner-draw ----

void DrawListItem(HWND dialog, const DRAWITEMSTRUCT* item) {
  DrawEasySetItem(dialog, item, 0);
  SheetUiState* ui = GetSheetUiState(ContextOf(dialog));
  if (!ui) return;
  // A selection normally shows in the draw's own action. For version class 0 the action remembered
  // from the previous draw counts too, which is why the other branch stores it each time.
  const bool selectionDraw =
      (item->itemAction & ODA_SELECT) || (GetOSVersionClass() == 0 && (ui->nEditEasySetDrawAction & ODA_SELECT));
  if (selectionDraw && (item->itemState & ODS_SELECTED) && static_cast<int>(item->itemID) != g_edit.current) {
    // Posted instead of called, because the change commits fields, may open a message box and
    // alters the selection, none of which belongs inside the list's drawing.
    PostMessageW(dialog, kSelectEntry, 0, 0);
    ui->nEditEasySetDrawAction = 0;
  } else {
    ui->nEditEasySetDrawAction = item->itemAction;
  }
}

// The user's change of line: the fields are committed to the old entry first, and only then does
// `current` follow the list. A refused commit has already put the selection back, so nothing more
// is done.
void SelectEntry(HWND dialog) {
  if (g_edit.current >= 0 && !CommitCurrent(dialog)) return;
  g_edit.current = Selection(dialog);
  ShowCurrent(dialog);
}

// ---- the buttons ----

void MoveLine(HWND dialog, int by) {
  const int from = Selection(dialog), to = from + by;
  if (from < 0 || to < 0 || to >= LineCount(dialog)) return;
  EditEntry* entry = EntryAt(dialog, from);
  HWND list = List(dialog);
  // The old line gives up its record first, so that deleting it frees nothing.
  SendMessageW(list, LB_SETITEMDATA, from, 0);
  SendMessageW(list, LB_DELETESTRING, from, 0);
  const std::u16string name = NameOf(entry->node);
  SendMessageW(list, LB_INSERTSTRING, to, reinterpret_cast<LPARAM>(name.c_str()));
  SendMessageW(list, LB_SETITEMDATA, to, reinterpret_cast<LPARAM>(entry));
  // The moved line stays current with the fields as they are.
  if (g_edit.current == from) g_edit.current = to;
  SendMessageW(list, LB_SETCURSEL, to, 0);
  UpdateFields(dialog);
}

void DeleteLine(HWND dialog) {
  const int at = Selection(dialog);
  EditEntry* entry = EntryAt(dialog, at);
  if (!entry) return;
  // A copy of the name, used for the question to the user.
  const std::u16string name = NameOf(entry->node);
  if (ShowTableMessageBoxStr(dialog, kConfirmCaption, kDeleteItem, kDeletePreset, MB_YESNO | MB_ICONQUESTION,
                             name.c_str(), nullptr) != IDYES)
    return;
  // Set before the deletion, because the remaining lines shift and the index would then refer to
  // another entry. It also turns Current into null while the fields are emptied.
  g_edit.current = -1;
  // Deleting the line sends WM_DELETEITEM, which frees the entry, so `entry` must not be used
  // after this.
  SendMessageW(List(dialog), LB_DELETESTRING, at, 0);
  g_edit.editingFields = true;
  SetDlgItemTextW(dialog, IDC_EditEasy_NameEdit, u"");
  SetDlgItemTextW(dialog, IDC_EditEasy_CommentEdit, u"");
  g_edit.editingFields = false;
  DoConstraints(0, dialog, g_edit.tooltip, IDC_EditEasy_PresetList, -1, 0);
  const int lines = LineCount(dialog);
  if (!lines) {
    UpdateFields(dialog);
    UpdateRemaining(dialog);
    DispHintControl(dialog, ContextOf(dialog), IDD_EDIT_EASY_SET);
    SetFocus(GetDlgItem(dialog, IDOK));
    return;
  }
  MakeCurrent(dialog, at >= lines ? lines - 1 : at);
}

void ShowDialogMessage(HWND dialog, int number) {
  WCHAR text[MESSAGE_BOX_TEXT_CHARS] = {}, title[128] = {};
  GetMessageText(number, text, MESSAGE_BOX_TEXT_CHARS);
  GetWindowTextW(dialog, title, 128);
  MessageBoxW(dialog, text, title, MB_OK | MB_ICONWARNING);
}

PresetFileDialogRecord FileRecord(HWND dialog, BOOL import) {
  const PageContext* context = ContextOf(dialog);
  // Static because the returned record points to it after this function has ended. The next call
  // overwrites the name, so a record is good until then.
  static WCHAR printerName[MAX_PATH];
  HANDLE printer = GetSheetPrinterHandle(context);
  printerName[0] = 0;
  GetPrinterNameOfHandle(printer, printerName, MAX_PATH);
  PresetFileDialogRecord record{};
  record.import = import;
  record.company = CompanyNameText();
  record.printerName = printerName;
  record.owner = dialog;
  record.printer = printer;
  record.editDialog = dialog;
  return record;
}

void Import(HWND dialog) {
  // The current entry is committed first because the import makes another entry current. A refused
  // name stops the import before the file dialog opens.
  if (!CommitCurrent(dialog)) return;
  PresetFileDialogRecord record = FileRecord(dialog, TRUE);
  if (!RunPresetFileDialog(&record)) return;
  PresetNode* node = CreatePresetFromFile(record.path, record.name, record.comment);
  if (!node) {
    ShowDialogMessage(dialog, kImportFailed);
    return;
  }
  // Whatever kind the file's preset had, it enters the list as an ordinary private one;
  // UpdateFields enables Import only while there is room for that.
  node->isPrivate = 1;
  node->isDefaultEntry = 0;
  EditEntry* entry = NewEntry(ContextOf(dialog), node, FALSE);
  // NewEntry has already freed the node when it fails, so just the message remains.
  if (!entry) {
    ShowDialogMessage(dialog, kImportFailed);
    return;
  }
  MakeCurrent(dialog, AddLine(dialog, entry));
}

void Export(HWND dialog) {
  // The commit also rebuilds the preset's text from the fields, so the file receives the name,
  // comment and icon as they are shown.
  if (!CommitCurrent(dialog)) return;
  const EditEntry* entry = Current(dialog);
  if (!entry) return;
  PresetFileDialogRecord record = FileRecord(dialog, FALSE);
  std::memcpy(record.name, entry->node->header.name, sizeof record.name);
  std::memcpy(record.comment, entry->node->header.comment, sizeof record.comment);
  // After a failed write the file dialog opens again with the same record, so the user can pick
  // another place. The loop ends with a successful write or when the user cancels.
  while (RunPresetFileDialog(&record)) {
    SettingsDocument* doc =
        ParseSettingsTextBytes(reinterpret_cast<LPCWSTR>(entry->node->text), entry->node->header.textLength);
    const BOOL written = doc && WriteSettingsDocumentFile(doc, record.path);
    if (doc) FreeSettingsDocument(doc);
    if (written) return;
    ShowDialogMessage(dialog, kExportFailed);
  }
}

void Options(HWND dialog) {
  EditEntry* entry = EntryAt(dialog, Selection(dialog));
  if (!entry) return;
  // The record points at the node's own flags, so the groups dialog works directly on the entry.
  // The preset's text takes them up at the next commit.
  EasySetOptRecord record{ContextOf(dialog), entry->node->header.flags};
  if (RunEasySetOptDialog(dialog, reinterpret_cast<LPARAM>(&record)) == IDOK) RefreshPreview(dialog);
}

// OK: the store rebuilt from the list, in its order, and saved.
void Finish(HWND dialog) {
  if (!CommitCurrent(dialog)) return;
  const PageContext* context = ContextOf(dialog);
  SheetUiState* ui = GetSheetUiState(context);
  auto* store = ui ? static_cast<EasySetStore*>(ui->pEasySetStore) : nullptr;
  if (store) {
    // The store is emptied and filled again, which carries over deletions and the new order in one
    // go. The list keeps its own nodes and the store receives copies, so each side frees what it
    // owns.
    ClearEasySets(store);
    for (int i = 0; i < LineCount(dialog); ++i) {
      const EditEntry* entry = EntryAt(dialog, i);
      PresetNode* copy = entry ? CopyPresetNode(entry->node) : nullptr;
      if (!copy) continue;
      // The store refused the copy, so it is still owned here and has to be freed. The remaining
      // entries are added all the same.
      if (!AddEasySet(store, copy, copy->isPrivate)) {
        FreePresetNode(copy);
        continue;
      }
      // `selected` marks the preset that was selected in the store when the dialog opened, not the
      // highlighted line. If that entry was deleted, no preset is selected here.
      if (entry->selected) SelectEasySet(store, copy);
    }
    HANDLE printer = GetSheetPrinterHandle(context);
    WCHAR printerName[MAX_PATH] = {}, driverName[MAX_PATH] = {};
    GetPrinterNameOfHandle(printer, printerName, MAX_PATH);
    GetPrinterDriverName(printer, driverName, MAX_PATH);
    // A write the user may not make (shared presets without the right) stays unreported.
    SavePrivateEasySets(store, CompanyNameText(), printerName, driverName);
    SaveSharedEasySetsByName(store, printerName);
    // Private and shared presets are saved by separate calls, so the order of the mixed list is
    // saved on its own, after both.
    SaveEasySetOrder(store, CompanyNameText(), printerName, driverName);
  }
  EndDialog(dialog, IDOK);
}

// Writes each keystroke into the node so that the list line follows the typing. The check for
// duplicates and the rebuilding of the text wait for CommitCurrent; an empty name is accepted
// here, but UpdateFields then locks the list and OK.
void NameChanged(HWND dialog) {
  EditEntry* entry = Current(dialog);
  if (g_edit.editingFields || !entry) return;
  WCHAR name[32] = {};
  GetDlgItemTextW(dialog, IDC_EditEasy_NameEdit, name, 32);
  std::memset(entry->node->header.name, 0, sizeof entry->node->header.name);
  lstrcpynW(entry->node->header.name, name, 32);
  InvalidateRect(List(dialog), nullptr, FALSE);
  UpdateFields(dialog);
}

BOOL Command(HWND dialog, int id, int code) {
  EditEntry* entry = Current(dialog);
  if (id == IDC_EditEasy_NameEdit && code == EN_CHANGE) {
    NameChanged(dialog);
    return TRUE;
  }
  if (code == EN_UPDATE && (id == IDC_EditEasy_NameEdit || id == IDC_EditEasy_CommentEdit)) {
    FilterEditFieldOnUpdate(dialog, nullptr, id, 0, 0, 0, id == IDC_EditEasy_NameEdit ? kNameChars : kCommentChars);
    return TRUE;
  }
  if (id == IDC_EditEasy_IconCombo && code == CBN_SELCHANGE) {
    // The node is changed at once so that the redrawn list line shows the new icon; CommitCurrent
    // later reads the same choice again.
    if (entry && !g_edit.editingFields) entry->node->header.iconNumber = ChosenIcon(dialog);
    InvalidateRect(List(dialog), nullptr, FALSE);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDC_EditEasy_Icon:
      if (entry) entry->node->header.iconShown = Checked(dialog, IDC_EditEasy_Icon) ? 1 : 0;
      UpdateFields(dialog);
      InvalidateRect(List(dialog), nullptr, FALSE);
      return TRUE;
    case IDC_EditEasy_Sharing:
      // The box means shared, so a check mark clears isPrivate. The name may now match one of the
      // other kind; CommitCurrent finds that when the entry is left.
      if (entry) entry->node->isPrivate = Checked(dialog, IDC_EditEasy_Sharing) ? 0 : 1;
      DoConstraints(0, dialog, g_edit.tooltip, IDC_EditEasy_PresetList, -1, 0);
      UpdateFields(dialog);
      UpdateRemaining(dialog);
      InvalidateRect(List(dialog), nullptr, FALSE);
      return TRUE;
    case IDC_EditEasy_Up: MoveLine(dialog, -1); return TRUE;
    case IDC_EditEasy_Down: MoveLine(dialog, 1); return TRUE;
    case IDC_EditEasy_Del: DeleteLine(dialog); return TRUE;
    case IDC_EditEasy_Import: Import(dialog); return TRUE;
    case IDC_EditEasy_Export: Export(dialog); return TRUE;
    case IDC_EditEasy_Option: Options(dialog); return TRUE;
    case IDC_EditEasy_ShowSetting: ToggleSummary(dialog); return TRUE;
    case IDHELP: ShowDriverHelp(dialog, HELP_CONTEXT, 9645); return TRUE;
    case IDOK: Finish(dialog); return TRUE;
    case IDCANCEL:
      // With no current entry, late notifications during closing find nothing to change. The store
      // has not been touched, so cancelling needs no undo.
      g_edit.current = -1;
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default: return FALSE;
  }
}

BOOL DrawItem(HWND dialog, const DRAWITEMSTRUCT* item) {
  if (!item) return FALSE;
  switch (item->CtlID) {
    case IDC_EditEasy_PresetList: DrawListItem(dialog, item); return TRUE;
    case IDC_EditEasy_IconCombo: DrawPresetIconItem(dialog, item); return TRUE;
    case IDC_HINT_IMAGE: DrawItemCenteredBitmap(nullptr, item); return TRUE;
    case IDC_INFO_EditEasy_1:
    case IDC_INFO_EditEasy_2: DrawInfoIcon(dialog, static_cast<int>(item->CtlID), item, GetInfoIconTable()); return TRUE;
    case IDC_PREVIEW:
      // Without a current entry, as after the last preset was deleted, nothing is drawn, but the
      // message still counts as handled.
      if (g_edit.current >= 0) DrawPreview(item->hDC, &item->rcItem, ContextOf(dialog), FALSE);
      return TRUE;
    default: return FALSE;
  }
}

INT_PTR CALLBACK EditEasySetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  PreprocessDialogMessage(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG) return Init(dialog, reinterpret_cast<const PageContext*>(lParam));
  // Child controls send messages before WM_INITDIALOG has stored the context; the handlers below
  // depend on it, so those messages are left to the default handling.
  if (!ContextOf(dialog)) return FALSE;
  switch (message) {
    case kSelectEntry: SelectEntry(dialog); return TRUE;
    case WM_COMMAND: return Command(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_DRAWITEM: return DrawItem(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_DELETEITEM: {
      const auto* item = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam);
      // The icon combo can send this message as well, and its item data is no EditEntry, so only
      // the preset list's items are freed.
      if (!item || item->CtlID != IDC_EditEasy_PresetList) return FALSE;
      FreeEntry(reinterpret_cast<EditEntry*>(item->itemData));
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->idFrom == IDC_EditEasy_SummaryTab && header->code == TCN_SELCHANGE) FillSummary(dialog);
      return FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return AnswerHelpMessage(message, wParam, lParam, kHelp);
    case WM_DESTROY: {
      const PageContext* context = ContextOf(dialog);
      DocDMode* sheet = GetDocDMode(context);
      const DocDMode* backup = GetDialogBackupDMode(context);
      // Runs after OK as well as after Cancel: the preview has overwritten the sheet's settings,
      // and the dialog leaves them as it found them. The list's entries are not freed here; they
      // follow through WM_DELETEITEM when the list itself is destroyed.
      if (sheet && backup) std::memcpy(sheet, backup, sizeof(DocDMode));
      g_edit.current = -1;
      FreeEasyShowSettingTable();
      if (g_edit.tooltip) DestroyWindow(g_edit.tooltip);
      g_edit.tooltip = nullptr;
      return FALSE;
    }
    default: return FALSE;
  }
}

// The constructor of the static object runs when the module is initialised, so the procedure is
// registered under its name before the dialog can be launched by it.
struct RegisterEditDialog {
  RegisterEditDialog() { RegisterDialogProcedure("EditEasySetDlgProc", EditEasySetDlgProc); }
} g_register;

}  // namespace
