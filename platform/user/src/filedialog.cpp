// The open and save dialogs. Each choice is a "file" answer of the running script. A plain call
// takes the next answer. An explorer-style call with a hook or child template builds the dialog
// (hidden): the file dialog with its name edit, type label and combo, and the caller's child
// dialog inside it, whose procedure is the hook. The hook sees WM_INITDIALOG (lParam: the
// structure), CDN_INITDONE, and for each answer CDN_SELCHANGE, then the script's block for the
// child template runs, then CDN_FILEOK; a hook that refuses it (DWLP_MSGRESULT nonzero) makes the
// dialog take the next answer.
#include "managerlock.h"
#include "commdlg.h"
#include "dialog_internal.h"
#include "dlgs.h"
#include "qxvui.h"

#include <algorithm>
#include <cstring>

namespace qxvu {
void RecordEvent(const qxvui::Event& e);
bool AnswerFor(int kind, const std::u16string& text, int* value, std::u16string* out, bool* cancel);
DWORD& CommonDialogError();
}  // namespace qxvu

using namespace qxvu;
using qxvui::Event;
using qxvui::Script;

namespace {

std::u16string Str(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// The chosen path with the default extension added when it has none.
std::u16string WithDefaultExtension(const OPENFILENAMEW* ofn, std::u16string path) {
  size_t slash = path.find_last_of(u"\\/");
  size_t nameAt = slash == std::u16string::npos ? 0 : slash + 1;
  size_t dot = path.find_last_of(u'.');
  bool hasExt = dot != std::u16string::npos && dot >= nameAt;
  if (!hasExt && ofn->lpstrDefExt && *ofn->lpstrDefExt) path += u"." + Str(ofn->lpstrDefExt);
  return path;
}

// Writes the chosen path into the structure as the real dialog does; FALSE (and the buffer's
// first word telling the size needed) when the buffer is too small.
BOOL StoreChoice(LPOPENFILENAMEW ofn, const std::u16string& path, int filter) {
  size_t slash = path.find_last_of(u"\\/");
  size_t nameAt = slash == std::u16string::npos ? 0 : slash + 1;
  size_t dot = path.find_last_of(u'.');
  bool hasExt = dot != std::u16string::npos && dot >= nameAt;
  ofn->Flags &= ~OFN_EXTENSIONDIFFERENT;
  if (hasExt && ofn->lpstrDefExt && _wcsicmp(path.c_str() + dot + 1, ofn->lpstrDefExt) != 0)
    ofn->Flags |= OFN_EXTENSIONDIFFERENT;
  if (!ofn->lpstrFile || ofn->nMaxFile < path.size() + 1) {
    if (ofn->lpstrFile && ofn->nMaxFile >= 1) ofn->lpstrFile[0] = (WCHAR)std::min<size_t>(path.size() + 1, 0xFFFF);
    CommonDialogError() = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  std::memcpy(ofn->lpstrFile, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  ofn->nFileOffset = (WORD)nameAt;
  ofn->nFileExtension = hasExt ? (WORD)(dot + 1) : 0;
  if (filter) ofn->nFilterIndex = (DWORD)filter;
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle)
    CopyTextOut(path.substr(nameAt), ofn->nMaxFileTitle, (LPARAM)ofn->lpstrFileTitle);
  return TRUE;
}

// Takes the next "file" answer; FALSE when the dialog is cancelled (or none is left).
bool NextChoice(std::u16string* path, int* filter) {
  bool cancel = false;
  if (!AnswerFor(Script::Answer::File, u"", filter, path, &cancel)) {
    NoteProblem("file dialog without a scripted answer; cancelled");
    return false;
  }
  return !cancel;
}

void RecordChoice(const OPENFILENAMEW* ofn, bool save, const std::u16string& path, BOOL result) {
  Event e{Event::FileDialog};
  e.caption = Str(ofn->lpstrTitle);
  e.type = save ? 1 : 0;
  e.text = path;
  e.result = result;
  RecordEvent(e);
}

BOOL AnswerPlainDialog(LPOPENFILENAMEW ofn, bool save) {
  int filter = 0;
  std::u16string path;
  if (!NextChoice(&path, &filter)) {
    RecordChoice(ofn, save, u"", FALSE);
    return FALSE;
  }
  path = WithDefaultExtension(ofn, path);
  BOOL ok = StoreChoice(ofn, path, filter);
  RecordChoice(ofn, save, path, ok);
  return ok;
}

// ---- the explorer-style dialog ----

struct FileDialogState {
  LPOPENFILENAMEW ofn = nullptr;
  std::u16string path;  // the current selection
};

std::u16string FolderOf(const std::u16string& path) {
  size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

LRESULT AnswerText(const std::u16string& text, WPARAM cch, LPARAM buf) {
  // The length with its terminator; a buffer too small gets nothing and learns the size needed.
  if (buf && cch >= text.size() + 1) std::memcpy((void*)buf, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return (LRESULT)(text.size() + 1);
}

INT_PTR CALLBACK FileDialogProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto* st = reinterpret_cast<FileDialogState*>(GetWindowLongPtrW(h, DWLP_USER));
  if (m == WM_INITDIALOG) {
    SetWindowLongPtrW(h, DWLP_USER, lp);
    return FALSE;
  }
  if (!st) return FALSE;
  LRESULT answer = 0;
  switch (m) {
    case CDM_GETFILEPATH: answer = AnswerText(st->path, wp, lp); break;
    case CDM_GETFOLDERPATH:
      answer = AnswerText(st->path.empty() ? Str(st->ofn->lpstrInitialDir) : FolderOf(st->path), wp, lp);
      break;
    case CDM_GETSPEC: {
      size_t slash = st->path.find_last_of(u"\\/");
      answer = AnswerText(slash == std::u16string::npos ? st->path : st->path.substr(slash + 1), wp, lp);
      break;
    }
    default: return FALSE;
  }
  SetWindowLongPtrW(h, DWLP_MSGRESULT, answer);
  return TRUE;
}

// A classic in-memory template: header, then DWORD-aligned items of predefined classes.
class TemplateWriter {
 public:
  TemplateWriter(DWORD style, short cx, short cy, const std::u16string& title) {
    Put32(style);
    Put32(0);
    countAt_ = bytes_.size();
    Put16(0);
    Put16(0), Put16(0), Put16(cx), Put16(cy);
    Put16(0), Put16(0);  // no menu, the dialog class
    PutText(title);
  }
  void Item(WORD ordinalClass, DWORD style, short x, short y, short cx, short cy, WORD id, const std::u16string& text) {
    while (bytes_.size() % 4) bytes_.push_back(0);
    Put32(style | WS_CHILD | WS_VISIBLE);
    Put32(0);
    Put16(x), Put16(y), Put16(cx), Put16(cy), Put16(id);
    Put16(0xFFFF), Put16(ordinalClass);
    PutText(text);
    Put16(0);  // no creation data
    ++count_;
    std::memcpy(&bytes_[countAt_], &count_, 2);
  }
  const std::vector<BYTE>& Bytes() const { return bytes_; }

 private:
  void Put16(WORD v) { bytes_.push_back(BYTE(v & 0xFF)), bytes_.push_back(BYTE(v >> 8)); }
  void Put32(DWORD v) { Put16(WORD(v & 0xFFFF)), Put16(WORD(v >> 16)); }
  void PutText(const std::u16string& s) {
    for (char16_t c : s) Put16(c);
    Put16(0);
  }
  std::vector<BYTE> bytes_;
  size_t countAt_ = 0;
  WORD count_ = 0;
};

// The descriptions of the filter pairs ("text\0pattern\0...\0\0").
std::vector<std::u16string> FilterDescriptions(LPCWSTR filter) {
  std::vector<std::u16string> out;
  for (LPCWSTR p = filter; p && *p;) {
    std::u16string text = p;
    p += text.size() + 1;
    if (!*p) break;
    out.push_back(text);
    p += wcslen(p) + 1;
  }
  return out;
}

HWND CreateFileDialog(LPOPENFILENAMEW ofn, bool save, FileDialogState* st) {
  std::u16string title = ofn->lpstrTitle ? Str(ofn->lpstrTitle) : (save ? u"Save As" : u"Open");
  TemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 280, 150, title);
  t.Item(0x82, SS_LEFT, 8, 8, 264, 70, lst1, u"");
  t.Item(0x82, SS_LEFT, 8, 86, 60, 8, stc3, u"File name:");
  t.Item(0x81, ES_AUTOHSCROLL | WS_TABSTOP, 72, 84, 140, 12, edt1, u"");
  t.Item(0x82, SS_LEFT, 8, 104, 60, 8, stc2, u"Files of type:");
  t.Item(0x85, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 72, 102, 140, 60, cmb1, u"");
  t.Item(0x80, BS_DEFPUSHBUTTON | WS_TABSTOP, 220, 84, 52, 14, IDOK, save ? u"Save" : u"Open");
  t.Item(0x80, BS_PUSHBUTTON | WS_TABSTOP, 220, 102, 52, 14, IDCANCEL, u"Cancel");
  const std::vector<BYTE>& b = t.Bytes();
  HWND host = CreateDialogFromTemplate(nullptr, b.data(), b.size(), ofn->hwndOwner, FileDialogProc, (LPARAM)st,
                                       true, 0, u"");
  if (!host) return nullptr;
  HWND combo = GetDlgItem(host, cmb1);
  for (const std::u16string& d : FilterDescriptions(ofn->lpstrFilter))
    SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)d.c_str());
  SendMessageW(combo, CB_SETCURSEL, ofn->nFilterIndex ? ofn->nFilterIndex - 1 : 0, 0);
  if (ofn->lpstrFile && *ofn->lpstrFile) SetDlgItemTextW(host, edt1, ofn->lpstrFile);
  return host;
}

// The caller's child dialog below the standard controls: its template (by name from the
// structure's module, or by handle), or an empty one for a hook without template.
HWND CreateChildDialog(LPOPENFILENAMEW ofn, HWND host) {
  DLGPROC proc = reinterpret_cast<DLGPROC>(ofn->lpfnHook);
  if (!(ofn->Flags & OFN_ENABLEHOOK)) proc = nullptr;
  const void* data = nullptr;
  size_t size = 0;
  WORD id = 0;
  std::u16string name;
  if (ofn->Flags & OFN_ENABLETEMPLATEHANDLE) {
    data = ofn->hInstance;
    id = IdentifyDialogTemplate(data, &size);
    if (!size) size = 0x10000;
  } else if (ofn->Flags & OFN_ENABLETEMPLATE) {
    HRSRC r = FindResourceW(ofn->hInstance, ofn->lpTemplateName, RT_DIALOG);
    HGLOBAL g = r ? LoadResource(ofn->hInstance, r) : nullptr;
    data = g ? LockResource(g) : nullptr;
    size = r ? SizeofResource(ofn->hInstance, r) : 0;
    if (IS_INTRESOURCE(ofn->lpTemplateName)) id = (WORD)(ULONG_PTR)ofn->lpTemplateName;
    else name = Str(ofn->lpTemplateName);
    if (!data) {
      NoteProblem("file dialog child template not found");
      CommonDialogError() = CDERR_INITIALIZATION;
      return nullptr;
    }
  }
  TemplateWriter empty(WS_CHILD | WS_VISIBLE | DS_CONTROL, 280, 0, u"");
  if (!data) data = empty.Bytes().data(), size = empty.Bytes().size();
  HWND child = CreateDialogFromTemplate(ofn->hInstance, data, size, host, proc, (LPARAM)ofn, false, id, name);
  if (!child) return nullptr;
  RECT hr, cr;
  GetClientRect(host, &hr);
  GetWindowRect(child, &cr);
  SetWindowPos(child, nullptr, 0, hr.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(host, nullptr, 0, 0, hr.right + 8, hr.bottom + (cr.bottom - cr.top) + 40,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return child;
}

// Sends a notification to the hook; its DWLP_MSGRESULT (or its answer) nonzero means refused.
bool Notify(HWND host, HWND child, UINT code, FileDialogState* st) {
  OFNOTIFYW n{};
  n.hdr.hwndFrom = host;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lpOFN = st->ofn;
  n.pszFile = st->ofn->lpstrFile;
  LRESULT r = SendMessageW(child, WM_NOTIFY, 0, (LPARAM)&n);
  if (!IsWindow(child)) return false;
  LONG_PTR refused = GetWindowLongPtrW(child, DWLP_MSGRESULT);
  SetWindowLongPtrW(child, DWLP_MSGRESULT, 0);
  return r != 0 || refused != 0;
}

BOOL AnswerHookedDialog(LPOPENFILENAMEW ofn, bool save) {
  FileDialogState st;
  st.ofn = ofn;
  HWND host = CreateFileDialog(ofn, save, &st);
  if (!host) {
    CommonDialogError() = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  HWND child = CreateChildDialog(ofn, host);
  if (!child) {
    DestroyWindow(host);
    if (!CommonDialogError()) CommonDialogError() = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  ShowWindow(host, SW_SHOWNORMAL);
  Notify(host, child, CDN_INITDONE, &st);
  BOOL result = FALSE;
  for (;;) {
    int filter = 0;
    std::u16string path;
    if (!IsWindow(child) || !NextChoice(&path, &filter)) {
      RecordChoice(ofn, save, u"", FALSE);
      break;
    }
    st.path = WithDefaultExtension(ofn, path);
    SetDlgItemTextW(host, edt1, st.path.c_str());
    if (filter) SendMessageW(GetDlgItem(host, cmb1), CB_SETCURSEL, filter - 1, 0);
    Notify(host, child, CDN_SELCHANGE, &st);
    while (IsWindow(child) && RunIdleHook(child)) {
    }
    if (!IsWindow(child)) break;
    if (!StoreChoice(ofn, st.path, filter)) {
      RecordChoice(ofn, save, st.path, FALSE);
      break;
    }
    bool refused = Notify(host, child, CDN_FILEOK, &st);
    RecordChoice(ofn, save, st.path, refused ? FALSE : TRUE);
    if (!refused) {
      result = TRUE;
      break;
    }
  }
  if (IsWindow(child)) NoteDialogClosed(child, result);
  if (IsWindow(host)) {
    NoteDialogClosed(host, result);
    ShowWindow(host, SW_HIDE);
    DestroyWindow(host);
  }
  return result;
}

BOOL AnswerFileDialog(LPOPENFILENAMEW ofn, bool save) {
  CommonDialogError() = 0;
  if (!ofn || ofn->lStructSize < offsetof(OPENFILENAMEW, pvReserved)) {
    CommonDialogError() = CDERR_STRUCTSIZE;
    return FALSE;
  }
  bool hooked = (ofn->Flags & OFN_EXPLORER) &&
                (ofn->Flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE));
  return hooked ? AnswerHookedDialog(ofn, save) : AnswerPlainDialog(ofn, save);
}

}  // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { QXVU_LOCKED; return AnswerFileDialog(ofn, false); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { QXVU_LOCKED; return AnswerFileDialog(ofn, true); }
