// The overlay form file dialog: the open or save dialog with the form-name child template of
// the template library, its hook, the shared-folder question and the remembered folder.
#include "formfiledialog.h"

#include "commdlg.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlgsystem.h"
#include "dlgs.h"
#include "exportdecl.h"
#include "formstore.h"
#include "messageboxes.h"
#include "dialogmodel.h"
#include "qxvlibws_ids.h"
#include "storekey.h"
#include "winreg.h"
#include "winuser.h"

namespace {

constexpr WCHAR kInitialDirValue[] = u"FormInitialDir";
// A description and its pattern, each ended by a null. The literal's own terminator supplies the
// second null that closes the list.
constexpr WCHAR kFilter[] = u"Form file(*.QFM)\0*.QFM\0";
// Leaves ample room in the 64-character buffer that the hook hands over when it reads the name.
constexpr int kFormNameLimit = 31;
constexpr DWORD kHelpImport = 4170;
constexpr DWORD kHelpCreate = 4180;

// Up to and with the last backslash: the drive and folder of a path; empty without one.
void FolderPart(LPCWSTR path, LPWSTR folder, DWORD count) {
  folder[0] = 0;
  LPCWSTR slash = nullptr;
  for (LPCWSTR p = path; *p; ++p)
    if (*p == u'\\' || *p == u'/') slash = p;
  // A folder that doesn't fit is given up as empty rather than cut short. For "C:\Forms\a.qfm" the
  // separator is at index 8, so 10 characters including the terminator are needed and "C:\Forms\"
  // is copied.
  if (!slash || DWORD(slash - path) + 2 > count) return;
  lstrcpynW(folder, path, int(slash - path) + 2);
}

// An empty text stays empty instead of turning into a root folder, which lets CheckSharedChoice
// recognise a missing folder.
void WithBackslash(LPWSTR text, DWORD count) {
  int n = lstrlenW(text);
  if (n > 0 && text[n - 1] != u'\\' && DWORD(n) + 2 <= count) lstrcatW(text, u"\\");
}

// Without the drive letter, so that a network path keeps its server and share.
LPCWSTR WithoutDrive(LPCWSTR path) { return path[0] && path[1] == u':' ? path + 2 : path; }

// Reads the remembered folder from the section named after the printer in the INI file, or from
// the user's key. On FALSE the buffer holds an empty string.
BOOL ReadInitialDir(const FormFileDialogRequest* r, LPWSTR folder, DWORD count) {
  folder[0] = 0;
  if (FormStoreUsesIni()) {
    WCHAR ini[MAX_PATH];
    if (!r->printerName || !GetZvFormIniPath(ini, MAX_PATH)) return FALSE;
    GetPrivateProfileStringW(r->printerName, kInitialDirValue, u"", folder, count, ini);
    return folder[0] != 0;
  }
  HKEY key = OpenStoreKey(r->company, r->driverName, r->printerName, nullptr, FALSE);
  if (!key) return FALSE;
  // One character is held back, so the terminator set below always fits, even when the stored
  // value comes without one.
  DWORD type = 0, size = (count - 1) * sizeof(WCHAR);
  LONG rc = RegQueryValueExW(key, kInitialDirValue, nullptr, &type, reinterpret_cast<BYTE*>(folder), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    folder[0] = 0;
    return FALSE;
  }
  folder[size / sizeof(WCHAR)] = 0;
  return TRUE;
}

void WriteInitialDir(const FormFileDialogRequest* r, LPCWSTR folder) {
  // A failed write is not reported: the next dialog starts elsewhere.
  if (FormStoreUsesIni()) {
    WCHAR ini[MAX_PATH];
    if (r->printerName && GetZvFormIniPath(ini, MAX_PATH)) WritePrivateProfileStringW(r->printerName, kInitialDirValue, folder, ini);
    return;
  }
  HKEY key = OpenStoreKey(r->company, r->driverName, r->printerName, nullptr, TRUE);
  if (!key) return;
  RegSetValueExW(key, kInitialDirValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                 DWORD(lstrlenW(folder) + 1) * sizeof(WCHAR));
  RegCloseKey(key);
}

// InitChild stores the dialog structure in the window. Messages that arrive before WM_INITDIALOG
// find nothing there, so callers have to expect null.
FormFileDialogRequest* RequestOf(HWND hook) {
  auto* ofn = reinterpret_cast<OPENFILENAMEW*>(GetWindowLongPtrW(hook, DWLP_USER));
  return ofn ? reinterpret_cast<FormFileDialogRequest*>(ofn->lCustData) : nullptr;
}

// Screen rectangle of a control of the file dialog in the child's client coordinates.
bool ControlRect(HWND fileDialog, int id, HWND child, RECT* rect) {
  HWND c = GetDlgItem(fileDialog, id);
  if (!c || !GetWindowRect(c, rect)) return false;
  // A null source window means screen coordinates, and the rectangle is converted as its two
  // corner points.
  MapWindowPoints(nullptr, child, reinterpret_cast<POINT*>(rect), 2);
  return true;
}

// Only the horizontal position and width change; top and height stay as the template laid them
// out.
void PlaceControl(HWND child, int id, LONG left, LONG right) {
  HWND c = GetDlgItem(child, id);
  RECT r;
  if (!c || !GetWindowRect(c, &r)) return;
  MapWindowPoints(nullptr, child, reinterpret_cast<POINT*>(&r), 2);
  SetWindowPos(c, nullptr, left, r.top, right - left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void InitChild(HWND child, OPENFILENAMEW* ofn) {
  // Has to be in place before any later message, because RequestOf finds the request through it.
  SetWindowLongPtrW(child, DWLP_USER, reinterpret_cast<LONG_PTR>(ofn));
  FormFileDialogRequest* r = reinterpret_cast<FormFileDialogRequest*>(ofn->lCustData);
  ReplaceDlgDispStringCmnItem(child, g_Disp_Dlg_CreateOvlForm, nullptr, nullptr);
  ReplaceDlgDispString(child, g_Disp_Dlg_CreateOvlForm);
  HWND fileDialog = GetParent(child);
  RECT label, combo;
  // Lines the form-name controls up with the file type label and combo of the dialog. For a combo
  // from 100 to 400 the name field starts at 100 + 30 + 10 = 140 and ends at 400.
  if (ControlRect(fileDialog, stc2, child, &label) && ControlRect(fileDialog, cmb1, child, &combo)) {
    LONG width = combo.right - combo.left;
    PlaceControl(child, IDC_OvlCreate_FormName_PARTNER, label.left, combo.left + width / 3);
    PlaceControl(child, IDC_OvlCreate_FormName, combo.left + width / 10 + 10, combo.right);
  }
  SendDlgItemMessageW(child, IDC_OvlCreate_FormName, EM_LIMITTEXT, kFormNameLimit, 0);
  // On import the name is only displayed. ShowHelp also relies on this state to tell the two modes
  // apart.
  if (r->mode == kFormDialogImport) {
    EnableWindow(GetDlgItem(child, IDC_OvlCreate_FormName_PARTNER), FALSE);
    EnableWindow(GetDlgItem(child, IDC_OvlCreate_FormName), FALSE);
  } else {
    CenterWindowOnDesktop(fileDialog);
  }
  // Without an owner the dialog could open behind other windows, so it is made topmost and centred
  // in the work area; the WM_SHOWWINDOW case takes topmost away again. A dialog 600 wide in a work
  // area from 0 to 1920 gets x = 660.
  if (!r->owner) {
    RECT work{}, dlg{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(fileDialog, &dlg);
    LONG x = work.left + ((work.right - work.left) - (dlg.right - dlg.left)) / 2;
    LONG y = work.top + ((work.bottom - work.top) - (dlg.bottom - dlg.top)) / 2;
    SetWindowPos(fileDialog, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

// Import: the selected file's form name, when its header is valid.
void ShowSelectedFormName(HWND child) {
  WCHAR path[MAX_PATH] = {};
  if (CommDlg_OpenSave_GetFilePath(GetParent(child), path, MAX_PATH) <= 0 || lstrlenW(path) >= MAX_PATH) return;
  FormFileHeader header{};
  // When the selection is a folder or no valid form file, the name shown before stays.
  if (!ReadFormFileHeader(path, &header)) return;
  WCHAR name[64];
  GetFormFileDisplayName(header, name, 64);
  SetDlgItemTextW(child, IDC_OvlCreate_FormName, name);
}

void ShowHelp(HWND child, HWND window, UINT command) {
  BOOL enabled = IsWindowEnabled(GetDlgItem(child, IDC_OvlCreate_FormName));
  DWORD context = enabled ? kHelpCreate : kHelpImport;
  // Pairs of control ID and help context, ended by a pair of zeros as the Windows help call
  // expects.
  DWORD ids[6] = {IDC_OvlCreate_FormName_PARTNER, context, IDC_OvlCreate_FormName, context, 0, 0};
  ShowDriverHelp(window, command, reinterpret_cast<ULONG_PTR>(ids));
}

// Returns 0 for each message, so the default handling goes on; for CDN_FILEOK that also lets the
// dialog accept the file.
UINT_PTR CALLBACK FormFileHook(HWND child, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_INITDIALOG: InitChild(child, reinterpret_cast<OPENFILENAMEW*>(lp)); break;
    case WM_SHOWWINDOW: {
      FormFileDialogRequest* r = RequestOf(child);
      if (wp && r && !r->owner) {
        HWND fileDialog = GetParent(child);
        SetWindowPos(fileDialog, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SetForegroundWindow(fileDialog);
      }
      break;
    }
    case WM_NOTIFY: {
      FormFileDialogRequest* r = RequestOf(child);
      auto* n = reinterpret_cast<const NMHDR*>(lp);
      if (!r || !n) break;
      if (n->code == CDN_SELCHANGE && r->mode == kFormDialogImport) ShowSelectedFormName(child);
      // The name must be fetched now, while the child's controls still exist. After the common
      // dialog call returns they are gone.
      if (n->code == CDN_FILEOK && r->mode == kFormDialogCreate)
        GetDlgItemTextW(child, IDC_OvlCreate_FormName, r->formName, 64);
      break;
    }
    case WM_HELP: {
      auto* info = reinterpret_cast<const HELPINFO*>(lp);
      if (info) ShowHelp(child, static_cast<HWND>(info->hItemHandle), HELP_WM_HELP);
      break;
    }
    case WM_CONTEXTMENU: ShowHelp(child, reinterpret_cast<HWND>(wp), HELP_CONTEXTMENU); break;
  }
  return 0;
}

// Create mode in shared mode: the chosen folder must be the starting folder, or the user
// agrees to save elsewhere. 1 accept, 0 answer 0, -1 show the dialog again.
int CheckSharedChoice(FormFileDialogRequest* r, LPCWSTR start) {
  WCHAR chosen[MAX_PATH], wanted[MAX_PATH];
  FolderPart(r->path, chosen, MAX_PATH);
  lstrcpynW(wanted, start, MAX_PATH);
  WithBackslash(chosen, MAX_PATH);
  WithBackslash(wanted, MAX_PATH);
  LPCWSTR a = WithoutDrive(chosen), b = WithoutDrive(wanted);
  // Either folder being empty makes GetFormFileName give up with 0.
  if (!a[0] || !b[0]) return 0;
  if (lstrcmpiW(a, b) == 0) return 1;
  if (ShowTableMessageBox(r->owner, 8, 440, 0, MB_ICONINFORMATION | MB_YESNO, 0, 0) != IDYES) return -1;
  // Leaving shared mode is written into the request, so the caller sees it, and it makes
  // GetFormFileName remember the new folder.
  r->sharedMode = 0;
  return 1;
}

}  // namespace

// The first source that applies decides: the folder of a path already in the request, the shared
// folder, the remembered folder, then the root of the Windows drive. A path without a folder part
// gives an empty result and no later source is tried.
void GetFormDialogStartFolder(const FormFileDialogRequest* r, LPWSTR folder, DWORD count) {
  folder[0] = 0;
  if (r->path[0]) {
    FolderPart(r->path, folder, count);
    return;
  }
  if (r->sharedMode) {
    lstrcpynW(folder, r->sharedFolder, int(count));
    return;
  }
  if (ReadInitialDir(r, folder, count)) return;
  WCHAR windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  // A limit of 4 keeps three characters and the terminator, so "C:\Windows" becomes "C:\".
  lstrcpynW(folder, windows, count < 4 ? int(count) : 4);
}

QXVUIPRC_EXPORT int GetFormFileName(FormFileDialogRequest* r) {
  if (!r) return 0;
  WCHAR start[MAX_PATH];
  GetFormDialogStartFolder(r, start, MAX_PATH);
  bool import = r->mode == kFormDialogImport;
  const DispPickupTexts& texts = DispPickups();
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = r->owner;
  ofn.hInstance = DialogTemplateModule();
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  // The request's path is both the proposed name and the place where the choice is returned.
  ofn.lpstrFile = r->path;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = start;
  ofn.lpstrTitle = import ? texts.importFormTitle : texts.createFormTitle;
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE |
              (import ? OFN_PATHMUSTEXIST : OFN_OVERWRITEPROMPT);
  ofn.lpstrDefExt = u"QFM";
  // The only way the hook gets at the request; InitChild and RequestOf read it from here.
  ofn.lCustData = reinterpret_cast<LPARAM>(r);
  ofn.lpfnHook = FormFileHook;
  ofn.lpTemplateName = MAKEINTRESOURCEW(IDD_CREATE_OVL_FORM);
  // Repeats only when the user declines to save outside the shared folder. The dialog then opens
  // again with the path just chosen, since the same structure is used.
  for (;;) {
    BOOL chosen = import ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
    if (!chosen) return 0;
    if (!import && r->sharedMode) {
      int verdict = CheckSharedChoice(r, start);
      if (verdict == 0) return 0;
      if (verdict < 0) continue;
    }
    // The folder is remembered outside shared mode only, which includes the case where
    // CheckSharedChoice has just ended that mode.
    if (!r->sharedMode) {
      WCHAR folder[MAX_PATH];
      FolderPart(r->path, folder, MAX_PATH);
      WriteInitialDir(r, folder);
    }
    return chosen;
  }
}
