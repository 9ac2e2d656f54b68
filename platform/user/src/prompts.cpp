// Prompts that a person answers: message boxes, the colour, open, save and folder dialogs,
// help and shell requests. Each is answered by the running script and recorded; nothing is
// shown and nothing is started.
#include "managerlock.h"
#include "commdlg.h"
#include "dialog_internal.h"
#include "htmlhelp.h"
#include "qxvui.h"
#include "shellapi.h"
#include "shlobj.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qxvu {
// Answers the system's prompts without a person. The dialogs and shell requests ask AnswerFor for
// the script's answer and keep a fallback if there is none; help requests need no answer. Each
// request is then described in an Event handed to RecordEvent, and the caller gets the result in
// the form the real function uses. MessageBoxExW and ShellExecuteExW go through their simpler
// forms, so a request is recorded once. The last common dialog error is a single value reached by
// reference, which CommDlgExtendedError reads.
void RecordEvent(const qxvui::Event& e);
bool AnswerFor(int kind, const std::u16string& text, int* value, std::u16string* out, bool* cancel);
DWORD& CommonDialogError();
}  // namespace qxvu

using namespace qxvu;
using qxvui::Event;
using qxvui::Script;

// The error CommDlgExtendedError reports, shared with the file dialogs (filedialog.cpp).
DWORD& qxvu::CommonDialogError() { QXVU_LOCKED;
  static DWORD e = 0;
  return e;
}

namespace {

DWORD& DialogError() { return CommonDialogError(); }

// The order matters, since MessageBoxW picks the default button by index. The list also decides
// which scripted answers count as valid.
std::vector<int> Buttons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
  }
}

std::u16string Str(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

}  // namespace

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) { QXVU_LOCKED;
  // Only a null caption becomes "Error"; an empty one stays empty.
  std::u16string t = Str(text), c = caption ? Str(caption) : u"Error";
  std::vector<int> buttons = Buttons(type);
  size_t def = ((type & MB_DEFMASK) >> 8);
  // An index beyond the last button falls back to the first: MB_DEFBUTTON3 gives 2, so a Yes/No
  // box answers IDYES.
  int answer = buttons[def < buttons.size() ? def : 0];
  int v = 0;
  bool cancel = false;
  if (AnswerFor(Script::Answer::MessageBox, t, &v, nullptr, &cancel)) {
    // A wrong answer is reported but still returned, so the program sees what the script said.
    if (std::find(buttons.begin(), buttons.end(), v) == buttons.end())
      NoteProblem("scripted answer " + std::to_string(v) + " is not a button of the message box \"" + Utf16ToUtf8(t) + "\"");
    answer = v;
  } else {
    NoteProblem("message box without a scripted answer: \"" + Utf16ToUtf8(t) + "\"");
  }
  Event e{Event::MessageBox};
  e.caption = c;
  e.text = t;
  e.type = type;
  e.result = answer;
  RecordEvent(e);
  if (Script* s = qxvui::CurrentScript(); s && !s->shownFolder.empty()) {
    // The counter goes up before use, so the first picture is msgbox-1.png. A failed picture is
    // counted and noted but does not alter the answer.
    std::string path = s->shownFolder + "/msgbox-" + std::to_string(++s->messageBoxes) + ".png";
    if (!WriteMessageBoxPicture(t, c, type, path)) {
      ++s->pictureFailures;
      NoteProblem("cannot write " + path);
    }
  }
  return answer;
}

int MessageBoxExW(HWND h, LPCWSTR text, LPCWSTR caption, UINT type, WORD) { QXVU_LOCKED; return MessageBoxW(h, text, caption, type); }

BOOL ChooseColorW(LPCHOOSECOLORW cc) { QXVU_LOCKED;
  DialogError() = 0;
  if (!cc || cc->lStructSize != sizeof(CHOOSECOLORW)) {
    DialogError() = CDERR_STRUCTSIZE;
    return FALSE;
  }
  int v = 0;
  bool cancel = false;
  if (!AnswerFor(Script::Answer::Color, u"", &v, nullptr, &cancel)) {
    NoteProblem("colour dialog without a scripted answer; cancelled");
    cancel = true;
  }
  Event e{Event::ColorDialog};
  // Taken before rgbResult is overwritten, so the event holds the colour the program offered. On
  // cancel rgbResult keeps it.
  e.data = cc->rgbResult;
  if (!cancel) cc->rgbResult = (COLORREF)v;
  e.result = !cancel;
  RecordEvent(e);
  return !cancel;
}

DWORD CommDlgExtendedError() { QXVU_LOCKED; return DialogError(); }

// Returns 0 on success, -1 for a null name or one ending in a separator, and otherwise the size
// needed with its terminator. For a path ending in note.txt, a buffer of 5 is left alone and the
// answer is 9.
short GetFileTitleW(LPCWSTR file, LPWSTR buf, WORD cch) { QXVU_LOCKED;
  if (!file) return -1;
  std::u16string f = file;
  size_t slash = f.find_last_of(u"\\/:");
  std::u16string title = slash == std::u16string::npos ? f : f.substr(slash + 1);
  if (title.empty()) return -1;
  if (!buf || cch < title.size() + 1) return (short)(title.size() + 1);
  CopyTextOut(title, cch, (LPARAM)buf);
  return 0;
}

// The item list of a chosen folder is its path text.
struct _ITEMIDLIST {
  WCHAR path[1];
};

namespace {

// The struct declares one character, but the block is allocated for the whole path. calloc's
// zeroes supply the terminator. The result must be released with std::free, as ILFree does.
PIDLIST_ABSOLUTE NewItemList(const std::u16string& path) {
  auto* p = static_cast<PIDLIST_ABSOLUTE>(std::calloc(path.size() + 1, sizeof(WCHAR)));
  if (p) std::memcpy(p->path, path.c_str(), path.size() * sizeof(WCHAR));
  return p;
}

constexpr int kBrowserStatusId = 14147;  // the status line under the browser's instruction

// The browser window a callback talks to: its caption, and its status line on BFFM_SETSTATUSTEXTW.
LRESULT CALLBACK BrowserProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == BFFM_SETSTATUSTEXTW) {
    SetDlgItemTextW(h, kBrowserStatusId, reinterpret_cast<LPCWSTR>(lp));
    return 0;
  }
  // Accepted so that the callback carries on, but the selection is not changed by it.
  if (m == BFFM_SETSELECTIONW) return TRUE;
  return DefWindowProcW(h, m, wp, lp);
}

// The class is registered once and the outcome remembered, so after a failure each call returns
// null. The status line exists only if the program asked for it with BIF_STATUSTEXT.
HWND CreateBrowserWindow(const BROWSEINFOW* bi) {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = BrowserProc;
    wc.lpszClassName = u"QxvFolderBrowser";
    return RegisterClassW(&wc) != 0;
  }();
  if (!registered) return nullptr;
  HWND h = CreateWindowExW(0, u"QxvFolderBrowser", u"Browse for Folder", WS_POPUP | WS_CAPTION, 0, 0, 320, 400,
                           bi->hwndOwner, nullptr, nullptr, nullptr);
  if (h && (bi->ulFlags & BIF_STATUSTEXT))
    CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 40, 300, 16, h,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBrowserStatusId)), nullptr, nullptr);
  return h;
}

// Gives an empty string for a null window and cuts longer text to 511 characters.
std::u16string WindowText(HWND h) {
  WCHAR text[512] = {};
  if (h) GetWindowTextW(h, text, 512);
  return text;
}

}  // namespace

// The window is made only if the program passed a callback. The returned list belongs to the
// caller, who frees it with ILFree; cancelling returns null.
PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW bi) { QXVU_LOCKED;
  if (!bi) return nullptr;
  int v = 0;
  bool cancel = false;
  std::u16string path;
  if (!AnswerFor(Script::Answer::Folder, u"", &v, &path, &cancel)) {
    NoteProblem("folder dialog without a scripted answer; cancelled");
    cancel = true;
  }
  Event e{Event::FolderDialog};
  e.caption = Str(bi->lpszTitle);
  HWND browser = bi->lpfn ? CreateBrowserWindow(bi) : nullptr;
  if (browser) {
    // The order follows a real dialog: initialised first, then the selection. The callback may set
    // the caption or status line in either, so both are read only afterwards.
    bi->lpfn(browser, BFFM_INITIALIZED, 0, bi->lParam);
    if (!cancel)
      if (PIDLIST_ABSOLUTE chosen = NewItemList(path)) {
        bi->lpfn(browser, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(chosen), bi->lParam);
        // This list lives only for the callback; the one returned to the caller is made separately
        // below.
        std::free(chosen);
      }
    // Replaces the title noted above with what the window shows at the end. A caption "Pick" with
    // status "Ready" is recorded as "Pick [Ready]".
    e.caption = WindowText(browser);
    const std::u16string status = WindowText(GetDlgItem(browser, kBrowserStatusId));
    if (!status.empty()) e.caption += u" [" + status + u"]";
    DestroyWindow(browser);
  }
  e.text = cancel ? u"" : path;
  e.result = !cancel;
  RecordEvent(e);
  if (cancel) return nullptr;
  PIDLIST_ABSOLUTE p = NewItemList(path);
  if (!p) return nullptr;
  if (bi->pszDisplayName) {
    // The display name is the part after the last separator, so C:\work gives "work".
    size_t slash = path.find_last_of(u"\\/");
    CopyTextOut(slash == std::u16string::npos ? path : path.substr(slash + 1), MAX_PATH, (LPARAM)bi->pszDisplayName);
  }
  return p;
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR out) { QXVU_LOCKED;
  if (!pidl || !out) return FALSE;
  size_t n = wcslen(pidl->path);
  // The terminator must fit into MAX_PATH too, so a path of exactly that length is refused.
  if (n >= MAX_PATH) return FALSE;
  std::memcpy(out, pidl->path, (n + 1) * sizeof(WCHAR));
  return TRUE;
}

void ILFree(PIDLIST_ABSOLUTE pidl) { QXVU_LOCKED; std::free(pidl); }

BOOL WinHelpW(HWND, LPCWSTR file, UINT command, ULONG_PTR data) { QXVU_LOCKED;
  Event e{Event::Help};
  e.text = Str(file);
  e.type = command;
  e.data = data;
  e.result = TRUE;
  RecordEvent(e);
  return TRUE;
}

HWND HtmlHelpW(HWND, LPCWSTR file, UINT command, DWORD_PTR data) { QXVU_LOCKED;
  Event e{Event::HtmlHelp};
  e.text = Str(file);
  e.type = command;
  e.data = data;
  RecordEvent(e);
  // Display commands answer the help window; the desktop stands in for it.
  return command == HH_INITIALIZE || command == HH_UNINITIALIZE || command == HH_CLOSE_ALL ? nullptr : GetDesktopWindow();
}

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR params, LPCWSTR, INT) { QXVU_LOCKED;
  // Callers take values above 32 as success, so an unscripted request succeeds. AnswerFor's result
  // is ignored because a missing answer is no problem here.
  int v = 42;
  bool cancel = false;
  AnswerFor(Script::Answer::Shell, u"", &v, nullptr, &cancel);
  Event e{Event::ShellExecute};
  e.caption = Str(verb);
  e.text = Str(file);
  if (params && *params) e.text += u" " + Str(params);
  e.result = v;
  RecordEvent(e);
  return (HINSTANCE)(INT_PTR)v;
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) { QXVU_LOCKED;
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HINSTANCE r = ShellExecuteW(info->hwnd, info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory, info->nShow);
  info->hInstApp = r;
  info->hProcess = nullptr;
  // The same limit of 32 turns the handle into a result. A missing association keeps an error code
  // of its own, and other failures are reported as file not found.
  if ((INT_PTR)r <= 32) {
    SetLastError((DWORD)(INT_PTR)r == SE_ERR_NOASSOC ? 1155L : ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}
