// The document file name asked for at print start (template 3362): the name the job gets on
// the device's disk, kept in the job's private block.
#include <cstring>

#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "docfilename.h"
#include "editrules.h"
#include "modules.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "textfit.h"
#include "winuser.h"

namespace {

// The field takes 40 characters, but the store buffer holds 259 and a terminator, since Ok copies
// that whole buffer over the block's name.
constexpr int kNameChars = 40, kFilterCap = 80, kStoredChars = 259;
// The property carries the caller's own pointer, not a copy, so the arguments must stay valid
// until the dialog ends.
const WCHAR kArgsProperty[] = u"QxvDocFileNameArgs";

const DWORD kHelp[] = {IDC_DocFileName_PARTNER, 30100, IDC_DocFileName, 30100, IDC_DEFAULT, 9510, 0, 0};
const PopupTraceControl kTrace[] = {{IDC_DocFileName_PARTNER, kClipText}, {IDC_DocFileNameRange_PARTNER, kClipText},
                                    {IDOK, kClipButton},                  {IDCANCEL, kClipButton},
                                    {IDC_DEFAULT, kClipButton},           {IDHELP, kClipButton},
                                    {0, 0}};

// Null before Open has set the property and after WM_DESTROY has removed it; BlockOf and PrinterOf
// pass that null on.
const DocFileNameArgs* ArgsOf(HWND dialog) { return static_cast<const DocFileNameArgs*>(GetPropW(dialog, kArgsProperty)); }
DocDMode* BlockOf(HWND dialog) {
  const DocFileNameArgs* a = ArgsOf(dialog);
  return a ? a->block : nullptr;
}
HANDLE PrinterOf(HWND dialog) {
  const DocFileNameArgs* a = ArgsOf(dialog);
  return a && a->printerHolder ? *a->printerHolder : nullptr;
}

// Serves both the opening and the default button. The block is unchanged until Ok, so the default
// button brings back the name the dialog opened with.
void ShowStoredName(HWND dialog) {
  const DocDMode* doc = BlockOf(dialog);
  SetDlgItemTextW(dialog, IDC_DocFileName, doc ? doc->szJobDocumentName : u"");
}

void Open(HWND dialog, const DocFileNameArgs* args) {
  // Must come before ShowStoredName, which reaches the block through this property.
  SetPropW(dialog, kArgsProperty, const_cast<DocFileNameArgs*>(args));
  ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(dialog, g_Disp_Dlg_DocFileName);
  LimitEditFieldText(dialog, nullptr, IDC_DocFileName, kNameChars);
  ShowStoredName(dialog);
}

void Ok(HWND dialog) {
  // A refused name leaves the dialog open and the block as it was.
  if (!ValidateEditField(dialog, nullptr, IDC_DocFileName, 0, 0, 0, kNameChars)) return;
  if (DocDMode* doc = BlockOf(dialog)) {
    // Zeroed in full because all 260 characters are copied: a two-letter name over a longer one
    // then leaves zeros behind it, not the old ending.
    WCHAR typed[kStoredChars + 1] = {};
    GetDlgItemTextW(dialog, IDC_DocFileName, typed, kStoredChars + 1);
    // An empty edit keeps the stored name.
    if (typed[0]) {
      std::memset(doc->szJobDocumentName, 0, sizeof doc->szJobDocumentName);
      std::memcpy(doc->szJobDocumentName, typed, sizeof typed);
    }
  }
  EndDialog(dialog, IDOK);
}

void Help(HWND dialog) { ShowPopupHelpOrTrace(dialog, PrinterOf(dialog), 30000, "Doc Name Dialog", kTrace); }

INT_PTR CALLBACK DocFileNameDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: Open(dialog, reinterpret_cast<const DocFileNameArgs*>(lParam)); return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      // Tested before the click check below, which would turn EN_UPDATE away. Windows sends it
      // before the edit redraws, so the filter acts before the new text shows.
      if (id == IDC_DocFileName && code == EN_UPDATE) {
        FilterEditFieldOnUpdate(dialog, nullptr, id, 0, 0, 0, kFilterCap);
        return TRUE;
      }
      if (code != BN_CLICKED) return FALSE;
      switch (id) {
        case IDOK: Ok(dialog); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_DEFAULT: ShowStoredName(dialog); return TRUE;
        case IDHELP: Help(dialog); return TRUE;
        default: return FALSE;
      }
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return AnswerHelpMessage(message, wParam, lParam, kHelp);
    // Windows wants a window's properties removed before the window is gone.
    case WM_DESTROY: RemovePropW(dialog, kArgsProperty); return FALSE;
    default: return FALSE;
  }
}

}  // namespace

// With null arguments the dialog still opens: the field is empty and OK closes without storing
// anything.
QXVUIPRC_EXPORT INT_PTR Popup_FileNameSettingDlg(const DocFileNameArgs* args) {
  return MyDialogBox(GetDlgResInst(), GetActiveWindow(), IDD_DOC_FILE_NAME, DocFileNameDlgProc,
                     reinterpret_cast<LPARAM>(args));
}
