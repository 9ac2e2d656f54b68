// "Dlg_PageNumStartNum" (template 2551): for "PageNumberType" 2, the page number's format, its
// chapter number, font and size and the number of the first numbered page. The date/time and
// page-number stamp dialog opens it; it keeps its own copy of the settings for Cancel, which the
// stamp dialog's own Cancel still covers.
#include <cstring>

#include "commctrl.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "featurerecord.h"
#include "messageboxes.h"
#include "optioncombo.h"
#include "optionrowitem.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "rangegetters.h"
#include "ruleapply.h"
#include "stampsamples.h"
#include "unitcontrols.h"
#include "userregistry.h"
#include "winuser.h"

namespace {

// Edits the page number's format, chapter number, start number, font and size, and keeps two
// preview texts in step with them. Fill sets limits and rows before it shows the values. Command
// writes a change into the document at once, asks the constraint engine, and puts the old value
// back if the answer is a refusal or a warning. ValidatePageNumStartNum later reads the controls
// again, this time with messages for numbers out of range. The callbacks reach RunPopupProcedure
// through kPageNumStart.
constexpr LONG kThirdLayout = 3;
constexpr int kChapterMessage = 447, kStartNumberMessage = 98;
// The digit counts limit typing in the two edits. kChapterChars leaves out the terminating null,
// so its buffer is declared one larger.
constexpr int kChapterDigits = 3, kStartNumberDigits = 5, kChapterChars = 511;

// One static copy, handed over by address in kPageNumStart, so two instances of this dialog cannot
// hold separate backups.
DocDMode g_ownBackup;
HWND g_tooltip = nullptr;

const FeatureRecord* Record() { return DialogRecord(); }
// Without a record the chapter number counts as offered, whereas the font, the size and the third
// layout count as absent.
bool Chapters() { return !Record() || Record()->DPE_PN_ChapterNum; }
bool Fonts() { return Record() && Record()->DPE_PN_Font; }
bool Sizes() { return Record() && Record()->DPE_PN_FontSize; }
bool ThirdLayout() { return Record() && Record()->DateTimePage_DlgType == kThirdLayout; }

const DWORD kHelp[] = {
    IDD_PAGE_NUM_START_NUM, 4560, IDC_DPE_PN_PageNumFormat_PARTNER, 4562, IDC_DPE_PN_PageNumFormat, 4562,
    IDC_DPE_PN_ChapterNum_PARTNER, 4564, IDC_DPE_PN_ChapterNum, 4564, IDC_DPE_PN_ChapterNum_PARTNER2, 4564,
    IDC_DPE_PN_ChapterNum_PARTNER3, 4564, IDC_DPE_PageNumStartNum_PARTNER, 4566, IDC_DPE_PageNumStartNum, 4566,
    IDC_DPE_PageNumStartNum_PARTNER2, 4566, IDC_DPE_PageNumStartNumRange, 4566, IDC_DPE_PN_Font_PARTNER, 4570,
    IDC_DPE_PN_Font, 4570, IDC_DPE_PN_FontSize_PARTNER, 4571, IDC_DPE_PN_FontSize, 4571, IDC_DPE_PN_Preview_PARTNER, 4568,
    IDC_DPE_PN_Preview, 4568, IDC_DPE_PN_ChapterPreview_PARTNER, 4569, IDC_DPE_PN_ChapterPreview, 4569, IDC_DEFAULT, 9510,
    0, 0};
// The list carries no count; the closing 0 marks its end, so new ids go before it.
const int kLocked[] = {IDC_DPE_PN_PageNumFormat_PARTNER, IDC_DPE_PN_PageNumFormat, IDC_DPE_PN_ChapterNum_PARTNER,
                       IDC_DPE_PN_ChapterNum, IDC_DPE_PN_ChapterNum_PARTNER2, IDC_DPE_PN_ChapterNum_PARTNER3,
                       IDC_DPE_PageNumStartNum_PARTNER, IDC_DPE_PageNumStartNum, IDC_DPE_PageNumStartNum_PARTNER2,
                       IDC_DPE_PageNumStartNumRange, IDC_DPE_PN_Font_PARTNER, IDC_DPE_PN_Font,
                       IDC_DPE_PN_FontSize_PARTNER, IDC_DPE_PN_FontSize, IDC_DPE_PN_Preview_PARTNER, IDC_DPE_PN_Preview,
                       IDC_DPE_PN_ChapterPreview_PARTNER, IDC_DPE_PN_ChapterPreview, IDC_DEFAULT, 0};

// The bound settings are single bytes, which is why row values are cast to uint8_t before they are
// stored.
struct ComboBinding {
  int control;
  uint8_t DocDMode::*field;
};
const ComboBinding kCombos[] = {
    {IDC_DPE_PN_PageNumFormat, &DocDMode::DateTimePageNo_bPN_PageNumFormat},
    {IDC_DPE_PN_Font, &DocDMode::DateTimePageNo_nPN_Font},
    {IDC_DPE_PN_FontSize, &DocDMode::DateTimePageNo_nPN_FontSize},
};
const ComboBinding* ComboOf(int control) {
  for (const ComboBinding& b : kCombos)
    if (b.control == control) return &b;
  return nullptr;
}

// The chapter text needs both the model switch and an unlocked chapter number. Otherwise its label
// and field are disabled and the text is blanked, so no old text stays behind.
void ShowChapterPageText(HWND dialog, PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  const bool on = Chapters() && !GetItemLockFlag(IDD_PAGE_NUM_START_NUM, IDC_DPE_PN_ChapterNum);
  EnableDlgItemIfShown(dialog, IDC_DPE_PN_ChapterPreview_PARTNER, on);
  EnableDlgItemIfShown(dialog, IDC_DPE_PN_ChapterPreview, on);
  WCHAR text[kChapterChars + 1] = {};
  // The count given to lstrcpynW includes the terminating null, so at most 511 characters are
  // copied and longer text is cut.
  if (on && doc) lstrcpynW(text, doc->szChapterPage, kChapterChars + 1);
  SetDlgItemTextW(dialog, IDC_DPE_PN_ChapterPreview, text);
}

void ShowSample(HWND dialog, PageContext* context) {
  SetPageNumberSampleText(dialog, context, IDC_DPE_PN_Preview);
  ShowChapterPageText(dialog, context);
}

// Fill, Command and ValidatePageNumStartNum all take the limits from here, so the spin range, the
// check while typing and the final check agree.
void StartNumberRange(HWND, PageContext*, LONG* low, LONG* high) {
  *low = GetDPEPageNumStartNumMin();
  *high = GetDPEPageNumStartNumMax();
}

// The start number's labels read as in the stamp dialog of the current layout.
void CopyStampLabels() {
  const DispStringRow* stamp = ThirdLayout() ? g_Disp_Dlg_DateTimePageEdit_3 : g_Disp_Dlg_DateTimePageEdit_1;
  for (LPCSTR key : {"DPE_PageNumStartNum", "DPE_PageNumStartNumRange"}) {
    const DispStringRow* from = FindDispStringRow(stamp, key);
    // The display table itself is overwritten, so the const is cast away and the copied text
    // outlives the dialog. The copy is made again at each WM_INITDIALOG, because the layout may
    // differ by then.
    DispStringRow* to = const_cast<DispStringRow*>(FindDispStringRow(g_Disp_Dlg_PageNumStartNum, key));
    // An empty or absent source text leaves the present label as it is.
    if (from && to && from->text[0]) lstrcpynW(to->text, from->text, DISP_TEXT_CHARS);
  }
}

void Hide(HWND dialog, PageContext*) {
  // A switch that is off hides the whole group, labels included. For the chapter number that also
  // covers its spin control, preview and info icons.
  if (!Chapters())
    for (int id : {IDC_DPE_PN_ChapterNum_PARTNER, IDC_DPE_PN_ChapterNum, IDC_DPE_PN_ChapterNum_PARTNER2,
                   IDC_DPE_PN_ChapterNum_PARTNER3, IDC_INFO_PageNumStart_1, IDC_DPE_PN_ChapterPreview_PARTNER,
                   IDC_DPE_PN_ChapterPreview, IDC_INFO_PageNumStart_2})
      ShowDlgItem(dialog, id, FALSE);
  if (!Fonts())
    for (int id : {IDC_DPE_PN_Font_PARTNER, IDC_DPE_PN_Font}) ShowDlgItem(dialog, id, FALSE);
  if (!Sizes())
    for (int id : {IDC_DPE_PN_FontSize_PARTNER, IDC_DPE_PN_FontSize}) ShowDlgItem(dialog, id, FALSE);
}

void Fill(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // EM_LIMITTEXT restricts typing, not text set by the program, and three digits still allow 999
  // whatever the real maximum is. The range checks are therefore needed as well.
  SendDlgItemMessageW(dialog, IDC_DPE_PN_ChapterNum, EM_LIMITTEXT, kChapterDigits, 0);
  SendDlgItemMessageW(dialog, IDC_DPE_PN_ChapterNum_PARTNER2, UDM_SETBASE, 10, 0);
  SendDlgItemMessageW(dialog, IDC_DPE_PN_ChapterNum_PARTNER2, UDM_SETRANGE32, GetDPEChapterNumMin(), GetDPEChapterNumMax());
  LONG low = 0, high = 0;
  StartNumberRange(dialog, context, &low, &high);
  SendDlgItemMessageW(dialog, IDC_DPE_PageNumStartNum, EM_LIMITTEXT, kStartNumberDigits, 0);
  SendDlgItemMessageW(dialog, IDC_DPE_PageNumStartNum_PARTNER2, UDM_SETBASE, 10, 0);
  SendDlgItemMessageW(dialog, IDC_DPE_PageNumStartNum_PARTNER2, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
  FillOptionComboFromTable(dialog, IDC_DPE_PN_PageNumFormat, ThirdLayout() ? "DPE_PN_PageNumFormat_2" : "DPE_PN_PageNumFormat");
  FillOptionComboFromTable(dialog, IDC_DPE_PN_Font, "DPE_PN_Font");
  FillOptionComboFromTable(dialog, IDC_DPE_PN_FontSize, "DPE_PN_FontSize");
  // The rows have to be in the combos before a value can be selected, so this follows the three
  // fills.
  for (const ComboBinding& b : kCombos) SelectOptionComboValue(dialog, b.control, doc->*b.field);
  // The TRUE argument makes the number signed, so the cast to UINT does not spoil a negative
  // value. Setting an edit's text can send EN_CHANGE, so Command may be entered while Fill is
  // still running.
  SetDlgItemInt(dialog, IDC_DPE_PN_ChapterNum, static_cast<UINT>(doc->DateTimePageNo_nPN_ChapterNum), TRUE);
  SetDlgItemInt(dialog, IDC_DPE_PageNumStartNum, static_cast<UINT>(doc->DateTimePageNo_nPN_StartNum), TRUE);
  ShowSample(dialog, context);
}

// Accepts plain digits and nothing else: an empty text, a sign or a blank gives FALSE. "120" is
// built up as 1, 12, 120. An out-of-range number is still written to value, so callers must test
// the result before using it.
BOOL ReadNumber(HWND dialog, int edit, LONG low, LONG high, LONG* value) {
  WCHAR text[16] = {};
  GetDlgItemTextW(dialog, edit, text, 16);
  if (!text[0]) return FALSE;
  LONGLONG v = 0;
  for (const WCHAR* p = text; *p; ++p) {
    if (*p < u'0' || *p > u'9') return FALSE;
    v = v * 10 + (*p - u'0');
    // Tested after each digit, so v is at most 2147483647 before the next step and cannot overflow
    // 64 bits. 2147483648 is refused.
    if (v > 0x7FFFFFFF) return FALSE;
  }
  *value = static_cast<LONG>(v);
  return v >= low && v <= high;
}

// A warning is treated like a refusal: both restore the setting and the edit. Other answers leave
// the new value in place.
void RollBackIfRefused(LONG answer, int32_t* field, int32_t kept, HWND dialog, int edit) {
  if (answer != CONSTRAINT_REFUSED && answer != CONSTRAINT_WARNED) return;
  *field = kept;
  // The setting is restored first, because changing the text can bring Command back through
  // EN_CHANGE, and it must then find the old value.
  SetDlgItemInt(dialog, edit, static_cast<UINT>(kept), TRUE);
}

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return FALSE;
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == CBN_SELENDOK)
    if (const ComboBinding* b = ComboOf(id)) {
      const OptionEntry* row = GetSelectedOptionRow(dialog, id);
      if (!row) return TRUE;
      const uint8_t kept = doc->*b->field;
      // Stored before the constraints are asked, because DoConstraints is passed the control id
      // but not the new value.
      doc->*b->field = static_cast<uint8_t>(row->value);
      const LONG answer = DoConstraints(0, dialog, nullptr, id, -1, 0);
      if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
        doc->*b->field = kept;
        SelectOptionComboValue(dialog, id, kept);
      }
      // Drawn after a possible roll-back, so the sample shows the value that was kept.
      ShowSample(dialog, context);
      return TRUE;
    }
  if (code == EN_CHANGE && id == IDC_DPE_PN_ChapterNum) {
    LONG value = 0;
    // A half-typed or out-of-range number is passed over without a message. The document keeps its
    // last good value, and the complaint waits for ValidatePageNumStartNum.
    if (ReadNumber(dialog, id, GetDPEChapterNumMin(), GetDPEChapterNumMax(), &value)) {
      const int32_t kept = doc->DateTimePageNo_nPN_ChapterNum;
      doc->DateTimePageNo_nPN_ChapterNum = value;
      RollBackIfRefused(DoConstraints(0, dialog, nullptr, id, -1, 0), &doc->DateTimePageNo_nPN_ChapterNum, kept,
                        dialog, id);
      ShowSample(dialog, context);
    }
    return TRUE;
  }
  if (code == EN_CHANGE && id == IDC_DPE_PageNumStartNum) {
    const int32_t kept = doc->DateTimePageNo_nPN_StartNum;
    WCHAR text[16] = {};
    GetDlgItemTextW(dialog, id, text, 16);
    // Trimming works on the edit, so ReadNumber below fetches the text again and does not use this
    // buffer.
    TrimEditToNumber(dialog, id, text, FALSE, FALSE);
    LONG low = 0, high = 0, value = 0;
    StartNumberRange(dialog, context, &low, &high);
    if (ReadNumber(dialog, id, low, high, &value)) doc->DateTimePageNo_nPN_StartNum = value;
    SheetUiState* ui = GetSheetUiState(context);
    // The flag serves for one change: it is cleared here and the constraints are skipped, so a
    // number that the engine wrote is not sent back to it. Without the flag, the engine is asked
    // even if the text could not be read.
    if (ui && (ui->dwPopupEditFlags & kPopupEngineWroteEdit))
      ui->dwPopupEditFlags &= ~kPopupEngineWroteEdit;
    else
      RollBackIfRefused(DoConstraintsEx(0, dialog, nullptr, id, -1, 0, IDC_DPE_PageNumStartNum_PARTNER2),
                        &doc->DateTimePageNo_nPN_StartNum, kept, dialog, id);
    ShowSample(dialog, context);
    return TRUE;
  }
  return FALSE;
}

BOOL StoreCombo(HWND dialog, DocDMode* doc, int control) {
  const OptionEntry* row = GetSelectedOptionRow(dialog, control);
  if (!row) {
    SetDlgItemFocus(dialog, control);
    return FALSE;
  }
  // The result of ComboOf is used unchecked, so control must be one of the ids in kCombos.
  doc->*ComboOf(control)->field = static_cast<uint8_t>(row->value);
  return TRUE;
}

// Stops at the first control that fails and gives it the focus. Values accepted before that point
// are already in the document.
BOOL ValidatePageNumStartNum(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc || !StoreCombo(dialog, doc, IDC_DPE_PN_PageNumFormat)) return FALSE;
  LONG value = 0;
  // A hidden chapter number is skipped, so its edit cannot block the dialog and the document keeps
  // its value.
  if (Chapters()) {
    if (!ReadNumber(dialog, IDC_DPE_PN_ChapterNum, GetDPEChapterNumMin(), GetDPEChapterNumMax(), &value)) {
      ShowTableMessageBox(dialog, 1, 2, kChapterMessage, MB_ICONWARNING, GetDPEChapterNumMin(), GetDPEChapterNumMax());
      SetDlgItemFocus(dialog, IDC_DPE_PN_ChapterNum);
      return FALSE;
    }
    doc->DateTimePageNo_nPN_ChapterNum = value;
  }
  LONG low = 0, high = 0;
  StartNumberRange(dialog, context, &low, &high);
  if (!ReadNumber(dialog, IDC_DPE_PageNumStartNum, low, high, &value)) {
    ShowTableMessageBox(dialog, 1, 2, kStartNumberMessage, MB_ICONWARNING, low, high);
    SetDlgItemFocus(dialog, IDC_DPE_PageNumStartNum);
    return FALSE;
  }
  doc->DateTimePageNo_nPN_StartNum = value;
  // The switch is tested first, so a hidden font combo is neither read nor focused; the size below
  // works the same way.
  if (Fonts() && !StoreCombo(dialog, doc, IDC_DPE_PN_Font)) return FALSE;
  if (Sizes() && !StoreCombo(dialog, doc, IDC_DPE_PN_FontSize)) return FALSE;
  return TRUE;
}

// Resets the document alone, and does so for settings whose controls are hidden too. The backup in
// g_ownBackup is not changed.
void Defaults(HWND, PageContext* context, const DocDMode* d) {
  DocDMode* doc = GetDocDMode(context);
  doc->DateTimePageNo_bPN_PageNumFormat = d->DateTimePageNo_bPN_PageNumFormat;
  doc->DateTimePageNo_nPN_ChapterNum = d->DateTimePageNo_nPN_ChapterNum;
  doc->DateTimePageNo_nPN_StartNum = d->DateTimePageNo_nPN_StartNum;
  doc->DateTimePageNo_nPN_Font = d->DateTimePageNo_nPN_Font;
  doc->DateTimePageNo_nPN_FontSize = d->DateTimePageNo_nPN_FontSize;
}

BOOL Draw(HWND, PageContext*, const DRAWITEMSTRUCT* item) { return DrawOptionRowItem(item); }

// The slot after Fill is empty because ShowChapterPageText does the enabling itself. The last
// member is this dialog's own backup.
const PopupDescriptor kPageNumStart = {
    IDD_PAGE_NUM_START_NUM, g_Disp_Dlg_PageNumStartNum, kHelp, 4560, kLocked, &g_tooltip, TRUE, nullptr, nullptr,
    nullptr, 0, Hide, Fill, nullptr, Command, ValidatePageNumStartNum, Defaults, nullptr, Draw, 16, nullptr, FALSE,
    &g_ownBackup,
};

}  // namespace

INT_PTR CALLBACK PageNumStartNumDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Has to come before RunPopupProcedure handles the same message, so that the labels are in the
  // table when the dialog is set up.
  if (message == WM_INITDIALOG) CopyStampLabels();
  // The up-down controls work on their buddy edits by themselves.
  if (message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == UDN_DELTAPOS) return FALSE;
  return RunPopupProcedure(kPageNumStart, dialog, message, wParam, lParam);
}

namespace {
// Registers the procedure during static initialisation; the object has no other use.
struct RegisterPageNumStartNum {
  RegisterPageNumStartNum() { RegisterDialogProcedure("PageNumStartNumDlgProc", PageNumStartNumDlgProc); }
} g_registerPageNumStartNum;
}  // namespace
