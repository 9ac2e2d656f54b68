// "Dlg_Overlay_SharedFolder" (template 221): the network folder of the shared overlay forms, which
// the user must be able to read and write. It edits the sheet's device options in place; Cancel
// puts back the folder text it started with.
#include "sharedfolder.h"

#include <cstring>

#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "editrules.h"
#include "messageboxes.h"
#include "ownerdraw.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "shlobj.h"
#include "textfit.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

constexpr LONG kDialogId = 221;
// Counts the terminator, so the edit takes at most 259 characters. Whole arrays of this size are
// copied to and from szServerFormFolder, so the option's field must hold at least 260 characters;
// raising this number alone would make those copies run past it.
constexpr int kFolderChars = 260;
constexpr int kStatusWidth = 420;  // pixels of the browser's status line a path may fill

HWND g_tooltip = nullptr;
// Filled by Initialise on each opening and read by Cancel.
WCHAR g_startFolder[kFolderChars] = {};  // one dialog at a time

// Pairs of control id and help topic, ended by the 0, 0 pair. The value -1 marks a control that
// has no topic of its own.
const DWORD kHelp[] = {IDC_OSF_Folder_EDIT, 8093, IDC_OSF_Folder_Button, 8094, IDC_OSF_Folder_Edit_PARTNER, DWORD(-1),
                       IDC_HINT_IMAGE, DWORD(-1), IDC_HINT_TEXT, DWORD(-1), IDC_SEPARATOR_LINE, DWORD(-1), 0, 0};
const int kLocked[] = {0};

// Serves two moments of the folder browser: once it is initialised its title is replaced with the
// caption passed through BROWSEINFOW.lParam, and at each change of selection the status line shows
// the new path, shortened to fit.
int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM lParam, LPARAM data) {
  if (message == BFFM_INITIALIZED) {
    if (data) SetWindowTextW(browser, reinterpret_cast<LPCWSTR>(data));
    return 0;
  }
  if (message != BFFM_SELCHANGED) return 0;
  // The four characters beyond MAX_PATH leave room for the dots and terminator that
  // FitSharedFolderStatus may write.
  WCHAR path[MAX_PATH + 4] = {};
  // An item with no file system path fails here and the status line keeps its earlier text.
  if (!SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path)) return 0;
  FitSharedFolderStatus(browser, path, MAX_PATH + 4);
  SendMessageW(browser, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
  return 0;
}

void Browse(HWND dialog, PageContext* context) {
  DevOption* dev = GetDevOption(context);
  if (!dev) return;
  WCHAR instruction[MESSAGE_BOX_TEXT_CHARS] = {}, caption[DISP_TEXT_CHARS + 1] = {};
  GetDispStringByKey(g_Disp_Dlg_Overlay_SharedFolderEdit, "OSFF_Folder_Select", instruction, MESSAGE_BOX_TEXT_CHARS);
  // Entry 0 of the table becomes the browser's title. The callback receives a pointer to this
  // local array, which stays valid because SHBrowseForFolderW returns after the browser has
  // closed.
  std::memcpy(caption, g_Disp_Dlg_Overlay_SharedFolderEdit[0].text, sizeof g_Disp_Dlg_Overlay_SharedFolderEdit[0].text);
  WCHAR name[MAX_PATH] = {};
  BROWSEINFOW info{};
  info.hwndOwner = dialog;
  info.pszDisplayName = name;
  info.lpszTitle = instruction;
  // BIF_STATUSTEXT gives the browser the status line that BrowseCallback writes to; without it
  // BFFM_SETSTATUSTEXTW has nothing to fill.
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(caption);
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  // Null means the user cancelled, so both the option and the edit stay as they were.
  if (!chosen) return;
  WCHAR path[MAX_PATH] = {};
  if (SHGetPathFromIDListW(chosen, path)) {
    // The folder goes to the option and to the edit together. Accept later rebuilds the option
    // from the edit, and Cancel overwrites it with the starting text.
    lstrcpynW(dev->szServerFormFolder, path, kFolderChars);
    SetDlgItemTextW(dialog, IDC_OSF_Folder_EDIT, path);
  }
  // The item list belongs to the caller and is freed whether or not it gave a path.
  ILFree(chosen);
}

// Shows message number text and puts the focus back on the folder edit. The dialog stays open, and
// the FALSE lets Accept return this call directly.
BOOL Refuse(HWND dialog, int text) {
  ShowTableMessageBox(dialog, 1, text, 0, MB_OK | MB_ICONWARNING, 0, 0);
  SetDlgItemFocus(dialog, IDC_OSF_Folder_EDIT);
  return FALSE;
}

BOOL Accept(HWND dialog, PageContext* context) {
  DevOption* dev = GetDevOption(context);
  if (!dev) return FALSE;
  WCHAR folder[kFolderChars] = {};
  GetDlgItemTextW(dialog, IDC_OSF_Folder_EDIT, folder, kFolderChars);
  // The option is written before the check because SharedFolderRefusal reads the folder from there
  // and not from the edit. A refused text therefore remains in the option until the next OK,
  // Browse or Cancel replaces it.
  std::memcpy(dev->szServerFormFolder, folder, sizeof folder);
  const int refusal = SharedFolderRefusal(dev);
  if (refusal) return Refuse(dialog, refusal);
  EndDialog(dialog, IDOK);
  return TRUE;
}

void Cancel(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* backup = GetDialogBackupDMode(context);
  if (doc && backup) std::memcpy(doc, backup, sizeof *doc);
  // The folder sits in the device options, outside the DocDMode block restored above, so it needs
  // its own copy back.
  if (DevOption* dev = GetDevOption(context)) std::memcpy(dev->szServerFormFolder, g_startFolder, sizeof g_startFolder);
  EndDialog(dialog, IDCANCEL);
}

void Help(HWND dialog, PageContext* context) {
  // Level 0 is the normal case and opens the help topic; another level runs the check of the
  // control texts instead.
  const DWORD level = IsClipTestEnabled(dialog, GetSheetPrinterHandle(context));
  if (!level) {
    ShowDriverHelp(dialog, HELP_CONTEXT, 8092);
    return;
  }
  ClipTestTraceBanner("Overlay shared folder Dialog", TRUE);
  ClipTestCheckControlText(dialog, IDC_OSF_Folder_EDIT, kClipText, 0, level);
  for (int id : {IDOK, IDCANCEL, IDC_DEFAULT, IDHELP}) ClipTestCheckControlText(dialog, id, kClipButton, 0, level);
  ClipTestTraceBanner("Overlay shared folder Dialog", FALSE);
}

BOOL Command(HWND dialog, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_OSF_Folder_EDIT && code == EN_UPDATE) {
    // EN_UPDATE arrives before the edit redraws its changed text, so the filter acts ahead of the
    // display.
    FilterEditFieldOnUpdate(dialog, context, IDC_OSF_Folder_EDIT, 0, 0, 0, kFolderChars - 1);
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDC_OSF_Folder_Button: Browse(dialog, context); return TRUE;
    // TRUE tells that the command was handled, also when Accept refused the folder and the dialog
    // stays open.
    case IDOK: Accept(dialog, context); return TRUE;
    case IDCANCEL: Cancel(dialog, context); return TRUE;
    case IDHELP: Help(dialog, context); return TRUE;
    default: return FALSE;
  }
}

// The start: the folder text is kept for Cancel, the edit limited and filled.
void Initialise(HWND dialog, PageContext* context) {
  const DevOption* dev = GetDevOption(context);
  // Clearing first makes the edit start empty when there are no device options, instead of showing
  // the folder of an earlier opening.
  std::memset(g_startFolder, 0, sizeof g_startFolder);
  if (dev) std::memcpy(g_startFolder, dev->szServerFormFolder, sizeof g_startFolder);
  // Ends the text even if the option's field was filled to its last character.
  g_startFolder[kFolderChars - 1] = 0;
  LimitEditFieldText(dialog, context, IDC_OSF_Folder_EDIT, kFolderChars - 1);
  SetDlgItemTextW(dialog, IDC_OSF_Folder_EDIT, g_startFolder);
}

BOOL Draw(HWND dialog, PageContext*, const DRAWITEMSTRUCT* item) {
  if (item->CtlID != IDC_HINT_IMAGE) return FALSE;
  DrawItemCenteredBitmap(dialog, item);
  return TRUE;
}

const PopupDescriptor kSharedFolder = {
    IDD_OVERLAY_SHARED_FOLDER, g_Disp_Dlg_Overlay_SharedFolder, kHelp, 8092, kLocked, &g_tooltip, FALSE, nullptr,
    nullptr, nullptr, 0, nullptr, nullptr, nullptr, Command, nullptr, nullptr, nullptr, Draw, 0, Initialise, FALSE,
    nullptr,
};

}  // namespace

// Returns 0 for a usable folder, otherwise the number of the message to show: 271 for missing
// options, an empty, unreadable or too long folder, 297 for a path that is not a network path, 298
// for one that cannot be written. The first failing test decides.
int SharedFolderRefusal(DevOption* dev) {
  if (!dev) return 271;
  WCHAR folder[kFolderChars] = {};
  std::memcpy(folder, dev->szServerFormFolder, sizeof folder);
  folder[kFolderChars - 1] = 0;
  const int length = lstrlenW(folder);
  if (length == 0) return 271;
  // A network path needs two backslashes and at least one more character, so C:\forms gives 297.
  if (length < 3 || folder[0] != u'\\' || folder[1] != u'\\') return 297;
  CheckServerFormFolder(dev);
  const int needed = length + (folder[length - 1] == u'\\' ? 0 : 1);
  if (!IsServerFormFolderReadable(dev) || needed >= 248) return 271;
  if (!IsServerFormFolderWritable(dev)) return 298;
  return 0;
}

// Shortens path in place from its end until it is narrower than kStatusWidth, then adds three
// dots. A path that already fits is left unchanged, and a capacity below 4 could not hold the dots
// and terminator.
void FitSharedFolderStatus(HWND window, LPWSTR path, int capacity) {
  if (!path || capacity < 4) return;
  HDC dc = GetDC(window);
  if (!dc) return;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  // A fresh DC carries the system font, so the window's own font is selected for the widths to
  // match what is drawn.
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  int length = lstrlenW(path);
  SIZE extent{};
  GetTextExtentPoint32W(dc, path, length, &extent);
  if (extent.cx >= kStatusWidth) {
    while (length > 0) {
      path[--length] = 0;
      GetTextExtentPoint32W(dc, path, length, &extent);
      if (extent.cx < kStatusWidth) break;
    }
    // Keeps the dots and terminator inside the buffer: with a capacity of 10 and 8 characters
    // left, the dots start at 6 and the terminator lands at 9.
    if (length + 4 > capacity) length = capacity - 4;
    lstrcpyW(path + length, u"...");
  }
  // The window's font must be out of the DC before the DC is released.
  if (oldFont) SelectObject(dc, oldFont);
  ReleaseDC(window, dc);
}

INT_PTR CALLBACK OverlaySharedFolderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProcedure(kSharedFolder, dialog, message, wParam, lParam);
}

namespace {
// The constructor of the static object below registers the procedure under its name during static
// initialisation, before main or when the library loads, so no explicit call is needed.
struct RegisterSharedFolder {
  RegisterSharedFolder() { RegisterDialogProcedure("OverlaySharedFolderDlgProc", OverlaySharedFolderDlgProc); }
} g_registerSharedFolder;
}  // namespace
