// The dialog manager: dialogs created from templates, the dialog procedure protocol of
// DefDlgProcW, modal loops that nest, keyboard navigation and the dialog item helpers.
#include "managerlock.h"
#include "dialog_internal.h"
#include "wingdi.h"
#include "winbase.h"

#include <algorithm>
#include <cstring>

namespace qxvu {

// The window owns the data, so the pointer dies with it. Code that sends a message must fetch it
// again afterwards, since a handler may have destroyed the dialog.
DialogData* DialogOf(HWND h) {
  Wnd* w = Find(h);
  return w ? w->dialog.get() : nullptr;
}

static bool Tabbable(HWND h) {
  Wnd* w = Find(h);
  return w && (w->style & WS_TABSTOP) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

// The dialog's controls in tab order, descending into control parents (pages, child dialogs).
static void CollectControls(HWND parent, std::vector<HWND>* out) {
  Wnd* p = Find(parent);
  if (!p) return;
  for (HWND c : p->children) {
    Wnd* w = Find(c);
    if (!w) continue;
    // A hidden or disabled control parent is listed itself instead of being entered. Its children
    // thus stay out of the tab order, and Tabbable rejects the parent.
    if ((w->exStyle & WS_EX_CONTROLPARENT) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) {
      CollectControls(c, out);
    } else {
      out->push_back(c);
    }
  }
}

// Gives null when no control can take the focus; FocusControl accepts that and does nothing.
HWND FirstTabItem(HWND dlg) {
  std::vector<HWND> all;
  CollectControls(dlg, &all);
  for (HWND c : all)
    if (Tabbable(c)) return c;
  return nullptr;
}

static bool IsEdit(HWND h) { return ClassIs(h, u"Edit"); }

static void FocusControl(HWND dlg, HWND ctl) {
  if (!ctl) return;
  SetFocus(ctl);
  // The range 0 to -1 selects the whole text, so typing replaces it.
  if (IsEdit(ctl)) SendMessageW(ctl, EM_SETSEL, 0, -1);
}

// The first such button in tab order wins, including one on a nested page. Without one the default
// is IDOK, whether or not a button has that id.
static WORD FirstDefaultButton(HWND dlg) {
  std::vector<HWND> all;
  CollectControls(dlg, &all);
  for (HWND c : all) {
    Wnd* w = Find(c);
    if (ClassIs(c, u"Button") && (w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return (WORD)w->id;
  }
  return IDOK;
}

// Builds the window hidden, attaches its DialogData, adds the controls and then sends
// WM_INITDIALOG. Null means that no dialog is left, either because a step failed or because a
// handler destroyed it on the way. A modal dialog is still hidden on return unless its procedure
// showed it; RunModalLoop shows it.
HWND CreateDialogFromTemplate(HINSTANCE inst, const void* tmpl, size_t size, HWND owner, DLGPROC proc,
                              LPARAM param, bool modal, WORD templateId, const std::u16string& name) {
  DialogTemplate t;
  std::string why;
  // Parsing comes before any window is made, so a rejected template leaves nothing to undo.
  if (!ParseDialogTemplate(tmpl, size, &t, &why)) {
    NoteProblem("dialog template rejected: " + why);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  DWORD style = t.style;
  DWORD exStyle = t.exStyle;
  // A dialog meant as a page loses its caption and becomes a control parent, which lets
  // CollectControls of the outer dialog descend into it.
  if (style & DS_CONTROL) {
    style &= ~(WS_CAPTION | WS_SYSMENU);
    exStyle |= WS_EX_CONTROLPARENT;
  }
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTEXTHELP) exStyle |= WS_EX_CONTEXTHELP;
  // Without WS_CHILD the dialog is placed as a top-level window below, and the window passed in is
  // its owner, not its parent.
  if (modal) style &= ~WS_CHILD;
  // Pixels per 4 horizontal and per 8 vertical dialog units. With a font, a 50 by 14 unit
  // rectangle at the origin becomes 75 by 23 pixels.
  int bx = t.hasFont ? 6 : 8, by = t.hasFont ? 13 : 16;
  RECT r{t.x, t.y, t.x + t.cx, t.y + t.cy};
  // Edges are mapped rather than sizes, so rectangles that touch in dialog units still touch in
  // pixels after rounding.
  r = {MulDiv16(r.left, bx, 4), MulDiv16(r.top, by, 8), MulDiv16(r.right, bx, 4), MulDiv16(r.bottom, by, 8)};
  if (!(style & WS_CHILD)) {
    // Centring wins over the owner: a 300 pixel wide dialog on a 1024 pixel screen starts at 362.
    // Otherwise the template position counts from the owner's client area, unless DS_ABSALIGN
    // makes it a screen position.
    if (style & DS_CENTER) {
      int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
      OffsetRect(&r, (sw - WidthOf(r)) / 2 - r.left, (sh - HeightOf(r)) / 2 - r.top);
    } else if (!(style & DS_ABSALIGN) && Find(owner)) {
      POINT o = ClientOriginOnScreen(Find(owner));
      OffsetRect(&r, o.x, o.y);
    }
  }
  std::u16string cls = t.cls.Empty() ? u"#32770" : (t.cls.isId ? u"#32770" : t.cls.name);
  HMENU menu = nullptr;
  if (!t.menu.Empty())
    menu = LoadMenuW(inst, t.menu.isId ? MAKEINTRESOURCEW(t.menu.id) : t.menu.name.c_str());
  // WS_VISIBLE is held back so that the dialog does not appear before its controls exist. For a
  // child window the menu parameter would be taken as the control id, hence null.
  HWND h = CreateWindowExW(exStyle, cls.c_str(), t.title.c_str(), style & ~WS_VISIBLE, r.left, r.top, WidthOf(r),
                           HeightOf(r), owner, (style & WS_CHILD) ? nullptr : menu, inst, (LPVOID)param);
  if (!h) return nullptr;
  Wnd* w = Find(h);
  // The DWLP_ slots live in the window's extra bytes. A class registered with fewer gets them
  // here, before the procedure is stored.
  if (w->extra.size() < DWLP_USER + sizeof(LONG_PTR)) w->extra.resize(DWLP_USER + sizeof(LONG_PTR), 0);
  w->dialog = std::make_unique<DialogData>();
  DialogData* d = w->dialog.get();
  d->modal = modal;
  d->baseX = bx;
  d->baseY = by;
  d->templateId = templateId;
  d->templateName = name;
  // Stored only after CreateWindowExW returned, so the dialog procedure does not see the messages
  // sent during creation.
  SetWindowLongPtrW(h, DWLP_DLGPROC, (LONG_PTR)proc);
  if (t.hasFont) {
    d->font = DialogFont(t);
    d->ownFont = d->font != nullptr;
    SendMessageW(h, WM_SETFONT, (WPARAM)d->font, 0);
  }
  for (const DialogItem& it : t.items) {
    // Creating a control can run handlers that destroy the dialog; h and d must not be used after
    // that.
    if (!Find(h)) return nullptr;
    std::u16string icls = it.cls.isId ? ClassForOrdinal(it.cls.id) : it.cls.name;
    if (icls.empty()) icls = u"Static";
    WCHAR ordinalName[3] = {0xFFFF, 0, 0};
    LPCWSTR text = u"";
    if (it.text.isId) {
      // Text given as an ordinal is passed in its resource form: 0xFFFF followed by the number.
      ordinalName[1] = it.text.id;
      text = ordinalName;
    } else {
      text = it.text.name.c_str();
    }
    RECT ir{it.x, it.y, it.x + it.cx, it.y + it.cy};
    ir = {MulDiv16(ir.left, bx, 4), MulDiv16(ir.top, by, 8), MulDiv16(ir.right, bx, 4), MulDiv16(ir.bottom, by, 8)};
    std::vector<BYTE> cdata;
    LPVOID lp = nullptr;
    if (!it.creationData.empty()) {
      // DialogItem keeps the data without its size word, so it is put back in front: 4 bytes of
      // data make a 6 byte buffer starting with 4. The buffer lives only until the end of this
      // pass, so a control must read it while being created.
      WORD n = (WORD)it.creationData.size();
      cdata.resize(2 + n);
      std::memcpy(cdata.data(), &n, 2);
      std::memcpy(cdata.data() + 2, it.creationData.data(), n);
      lp = cdata.data();
    }
    HWND c = CreateWindowExW(it.exStyle | WS_EX_NOPARENTNOTIFY, icls.c_str(), text, it.style | WS_CHILD, ir.left,
                             ir.top, WidthOf(ir), HeightOf(ir), h, (HMENU)(UINT_PTR)it.id, inst, lp);
    if (!c) {
      // With DS_NOFAILCREATE the dialog goes on without the control. Otherwise the whole dialog is
      // destroyed, so no caller gets a partial one.
      if (!(t.style & DS_NOFAILCREATE)) {
        NoteProblem("dialog control of class " + Utf16ToUtf8(icls) + " could not be created");
        DestroyWindow(h);
        return nullptr;
      }
      continue;
    }
    if (Wnd* cw = Find(c)) cw->helpId = it.helpId;
    if (d->font) SendMessageW(c, WM_SETFONT, (WPARAM)d->font, 0);
  }
  if (!Find(h)) return nullptr;
  // Set before WM_INITDIALOG, so that a default button chosen there with DM_SETDEFID is not
  // overwritten.
  d->defId = FirstDefaultButton(h);
  HWND first = FirstTabItem(h);
  NoteDialogOpened(h);
  if (SendMessageW(h, WM_INITDIALOG, (WPARAM)first, param)) {
    if (Find(h)) {
      // Looked up again because the procedure may have hidden, disabled or added controls while
      // handling WM_INITDIALOG.
      first = FirstTabItem(h);
      if (DialogData* dd = DialogOf(h)) dd->savedFocus = first;
      // A dialog that is to stay hidden for now only remembers the control; the focus moves there
      // when it is shown or activated.
      if ((style & WS_VISIBLE) || (Find(h)->style & WS_VISIBLE)) FocusControl(h, first);
    }
  } else if (Find(h) && DialogOf(h)) {
    // The procedure placed the focus itself (or wants none).
    HWND f = GetFocus();
    if (f && IsChild(h, f)) DialogOf(h)->savedFocus = f;
  }
  if (Find(h) && (t.style & WS_VISIBLE) && !modal) ShowWindow(h, SW_SHOWNORMAL);
  return Find(h) ? h : nullptr;
}

// Runs until this dialog's own ended flag is set, which is what lets loops nest: an inner dialog
// ending does not stop the outer loop. Gives -1 when dlg is no dialog, and 0 when the dialog was
// destroyed without EndDialog.
INT_PTR RunModalLoop(HWND dlg, HWND owner) {
  DialogData* d = DialogOf(dlg);
  if (!d) return -1;
  // Remembers whether the owner was enabled, so that an owner already disabled by someone else is
  // not enabled at the end.
  bool ownerEnabled = owner && IsWindowEnabled(owner);
  if (ownerEnabled) EnableWindow(owner, FALSE);
  // EndDialog may have been called during WM_INITDIALOG; the dialog is then never shown here and
  // the loop ends at once.
  if (!d->ended && Find(dlg)) {
    ShowWindow(dlg, SW_SHOWNORMAL);
    if ((d = DialogOf(dlg)) && d->savedFocus && Find(d->savedFocus) && GetFocus() != d->savedFocus)
      FocusControl(dlg, d->savedFocus);
  }
  for (int guard = 0; guard < 10000000; ++guard) {
    // Fetched anew on each pass, since the message handled last may have destroyed the window and
    // its data.
    d = DialogOf(dlg);
    if (!d || d->ended) break;
    MSG m;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        // The quit message was taken off the queue here, so it is posted again with its exit code
        // for the loops further out.
        PostQuitMessage((int)m.wParam);
        break;
      }
      // When IsDialogMessageW returns TRUE it has already dispatched the key, so dispatching here
      // as well would deliver it twice. Keys for windows outside the dialog fall through.
      if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST && IsDialogMessageW(dlg, &m)) continue;
      if (m.message == WM_PAINT) {
        DispatchMessageW(&m);
        continue;
      }
      TranslateMessage(&m);
      DispatchMessageW(&m);
      continue;
    }
    if (owner && Find(owner)) SendMessageW(owner, WM_ENTERIDLE, 0 /*MSGF_DIALOGBOX*/, (LPARAM)dlg);
    d = DialogOf(dlg);
    if (!d || d->ended) break;
    // True means that the hook acted, so the queue is looked at again before anything else
    // happens.
    if (RunIdleHook(dlg)) continue;
    d = DialogOf(dlg);
    if (!d || d->ended) break;
    // With neither messages nor scripted input left, nothing more would end the dialog. Cancel is
    // pressed once; if the loop runs idle again with the dialog still open, it is closed by force
    // with IDCANCEL.
    if (!d->cancelSent) {
      d->cancelSent = true;
      NoteProblem("modal dialog " + std::to_string(d->templateId) + " had no scripted input left; pressed Cancel");
      SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDCANCEL));
      continue;
    }
    NoteProblem("modal dialog " + std::to_string(d->templateId) + " ignored Cancel; closed");
    d->ended = true;
    d->result = IDCANCEL;
  }
  d = DialogOf(dlg);
  // Read before DestroyWindow, which takes the DialogData with it.
  INT_PTR result = d ? d->result : 0;
  // The owner must be enabled before the dialog goes away; a disabled window cannot take the
  // activation, which would pass to some other window.
  if (ownerEnabled && Find(owner)) EnableWindow(owner, TRUE);
  NoteDialogClosed(dlg, result);
  if (Find(dlg)) {
    ShowWindow(dlg, SW_HIDE);
    DestroyWindow(dlg);
  }
  if (owner && Find(owner) && !(Find(owner)->style & WS_CHILD)) SetActiveWindow(owner);
  return result;
}

}  // namespace qxvu

using namespace qxvu;

// Rounds halves away from zero, alike for both signs: 3 * 6 / 4 gives 5 and -3 * 6 / 4 gives -5.
// The product is formed in 64 bits so it cannot overflow; div must be positive.
int qxvu::MulDiv16(int v, int mul, int div) { QXVU_LOCKED;
  long long p = (long long)v * mul;
  return (int)(p >= 0 ? (p + div / 2) / div : -((-p + div / 2) / div));
}

// A template given in memory has no size of its own: it is measured by reading it, so that the
// search for the library template it copies compares no byte past its end.
static WORD IdentifyTemplateInMemory(const void* tmpl, size_t* size) { QXVU_LOCKED;
  DialogTemplate t;
  size_t used = 0;
  *size = 0;
  // The megabyte is only a ceiling for the parser; the length it reports is what limits the
  // comparison. An unreadable template gives id 0 and size 0.
  if (!ParseDialogTemplate(tmpl, (size_t)1 << 20, &t, nullptr, &used) || !used) return 0;
  return IdentifyDialogTemplate(tmpl, size, used);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE inst, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc, LPARAM param) { QXVU_LOCKED;
  if (!tmpl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  size_t size = 0;
  WORD id = IdentifyTemplateInMemory(tmpl, &size);
  // When no size was found the parser gets the ceiling instead, and it does the rejecting if the
  // template is damaged.
  HWND dlg = CreateDialogFromTemplate(inst, tmpl, size ? size : (1u << 20), owner, proc, param, true, id, u"");
  if (!dlg) return -1;
  return RunModalLoop(dlg, owner);
}

static const void* FindDialogResource(HINSTANCE inst, LPCWSTR name, size_t* size) { QXVU_LOCKED;
  // On this early return *size is left alone, so callers set it to 0 first.
  HRSRC r = FindResourceW(inst, name, RT_DIALOG);
  if (!r) return nullptr;
  HGLOBAL g = LoadResource(inst, r);
  *size = SizeofResource(inst, r);
  return g ? LockResource(g) : nullptr;
}

INT_PTR DialogBoxParamW(HINSTANCE inst, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) { QXVU_LOCKED;
  size_t size = 0;
  const void* t = FindDialogResource(inst, name, &size);
  if (!t) {
    NoteProblem("dialog template " +
                (IS_INTRESOURCE(name) ? std::to_string((uintptr_t)name) : Utf16ToUtf8(name)) + " not found");
    return -1;
  }
  // A numbered resource is recorded by its id with an empty name, a named one by its name with id
  // 0.
  HWND dlg = CreateDialogFromTemplate(inst, t, size, owner, proc, param, true,
                                      IS_INTRESOURCE(name) ? (WORD)(uintptr_t)name : 0,
                                      IS_INTRESOURCE(name) ? u"" : name);
  if (!dlg) return -1;
  return RunModalLoop(dlg, owner);
}

// Returns as soon as the dialog exists. There is no loop of its own, so keyboard navigation
// depends on the caller passing messages to IsDialogMessageW.
HWND CreateDialogParamW(HINSTANCE inst, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) { QXVU_LOCKED;
  size_t size = 0;
  const void* t = FindDialogResource(inst, name, &size);
  if (!t) return nullptr;
  return CreateDialogFromTemplate(inst, t, size, owner, proc, param, false,
                                  IS_INTRESOURCE(name) ? (WORD)(uintptr_t)name : 0,
                                  IS_INTRESOURCE(name) ? u"" : name);
}

HWND CreateDialogIndirectParamW(HINSTANCE inst, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc, LPARAM param) { QXVU_LOCKED;
  if (!tmpl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  size_t size = 0;
  WORD id = IdentifyTemplateInMemory(tmpl, &size);
  return CreateDialogFromTemplate(inst, tmpl, size ? size : (1u << 20), owner, proc, param, false, id, u"");
}

// Only marks the dialog as ended. RunModalLoop destroys it once control is back in the loop, so
// the calling procedure can still use its controls after this call. A second call replaces the
// result. A modeless dialog is hidden, not destroyed.
BOOL EndDialog(HWND h, INT_PTR result) { QXVU_LOCKED;
  DialogData* d = DialogOf(h);
  if (!d) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  d->ended = true;
  d->result = result;
  if (!d->modal) ShowWindow(h, SW_HIDE);
  return TRUE;
}

// For these messages the procedure's return value is itself the answer, such as a brush. For
// others a nonzero return only says "handled", and the answer is read from DWLP_MSGRESULT.
static bool ReturnsDirectly(UINT m) { QXVU_LOCKED;
  return (m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC) || m == WM_COMPAREITEM || m == WM_VKEYTOITEM ||
         m == WM_CHARTOITEM || m == 0x0037 /*WM_QUERYDRAGICON*/ || m == WM_INITDIALOG;
}

static void SetDefaultButton(HWND dlg, WORD id) { QXVU_LOCKED;
  DialogData* d = DialogOf(dlg);
  if (!d) return;
  // The old button is found through defId, so it has to be demoted before the new id is stored.
  // Only plain and default push buttons are restyled; an owner-draw button keeps its type, and the
  // id is kept even if no button has it.
  HWND old = GetDlgItem(dlg, d->defId);
  if (old && ClassIs(old, u"Button") && (Find(old)->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
    SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  d->defId = id;
  HWND now = GetDlgItem(dlg, id);
  if (now && ClassIs(now, u"Button") && (Find(now)->style & BS_TYPEMASK) == BS_PUSHBUTTON)
    SendMessageW(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// Offers each message to the dialog procedure first; a zero return leaves it to the default
// handling below.
LRESULT DefDlgProcW(HWND h, UINT m, WPARAM wp, LPARAM lp) { QXVU_LOCKED;
  Wnd* w = Find(h);
  if (!w) return 0;
  if (w->extra.size() < DWLP_USER + sizeof(LONG_PTR)) w->extra.resize(DWLP_USER + sizeof(LONG_PTR), 0);
  DLGPROC proc = (DLGPROC)GetWindowLongPtrW(h, DWLP_DLGPROC);
  // Cleared first, so that a procedure which sets no result does not hand back the one from an
  // earlier message.
  SetWindowLongPtrW(h, DWLP_MSGRESULT, 0);
  INT_PTR r = proc ? proc(h, m, wp, lp) : 0;
  // The procedure may have destroyed the window, and w would then point to freed memory.
  if (!Find(h)) return r;
  if (r) return ReturnsDirectly(m) ? r : GetWindowLongPtrW(h, DWLP_MSGRESULT);
  DialogData* d = DialogOf(h);
  switch (m) {
    case WM_ERASEBKGND: {
      // The dialog's own WM_CTLCOLORDLG answer paints its face.
      HDC dc = (HDC)wp;
      if (!dc) return 1;
      // Sent to the dialog itself so that its procedure can choose the brush; a null answer falls
      // back to the button face colour.
      HBRUSH b = (HBRUSH)SendMessageW(h, WM_CTLCOLORDLG, wp, (LPARAM)h);
      RECT rc;
      ClientRectOf(w, &rc);
      FillRect(dc, &rc, b ? b : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_CLOSE: {
      // Closing is turned into a Cancel command, so the procedure decides what happens. A disabled
      // Cancel button blocks it, while a missing one does not. The command is posted and so
      // arrives after WM_CLOSE is finished.
      HWND cancel = GetDlgItem(h, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) return 0;
      PostMessageW(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)cancel);
      return 0;
    }
    case WM_ACTIVATE:
      if (!d) break;
      // Losing activation saves the focused control and gaining it restores that control. A
      // control destroyed in between is replaced by the first tab item.
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(h, f)) d->savedFocus = f;
      } else {
        HWND f = d->savedFocus && Find(d->savedFocus) ? d->savedFocus : FirstTabItem(h);
        if (f) FocusControl(h, f);
      }
      return 0;
    case WM_SETFOCUS:
      if (d) {
        // The dialog window passes the focus on to a control, and keeps it only when none can take
        // it.
        HWND f = d->savedFocus && Find(d->savedFocus) ? d->savedFocus : FirstTabItem(h);
        if (f) FocusControl(h, f);
      }
      return 0;
    case WM_NEXTDLGCTL: {
      HWND target;
      // A nonzero low word of lParam means wParam is the window to focus; zero means wParam is a
      // direction, where nonzero goes back.
      if (LOWORD(lp)) {
        target = (HWND)wp;
      } else {
        target = GetNextDlgTabItem(h, GetFocus(), wp != 0);
      }
      if (target && Find(target)) {
        if (d) d->savedFocus = target;
        FocusControl(h, target);
      }
      return 0;
    }
    case DM_GETDEFID:
      // The high word tells the caller that the low word holds a real id; IsDialogMessageW checks
      // it.
      return d ? MAKELRESULT(d->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
      SetDefaultButton(h, (WORD)wp);
      return TRUE;
    case WM_GETDLGCODE:
      return 0;
    case WM_NCDESTROY:
      // By WM_NCDESTROY the child windows are gone, so no control still uses the font. A font the
      // dialog does not own is left alone.
      if (d && d->ownFont) DeleteDialogFont(d->font);
      break;
  }
  return DefWindowProcW(h, m, wp, lp);
}

// Looks at direct children only, unlike the tab order, which descends into pages. Among controls
// sharing an id the first child wins.
HWND GetDlgItem(HWND dlg, int id) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(dlg);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    Wnd* cw = Find(c);
    if (cw && (int)cw->id == id) return c;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

LRESULT SendDlgItemMessageW(HWND dlg, int id, UINT m, WPARAM wp, LPARAM lp) { QXVU_LOCKED;
  HWND c = GetDlgItem(dlg, id);
  return c ? SendMessageW(c, m, wp, lp) : 0;
}

BOOL SetDlgItemTextW(HWND dlg, int id, LPCWSTR s) { QXVU_LOCKED;
  HWND c = GetDlgItem(dlg, id);
  return c ? SetWindowTextW(c, s) : FALSE;
}

UINT GetDlgItemTextW(HWND dlg, int id, LPWSTR buf, int cch) { QXVU_LOCKED;
  // Emptied first, so that a missing control leaves the caller an empty string.
  if (buf && cch > 0) buf[0] = 0;
  HWND c = GetDlgItem(dlg, id);
  return c ? (UINT)GetWindowTextW(c, buf, cch) : 0;
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT v, BOOL sign) { QXVU_LOCKED;
  // The same bits read differently: 0xFFFFFFFF is written as "-1" when signed and as "4294967295"
  // when not.
  std::string s = sign ? std::to_string((int)v) : std::to_string(v);
  return SetDlgItemTextW(dlg, id, Utf8ToUtf16(s).c_str());
}

// Accepts blanks, one sign, digits and blanks, and nothing else: "12a" fails as a whole. Since 0
// is also a valid value, only ok tells failure from zero.
UINT GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL sign) { QXVU_LOCKED;
  if (ok) *ok = FALSE;
  WCHAR buf[64];
  if (!GetDlgItem(dlg, id)) return 0;
  GetDlgItemTextW(dlg, id, buf, 64);
  const WCHAR* p = buf;
  while (*p == u' ' || *p == u'\t') ++p;
  bool neg = false;
  if (*p == u'-' || *p == u'+') {
    neg = *p == u'-';
    // A minus is refused for unsigned reads, even in "-0"; a plus is accepted either way.
    if (neg && !sign) return 0;
    ++p;
  }
  if (*p < u'0' || *p > u'9') return 0;
  unsigned long long v = 0;
  while (*p >= u'0' && *p <= u'9') {
    v = v * 10 + (*p - u'0');
    // Checked after every digit, so v stays within 32 bits and the next multiplication cannot
    // overflow.
    if (v > 0xFFFFFFFFull) return 0;
    ++p;
  }
  while (*p == u' ' || *p == u'\t') ++p;
  if (*p) return 0;
  if (sign) {
    // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
    if (neg ? v > 0x80000000ull : v > 0x7FFFFFFFull) return 0;
    if (ok) *ok = TRUE;
    return neg ? (UINT)(-(long long)v) : (UINT)v;
  }
  if (ok) *ok = TRUE;
  return (UINT)v;
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) { QXVU_LOCKED;
  HWND c = GetDlgItem(dlg, id);
  if (!c) return FALSE;
  SendMessageW(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dlg, int id) { QXVU_LOCKED;
  HWND c = GetDlgItem(dlg, id);
  return c ? (UINT)SendMessageW(c, BM_GETCHECK, 0, 0) : 0;
}

// Ids in the range without a control are skipped. If check lies outside the range, every button in
// it ends up cleared.
BOOL CheckRadioButton(HWND dlg, int first, int last, int check) { QXVU_LOCKED;
  if (!Find(dlg)) return FALSE;
  for (int id = first; id <= last; ++id) {
    HWND c = GetDlgItem(dlg, id);
    if (c) SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) { QXVU_LOCKED;
  std::vector<HWND> all;
  CollectControls(dlg, &all);
  std::vector<HWND> tabs;
  for (HWND c : all)
    if (Tabbable(c) || c == ctl) tabs.push_back(c);
  if (tabs.empty()) return nullptr;
  auto it = std::find(tabs.begin(), tabs.end(), ctl);
  size_t n = tabs.size();
  // For an unknown ctl the start is chosen so that one step lands on an end: going forward from n
  // - 1 reaches 0, going back from 0 reaches n - 1.
  size_t start = it == tabs.end() ? (previous ? 0 : n - 1) : (size_t)(it - tabs.begin());
  // Running k up to n wraps round and tries the starting control last. With three tabs, forward
  // from index 2 tries 0, 1, 2.
  for (size_t k = 1; k <= n; ++k) {
    size_t i = previous ? (start + n - k) % n : (start + k) % n;
    if (Tabbable(tabs[i])) return tabs[i];
  }
  return ctl;
}

HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) { QXVU_LOCKED;
  Wnd* c = Find(ctl);
  if (!c) return GetNextDlgTabItem(dlg, nullptr, previous);
  // Uses the control's own parent rather than dlg, so groups also work inside nested pages.
  Wnd* p = Find(c->parent);
  if (!p) return nullptr;
  const auto& kids = p->children;
  auto it = std::find(kids.begin(), kids.end(), ctl);
  if (it == kids.end()) return nullptr;
  // The group runs from the nearest WS_GROUP at or before ctl to the next WS_GROUP.
  size_t idx = (size_t)(it - kids.begin());
  size_t first = idx;
  while (first > 0 && !(Find(kids[first])->style & WS_GROUP)) --first;
  size_t last = idx;
  while (last + 1 < kids.size() && !(Find(kids[last + 1])->style & WS_GROUP)) ++last;
  size_t n = last - first + 1;
  // Wraps within the group only: for kids 2 to 4 with ctl at 4, going forward gives 2 + (2 + 1) %
  // 3 = 2. Hidden and disabled members are passed over.
  for (size_t k = 1; k <= n; ++k) {
    size_t i = first + (previous ? (idx - first + n - k) % n : (idx - first + k) % n);
    Wnd* w = Find(kids[i]);
    if (w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) return kids[i];
  }
  return ctl;
}

BOOL MapDialogRect(HWND dlg, LPRECT r) { QXVU_LOCKED;
  DialogData* d = DialogOf(dlg);
  if (!d || !r) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Uses the base units the dialog was created with, so the result lines up with its controls.
  r->left = MulDiv16(r->left, d->baseX, 4);
  r->right = MulDiv16(r->right, d->baseX, 4);
  r->top = MulDiv16(r->top, d->baseY, 8);
  r->bottom = MulDiv16(r->bottom, d->baseY, 8);
  return TRUE;
}

// Fixed at the units used for a template without a font; a dialog with one maps at 6 by 13, which
// MapDialogRect takes into account.
LONG GetDialogBaseUnits() { QXVU_LOCKED; return MAKELONG(8, 16); }

// TRUE means that the message is finished, including ordinary ones dispatched at the end, so the
// caller must not dispatch it again.
BOOL IsDialogMessageW(HWND dlg, LPMSG m) { QXVU_LOCKED;
  if (!m || !Find(dlg)) return FALSE;
  if (m->hwnd != dlg && !IsChild(dlg, m->hwnd)) return FALSE;
  if (m->message == WM_KEYDOWN) {
    // Asks the control which keys it wants for itself. A break below leaves the switch, and the
    // key then reaches the control by normal dispatch.
    LRESULT code = SendMessageW(m->hwnd, WM_GETDLGCODE, m->wParam, (LPARAM)m);
    switch (m->wParam) {
      case VK_TAB:
        if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) break;
        // GetKeyState is negative while Shift is down, which becomes wParam 1 and moves backwards.
        SendMessageW(dlg, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0, 0);
        return TRUE;
      case VK_RETURN: {
        if (code & DLGC_WANTALLKEYS) break;
        HWND f = GetFocus();
        WORD id;
        // A focused push button takes Enter ahead of the default button. Otherwise the dialog's
        // default id is used, or IDOK if it reports none.
        if (f && ClassIs(f, u"Button") && (SendMessageW(f, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
          id = (WORD)GetDlgCtrlID(f);
        } else {
          LRESULT def = SendMessageW(dlg, DM_GETDEFID, 0, 0);
          id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        }
        HWND b = GetDlgItem(dlg, id);
        // A disabled button swallows the key. With no such button the command is still sent, with
        // a null handle.
        if (b && !IsWindowEnabled(b)) return TRUE;
        SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)b);
        return TRUE;
      }
      case VK_ESCAPE: {
        if (code & DLGC_WANTALLKEYS) break;
        HWND b = GetDlgItem(dlg, IDCANCEL);
        // As with Enter, a disabled Cancel button uses up Escape without sending a command.
        if (b && !IsWindowEnabled(b)) return TRUE;
        SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)b);
        return TRUE;
      }
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN: {
        if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) break;
        HWND next = GetNextDlgGroupItem(dlg, m->hwnd, m->wParam == VK_LEFT || m->wParam == VK_UP);
        if (next && next != m->hwnd) {
          SetFocus(next);
          // Arrow keys select radio buttons as they move, so a click follows the focus; other
          // controls only receive the focus.
          if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessageW(next, BM_CLICK, 0, 0);
        }
        return TRUE;
      }
    }
  }
  TranslateMessage(m);
  DispatchMessageW(m);
  return TRUE;
}
