// "Dlg_HeaderFooter" (template 143): the page numbering the device prints: on or off, its type,
// its pages, its colour and its start number (1 to 9999).
#include "commctrl.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "doconstraints.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "optioncombo.h"
#include "optionrowitem.h"
#include "ownerdraw.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "userregistry.h"
#include "winuser.h"

namespace {

// kStartChars must match the number of digits in kStartMax.
constexpr LONG kStartMin = 1, kStartMax = 9999;
constexpr int kStartChars = 4;

const DWORD kHelp[] = {
    IDC_Numbering_PARTNER, 5520, IDC_HF_Numbering, 5520, IDC_NME_PagetoPrint_PARTNER, 5530,
    IDC_NME_PagetoPrint, 5530, IDC_NME_StartNumber_PARTNER, 5540, IDC_NME_StartNumber, 5540,
    IDC_NME_StartNumber_PARTNER2, 5540, IDC_NME_StartNumber_PARTNER3, 5540, IDC_NME_Type_PARTNER, 5440,
    IDC_NME_Type, 5440, IDC_NME_Color_PARTNER, 5450, IDC_NME_Color, 5450, IDC_HINT_IMAGE, DWORD(-1),
    IDC_HINT_TEXT, DWORD(-1), IDC_SEPARATOR_LINE, DWORD(-1), 0, 0,
};
// Ends with 0, which stops the loop in Enable; a new control goes before it.
const int kLocked[] = {IDC_Numbering_PARTNER, IDC_HF_Numbering, IDC_NME_PagetoPrint_PARTNER, IDC_NME_PagetoPrint,
                       IDC_NME_StartNumber_PARTNER, IDC_NME_StartNumber, IDC_NME_StartNumber_PARTNER2,
                       IDC_NME_StartNumber_PARTNER3, IDC_NME_Type_PARTNER, IDC_NME_Type, IDC_NME_Color_PARTNER,
                       IDC_NME_Color, IDC_DEFAULT, 0};
// Enabled only while numbering is on.
const int kNumberingControls[] = {IDC_NME_Type_PARTNER,         IDC_NME_Type,
                                  IDC_NME_PagetoPrint_PARTNER,  IDC_NME_PagetoPrint,
                                  IDC_NME_StartNumber_PARTNER,  IDC_NME_StartNumber,
                                  IDC_NME_StartNumber_PARTNER2, IDC_NME_StartNumber_PARTNER3,
                                  IDC_NME_Color_PARTNER,        IDC_NME_Color};

// Ties a combo to the name of its option list and to the settings byte it edits. Filling, showing,
// changing and OK all work from this one table, so a new combo needs only a new row.
struct ComboBinding {
  int control;
  LPCSTR table;
  uint8_t DocDMode::*field;
};
// In the order OK reads them back.
const ComboBinding kCombos[] = {{IDC_NME_Type, "HF_Type", &DocDMode::nNumberingType},
                                {IDC_NME_Color, "HF_Color", &DocDMode::nNumberingColor},
                                {IDC_NME_PagetoPrint, "HF_PagetoPrint", &DocDMode::nNumberingMode}};
// Null for a control that is not one of the bound combos; Command uses this to pass over other
// senders of CBN_SELENDOK.
const ComboBinding* ComboOf(int control) {
  for (const ComboBinding& b : kCombos)
    if (b.control == control) return &b;
  return nullptr;
}

// Copies the settings into the controls but leaves their enabled state to Enable. The unused LONG
// is there so that the function can be handed to RunPopupChange.
void ShowValues(HWND dialog, PageContext* context, LONG) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  for (const ComboBinding& b : kCombos) SelectOptionComboValue(dialog, b.control, doc->*b.field);
  CheckDlgButton(dialog, IDC_HF_Numbering, doc->bNumbering ? BST_CHECKED : BST_UNCHECKED);
  // Only the spinner receives the start number; no text is written to the edit here.
  SendDlgItemMessageW(dialog, IDC_NME_StartNumber_PARTNER2, UDM_SETPOS32, 0, doc->nNumberingStartNum);
}

// The order matters. The first loop may enable the numbering controls, and the read-only pass then
// disables them again, so a locked sheet wins even when numbering is on.
void Enable(HWND dialog, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  for (int id : kNumberingControls) EnableDlgItemIfShown(dialog, id, doc->bNumbering != 0);
  if (!CanChangeDocSettings(context))
    for (const int* id = kLocked; *id; ++id) EnableDlgItemIfShown(dialog, *id, FALSE);
}

// Sets up the start number's edit and spinner, then hides what the model lacks. Without a feature
// record both the type and the colour are hidden.
void Hide(HWND dialog, PageContext*) {
  SendDlgItemMessageW(dialog, IDC_NME_StartNumber, EM_LIMITTEXT, kStartChars, 0);
  SendDlgItemMessageW(dialog, IDC_NME_StartNumber_PARTNER2, UDM_SETBASE, 10, 0);
  SendDlgItemMessageW(dialog, IDC_NME_StartNumber_PARTNER2, UDM_SETRANGE32, kStartMin, kStartMax);
  const FeatureRecord* record = DialogRecord();
  if (!record || !record->NumberDlg_Type) {
    ShowDlgItem(dialog, IDC_NME_Type_PARTNER, FALSE);
    ShowDlgItem(dialog, IDC_NME_Type, FALSE);
  }
  if (!record || !record->NumberDlg_Color) {
    ShowDlgItem(dialog, IDC_NME_Color_PARTNER, FALSE);
    ShowDlgItem(dialog, IDC_NME_Color, FALSE);
  }
}

// The lists are filled before ShowValues, since a value can only be selected once its row exists.
void Fill(HWND dialog, PageContext* context) {
  for (const ComboBinding& b : kCombos) FillOptionComboFromTable(dialog, b.control, b.table);
  ShowValues(dialog, context, 0);
}

// A number from 1 to 9999, else FALSE.
BOOL ReadStartNumber(HWND dialog, LONG* value) {
  // *value is written only on success, so a caller's variable keeps its old content after FALSE.
  WCHAR text[16] = {};
  GetDlgItemTextW(dialog, IDC_NME_StartNumber, text, 16);
  if (!text[0]) return FALSE;
  LONG v = 0;
  for (const WCHAR* p = text; *p; ++p) {
    // The size test comes before the multiplication, so v never goes above 99999 and a long text
    // cannot overflow it. "12345" runs out of digits before this test stops it and is refused by
    // the range check after the loop.
    if (*p < u'0' || *p > u'9' || v > kStartMax) return FALSE;
    v = v * 10 + (*p - u'0');
  }
  if (v < kStartMin || v > kStartMax) return FALSE;
  *value = v;
  return TRUE;
}

// Serves both as the store callback of RunPopupChange and as a step of Ok; the LONG is unused.
void StoreNumbering(HWND dialog, PageContext* context, LONG) {
  if (DocDMode* doc = GetDocDMode(context))
    doc->bNumbering = IsDlgButtonChecked(dialog, IDC_HF_Numbering) == BST_CHECKED ? 1 : 0;
}

// Declared ahead because Command passes the descriptor on, while the descriptor's own initializer
// names Command.
extern const PopupDescriptor kHeaderFooter;

// Changes go straight into the settings as they happen, except for the check box, which goes
// through RunPopupChange. FALSE leaves a command unhandled.
BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED && id == IDC_HF_Numbering) {
    // The check box is the one change handed to the frame, with the address and size of its field
    // and the callbacks that store it and show the values again.
    RunPopupChange(kHeaderFooter, dialog, context, id, &doc->bNumbering, sizeof doc->bNumbering, StoreNumbering,
                   ShowValues);
    return TRUE;
  }
  if (code == CBN_SELENDOK)
    if (const ComboBinding* b = ComboOf(id)) {
      // With no row selected the field keeps its value, but the notice still counts as handled.
      if (const OptionEntry* row = GetSelectedOptionRow(dialog, id)) doc->*b->field = static_cast<uint8_t>(row->value);
      Enable(dialog, context);
      return TRUE;
    }
  if (id == IDC_NME_StartNumber && code == EN_CHANGE) {
    LONG value = 0;
    // The reader's limit of 9999 makes the cast to 16 bits lossless. While the text is empty or
    // out of range the last good number stays stored.
    if (ReadStartNumber(dialog, &value)) doc->nNumberingStartNum = static_cast<int16_t>(value);
    return TRUE;
  }
  if (id == IDC_NME_StartNumber && code == EN_KILLFOCUS) {
    // An answer of 100 counts as a refusal: the focus returns to the edit and the message result
    // is set to 1. Any other answer refreshes the hint.
    if (DoConstraints(0, dialog, nullptr, IDC_NME_StartNumber, -1, 0) == 100) {
      SetDlgItemFocus(dialog, IDC_NME_StartNumber);
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
    } else {
      DispHintControl(dialog, context, IDD_HEADER_FOOTER);
    }
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_DEFAULT) {
    FocusDlgItemIfNeeded(dialog, IDC_DEFAULT);
    // The button is handled here, so the descriptor has no callback for defaults. If no defaults
    // can be had, nothing changes and the click still counts as handled.
    const DocDMode* defaults = ReloadSheetDefaultDMode(context);
    if (!defaults) return TRUE;
    bool changed = false;
    // Copies a field only where it differs, so `changed` ends up true if at least one did. It is
    // generic because the fields differ in type.
    auto take = [&](auto& field, const auto& value) {
      if (field != value) field = value, changed = true;
    };
    take(doc->nNumberingType, defaults->nNumberingType);
    // The density has no combo in this dialog, yet it is reset with the rest.
    take(doc->nNumberingDensity, defaults->nNumberingDensity);
    take(doc->nNumberingColor, defaults->nNumberingColor);
    take(doc->nNumberingMode, defaults->nNumberingMode);
    take(doc->bNumbering, defaults->bNumbering);
    take(doc->nNumberingStartNum, defaults->nNumberingStartNum);
    ShowValues(dialog, context, 0);
    // Constraints and hint run only after a real change, and with control 0, since no single
    // control caused it.
    if (changed) {
      DoConstraints(0, dialog, nullptr, 0, -1, 0);
      DispHintControl(dialog, context, IDD_HEADER_FOOTER);
    }
    // Comes last because the defaults may have switched numbering on or off.
    Enable(dialog, context);
    return TRUE;
  }
  return FALSE;
}

// The combos in the order type, colour, mode (hidden ones too), then the check box and the start
// number.
BOOL Ok(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  // A combo without a selected row stops OK and takes the focus. Whatever was stored before a
  // refusal stays in the settings: with an empty start number the three combos and the check box
  // have already been written.
  for (const ComboBinding& b : kCombos) {
    const OptionEntry* row = GetSelectedOptionRow(dialog, b.control);
    if (!row) {
      SetDlgItemFocus(dialog, b.control);
      return FALSE;
    }
    doc->*b.field = static_cast<uint8_t>(row->value);
  }
  StoreNumbering(dialog, context, 0);
  LONG value = 0;
  if (!ReadStartNumber(dialog, &value)) {
    SetDlgItemFocus(dialog, IDC_NME_StartNumber);
    return FALSE;
  }
  doc->nNumberingStartNum = static_cast<int16_t>(value);
  return TRUE;
}

// The hint image is the one item drawn as a bitmap; the other owner-drawn items are option rows.
BOOL Draw(HWND dialog, PageContext*, const DRAWITEMSTRUCT* item) {
  if (item->CtlID == IDC_HINT_IMAGE) {
    DrawItemCenteredBitmap(dialog, item);
    return TRUE;
  }
  return DrawOptionRowItem(item);
}

// Unlike the dialogs with their own settings copy, this one passes null in the last slot. The
// fields are positional, so the order must follow PopupDescriptor.
const PopupDescriptor kHeaderFooter = {
    IDD_HEADER_FOOTER, g_Disp_Dlg_HeaderFooter_2, kHelp, 5401, kLocked, nullptr, TRUE, nullptr, nullptr, nullptr, 0,
    Hide, Fill, Enable, Command, Ok, nullptr, nullptr, Draw, 0, nullptr, FALSE, nullptr,
};

}  // namespace

INT_PTR CALLBACK HeaderFooterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProcedure(kHeaderFooter, dialog, message, wParam, lParam);
}

namespace {
// Registers the procedure by name during static initialization.
struct RegisterHeaderFooter {
  RegisterHeaderFooter() { RegisterDialogProcedure("HeaderFooterDlgProc", HeaderFooterDlgProc); }
} g_registerHeaderFooter;
}  // namespace
