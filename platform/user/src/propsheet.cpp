// Property sheets: a sheet window with a tab control, the pages created from their templates
// when first shown, and the page notifications with their DWLP_MSGRESULT answers:
// PSN_SETACTIVE, PSN_KILLACTIVE (a TRUE answer keeps the page), PSN_APPLY to every created
// page (PSNRET_INVALID* keeps the sheet open), PSN_RESET, PSN_QUERYCANCEL and PSN_HELP.
#include "managerlock.h"
#include "dialog_internal.h"
#include "prsht.h"
#include "winbase.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Runs a property sheet as a dialog whose frame template is built in memory and whose state hangs
// on the sheet window. PropertySheetW gathers page handles, sizes and creates the frame, attaches
// a SheetState, adds the tab control and buttons, and shows the start page. After that SheetProc
// receives commands, tab notifications and PSM_ messages and drives Press, SwitchTo, ShowPage and
// Apply, which question the pages through NotifyPage. The order of SheetState::pages must match
// the order of the tabs, since one index serves both.
struct _PSP {
  std::vector<BYTE> copy;  // the caller's PROPSHEETPAGEW with its extra bytes
  // Points into copy, which is sized once on creation; resizing it later would invalidate the
  // pointers already handed to page callbacks and page dialogs.
  PROPSHEETPAGEW* page() { return reinterpret_cast<PROPSHEETPAGEW*>(copy.data()); }
  std::u16string title;    // the page's own copy of a title text
  bool released = false;
};

namespace qxvu {
namespace {

struct SheetPage {
  HPROPSHEETPAGE hpage = nullptr;
  // Null until CreatePage succeeds. Apply and Cancel skip pages that still have none, since such a
  // page has no window to ask.
  HWND hwnd = nullptr;
  bool changed = false;
  WORD templateId = 0;
};

struct SheetState : ControlState {
  std::vector<SheetPage> pages;
  // Index of the page on show, or -1 before the first one and while the current page is being
  // removed.
  int current = -1;
  HWND tab = nullptr;
  // Stays true after the first successful Apply, so that a later Cancel still reports that
  // something was changed.
  bool applied = false;
  int restart = 0;
  bool modeless = false;
  bool ended = false;
  INT_PTR result = 0;
  DWORD flags = 0;
  // The tab's display area in sheet client coordinates; pages are placed at its top left corner.
  RECT pageRect{};
  PFNPROPSHEETCALLBACK callback = nullptr;
  // The sheet owns every page it holds, whether made from a structure or handed in by handle
  // (and those added later): they are destroyed with the sheet.
  ~SheetState() override {
    for (SheetPage& p : pages) DestroyPropertySheetPage(p.hpage);
  }
};

constexpr int kButtonHeight = 23, kButtonWidth = 75, kMargin = 7;

// Sends one notification synchronously and returns the page's answer. A page with no window, or
// whose window is gone, counts as answering 0, which callers read as consent: leaving is allowed
// and applying succeeded.
LRESULT NotifyPage(HWND sheet, HWND page, UINT code, LPARAM lp) {
  if (!page || !Find(page)) return 0;
  PSHNOTIFY n{};
  n.hdr.hwndFrom = sheet;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lParam = lp;
  return SendMessageW(page, WM_NOTIFY, 0, (LPARAM)&n);
}

// Finds the dialog template of a page and its size in bytes. The pointer leads into memory the
// page or its module owns, so it must not be freed or written to. id is nonzero only for a
// template named by an integer resource id; size means something only when the result is not null.
const void* PageTemplate(PROPSHEETPAGEW* p, size_t* size, WORD* id) {
  *id = 0;
  if (p->dwFlags & PSP_DLGINDIRECT) {
    // As long as its fields say (the reads stop there); a template of a module's resources or a
    // copy of one is known by that.
    DialogTemplate dt;
    size_t used = 0;
    if (!ParseDialogTemplate(p->pResource, (size_t)1 << 20, &dt, nullptr, &used)) return nullptr;
    IdentifyDialogTemplate(p->pResource, size, used);
    // A size of 0 says the template belongs to no known resource, so the length measured by the
    // parse is used.
    if (!*size) *size = used;
    return p->pResource;
  }
  HRSRC r = FindResourceW(p->hInstance, p->pszTemplate, RT_DIALOG);
  if (!r) return nullptr;
  *size = SizeofResource(p->hInstance, r);
  if (IS_INTRESOURCE(p->pszTemplate)) *id = (WORD)(uintptr_t)p->pszTemplate;
  return LockResource(LoadResource(p->hInstance, r));
}

// Picks the tab text: a string resource or literal text when PSP_USETITLE is set, otherwise the
// title inside the template. With no readable template the result is an empty string.
std::u16string PageTitle(PROPSHEETPAGEW* p) {
  if ((p->dwFlags & PSP_USETITLE) && p->pszTitle) {
    if (IS_INTRESOURCE(p->pszTitle)) {
      WCHAR buf[256];
      int n = LoadStringW(p->hInstance, (UINT)(uintptr_t)p->pszTitle, buf, 256);
      return std::u16string(buf, (size_t)std::max(0, n));
    }
    return p->pszTitle;
  }
  size_t size;
  WORD id;
  const void* t = PageTemplate(p, &size, &id);
  DialogTemplate dt;
  if (t && ParseDialogTemplate(t, size, &dt, nullptr)) return dt.title;
  return std::u16string();
}

// Makes the window of page i unless it has one already, so repeated calls cost nothing. On false
// the page keeps a null hwnd and a later call tries again.
bool CreatePage(HWND sheet, SheetState* s, int i) {
  SheetPage& sp = s->pages[i];
  if (sp.hwnd) return true;
  PROPSHEETPAGEW* p = sp.hpage->page();
  size_t size = 0;
  WORD id = 0;
  const void* t = PageTemplate(p, &size, &id);
  if (!t) {
    NoteProblem("property page template not found");
    return false;
  }
  // The page's callback may veto its creation by returning 0 for PSPCB_CREATE, so it is asked
  // before any window exists.
  if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback) {
    if (!p->pfnCallback(nullptr, PSPCB_CREATE, p)) return false;
  }
  // A page is a child dialog of the sheet whatever its template says.
  std::vector<BYTE> copy(static_cast<const BYTE*>(t), static_cast<const BYTE*>(t) + size);
  // An extended template has 0xFFFF in its second word and its style at byte 12, after version,
  // signature, help id and extended style; a classic template starts with the style. The edit is
  // made in a copy because the original may be resource data.
  bool ext = copy.size() >= 4 && copy[2] == 0xFF && copy[3] == 0xFF;
  size_t styleAt = ext ? 12 : 0;
  if (copy.size() >= styleAt + 4) {
    DWORD st;
    std::memcpy(&st, copy.data() + styleAt, 4);
    // WS_VISIBLE is dropped so the page stays hidden until ShowPage has sent PSN_SETACTIVE. The
    // popup and caption styles would conflict with WS_CHILD.
    st = (st & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_THICKFRAME)) | WS_CHILD | DS_CONTROL;
    std::memcpy(copy.data() + styleAt, &st, 4);
  }
  // The dialog's init parameter is the structure inside the page handle, so it stays valid as long
  // as the handle does and carries the caller's extra bytes.
  HWND page = CreateDialogFromTemplate(p->hInstance, copy.data(), copy.size(), sheet, p->pfnDlgProc, (LPARAM)p,
                                       false, id, u"");
  if (!page) return false;
  sp.hwnd = page;
  sp.templateId = id;
  // Only moved, not resized: the page keeps the size its template gave it.
  SetWindowPos(page, HWND_BOTTOM, s->pageRect.left, s->pageRect.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  return true;
}

// Makes page i current without asking the old one, so callers that need its consent call
// LeaveCurrent first. If the page cannot be created, the old page stays shown and current.
void ShowPage(HWND sheet, SheetState* s, int i) {
  if (i < 0 || i >= (int)s->pages.size()) return;
  if (!CreatePage(sheet, s, i)) return;
  HWND page = s->pages[i].hwnd;
  // PSN_SETACTIVE may answer -1 (skip to another page) or a template id; this sheet only
  // uses the page that is asked for, as property sheets other than wizards do.
  NotifyPage(sheet, page, PSN_SETACTIVE, 0);
  int old = s->current;
  s->current = i;
  // The old page is hidden only now, after the new one exists and has had its chance to set itself
  // up.
  if (old >= 0 && old != i && s->pages[old].hwnd) ShowWindow(s->pages[old].hwnd, SW_HIDE);
  // The page is looked up again because its PSN_SETACTIVE handler may have destroyed the window.
  if (Find(page)) ShowWindow(page, SW_SHOW);
  // Brings the tab strip into line when the switch did not start from a click there. TCM_SETCURSEL
  // sends no TCN_SELCHANGING or TCN_SELCHANGE, so this does not loop back into SheetProc.
  SendMessageW(s->tab, TCM_SETCURSEL, (WPARAM)i, 0);
}

// Asks the current page whether it may be left; any nonzero answer refuses. With no current page
// there is nobody to ask.
bool LeaveCurrent(HWND sheet, SheetState* s) {
  if (s->current < 0) return true;
  return NotifyPage(sheet, s->pages[s->current].hwnd, PSN_KILLACTIVE, 0) == 0;
}

// Applies the created pages in index order, after the current page has agreed to be left. ok is
// true when the sheet is to close afterwards, and the pages see it as the notification's lParam. A
// refusal stops the round at once: if page 2 refuses, pages 0 and 1 have already applied and later
// pages are not asked.
bool Apply(HWND sheet, SheetState* s, bool ok) {
  if (!LeaveCurrent(sheet, s)) return false;
  for (int i = 0; i < (int)s->pages.size(); ++i) {
    HWND page = s->pages[i].hwnd;
    if (!page) continue;
    LRESULT r = NotifyPage(sheet, page, PSN_APPLY, ok ? TRUE : FALSE);
    if (r == PSNRET_INVALID) {
      // Brings the refusing page to the front so that the user sees what has to be corrected.
      ShowPage(sheet, s, i);
      return false;
    }
    if (r == PSNRET_INVALID_NOCHANGEPAGE) {
      if (!ok && s->current >= 0) NotifyPage(sheet, s->pages[s->current].hwnd, PSN_SETACTIVE, 0);
      return false;
    }
  }
  s->applied = true;
  for (auto& p : s->pages) p.changed = false;
  if (HWND apply = GetDlgItem(sheet, IDC_PSAPPLY)) EnableWindow(apply, FALSE);
  // The current page was sent PSN_KILLACTIVE at the start; since the sheet stays open after Apply,
  // it has to be told that it is active again.
  if (!ok && s->current >= 0) NotifyPage(sheet, s->pages[s->current].hwnd, PSN_SETACTIVE, 0);
  return true;
}

// Records the outcome twice: in the sheet's state, where PSM_GETRESULT reads it, and in the dialog
// data. The window itself is not destroyed here.
void End(HWND sheet, SheetState* s, INT_PTR result) {
  s->ended = true;
  s->result = result;
  if (DialogData* d = DialogOf(sheet)) {
    d->ended = true;
    d->result = result;
  }
}

// Carries out a button by its PSBTN_ number, whether it was clicked or sent by PSM_PRESSBUTTON;
// other numbers do nothing.
void Press(HWND sheet, SheetState* s, int button) {
  switch (button) {
    case PSBTN_OK:
      if (Apply(sheet, s, true)) End(sheet, s, s->restart ? s->restart : 1);
      break;
    case PSBTN_APPLYNOW:
      Apply(sheet, s, false);
      break;
    case PSBTN_CANCEL: {
      // Only the current page can stop a cancel, by a nonzero answer; after that every created
      // page is told to discard its changes.
      if (s->current >= 0 && NotifyPage(sheet, s->pages[s->current].hwnd, PSN_QUERYCANCEL, 0)) break;
      for (auto& p : s->pages)
        if (p.hwnd) NotifyPage(sheet, p.hwnd, PSN_RESET, TRUE);
      // Cancel gives 0 only if nothing was ever applied. After an earlier Apply it gives 1, or the
      // restart flags if a page asked for a restart.
      End(sheet, s, s->applied ? (s->restart ? s->restart : 1) : 0);
      break;
    }
    case PSBTN_HELP:
      if (s->current >= 0) NotifyPage(sheet, s->pages[s->current].hwnd, PSN_HELP, 0);
      break;
  }
}

int IndexOf(SheetState* s, HWND page) {
  for (int i = 0; i < (int)s->pages.size(); ++i)
    if (s->pages[i].hwnd == page) return i;
  return -1;
}

// Moves to page i with the old page's consent. Asking for the page already shown succeeds without
// any notification; an index out of range, such as the -1 of a failed search, gives false.
bool SwitchTo(HWND sheet, SheetState* s, int i) {
  if (i < 0 || i >= (int)s->pages.size()) return false;
  if (i == s->current) return true;
  if (!LeaveCurrent(sheet, s)) return false;
  ShowPage(sheet, s, i);
  return true;
}

INT_PTR CALLBACK SheetProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  SheetState* s = StateOf<SheetState>(h);
  // The state is attached only after the frame has been created, so messages that arrive during
  // creation get the default handling.
  if (!s) return FALSE;
  switch (m) {
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK: Press(h, s, PSBTN_OK); return TRUE;
        case IDCANCEL: Press(h, s, PSBTN_CANCEL); return TRUE;
        case IDC_PSAPPLY: Press(h, s, PSBTN_APPLYNOW); return TRUE;
        case IDHELP: Press(h, s, PSBTN_HELP); return TRUE;
      }
      // Commands of the pages' controls reach the pages themselves.
      return FALSE;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      if (nm->hwndFrom != s->tab) return FALSE;
      if (nm->code == TCN_SELCHANGING) {
        // TRUE as the message result makes the tab control keep its old selection, hence the
        // inversion of LeaveCurrent's answer.
        SetWindowLongPtrW(h, DWLP_MSGRESULT, LeaveCurrent(h, s) ? FALSE : TRUE);
        return TRUE;
      }
      if (nm->code == TCN_SELCHANGE) {
        // The old page agreed during TCN_SELCHANGING, so ShowPage is called directly; going
        // through SwitchTo would send PSN_KILLACTIVE a second time.
        ShowPage(h, s, (int)SendMessageW(s->tab, TCM_GETCURSEL, 0, 0));
        return TRUE;
      }
      return FALSE;
    }
    case PSM_CHANGED: {
      int i = IndexOf(s, (HWND)wp);
      if (i >= 0) s->pages[i].changed = true;
      if (HWND apply = GetDlgItem(h, IDC_PSAPPLY)) EnableWindow(apply, TRUE);
      return TRUE;
    }
    case PSM_UNCHANGED: {
      int i = IndexOf(s, (HWND)wp);
      if (i >= 0) s->pages[i].changed = false;
      // Apply is disabled only when no page has changes left; one page taking its change back must
      // not hide another's.
      bool any = std::any_of(s->pages.begin(), s->pages.end(), [](const SheetPage& p) { return p.changed; });
      if (!any)
        if (HWND apply = GetDlgItem(h, IDC_PSAPPLY)) EnableWindow(apply, FALSE);
      return TRUE;
    }
    case PSM_PRESSBUTTON:
      Press(h, s, (int)wp);
      return TRUE;
    case PSM_APPLY:
      SetWindowLongPtrW(h, DWLP_MSGRESULT, Apply(h, s, false));
      return TRUE;
    case PSM_GETTABCONTROL:
      SetWindowLongPtrW(h, DWLP_MSGRESULT, (LONG_PTR)s->tab);
      return TRUE;
    case PSM_GETCURRENTPAGEHWND:
      SetWindowLongPtrW(h, DWLP_MSGRESULT, (LONG_PTR)(s->current >= 0 ? s->pages[s->current].hwnd : nullptr));
      return TRUE;
    case PSM_SETCURSEL: {
      int i = (int)wp;
      // A page handle in lParam takes precedence over the index in wParam. An unknown handle
      // leaves -1, which SwitchTo refuses.
      if (lp) {
        i = -1;
        for (int k = 0; k < (int)s->pages.size(); ++k)
          if (s->pages[k].hpage == (HPROPSHEETPAGE)lp) i = k;
      }
      SetWindowLongPtrW(h, DWLP_MSGRESULT, SwitchTo(h, s, i));
      return TRUE;
    }
    case PSM_SETCURSELID: {
      int i = -1;
      for (int k = 0; k < (int)s->pages.size(); ++k) {
        PROPSHEETPAGEW* p = s->pages[k].hpage->page();
        // The template names are compared as pointer values, which suits integer ids. Pages with
        // an in-memory template are left out, as their template field is not a name.
        if (!(p->dwFlags & PSP_DLGINDIRECT) && p->pszTemplate == (LPCWSTR)lp) i = k;
      }
      SetWindowLongPtrW(h, DWLP_MSGRESULT, SwitchTo(h, s, i));
      return TRUE;
    }
    case PSM_HWNDTOINDEX:
      SetWindowLongPtrW(h, DWLP_MSGRESULT, IndexOf(s, (HWND)wp));
      return TRUE;
    case PSM_INDEXTOHWND:
      SetWindowLongPtrW(h, DWLP_MSGRESULT,
                        (LONG_PTR)(wp < s->pages.size() ? s->pages[wp].hwnd : nullptr));
      return TRUE;
    case PSM_PAGETOINDEX: {
      int i = -1;
      for (int k = 0; k < (int)s->pages.size(); ++k)
        if (s->pages[k].hpage == (HPROPSHEETPAGE)lp) i = k;
      SetWindowLongPtrW(h, DWLP_MSGRESULT, i);
      return TRUE;
    }
    case PSM_INDEXTOPAGE:
      SetWindowLongPtrW(h, DWLP_MSGRESULT, (LONG_PTR)(wp < s->pages.size() ? s->pages[wp].hpage : nullptr));
      return TRUE;
    case PSM_IDTOINDEX: {
      int i = -1;
      for (int k = 0; k < (int)s->pages.size(); ++k) {
        PROPSHEETPAGEW* p = s->pages[k].hpage->page();
        if (!(p->dwFlags & PSP_DLGINDIRECT) && p->pszTemplate == (LPCWSTR)lp) i = k;
      }
      SetWindowLongPtrW(h, DWLP_MSGRESULT, i);
      return TRUE;
    }
    case PSM_INDEXTOID: {
      LONG_PTR id = 0;
      if (wp < s->pages.size()) {
        PROPSHEETPAGEW* p = s->pages[wp].hpage->page();
        if (!(p->dwFlags & PSP_DLGINDIRECT)) id = (LONG_PTR)p->pszTemplate;
      }
      SetWindowLongPtrW(h, DWLP_MSGRESULT, id);
      return TRUE;
    }
    case PSM_QUERYSIBLINGS: {
      LRESULT r = 0;
      // Pages are asked in index order and the first nonzero answer ends the round; pages without
      // a window are passed over.
      for (auto& p : s->pages)
        if (p.hwnd && (r = SendMessageW(p.hwnd, PSM_QUERYSIBLINGS, wp, lp)) != 0) break;
      SetWindowLongPtrW(h, DWLP_MSGRESULT, r);
      return TRUE;
    }
    case PSM_RESTARTWINDOWS:
      // The flags are collected with OR: ID_PSRESTARTWINDOWS is 2 and ID_PSREBOOTSYSTEM is 3, so a
      // reboot request wins over a restart request in whichever order they come.
      s->restart |= ID_PSRESTARTWINDOWS;
      return TRUE;
    case PSM_REBOOTSYSTEM:
      s->restart |= ID_PSREBOOTSYSTEM;
      return TRUE;
    case PSM_CANCELTOCLOSE:
      if (HWND ok = GetDlgItem(h, IDOK)) EnableWindow(ok, FALSE);
      SetDlgItemTextW(h, IDCANCEL, u"Close");
      return TRUE;
    case PSM_SETTITLEW:
      if (IS_INTRESOURCE(lp)) return TRUE;
      if (wp & PSH_PROPTITLE) SetWindowTextW(h, (u"Properties for " + TextArg(lp)).c_str());
      else SetWindowTextW(h, reinterpret_cast<LPCWSTR>(lp));
      return TRUE;
    case PSM_GETRESULT:
      // -1 means that the sheet is still open, which keeps it apart from 0, the result of a
      // cancel.
      SetWindowLongPtrW(h, DWLP_MSGRESULT, s->ended ? s->result : -1);
      return TRUE;
    case PSM_ISDIALOGMESSAGE:
      SetWindowLongPtrW(h, DWLP_MSGRESULT, IsDialogMessageW(h, reinterpret_cast<LPMSG>(lp)));
      return TRUE;
    case PSM_ADDPAGE:
    case PSM_INSERTPAGE: {
      HPROPSHEETPAGE hp = (HPROPSHEETPAGE)lp;
      if (!hp) return TRUE;
      // PSM_ADDPAGE appends, and so does an insert position at or past the end. The same position
      // is used for the tab, which keeps both lists in step.
      size_t at = m == PSM_INSERTPAGE && wp < s->pages.size() ? wp : s->pages.size();
      s->pages.insert(s->pages.begin() + (long)at, SheetPage{hp, nullptr, false, 0});
      TCITEMW ti{TCIF_TEXT};
      std::u16string title = PageTitle(hp->page());
      ti.pszText = title.data();
      SendMessageW(s->tab, TCM_INSERTITEMW, at, (LPARAM)&ti);
      // The page on show has moved up by one: with page 1 current, an insert at 1 makes it page 2.
      if (s->current >= (int)at) ++s->current;
      SetWindowLongPtrW(h, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    case PSM_REMOVEPAGE: {
      int i = (int)wp;
      if (lp)
        for (int k = 0; k < (int)s->pages.size(); ++k)
          if (s->pages[k].hpage == (HPROPSHEETPAGE)lp) i = k;
      if (i < 0 || i >= (int)s->pages.size()) return TRUE;
      // A removed page is destroyed, window and handle.
      if (s->pages[i].hwnd) DestroyWindow(s->pages[i].hwnd);
      // The handle is saved before the entry goes, and destroyed after the window, whose dialog
      // was given a pointer into the handle's copy.
      HPROPSHEETPAGE removed = s->pages[i].hpage;
      s->pages.erase(s->pages.begin() + i);
      DestroyPropertySheetPage(removed);
      SendMessageW(s->tab, TCM_DELETEITEM, (WPARAM)i, 0);
      if (s->current == i) {
        // Cleared first so that ShowPage does not take the page that slid into this index for the
        // old page and leave the switch half done.
        s->current = -1;
        // The page that moved into the gap is shown, or the last one: of three pages, removing
        // page 2 shows page 1.
        if (!s->pages.empty()) ShowPage(h, s, std::min<int>(i, (int)s->pages.size() - 1));
      } else if (s->current > i) {
        // With page 2 on show, removing page 0 makes it page 1.
        --s->current;
      }
      return TRUE;
    }
  }
  return FALSE;
}

// A template for the sheet frame: an empty classic dialog of the given size in dialog units.
// A sheet's caption has the context-help button unless the sheet asks for none.
std::vector<BYTE> FrameTemplate(const std::u16string& caption, short cx, short cy, bool child, bool contextHelp) {
  // The fixed part of a classic template is 18 bytes: style at 0, extended style at 4, control
  // count at 8, x and y at 10 and 12, width and height at 14 and 16. The count stays 0 because
  // PropertySheetW adds the controls as windows.
  std::vector<BYTE> t(18, 0);
  DWORD style = child ? (WS_CHILD | DS_CONTROL | DS_SETFONT) : (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER);
  if (!child && contextHelp) style |= DS_CONTEXTHELP;
  std::memcpy(t.data(), &style, 4);
  std::memcpy(t.data() + 14, &cx, 2);
  std::memcpy(t.data() + 16, &cy, 2);
  auto word = [&](WORD w) {
    t.push_back((BYTE)(w & 0xFF));
    t.push_back((BYTE)(w >> 8));
  };
  word(0);  // no menu
  word(0);  // default class
  for (char16_t c : caption) word(c);
  word(0);
  // Point size and font name follow the caption because DS_SETFONT is set; without that style
  // these fields must not be there.
  word(8);
  for (char16_t c : std::u16string(u"MS Shell Dlg")) word(c);
  word(0);
  return t;
}

}  // namespace
}  // namespace qxvu

using namespace qxvu;

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW p) { QXVU_LOCKED;
  if (!p || p->dwSize < offsetof(PROPSHEETPAGEW, pcRefParent)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* hp = new _PSP;
  // A structure shorter than the current one is padded with zeros, so its absent fields read as
  // unset; a longer one keeps its extra bytes.
  size_t size = std::max<size_t>(p->dwSize, sizeof(PROPSHEETPAGEW));
  hp->copy.assign(size, 0);
  std::memcpy(hp->copy.data(), p, p->dwSize);
  PROPSHEETPAGEW* c = hp->page();
  // A title text is copied: the caller's buffer need not outlive the call.
  if ((c->dwFlags & PSP_USETITLE) && c->pszTitle && !IS_INTRESOURCE(c->pszTitle)) {
    hp->title = c->pszTitle;
    // The copy must point at the handle's own string; the _PSP stays where it was allocated, so
    // the pointer holds until the handle is deleted.
    c->pszTitle = hp->title.c_str();
  }
  if ((c->dwFlags & PSP_USECALLBACK) && c->pfnCallback) c->pfnCallback(nullptr, PSPCB_ADDREF, c);
  return hp;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE hp) { QXVU_LOCKED;
  if (!hp) return FALSE;
  PROPSHEETPAGEW* c = hp->page();
  // The callback hears of the release while the structure still exists, since the delete below
  // frees it together with its title.
  if ((c->dwFlags & PSP_USECALLBACK) && c->pfnCallback && !hp->released) {
    hp->released = true;
    c->pfnCallback(nullptr, PSPCB_RELEASE, c);
  }
  delete hp;
  return TRUE;
}

INT_PTR PropertySheetW(LPCPROPSHEETHEADERW hdr) { QXVU_LOCKED;
  if (!hdr || hdr->dwSize < offsetof(PROPSHEETHEADERW, pfnCallback)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::vector<SheetPage> pages;
  for (UINT i = 0; i < hdr->nPages; ++i) {
    if (hdr->dwFlags & PSH_PROPSHEETPAGE) {
      const BYTE* base = reinterpret_cast<const BYTE*>(hdr->ppsp);
      size_t off = 0;
      // Pages lie one after another, each as long as its own dwSize says, so a page with extra
      // bytes shifts the ones behind it and plain array indexing would miss them.
      for (UINT k = 0; k < i; ++k) off += reinterpret_cast<const PROPSHEETPAGEW*>(base + off)->dwSize;
      HPROPSHEETPAGE hp = CreatePropertySheetPageW(reinterpret_cast<const PROPSHEETPAGEW*>(base + off));
      if (hp) pages.push_back(SheetPage{hp, nullptr, false, 0});
    } else if (hdr->phpage[i]) {
      pages.push_back(SheetPage{hdr->phpage[i], nullptr, false, 0});
    }
  }
  if (pages.empty()) return -1;
  // From here the sheet owns the pages, those it made and those handed in by handle alike: they
  // are destroyed with the sheet, or here when no sheet can be made.

  // The sheet is as large as its largest page, with the tab strip above and buttons below.
  short cx = 212, cy = 188;
  for (auto& p : pages) {
    size_t size;
    WORD id;
    const void* t = PageTemplate(p.hpage->page(), &size, &id);
    DialogTemplate dt;
    if (t && ParseDialogTemplate(t, size, &dt, nullptr)) {
      cx = std::max(cx, dt.cx);
      cy = std::max(cy, dt.cy);
    }
  }
  std::u16string caption = (hdr->pszCaption && !IS_INTRESOURCE(hdr->pszCaption)) ? hdr->pszCaption : u"";
  if ((hdr->dwFlags & PSH_PROPTITLE) && !caption.empty()) caption = u"Properties for " + caption;
  // Room for margins, tab strip and buttons: the least page of 212 by 188 gives a frame of 226 by
  // 244 units.
  short frameCx = (short)(cx + 14), frameCy = (short)(cy + 14 + 18 + 24);
  std::vector<BYTE> frame = FrameTemplate(caption, frameCx, frameCy, false, !(hdr->dwFlags & PSH_NOCONTEXTHELP));
  // Called before the window is made, so changes to the template bytes still take effect.
  if (hdr->pfnCallback && (hdr->dwFlags & PSH_USECALLBACK)) hdr->pfnCallback(nullptr, PSCB_PRECREATE, (LPARAM)frame.data());
  HWND sheet = CreateDialogFromTemplate(hdr->hInstance, frame.data(), frame.size(), hdr->hwndParent,
                                        (DLGPROC)SheetProc, 0, true, 0, u"");
  if (!sheet) {
    // No SheetState exists yet whose destructor would do this.
    for (auto& p : pages) DestroyPropertySheetPage(p.hpage);
    return -1;
  }
  Wnd* w = Find(sheet);
  w->state = std::make_unique<SheetState>();
  SheetState* s = StateOf<SheetState>(sheet);
  // The local vector's entries own nothing themselves, so after this copy only the state destroys
  // the handles.
  s->pages = pages;
  s->flags = hdr->dwFlags;
  s->modeless = (hdr->dwFlags & PSH_MODELESS) != 0;
  RECT client;
  GetClientRect(sheet, &client);
  int buttonsTop = client.bottom - kMargin - kButtonHeight;
  s->tab = CreateWindowExW(0, WC_TABCONTROLW, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, kMargin,
                           kMargin, client.right - 2 * kMargin, buttonsTop - 2 * kMargin, sheet,
                           (HMENU)(UINT_PTR)IDC_PSTAB, hdr->hInstance, nullptr);
  for (size_t i = 0; i < s->pages.size(); ++i) {
    std::u16string title = PageTitle(s->pages[i].hpage->page());
    TCITEMW ti{TCIF_TEXT};
    ti.pszText = title.data();
    SendMessageW(s->tab, TCM_INSERTITEMW, i, (LPARAM)&ti);
  }
  // Starts as the tab's whole window at origin 0,0; TCM_ADJUSTRECT shrinks it to the area below
  // the tabs, and the offset turns it into sheet coordinates.
  RECT pr{0, 0, WidthOf(Find(s->tab)->rc), HeightOf(Find(s->tab)->rc)};
  SendMessageW(s->tab, TCM_ADJUSTRECT, FALSE, (LPARAM)&pr);
  OffsetRect(&pr, kMargin, kMargin);
  s->pageRect = pr;
  struct Btn {
    int id;
    const char16_t* text;
    DWORD style;
  };
  std::vector<Btn> buttons{{IDOK, u"OK", BS_DEFPUSHBUTTON}, {IDCANCEL, u"Cancel", BS_PUSHBUTTON}};
  if (!(hdr->dwFlags & PSH_NOAPPLYNOW)) buttons.push_back({IDC_PSAPPLY, u"&Apply", BS_PUSHBUTTON | WS_DISABLED});
  if (hdr->dwFlags & PSH_HASHELP) buttons.push_back({IDHELP, u"Help", BS_PUSHBUTTON});
  // Aligns the row to the right margin. With a client width of 400 and three buttons x is 400 - 7
  // - 243 + 6 = 156, and the last button ends at 393.
  int x = client.right - kMargin - (int)buttons.size() * (kButtonWidth + 6) + 6;
  for (auto& b : buttons) {
    CreateWindowExW(0, u"Button", b.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | b.style, x, buttonsTop, kButtonWidth,
                    kButtonHeight, sheet, (HMENU)(UINT_PTR)b.id, hdr->hInstance, nullptr);
    x += kButtonWidth + 6;
  }
  if (DialogData* d = DialogOf(sheet)) d->defId = IDOK;
  // Premature pages exist from the start; the others when first shown.
  for (size_t i = 0; i < s->pages.size(); ++i)
    if (s->pages[i].hpage->page()->dwFlags & PSP_PREMATURE) CreatePage(sheet, s, (int)i);
  int start = 0;
  // A start page given by title is compared without case; the last match wins, and with no match
  // the sheet opens on page 0.
  if (hdr->dwFlags & PSH_USEPSTARTPAGE) {
    for (size_t i = 0; i < s->pages.size(); ++i)
      if (_wcsicmp(PageTitle(s->pages[i].hpage->page()).c_str(), hdr->pStartPage ? hdr->pStartPage : u"") == 0)
        start = (int)i;
  } else if (hdr->nStartPage < s->pages.size()) {
    start = (int)hdr->nStartPage;
  }
  ShowPage(sheet, s, start);
  if (hdr->pfnCallback && (hdr->dwFlags & PSH_USECALLBACK)) hdr->pfnCallback(sheet, PSCB_INITIALIZED, 0);
  // A modeless sheet returns its window handle at once, and its outcome is read later through
  // PSM_GETRESULT.
  if (s->modeless) {
    ShowWindow(sheet, SW_SHOW);
    return (INT_PTR)sheet;
  }
  // The modal loop destroys the sheet, and with it its pages.
  return RunModalLoop(sheet, hdr->hwndParent);
}
