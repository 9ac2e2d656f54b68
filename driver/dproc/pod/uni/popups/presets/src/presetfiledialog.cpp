// The preset file dialogs: the common open or save dialog with the name-and-comment child of
// template 169, and the checks an imported file passes before the dialog closes.
#include <cstring>

#include "commdlg.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlgs.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "easysetstore.h"
#include "editrules.h"
#include "messageboxes.h"
#include "modules.h"
#include "presetdialogs.h"
#include "qxvlibws_ids.h"
#include "shlwapi.h"
#include "userkey.h"
#include "winformat.h"
#include "winuser.h"
#include "wstr.h"

namespace {

// Both limits leave room for the terminator in the buffers RefuseChosenFile reads into: 32
// characters for the name and 256 for the comment.
constexpr int kNameChars = 30, kCommentChars = 255;
// Written without a dot, as lpstrDefExt wants it; GetChosenPresetFile therefore adds the dot
// itself.
constexpr WCHAR kDefaultExtension[] = u"QES";
// Compared as exact text. A file with another version is not refused outright:
// CheckPresetFileHeader answers kPresetFileAsk and the user decides.
constexpr WCHAR kSettingsVersion[] = u"1.2.6";
constexpr WCHAR kMonoSuffix[] = u" Mono";
constexpr int kModelMessageChars = 289;

// Pairs of control id and help topic, closed by a pair of zeros. ShowHelp chooses between this
// table and the export one, which lists the same controls with other topics.
const DWORD kImportHelp[] = {IDC_ImportEasyFile_Name, 9930, IDC_EditEasy_NameEdit, 9930,
                             IDC_ImportEasyFile_Comment, 9935, IDC_EditEasy_CommentEdit, 9935, 0, 0};
const DWORD kExportHelp[] = {IDC_ImportEasyFile_Name, 9940, IDC_EditEasy_NameEdit, 9940,
                             IDC_ImportEasyFile_Comment, 9945, IDC_EditEasy_CommentEdit, 9945, 0, 0};

// The header's texts are fields of fixed size, and one that is full need not end in a null. The
// scan therefore stops at the first null or after `chars` characters: Cut(u"QES", 2) gives "QE".
std::u16string Cut(const WCHAR* text, size_t chars) {
  size_t n = 0;
  while (n < chars && text[n]) ++n;
  return std::u16string(text, n);
}

// A null `b` equals nothing, not even an empty text.
bool EqualsNoCase(const std::u16string& a, LPCWSTR b) { return b && lstrcmpiW(a.c_str(), b) == 0; }

// The file's model is this driver's: equal names, or for a " Mono" driver its name without the
// suffix at the start of the file's model.
bool SameModel(const std::u16string& model, LPCWSTR driver) {
  if (!driver) return false;
  if (model == driver) return true;
  // For a driver "X200 Mono" the length is 9 and the suffix 5, so only the first 4 characters
  // count: a file of model "X200 Color" passes and one of "X20" does not. A driver name no longer
  // than the suffix is turned down, since an empty prefix would match every model.
  const int length = lstrlenW(driver), suffix = lstrlenW(kMonoSuffix);
  if (length <= suffix || lstrcmpW(driver + length - suffix, kMonoSuffix) != 0) return false;
  return model.compare(0, static_cast<size_t>(length - suffix), driver, static_cast<size_t>(length - suffix)) == 0;
}

// InitChild puts the OPENFILENAMEW into DWLP_USER, and its lCustData leads to the record. Messages
// that come before WM_INITDIALOG find zero there and get null, so callers must test the result.
PresetFileDialogRecord* RecordOf(HWND child) {
  auto* ofn = reinterpret_cast<OPENFILENAMEW*>(GetWindowLongPtrW(child, DWLP_USER));
  return ofn ? reinterpret_cast<PresetFileDialogRecord*>(ofn->lCustData) : nullptr;
}

// Whether a private preset of the edit dialog's list already has this name.
BOOL NameInEditList(void* dialog, LPCWSTR name) {
  HWND list = dialog ? GetDlgItem(static_cast<HWND>(dialog), IDC_EditEasy_PresetList) : nullptr;
  // Without a dialog or a list the count is 0, and a failed LB_GETCOUNT is negative; in both cases
  // the loop does not run and the name counts as free.
  const LRESULT count = list ? SendMessageW(list, LB_GETCOUNT, 0, 0) : 0;
  for (LRESULT i = 0; i < count; ++i) {
    // The list's item data is a record whose first member is the node.
    const auto* entry = reinterpret_cast<PresetNode* const*>(SendMessageW(list, LB_GETITEMDATA, i, 0));
    // Item data can be null or LB_ERR, and neither may be followed as a pointer.
    const PresetNode* node = entry && entry != reinterpret_cast<PresetNode* const*>(LB_ERR) ? *entry : nullptr;
    // The comparison is exact and respects case, and a shared preset of the same name is no
    // obstacle.
    if (node && node->isPrivate && Cut(node->header.name, 32) == name) return TRUE;
  }
  return FALSE;
}

// Moves a control sideways only: its left edge goes to `left`, or its right edge to `right`, while
// width and top stay. For a right edge at 300 and a width of 120, x becomes 180.
void PlaceControl(HWND child, int id, LONG left, LONG right, bool keepLeft) {
  HWND c = GetDlgItem(child, id);
  RECT r;
  if (!c || !GetWindowRect(c, &r)) return;
  // GetWindowRect answers in screen coordinates, but SetWindowPos places a child window in its
  // parent's client coordinates. The rectangle is converted as two points.
  MapWindowPoints(nullptr, child, reinterpret_cast<POINT*>(&r), 2);
  const LONG width = r.right - r.left;
  const LONG x = keepLeft ? left : right - width;
  SetWindowPos(c, nullptr, x, r.top, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
}

// Gives the rectangle of one of the common dialog's own controls in the child's coordinates, so
// that the child's controls can be lined up with it. The rectangle may be used only after true.
bool ControlRect(HWND fileDialog, int id, HWND child, RECT* rect) {
  HWND c = GetDlgItem(fileDialog, id);
  if (!c || !GetWindowRect(c, rect)) return false;
  MapWindowPoints(nullptr, child, reinterpret_cast<POINT*>(rect), 2);
  return true;
}

void InitChild(HWND child, OPENFILENAMEW* ofn) {
  // This comes first because RecordOf depends on it for each later message.
  SetWindowLongPtrW(child, DWLP_USER, reinterpret_cast<LONG_PTR>(ofn));
  auto* record = reinterpret_cast<PresetFileDialogRecord*>(ofn->lCustData);
  const DispStringRow* texts = record->import ? g_Disp_Dlg_ImportEasySet : g_Disp_Dlg_ExportEasySet;
  ReplaceDlgDispStringCmnItem(child, texts, nullptr, nullptr);
  ReplaceDlgDispString(child, texts);
  // The hook gets the child made from the template; the file dialog with the standard controls is
  // its parent.
  HWND fileDialog = GetParent(child);
  RECT label, combo;
  // The labels line up with the left edge of the file type label and the edit fields with the
  // right edge of its combo. If either control is missing, the template's own layout stays.
  if (ControlRect(fileDialog, stc2, child, &label) && ControlRect(fileDialog, cmb1, child, &combo)) {
    for (int id : {IDC_ImportEasyFile_Name, IDC_ImportEasyFile_Comment}) PlaceControl(child, id, label.left, 0, true);
    for (int id : {IDC_EditEasy_NameEdit, IDC_EditEasy_CommentEdit}) PlaceControl(child, id, 0, combo.right, false);
  }
  // An export shows the texts of an existing preset, so they cannot be edited. The read-only style
  // is also what ShowHelp later goes by to tell an export from an import.
  if (!record->import) {
    SendDlgItemMessageW(child, IDC_EditEasy_NameEdit, EM_SETREADONLY, TRUE, 0);
    SendDlgItemMessageW(child, IDC_EditEasy_CommentEdit, EM_SETREADONLY, TRUE, 0);
    SetDlgItemTextW(child, IDC_EditEasy_NameEdit, record->name);
    SetDlgItemTextW(child, IDC_EditEasy_CommentEdit, record->comment);
  }
  LimitEditFieldText(child, nullptr, IDC_EditEasy_NameEdit, kNameChars);
  LimitEditFieldText(child, nullptr, IDC_EditEasy_CommentEdit, kCommentChars);
}

void ShowChosenHeader(HWND child, const PresetFileDialogRecord* record) {
  WCHAR path[MAX_PATH] = {};
  SettingsRecordHeader header{};
  // A folder, a missing file or a header that cannot be read ends in the two empty fields below,
  // so the texts of the previous selection do not linger.
  if (GetChosenPresetFile(MAX_PATH, child, record, path) && ReadPresetFileHeader(path, &header)) {
    SetDlgItemTextW(child, IDC_EditEasy_NameEdit, Cut(header.name, 32).c_str());
    SetDlgItemTextW(child, IDC_EditEasy_CommentEdit, Cut(header.comment, 256).c_str());
    return;
  }
  SetDlgItemTextW(child, IDC_EditEasy_NameEdit, u"");
  SetDlgItemTextW(child, IDC_EditEasy_CommentEdit, u"");
}

// The refusal box; FALSE when its text could not be had.
BOOL Warn(HWND fileDialog, int entry, LPCWSTR first, LPCWSTR second, UINT style, int* answer) {
  WCHAR format[MESSAGE_BOX_TEXT_CHARS] = {}, text[kModelMessageChars + 1] = {}, title[MAX_PATH] = {};
  // No box appears and `answer` keeps the value the caller gave it.
  if (GetMessageText(entry, format, MESSAGE_BOX_TEXT_CHARS) <= 0) return FALSE;
  // Only a text with arguments goes through the formatter; without them it is copied, so a percent
  // sign in it stays as it is. Either way the result is cut at 289 characters.
  if (first) StringCchPrintfW(text, kModelMessageChars + 1, format, first, second ? second : u"");
  else lstrcpynW(text, format, kModelMessageChars + 1);
  GetWindowTextW(fileDialog, title, MAX_PATH);
  const int pressed = MessageBoxW(fileDialog, text, title, style);
  if (answer) *answer = pressed;
  return TRUE;
}

// CDN_FILEOK of the import: TRUE keeps the dialog open.
BOOL RefuseChosenFile(HWND child, PresetFileDialogRecord* record) {
  HWND fileDialog = GetParent(child);
  // The texts are taken from the fields, not from the file, because the user may have changed them
  // after the selection. They stay in the record even if the file is refused.
  GetDlgItemTextW(child, IDC_EditEasy_NameEdit, record->name, 32);
  GetDlgItemTextW(child, IDC_EditEasy_CommentEdit, record->comment, 256);
  WCHAR path[MAX_PATH] = {};
  // record->path is the buffer the common dialog was given as lpstrFile. Only when it is empty is
  // the path asked from the dialog's controls.
  if (record->path[0]) lstrcpynW(path, record->path, MAX_PATH);
  else if (!GetChosenPresetFile(MAX_PATH, child, record, path)) path[0] = 0;
  SettingsRecordHeader header{};
  // The starting verdict is a refusal, so a missing path or a failed read of the header needs no
  // branch of its own.
  PresetFileVerdict verdict = kPresetFileUnreadable;
  WCHAR driver[MAX_PATH] = {};
  if (record->printer) GetPrinterDriverName(record->printer, driver, MAX_PATH);
  if (path[0] && ReadPresetFileHeader(path, &header))
    verdict = CheckPresetFileHeader(header, record->name, driver, GetDriverEnvironment(record->printer),
                                    NameInEditList, record->editDialog);
  if (verdict == kPresetFileAccepted) {
    // The path goes back to the record because it may have come from GetChosenPresetFile, with the
    // extension added.
    lstrcpynW(record->path, path, MAX_PATH);
    return FALSE;
  }
  // Bounded copies with a terminator, as Warn passes them on as ordinary strings.
  const std::u16string model = Cut(header.model, 37), system = Cut(header.system, 32), version = Cut(header.version, 16);
  // If the question cannot be shown, the answer stays No and the file is refused.
  int answer = IDNO;
  BOOL shown = FALSE;
  // The verdict's value is also the number of the message entry, so the two sets of numbers must
  // stay in step.
  switch (verdict) {
    case kPresetFileOtherModel: shown = Warn(fileDialog, verdict, model.c_str(), driver, MB_OK | MB_ICONWARNING, nullptr); break;
    case kPresetFileOtherSystem:
      shown = Warn(fileDialog, verdict, system.c_str(), GetDriverEnvironment(record->printer), MB_OK | MB_ICONWARNING, nullptr);
      break;
    case kPresetFileAsk:
      // No is the default button, so pressing Enter does not take in a file of another version.
      shown = Warn(fileDialog, verdict, version.c_str(), kSettingsVersion,
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, &answer);
      if (shown && answer == IDYES) {
        lstrcpynW(record->path, path, MAX_PATH);
        return FALSE;
      }
      break;
    default: shown = Warn(fileDialog, verdict, nullptr, nullptr, MB_OK | MB_ICONWARNING, nullptr); break;
  }
  // A refusal whose text cannot be had still refuses: a file that failed a check never passes.
  (void)shown;
  return TRUE;
}

void ShowHelp(HWND child, HWND window, UINT command) {
  const LONG_PTR style = GetWindowLongPtrW(GetDlgItem(child, IDC_EditEasy_NameEdit), GWL_STYLE);
  const DWORD* table = (style & ES_READONLY) ? kExportHelp : kImportHelp;
  ShowDriverHelp(window, command, reinterpret_cast<ULONG_PTR>(table));
}

UINT_PTR CALLBACK PresetFileHook(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: InitChild(child, reinterpret_cast<OPENFILENAMEW*>(lParam)); return TRUE;
    case WM_SHOWWINDOW: {
      const PresetFileDialogRecord* record = RecordOf(child);
      // Without an owner nothing keeps the dialog above the other windows, so it is brought to the
      // front when it is shown. The zero position and size are ignored because of the flags.
      if (wParam && record && !record->owner) {
        HWND fileDialog = GetParent(child);
        SetWindowPos(fileDialog, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SetForegroundWindow(fileDialog);
      }
      return 0;
    }
    case WM_COMMAND:
      // EN_UPDATE comes before the changed text is drawn, so the field is filtered while the user
      // types or pastes.
      if (HIWORD(wParam) == EN_UPDATE && (LOWORD(wParam) == IDC_EditEasy_NameEdit || LOWORD(wParam) == IDC_EditEasy_CommentEdit))
        FilterEditFieldOnUpdate(child, nullptr, LOWORD(wParam), 0, 0, 0,
                                LOWORD(wParam) == IDC_EditEasy_NameEdit ? kNameChars : kCommentChars);
      return 0;
    case WM_HELP: {
      const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      if (info) ShowHelp(child, static_cast<HWND>(info->hItemHandle), HELP_WM_HELP);
      return TRUE;
    }
    case WM_CONTEXTMENU: ShowHelp(child, reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU); return TRUE;
    case WM_NOTIFY: {
      PresetFileDialogRecord* record = RecordOf(child);
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // An export needs none of these checks; its overwrite question comes from
      // OFN_OVERWRITEPROMPT.
      if (!record || !header || !record->import) return 0;
      if (header->code == CDN_SELCHANGE) ShowChosenHeader(child, record);
      if (header->code == CDN_FILEOK) {
        const BOOL refuse = RefuseChosenFile(child, record);
        // The common dialog stays open when the hook returns nonzero and DWLP_MSGRESULT is nonzero
        // as well, so both are set.
        SetWindowLongPtrW(child, DWLP_MSGRESULT, refuse ? 1 : 0);
        return refuse;
      }
      return 0;
    }
    default: return 0;
  }
}

}  // namespace

// Turns a filter text with bars into the list of null-ended strings the common dialog expects, in
// place, and returns its length up to the closing double null. "A|*.q||" becomes "A", "*.q" and an
// empty string, and the result is 5.
int SplitFilterString(LPWSTR text, int length) {
  if (!text) return 0;
  for (int i = 0; i < length && text[i]; ++i)
    if (text[i] == u'|') text[i] = 0;
  int n = 0;
  while (n < length && (text[n] || (n + 1 < length && text[n + 1]))) ++n;
  return n;
}

// Finds the file the dialog points at: the path as it stands if it is an existing file, otherwise
// the same path with ".QES" added. The buffer is written only when TRUE is returned.
BOOL GetChosenPresetFile(int chars, HWND child, const PresetFileDialogRecord*, LPWSTR buffer) {
  if (!buffer || chars <= 0) return FALSE;
  WCHAR path[MAX_PATH] = {};
  const int n = CommDlg_OpenSave_GetFilePath(GetParent(child), path, MAX_PATH);
  if (n <= 0 || lstrlenW(path) >= MAX_PATH) return FALSE;
  if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES && !(GetFileAttributesW(path) & FILE_ATTRIBUTE_DIRECTORY)) {
    if (lstrlenW(path) >= chars) return FALSE;
    lstrcpynW(buffer, path, chars);
    return TRUE;
  }
  const int length = lstrlenW(path);
  // The dot, the extension and the terminator must fit. With 260 characters, a path of 255 grows
  // to 259 and passes; one of 256 would need 260 and is refused.
  if (length + 1 + lstrlenW(kDefaultExtension) >= chars || length + 1 + lstrlenW(kDefaultExtension) >= MAX_PATH)
    return FALSE;
  lstrcatW(path, u".");
  lstrcatW(path, kDefaultExtension);
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
  lstrcpynW(buffer, path, chars);
  return TRUE;
}

PresetFileVerdict CheckPresetFileHeader(const SettingsRecordHeader& header, LPCWSTR name, LPCWSTR driverName,
                                        LPCWSTR environment, BOOL (*isDuplicate)(void*, LPCWSTR), void* context) {
  // The order of the checks decides which message the user sees: first what he can correct in the
  // name field, then the file itself.
  if (!name || !name[0]) return kPresetFileNoName;
  if (isDuplicate && isDuplicate(context, name)) return kPresetFileDuplicate;
  // The language is compared without regard to case; the system and the version further down must
  // match exactly.
  if (header.versionNum != 1 || !EqualsNoCase(Cut(header.language, 8), GetDriverLanguageText()))
    return kPresetFileUnreadable;
  if (!SameModel(Cut(header.model, 37), driverName)) return kPresetFileOtherModel;
  if (!environment || Cut(header.system, 32) != environment) return kPresetFileOtherSystem;
  // This check comes last, so the user is asked only about a file that has passed all the others.
  if (Cut(header.version, 16) != kSettingsVersion) return kPresetFileAsk;
  return kPresetFileAccepted;
}

BOOL RunPresetFileDialog(PresetFileDialogRecord* record) {
  if (!record) return FALSE;
  const DispStringRow* texts = record->import ? g_Disp_Dlg_ImportEasySet : g_Disp_Dlg_ExportEasySet;
  // The two characters beyond MAX_PATH stay zero and give the filter its closing double null even
  // when the text fills the rest.
  WCHAR filter[MAX_PATH + 2] = {}, title[64] = {};
  GetDispStringByKey(texts, record->import ? "ImportEasyFile_Filter" : "ExportEasyFile_Filter", filter, MAX_PATH);
  SplitFilterString(filter, MAX_PATH);
  GetDispStringByKey(texts, record->import ? "Dlg_ImportEasySet" : "Dlg_ExportEasySet", title, 64);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = record->owner;
  ofn.hInstance = DialogTemplateModule();
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  // The chosen path lands directly in the record, and whatever it holds beforehand is offered as
  // the file name.
  ofn.lpstrFile = record->path;
  ofn.nMaxFile = MAX_PATH;
  // With a null title the common dialog uses its own.
  ofn.lpstrTitle = title[0] ? title : nullptr;
  // An import requires only an existing folder, not an existing file, so a name typed without its
  // extension still reaches the hook, which looks for the file itself.
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_EXTENSIONDIFFERENT | OFN_ENABLETEMPLATE |
              (record->import ? OFN_PATHMUSTEXIST : OFN_OVERWRITEPROMPT);
  ofn.lpstrDefExt = kDefaultExtension;
  // This is the hook's only way to the record, which must live until the modal call below returns.
  ofn.lCustData = reinterpret_cast<LPARAM>(record);
  ofn.lpfnHook = PresetFileHook;
  ofn.lpTemplateName = MAKEINTRESOURCEW(IDD_IMPORT_EASY_SET);
  return record->import ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
}
