// The small pop-ups of the per-page settings dialog: "Dlg_PerPageEditListName" (template 138)
// renames the current list; "Dlg_PerPagePunch" (139) and "Dlg_PerPageStaple" (153) choose the
// document's punch and staple positions that the per-page elements use. The two position dialogs
// keep their own copy of the document block for Cancel: the per-page dialog that opens them holds
// the sheet's dialog backup for its own Cancel.
#include <cstring>
#include <memory>

#include "bindingrules.h"
#include "constraintchecks.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "editrules.h"
#include "finishingavailability.h"
#include "infoicons.h"
#include "messageboxes.h"
#include "optioncombos.h"
#include "optiondisplay.h"
#include "ownerdraw.h"
#include "pageadjusters.h"
#include "pageframe.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "sheetdata.h"
#include "winformat.h"
#include "winuser.h"

namespace {

constexpr int kNameEdit = 1626;
// Length of a list name without its terminator, so buffers and lstrcpynW calls use kNameChars + 1,
// which is 17.
constexpr int kNameChars = 16;

// Falls back to one shared zeroed record when no dialog record is set, so callers can test its
// list pointers without a null check of their own. The const is cast away because ClearMarks
// writes icon marks into the record's option rows.
FeatureRecord& Record() {
  static FeatureRecord none{};
  return DialogRecord() ? *const_cast<FeatureRecord*>(DialogRecord()) : none;
}

// Finds the working list that the per-page dialog published in the sheet state before it opened
// this pop-up. The pointer is not a copy, so a write here changes the list being edited there. The
// answer is null for an index outside 0 to kSheetPerPageListCount - 1 or for an empty slot.
PerPageEntryList* EditedList(PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui || ui->nCurrentPerPageList < 0 || ui->nCurrentPerPageList >= kSheetPerPageListCount) return nullptr;
  return ui->pPerPageWorkingLists[ui->nCurrentPerPageList];
}

// ---- list name ----

BYTE g_headerBackup[sizeof(PerPageEntryList)];

const DWORD kNameHelp[] = {1623, 3400, 1626, 3400, 1069, DWORD(-1), IDC_DEFAULT, 9510, 0, 0};
const PopupTraceControl kNameTrace[] = {{1623, 2}, {1, 1}, {2, 1}, {IDC_DEFAULT, 1}, {9, 1}, {0, 0}};

void NameFill(HWND dialog, PageContext* context) {
  if (const PerPageEntryList* list = EditedList(context)) SetDlgItemTextW(dialog, kNameEdit, list->szListName);
}

// Writes the stock name straight into the working list. It takes the display name of the option
// row whose value is the document's list number and, when there is no such row, builds one from
// the number: list 3 becomes "List 3". Cancel can still undo this through g_headerBackup.
void NameDefaults(HWND, PageContext* context, const DocDMode*) {
  PerPageEntryList* list = EditedList(context);
  const DocDMode* doc = GetDocDMode(context);
  if (!list || !doc) return;
  const OptionDisplayTable* table = FindOptionDisplayTable("PerPageSetting");
  OptionEntry* rows = table && OptionTableRowCount(*table) ? OptionTableRow(*table, 0) : nullptr;
  if (const OptionEntry* row = FindOptionRowByValue(rows, doc->CoverMFP_nPerPageList)) {
    lstrcpynW(list->szListName, OptionRowDisplayName(row), kNameChars + 1);
  } else {
    const QxvFormatArg arg = QxvArg(static_cast<int>(doc->CoverMFP_nPerPageList));
    QxvCheckedFormatW(list->szListName, kNameChars + 1, u"List %d", &arg, 1);
  }
}

// Checks the characters, then an empty name, then a duplicate, and stores the name only when all
// three pass. Each path returns TRUE because the click is handled either way; what closes the
// dialog is EndDialog, so a failed check leaves it open.
BOOL NameOk(HWND dialog, PageContext* context) {
  PerPageEntryList* list = EditedList(context);
  if (!ValidateEditField(dialog, nullptr, kNameEdit, 0, 0, 0, 18)) return TRUE;
  WCHAR name[kNameChars + 1] = {};
  GetDlgItemTextW(dialog, kNameEdit, name, kNameChars + 1);
  if (!name[0]) {
    ShowTableMessageBox(dialog, 1, 3, 130, MB_ICONWARNING, 0, 0);
    SetFocus(GetDlgItem(dialog, kNameEdit));
    return TRUE;
  }
  SheetUiState* ui = GetSheetUiState(context);
  // The list's own index is skipped, so pressing OK with an unchanged name passes. lstrcmpW tells
  // upper from lower case, so "List 1" and "list 1" count as different names.
  for (int i = 0; ui && i < kSheetPerPageListCount; ++i) {
    const PerPageEntryList* other = ui->pPerPageWorkingLists[i];
    if (i == ui->nCurrentPerPageList || !other || lstrcmpW(other->szListName, name) != 0) continue;
    ShowTableMessageBoxStr(dialog, 1, 4, 170, MB_ICONWARNING, name, nullptr);
    SetFocus(GetDlgItem(dialog, kNameEdit));
    return TRUE;
  }
  // Only the working list gets the name here. The sheet's own list follows when the per-page
  // dialog copies its working lists back.
  if (list) lstrcpynW(list->szListName, name, kNameChars + 1);
  EndDialog(dialog, IDOK);
  return TRUE;
}

BOOL NameCommand(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // EN_UPDATE comes before the edit field redraws, so a character that the filter removes does not
  // flash up first.
  if (id == kNameEdit && code == EN_UPDATE) {
    FilterEditFieldOnUpdate(dialog, nullptr, kNameEdit, 0, 0, 0, 18);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  if (id == IDOK) return NameOk(dialog, context);
  if (id == IDCANCEL) {
    // This puts the whole list header back, including a name changed by NameDefaults. The copy is
    // shallow: the element array returns as a pointer, so nothing in this dialog may reallocate or
    // free the elements while it is open.
    if (PerPageEntryList* list = EditedList(context)) std::memcpy(list, g_headerBackup, sizeof g_headerBackup);
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

// The dialog's start without the frame's: the document block is not the name dialog's to keep.
void NameInitialise(HWND dialog, PageContext* context) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  // The backup has to be taken before the user can change the name or ask for the default, since
  // NameCommand copies it back at Cancel.
  if (const PerPageEntryList* list = EditedList(context)) std::memcpy(g_headerBackup, list, sizeof g_headerBackup);
  ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(dialog, g_Disp_Dlg_PerPageEditListName);
  LimitEditFieldText(dialog, nullptr, kNameEdit, kNameChars);
  NameFill(dialog, context);
}

const PopupDescriptor kListName = {
    IDD_PER_PAGE_EDIT_LIST_NAME, g_Disp_Dlg_PerPageEditListName, kNameHelp, 3410, nullptr, nullptr, FALSE,
    "Per Page List Name Dialog", kNameTrace, nullptr, 0, nullptr, NameFill, nullptr, NameCommand, nullptr,
    NameDefaults,
};

// ---- punch and staple positions ----

struct PositionDialog {
  LONG dialogId;
  // Besides naming the combo box to fill, this id tells the two dialogs apart: the shared
  // callbacks look for the staple combo on the window and take the punch dialog when it is absent.
  int combo;
  const DispStringRow* texts;
  const DWORD* help;
  DWORD helpContext;
  // Control ids ended by 0; PositionInitialise disables them when the document settings may not be
  // changed.
  const int* locked;
  LPCSTR traceName;
  const PopupTraceControl* trace;
  // Chooses nStapleMode with StapleList when TRUE, and nPunchNum with HolePunchList when FALSE.
  BOOL staple;
};

const DWORD kPunchHelp[] = {1628, 3510, 1050, 3510, 1015, DWORD(-1), 1016, DWORD(-1), 1069, DWORD(-1),
                            IDC_DEFAULT, 9510, 0, 0};
const DWORD kStapleHelp[] = {1838, 3710, 1047, 3710, 1015, DWORD(-1), 1016, DWORD(-1), 1069, DWORD(-1),
                             IDC_DEFAULT, 9510, 0, 0};
// OK and Cancel are left out, so a dialog with locked settings can still be closed. The closing 0
// ends the loop that reads the table.
const int kPunchLocked[] = {1628, 1050, IDC_DEFAULT, 0};
const int kStapleLocked[] = {1838, 1047, IDC_DEFAULT, 0};
const PopupTraceControl kPunchTrace[] = {{1628, 2}, {1, 1}, {2, 1}, {IDC_DEFAULT, 1}, {9, 1}, {0, 0}};
const PopupTraceControl kStapleTrace[] = {{1838, 2}, {1, 1}, {2, 1}, {IDC_DEFAULT, 1}, {9, 1}, {0, 0}};

const PositionDialog kPunch = {IDD_PER_PAGE_PUNCH, 1050, g_Disp_Dlg_PerPagePunch, kPunchHelp, 3500, kPunchLocked,
                               "Hole-Punch Settings Dialog", kPunchTrace, FALSE};
const PositionDialog kStaple = {IDD_PER_PAGE_STAPLE, 1047, g_Disp_Dlg_PerPageStaple, kStapleHelp, 3700,
                                kStapleLocked, "Staple Settings Dialog", kStapleTrace, TRUE};

HWND g_positionTooltip = nullptr;
// The document block as the position dialog found it, for its Cancel (one dialog at a time).
std::unique_ptr<DocDMode> g_positionBackup;

// Returns the first option row of the dialog's position list, or null when the record has no such
// list.
OptionEntry* Positions(const PositionDialog& d) {
  return d.staple ? (Record().StapleList ? &Record().StapleList->head : nullptr)
                  : (Record().HolePunchList ? &Record().HolePunchList->head : nullptr);
}

// Returns a reference so that one helper serves reading, writing and passing the field's address
// to RunPopupChange. The field is one byte wide, which is why the size given there is 1.
uint8_t& Field(const PositionDialog& d, DocDMode* doc) { return d.staple ? doc->nStapleMode : doc->nPunchNum; }

// The marks live in the record's rows and not in the dialog, so they outlast it. They are wiped
// before the constraint run at the start of each dialog.
void ClearMarks(const PositionDialog& d) {
  for (int i = 0; OptionEntry* row = OptionRowAt(Positions(d), i); ++i) row->iconShown = 0;
}

// Declared ahead because PositionCommand needs the frames while the frames point to
// PositionCommand.
extern const PopupDescriptor kPunchFrame;
extern const PopupDescriptor kStapleFrame;

void ShowPosition(HWND dialog, PageContext* context, LONG) {
  // Which dialog this is: its combo is on it.
  const PositionDialog& d = GetDlgItem(dialog, kStaple.combo) ? kStaple : kPunch;
  if (const DocDMode* doc = GetDocDMode(context)) SelectOptionComboValue(dialog, d.combo, Field(d, const_cast<DocDMode*>(doc)));
}

// Does nothing without a selected row, so the document keeps its old position.
void StorePosition(HWND dialog, PageContext* context, LONG) {
  const PositionDialog& d = GetDlgItem(dialog, kStaple.combo) ? kStaple : kPunch;
  DocDMode* doc = GetDocDMode(context);
  const OptionEntry* row = GetSelectedOptionRow(dialog, d.combo);
  if (doc && row) Field(d, doc) = static_cast<uint8_t>(row->value);
}

void PositionEnable(HWND dialog, PageContext* context) {
  UpdateStaplePunchPositionNames(dialog, context, 0);
  // The names of the positions may just have changed, and the owner-drawn combo shows them only
  // after a repaint.
  InvalidateRect(GetDlgItem(dialog, GetDlgItem(dialog, kStaple.combo) ? kStaple.combo : kPunch.combo), nullptr, FALSE);
}

// Copies the default position into the document and selects it. When a punch default is not in the
// list, the first row's value is stored instead, so field and combo agree. A staple default has no
// such fallback.
void PositionDefaults(HWND dialog, PageContext* context, const DocDMode* defaults) {
  const PositionDialog& d = GetDlgItem(dialog, kStaple.combo) ? kStaple : kPunch;
  DocDMode* doc = GetDocDMode(context);
  if (!doc || !defaults) return;
  Field(d, doc) = Field(d, const_cast<DocDMode*>(defaults));
  if (!SelectOptionComboValue(dialog, d.combo, Field(d, doc)) && !d.staple)
    if (const OptionEntry* first = OptionRowAt(Positions(d), 0)) {
      Field(d, doc) = static_cast<uint8_t>(first->value);
      SelectOptionComboValue(dialog, d.combo, first->value);
    }
}

BOOL PositionCommand(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  const PositionDialog& d = GetDlgItem(dialog, kStaple.combo) ? kStaple : kPunch;
  const PopupDescriptor& frame = d.staple ? kStapleFrame : kPunchFrame;
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  if (id == d.combo && code == CBN_SELENDOK) {
    // The old value is kept because RunPopupChange gets the field's address and may leave it as it
    // was. The parent is told of a change only if the staple position really differs afterwards.
    const uint8_t was = Field(d, doc);
    RunPopupChange(frame, dialog, context, d.combo, &Field(d, doc), 1, StorePosition, ShowPosition);
    if (d.staple && Field(d, doc) != was) MarkEasySetChanged(GetParent(dialog), doc);
    return TRUE;
  }
  if (id == IDCANCEL && code == BN_CLICKED) {
    // Restores the whole document block and not just the position, since a change made here can
    // touch other fields through the constraints.
    if (g_positionBackup) std::memcpy(doc, g_positionBackup.get(), sizeof(DocDMode));
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  if (id == IDOK && code == BN_CLICKED) {
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  return FALSE;
}

const PopupDescriptor kPunchFrame = {
    IDD_PER_PAGE_PUNCH, g_Disp_Dlg_PerPagePunch, kPunchHelp, 3500, kPunchLocked, &g_positionTooltip, FALSE,
    "Hole-Punch Settings Dialog", kPunchTrace, nullptr, 0, nullptr, nullptr, PositionEnable, PositionCommand,
    nullptr, PositionDefaults,
};
const PopupDescriptor kStapleFrame = {
    IDD_PER_PAGE_STAPLE, g_Disp_Dlg_PerPageStaple, kStapleHelp, 3700, kStapleLocked, &g_positionTooltip, FALSE,
    "Staple Settings Dialog", kStapleTrace, nullptr, 0, nullptr, nullptr, PositionEnable, PositionCommand,
    nullptr, PositionDefaults,
};

// Sets up the window in place of the frame's own start. The texts and marks come first, then the
// constraint run and the position names, and only then is the combo filled, so that its rows are
// ready when the position is selected.
void PositionInitialise(const PositionDialog& d, HWND dialog, PageContext* context) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(dialog, d.texts);
  StoreInfoIconRects(dialog, GetInfoIconTable());
  ClearMarks(d);
  DoConstraints(0, dialog, g_positionTooltip, 0, -1, 0);
  UpdateStaplePunchPositionNames(dialog, context, 0);
  DispHintControl(dialog, context, d.dialogId);
  FillOptionCombo(dialog, d.combo, Positions(d));
  DocDMode* doc = GetDocDMode(context);
  if (doc) {
    LONG position = Field(d, doc);
    if (d.staple) {
      // The staple conversion works on the document through the context, so the position is read
      // again afterwards. The punch conversion below changes only the local value used for the
      // selection.
      ConvertPageStaplePosition(context);
      position = doc->nStapleMode;
    } else {
      const FeatureRecord& r = Record();
      ConvertPunchPositionForSheet(&r, *doc, GetEffectiveBindingEdge(&r, doc->nOrientation, doc), &position);
    }
    SelectOptionComboValue(dialog, d.combo, position);
    // The copy is taken after the constraint run and the conversion, so Cancel returns to the
    // state reached here.
    g_positionBackup = std::make_unique<DocDMode>();
    std::memcpy(g_positionBackup.get(), doc, sizeof(DocDMode));
  }
  if (!CanChangeDocSettings(context))
    for (const int* id = d.locked; *id; ++id) EnableDlgItemIfShown(dialog, *id, FALSE);
}

INT_PTR RunPosition(const PositionDialog& d, const PopupDescriptor& frame, HWND dialog, UINT message, WPARAM wParam,
                    LPARAM lParam) {
  INT_PTR answer = 0;
  // The device hook sees each message first, and when it takes one, its answer ends the
  // processing.
  if (RunPopupDeviceHook(d.dialogId, dialog, message, wParam, lParam, &answer)) return answer;
  PreprocessDialogMessage(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    // The start message returns before RunPopupFrame, so the frame does not take a document backup
    // for these dialogs.
    PositionInitialise(d, dialog, reinterpret_cast<PageContext*>(lParam));
    return FALSE;
  }
  if (message == WM_DRAWITEM && lParam) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (static_cast<int>(item->CtlID) == d.combo) {
      DrawOptionRowItem(item);
      return TRUE;
    }
    if (item->CtlID == 1015) {
      DrawItemCenteredBitmap(nullptr, item);
      return TRUE;
    }
  }
  // Cancel has already used the backup by now, because it copies the block before it calls
  // EndDialog. The message still goes on to the frame.
  if (message == WM_DESTROY) g_positionBackup.reset();
  return RunPopupFrame(frame, dialog, message, wParam, lParam);
}

}  // namespace

INT_PTR CALLBACK PerPageListNameDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  if (RunPopupDeviceHook(kListName.dialogId, dialog, message, wParam, lParam, &answer)) return answer;
  if (message == WM_INITDIALOG) {
    // The start is handled here for the same reason as in RunPosition: the frame must not replace
    // the document backup that the per-page dialog relies on.
    NameInitialise(dialog, reinterpret_cast<PageContext*>(lParam));
    return FALSE;
  }
  return RunPopupFrame(kListName, dialog, message, wParam, lParam);
}

INT_PTR CALLBACK PerPagePunchDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPosition(kPunch, kPunchFrame, dialog, message, wParam, lParam);
}

INT_PTR CALLBACK PerPageStapleDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPosition(kStaple, kStapleFrame, dialog, message, wParam, lParam);
}

namespace {
// The constructor runs during static initialisation and enters the three procedures by name, so
// RegisterDialogProcedure must already work at that time.
struct RegisterPerPagePopups {
  RegisterPerPagePopups() {
    RegisterDialogProcedure("PerPageListNameDlgProc", PerPageListNameDlgProc);
    RegisterDialogProcedure("PerPagePunchDlgProc", PerPagePunchDlgProc);
    RegisterDialogProcedure("PerPageStapleDlgProc", PerPageStapleDlgProc);
  }
} g_registerPerPagePopups;
}  // namespace
