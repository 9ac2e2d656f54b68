// "Dlg_Outline" (template 227): smoothing, thinning, edge type and automatic trapping of text
// and graphics outlines, and the kind of objects they apply to. A check box shows only when the
// model's feature switch of the same name is on; the area combo is enabled while any of the
// four is on.
#include <cstring>

#include "combofillers.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "featurerecord.h"
#include "optioncombo.h"
#include "outline.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "winuser.h"

namespace {

// Edits four on/off settings and one area value of the document through callbacks gathered in
// kOutline, which RunPopupProcedure is given with each message. kChecks ties a box to its icon,
// setting and model switch, so hiding, showing, storing and resetting loop over one table. A click
// or combo choice goes through Command to RunPopupChange, which receives StoreValue and ShowValues
// as its writing and refreshing steps. Ok reads the controls again and reports failure when no
// area row is selected.
const DWORD kHelp[] = {IDC_OutlineSelect, 6341, IDC_Smoothing, 6084, IDC_Thinning_2, 6085, IDC_EdgeType, 6086,
                       IDC_AutoTrapping, 6087, IDC_OutlineArea_PARTNER, 6345, IDC_OutlineArea, 6345,
                       IDC_INFO_Smoothing, 6084, IDC_INFO_Thinning_2, 6085, IDC_INFO_EdgeType, 6086,
                       IDC_INFO_AutoTrapping, 6087, IDC_INFO_OutlineArea, 6345, IDC_DEFAULT, 9510, 0, 0};

// A check box, its info icon, the setting it edits and the model switch that offers it.
struct OutlineCheck {
  int control;
  int icon;
  uint8_t DocDMode::*field;
  LONG FeatureRecord::*feature;
};
const OutlineCheck kChecks[] = {
    {IDC_Smoothing, IDC_INFO_Smoothing, &DocDMode::bSmoothing, &FeatureRecord::Smoothing},
    {IDC_Thinning_2, IDC_INFO_Thinning_2, &DocDMode::bThinning, &FeatureRecord::Thinning},
    {IDC_EdgeType, IDC_INFO_EdgeType, &DocDMode::bEdgeType, &FeatureRecord::EdgeType},
    {IDC_AutoTrapping, IDC_INFO_AutoTrapping, &DocDMode::bAutoTrapping, &FeatureRecord::AutoTrapping},
};

HWND g_tooltip = nullptr;

// Without a feature record nothing is offered: Hide then removes all four boxes and Ok leaves
// their settings alone.
BOOL Offered(const OutlineCheck& c) {
  const FeatureRecord* record = DialogRecord();
  return record && record->*c.feature != 0;
}

// Null means the control is not one of the four boxes, which is how Command and StoreValue tell a
// box from the area combo.
const OutlineCheck* CheckOf(int control) {
  for (const OutlineCheck& c : kChecks)
    if (c.control == control) return &c;
  return nullptr;
}

void Hide(HWND dialog, PageContext*) {
  for (const OutlineCheck& c : kChecks) {
    if (Offered(c)) continue;
    for (int id : {c.control, c.icon}) {
      ShowDlgItem(dialog, id, FALSE);
      // Disabled as well as hidden, because hiding alone does not stop a control from answering
      // its keyboard mnemonic.
      EnableWindow(GetDlgItem(dialog, id), FALSE);
    }
  }
}

// The changed control's id is ignored: whichever one it was, the boxes and the combo are all set
// again from the document.
void ShowValues(HWND dialog, PageContext* context, LONG) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  for (const OutlineCheck& c : kChecks)
    if (Offered(c)) CheckDlgButton(dialog, c.control, doc->*c.field ? BST_CHECKED : BST_UNCHECKED);
  SelectOptionComboValue(dialog, IDC_OutlineArea, doc->nOutlineArea);
}

void Fill(HWND dialog, PageContext* context) {
  const FeatureRecord* record = DialogRecord();
  // Emptied before the list is tested, so a model without an area list shows no rows instead of
  // old ones.
  SendDlgItemMessageW(dialog, IDC_OutlineArea, CB_RESETCONTENT, 0, 0);
  if (record && record->OutlineAreaList) FillOptionCombo(dialog, IDC_OutlineArea, &record->OutlineAreaList->head);
  ShowValues(dialog, context, 0);
}

}  // namespace

// The area label and combo follow the four settings (a hidden control stays hidden).
void EnableOutlineAreaControls(HWND dialog, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  BOOL any = FALSE;
  // Reads the settings, not the boxes, so a change must be stored before this runs. A setting
  // whose box is hidden counts too: with thinning at 1 and the rest at 0 the area is enabled.
  for (const OutlineCheck& c : kChecks) any = any || doc->*c.field == 1;
  EnableDlgItemIfShown(dialog, IDC_OutlineArea_PARTNER, any);
  EnableDlgItemIfShown(dialog, IDC_OutlineArea, any);
}

namespace {

void StoreValue(HWND dialog, PageContext* context, LONG control) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  if (const OutlineCheck* c = CheckOf(control)) {
    doc->*c->field = IsDlgButtonChecked(dialog, control) == BST_CHECKED ? 1 : 0;
    return;
  }
  // The row value is cut to its low byte before widening, so 260 would be stored as 4. With no row
  // selected the old area stays.
  if (control == IDC_OutlineArea)
    if (const OptionEntry* row = GetSelectedOptionRow(dialog, control))
      doc->nOutlineArea = static_cast<int16_t>(static_cast<uint8_t>(row->value));
}

// Declared ahead because Command passes the descriptor on, while the definition below needs
// Command's address.
extern const PopupDescriptor kOutline;

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // BN_CLICKED is 0, a code other commands can carry as well, so the id must also match a box.
  if (code == BN_CLICKED)
    if (const OutlineCheck* c = CheckOf(id)) {
      RunPopupChange(kOutline, dialog, context, id, &(doc->*c->field), sizeof(uint8_t), StoreValue, ShowValues);
      return TRUE;
    }
  if (code == CBN_SELENDOK && id == IDC_OutlineArea) {
    RunPopupChange(kOutline, dialog, context, id, &doc->nOutlineArea, sizeof doc->nOutlineArea, StoreValue,
                   ShowValues);
    return TRUE;
  }
  return FALSE;
}

// The boxes of the offered settings are stored; a hidden one keeps what the document held.
BOOL Ok(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  // These settings are written before the area row is checked, so they are already stored when the
  // function returns FALSE below.
  for (const OutlineCheck& c : kChecks)
    if (Offered(c)) doc->*c.field = IsDlgButtonChecked(dialog, c.control) == BST_CHECKED ? 1 : 0;
  const OptionEntry* row = GetSelectedOptionRow(dialog, IDC_OutlineArea);
  if (!row) {
    SetDlgItemFocus(dialog, IDC_OutlineArea);
    return FALSE;
  }
  doc->nOutlineArea = static_cast<int16_t>(static_cast<uint8_t>(row->value));
  return TRUE;
}

void Defaults(HWND, PageContext* context, const DocDMode* defaults) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc || !defaults) return;
  // Unlike Ok this does not ask Offered, so a hidden setting also takes its default. The controls
  // are not touched here.
  for (const OutlineCheck& c : kChecks) doc->*c.field = defaults->*c.field;
  doc->nOutlineArea = defaults->nOutlineArea;
}

BOOL DrawItem(HWND, PageContext*, const DRAWITEMSTRUCT* item) {
  if (item->CtlID != static_cast<UINT>(IDC_OutlineArea)) return FALSE;
  DrawOwnerDrawIconItem(item);
  return TRUE;
}

// The members are initialised by position, so a callback must keep its place and the empty entries
// must stay.
const PopupDescriptor kOutline = {
    IDD_OUTLINE, g_Disp_Dlg_Outline, kHelp, 6340, nullptr, &g_tooltip, TRUE, nullptr, nullptr, nullptr, 0, Hide,
    Fill, EnableOutlineAreaControls, Command, Ok, Defaults, nullptr, DrawItem, 16, nullptr, FALSE, nullptr,
};

}  // namespace

INT_PTR CALLBACK OutlineDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProcedure(kOutline, dialog, message, wParam, lParam);
}

namespace {
// The constructor runs while the module's static objects are initialised, so no explicit
// registration call is needed.
struct RegisterOutline {
  RegisterOutline() { RegisterDialogProcedure("OutlineDlgProc", OutlineDlgProc); }
} g_registerOutline;
}  // namespace
