// "Dlg_FontSetting" (template 121): how TrueType fonts reach the printer, the download mode and
// whether they are replaced by printer fonts. The substitution table itself is not edited here:
// only Default (from the sheet's default settings) and Cancel (the whole backup) touch it.
#include <cstring>

#include "compstui.h"
#include "coreoptitems.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "fontsetting.h"
#include "optioncombo.h"
#include "optionrowitem.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "winuser.h"

namespace {

// The common-UI item of the download mode that the plug-in keeps hidden in the core's tree
// (its name is string 459 of the resource library).
constexpr WORD kDownloadItemNameId = 459;

// A flat list of control id and topic pairs, closed by two zeros. An id without its topic would
// shift all later pairs.
const DWORD kHelp[] = {
    IDC_FontDownload_PARTNER, 6400, IDC_FontDownload, 6400, IDC_FontSubstitute, 6410, IDC_FontSubTable, 6420,
    IDC_TrueTypeFontList, 6430, IDC_PrinterFontList, 6440, IDC_FontSubTable_LIST, 6450,
    IDC_EditFontSubTable, 6460, IDC_TrueTypeFont, 6460, IDC_TrueTypeFont_TEXT, 6460, IDC_PrinterFont, 6460,
    IDC_PrinterFont_COMBO, 6460, IDC_SEPARATOR_LINE, DWORD(-1), IDC_DEFAULT, 9510, 0, 0,
};

// Keep new ids ahead of the closing 0.
const int kLocked[] = {IDC_FontDownload_PARTNER, IDC_FontDownload, IDC_FontSubstitute, IDC_FontSubTable,
                       IDC_TrueTypeFontList, IDC_PrinterFontList, IDC_EditFontSubTable, IDC_TrueTypeFont,
                       IDC_TrueTypeFont_TEXT, IDC_PrinterFont, IDC_PrinterFont_COMBO, IDC_DEFAULT, 0};

// The substitution controls the dialog never shows.
const int kTableControls[] = {IDC_FontSubTable,     IDC_TrueTypeFontList, IDC_PrinterFontList,
                              IDC_FontSubTable_LIST, IDC_EditFontSubTable, IDC_TrueTypeFont,
                              IDC_TrueTypeFont_TEXT, IDC_PrinterFont};
// These sit below the substitution table, so they must move together to keep their spacing.
const int kMovedControls[] = {IDC_SEPARATOR_LINE, IDOK, IDCANCEL, IDC_DEFAULT, IDHELP};

DocDMode* Doc(PageContext* context) { return GetDocDMode(context); }

// Gives the top edge in the dialog's client coordinates, or 0 when the control does not exist.
int TopInDialog(HWND dialog, int id) {
  RECT r{};
  if (HWND control = GetDlgItem(dialog, id)) {
    GetWindowRect(control, &r);
    // Both corners are mapped in one call, which lets Windows keep left and right in order in a
    // mirrored dialog.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  }
  return r.top;
}

// The buttons and their line move up into the room of the hidden table, and the dialog shrinks
// by as much.
void Hide(HWND dialog, PageContext*) {
  // Measured before anything moves, since the line itself is among the moved controls. With the
  // line at 260 and the table at 100 the shift is 160: the buttons go up by 160 and the dialog
  // loses 160 in height. A shift of 0 or less changes no position.
  const int shift = TopInDialog(dialog, IDC_SEPARATOR_LINE) - TopInDialog(dialog, IDC_FontSubTable);
  if (shift > 0) {
    for (int id : kMovedControls) {
      HWND control = GetDlgItem(dialog, id);
      if (!control) continue;
      RECT r{};
      GetWindowRect(control, &r);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      SetWindowPos(control, nullptr, r.left, r.top - shift, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT whole{};
    GetWindowRect(dialog, &whole);
    // The outer window size is used, so frame and title bar are kept and only the client area
    // shrinks.
    SetWindowPos(dialog, nullptr, 0, 0, whole.right - whole.left, whole.bottom - whole.top - shift,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (int id : kTableControls) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
}

// The unused last parameter gives this the signature RunPopupChange expects of its show function.
void ShowDownloadMode(HWND dialog, PageContext* context, LONG) {
  if (const DocDMode* doc = Doc(context)) SelectOptionComboValue(dialog, IDC_FontDownload, doc->nFontDownLoad);
}

// The field is inverted: 0 means that fonts are replaced and the box is checked, other values
// leave it unchecked.
void ShowSubstitution(HWND dialog, PageContext* context, LONG) {
  if (const DocDMode* doc = Doc(context))
    CheckDlgButton(dialog, IDC_FontSubstitute, doc->nTTFont == 0 ? BST_CHECKED : BST_UNCHECKED);
}

void ShowAll(HWND dialog, PageContext* context, LONG control) {
  ShowDownloadMode(dialog, context, control);
  ShowSubstitution(dialog, context, control);
}

void Fill(HWND dialog, PageContext* context) {
  // The rows must be there before ShowAll can select one.
  FillOptionComboFromTable(dialog, IDC_FontDownload, "FontDownload");
  ShowAll(dialog, context, 0);
}

// FALSE when the combo has no selection.
BOOL StoreDownloadModeOf(HWND dialog, PageContext* context) {
  DocDMode* doc = Doc(context);
  const OptionEntry* row = GetSelectedOptionRow(dialog, IDC_FontDownload);
  // Leaves both the document and the core item untouched when nothing is selected.
  if (!doc || !row) return FALSE;
  // The core item takes a row index while the document takes the row's value. The index therefore
  // only fits if the combo lists the modes in the same order as the core item.
  const LRESULT at = SendDlgItemMessageW(dialog, IDC_FontDownload, CB_GETCURSEL, 0, 0);
  doc->nFontDownLoad = static_cast<uint8_t>(row->value);
  // The name is passed as a string resource number packed into the pointer, not as text.
  SetCoreOptItemSelByName(context, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(kDownloadItemNameId)),
                          static_cast<LONG>(at));
  return TRUE;
}

// Drops the result, because the change callback has none to return.
void StoreDownloadMode(HWND dialog, PageContext* context, LONG) { StoreDownloadModeOf(dialog, context); }

void StoreSubstitution(HWND dialog, PageContext* context, LONG) {
  if (DocDMode* doc = Doc(context))
    doc->nTTFont = IsDlgButtonChecked(dialog, IDC_FontSubstitute) == BST_CHECKED ? 0 : 1;
}

// Command needs the descriptor, and the descriptor in turn holds a pointer to Command.
extern const PopupDescriptor kFontSetting;

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  DocDMode* doc = Doc(context);
  if (!doc) return FALSE;
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_FontDownload && code == CBN_SELENDOK) {
    // The field's address and size go along with the functions that store and show it. The size
    // must belong to the same field, which sizeof ensures.
    RunPopupChange(kFontSetting, dialog, context, IDC_FontDownload, &doc->nFontDownLoad, sizeof doc->nFontDownLoad,
                   StoreDownloadMode, ShowDownloadMode);
    return TRUE;
  }
  if (id == IDC_FontSubstitute && code == BN_CLICKED) {
    RunPopupChange(kFontSetting, dialog, context, IDC_FontSubstitute, &doc->nTTFont, sizeof doc->nTTFont,
                   StoreSubstitution, ShowSubstitution);
    return TRUE;
  }
  return FALSE;
}

// OK stores both settings and tells the core's TrueType option.
BOOL Ok(HWND dialog, PageContext* context) {
  DocDMode* doc = Doc(context);
  if (!doc) return FALSE;
  // The result is ignored on purpose of the flow: without a selection the earlier mode stays in
  // the document and OK still succeeds.
  StoreDownloadModeOf(dialog, context);
  StoreSubstitution(dialog, context, 0);
  // Reads the value the line before has just stored, so it has to follow it. A checked box gives
  // selection 0, an unchecked one gives 1.
  SetCoreOptItemSel(context, DMPUB_TTOPTION, doc->nTTFont != 0 ? 1 : 0);
  return TRUE;
}

// The two settings, the substitution entries and their count.
void Defaults(HWND, PageContext* context, const DocDMode* defaults) {
  DocDMode* doc = Doc(context);
  if (!doc || !defaults) return;
  doc->nTTFont = defaults->nTTFont;
  doc->nFontDownLoad = defaults->nFontDownLoad;
  const size_t from = offsetof(DocDMode, SubTTFontName);
  // The copy runs from the first entry to the end of the count, so the count must lie after the
  // entries in DocDMode. With entries at offset 100 and a two-byte count at 300, it takes 202
  // bytes, including anything placed between the two.
  const size_t to = offsetof(DocDMode, SubTTFontNameNumber) + sizeof doc->SubTTFontNameNumber;
  std::memcpy(reinterpret_cast<BYTE*>(doc) + from, reinterpret_cast<const BYTE*>(defaults) + from, to - from);
}

BOOL Draw(HWND, PageContext*, const DRAWITEMSTRUCT* item) {
  // The combo is the only control drawn here; FALSE reports other items as not handled.
  return item->CtlID == IDC_FontDownload ? DrawOptionRowItem(item) : FALSE;
}

HWND g_tooltip = nullptr;

// Connects the functions above to the shared popup procedure, by position. Hide comes ahead of
// Fill in the list, and the tooltip variable is passed by address.
const PopupDescriptor kFontSetting = {
    IDD_FONT_SETTING, g_Disp_Dlg_FontSetting, kHelp, 6350, kLocked, &g_tooltip, TRUE, nullptr, nullptr,
    nullptr, 0, Hide, Fill, nullptr, Command, Ok, Defaults, nullptr, Draw, 0, nullptr, FALSE, nullptr,
};

}  // namespace

INT_PTR CALLBACK FontSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProcedure(kFontSetting, dialog, message, wParam, lParam);
}

namespace {
struct RegisterFontSetting {
  // Runs during static initialisation, so the procedure is registered under its name before a
  // dialog can be opened. The object has no other use.
  RegisterFontSetting() { RegisterDialogProcedure("FontSettingDlgProc", FontSettingDlgProc); }
} g_registerFontSetting;
}  // namespace
