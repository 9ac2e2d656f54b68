// "Dlg_CopyProtectDrvEdit" (template 3270), the copy-protect dialog of models whose copy protect
// the driver draws itself: the two copy-protect page procedures run on this one window (the
// text, size, effect and pattern), and it adds the typed text of the "custom" row and the font.
#include <cstring>

#include "combofillers.h"
#include "copyprotectpages.h"
#include "cppages.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "droplisttips.h"
#include "editrules.h"
#include "messageboxes.h"
#include "optioncombo.h"
#include "pagecontext.h"
#include "qxvlibws_ids.h"
#include "stamplists.h"
#include "userregistry.h"
#include "winuser.h"

using namespace cppages;

namespace {

constexpr LONG kCustomText = 100;  // the "CPDE_Custom" row: the text is typed
constexpr int kTextChars = 31;     // kept of the typed text and of the font name
constexpr int kDefaultTextLimit = 128;
constexpr int kMsgCaptionWarning = 1, kMsgEnterText = 32;

const DWORD kDriverHelp[] = {IDC_CPE_CP_Effect_PARTNER, 5831, IDC_CPE_CP_Effect, 5831, IDC_CPE_CP_Placement_PARTNER, 5832,
                             IDC_CPE_CP_Placement, 5832, IDC_CPE_CP_Pattern_PARTNER, 5833, IDC_CPE_CP_Pattern, 5833,
                             IDC_CPE_CP_Color_PARTNER, 5834, IDC_CPE_CP_Color, 5834, IDC_CPDE_String, 5835,
                             IDC_CPE_String_op, 5835, IDC_WM_String, 5835, IDC_CPDE_Font, 5836, IDC_WM_Font, 5836,
                             IDC_CPE_TextSize_PARTNER, 5837, IDC_CPE_TextSize, 5837, IDC_CPE_TextAngle_PARTNER, 5838,
                             IDC_CPE_TextAngle, 5838, IDC_DEFAULT, 9510, 0, 0};

bool CustomChosen(HWND dialog) {
  const OptionEntry* row = GetSelectedOptionRow(dialog, IDC_CPE_String_op);
  return row && row->value == kCustomText;
}

void EnableTypedText(HWND dialog, bool focus) {
  const bool custom = CustomChosen(dialog);
  EnableWindow(GetDlgItem(dialog, IDC_WM_String), custom ? TRUE : FALSE);
  if (custom && focus) SetDlgItemFocus(dialog, IDC_WM_String);
}

void ShowText(HWND dialog, const DocDMode* doc) {
  WCHAR text[33] = {};
  std::memcpy(text, doc->szCPText, sizeof doc->szCPText);
  SetDlgItemTextW(dialog, IDC_WM_String, text);
}

void SelectFont(HWND dialog, const DocDMode* doc) {
  WCHAR name[33] = {};
  std::memcpy(name, doc->szCPFontName, sizeof doc->szCPFontName);
  const LRESULT at = SendDlgItemMessageW(dialog, IDC_WM_Font, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(name));
  SendDlgItemMessageW(dialog, IDC_WM_Font, CB_SETCURSEL, at == CB_ERR ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(at),
                      0);
}

// The combo takes the sheet's font list; a list made here only for the combo (no Stamp page made
// one) is freed again once the combo holds its names.
void FillFonts(HWND dialog, PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  const bool madeHere = ui && !ui->pFontList;
  CreateSheetFontList(dialog, ui);
  SendComboResetContent(dialog, IDC_WM_Font);
  if (const auto* list = ui ? static_cast<const CFontNameList*>(ui->pFontList) : nullptr)
    for (const FontNameEntry* e = list->Head(); e; e = e->next) SendComboAddString(dialog, IDC_WM_Font, e->name);
  if (madeHere) {
    delete static_cast<CFontNameList*>(ui->pFontList);
    ui->pFontList = nullptr;
  }
}

void Open(HWND dialog, PageContext* context) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  if (DocDMode* backup = GetDialogBackupDMode(context)) std::memcpy(backup, doc, sizeof(DocDMode));
  ShowText(dialog, doc);
  EnableTypedText(dialog, false);
  FillFonts(dialog, context);
  SelectFont(dialog, doc);
  LimitEditFieldText(dialog, nullptr, IDC_WM_String, kDefaultTextLimit);
}

void Defaults(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* d = ReloadSheetDefaultDMode(context);
  if (!doc || !d) return;
  std::memcpy(doc->szCPText, d->szCPText, sizeof doc->szCPText);
  ShowText(dialog, doc);
  EnableTypedText(dialog, false);
  std::memcpy(doc->szCPFontName, d->szCPFontName, sizeof doc->szCPFontName);
  SelectFont(dialog, doc);
}

// The typed text (at most 31 characters, zero-filled behind) and the chosen font; a custom text
// may not be empty.
void Ok(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  WCHAR text[kTextChars + 1] = {};
  GetDlgItemTextW(dialog, IDC_WM_String, text, kTextChars + 1);
  if (CustomChosen(dialog) && !text[0]) {
    ShowTableMessageBoxStr(dialog, kMsgCaptionWarning, kMsgEnterText, 0, MB_OK | MB_ICONWARNING, nullptr, nullptr);
    SetDlgItemFocus(dialog, IDC_WM_String);
    return;
  }
  std::memset(doc->szCPText, 0, sizeof doc->szCPText);
  std::memcpy(doc->szCPText, text, sizeof text);
  const LRESULT font = SendDlgItemMessageW(dialog, IDC_WM_Font, CB_GETCURSEL, 0, 0);
  if (font != CB_ERR) {
    WCHAR all[LF_FACESIZE + 1] = {};
    if (SendDlgItemMessageW(dialog, IDC_WM_Font, CB_GETLBTEXTLEN, static_cast<WPARAM>(font), 0) <= LF_FACESIZE)
      SendDlgItemMessageW(dialog, IDC_WM_Font, CB_GETLBTEXT, static_cast<WPARAM>(font), reinterpret_cast<LPARAM>(all));
    WCHAR name[kTextChars + 1] = {};
    lstrcpynW(name, all, kTextChars + 1);
    std::memset(doc->szCPFontName, 0, sizeof doc->szCPFontName);
    std::memcpy(doc->szCPFontName, name, sizeof name);
  }
  EndDialog(dialog, IDOK);
}

BOOL Command(HWND dialog, PageContext* context, int id, int code) {
  if (id == IDC_CPE_String_op && code == CBN_SELENDOK) {
    EnableTypedText(dialog, true);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDC_DEFAULT: Defaults(dialog, context); return TRUE;
    case IDOK: Ok(dialog, context); return TRUE;
    case IDCANCEL: {
      DocDMode* doc = GetDocDMode(context);
      const DocDMode* backup = GetDialogBackupDMode(context);
      if (doc && backup) std::memcpy(doc, backup, sizeof(DocDMode));
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    case IDHELP: ShowDriverHelp(dialog, HELP_CONTEXT, 5830); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

INT_PTR CALLBACK CopyProtectDrvEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  if (DeviceHook(IDD_COPY_PROTECT_DRV_EDIT_VARIANT, dialog, message, wParam, lParam, &answer)) return answer;
  PreprocessDialogMessage(dialog, message, wParam, lParam);
  if (message == WM_HELP || message == WM_CONTEXTMENU) return AnswerHelpMessage(message, wParam, lParam, kDriverHelp);
  // The pages open, change, draw and reset their own controls here first.
  CopyProtectPrintItemPageProc(dialog, message, wParam, lParam);
  CopyProtectCompositePageProc(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    Open(dialog, reinterpret_cast<PageContext*>(lParam));
    return TRUE;
  }
  // The pages have measured and drawn the owner-drawn lists, the patterns with their pictures.
  if (message == WM_MEASUREITEM || message == WM_DRAWITEM) return lParam ? TRUE : FALSE;
  PageContext* context = ContextOf(dialog);
  if (!context) return FALSE;
  if (message == WM_COMMAND) return Command(dialog, context, LOWORD(wParam), HIWORD(wParam));
  return FALSE;
}

namespace {
struct RegisterCopyProtectDrvEdit {
  RegisterCopyProtectDrvEdit() { RegisterDialogProcedure("CopyProtectDrvEditDlgProc", CopyProtectDrvEditDlgProc); }
} g_registerCopyProtectDrvEdit;
}  // namespace
