// The window table: classes, creation and destruction, styles, ids, text, parent and child
// links, window longs and properties, visibility and enabling.
#include "managerlock.h"
#include "dialog_internal.h"
#include "winbase.h"
#include "wnd.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace qxvu {
namespace {

// The single store behind the window functions. `windows` owns each Wnd through a unique_ptr, so a
// Wnd keeps its address when the map grows and dies only when its entry is erased. `topLevel` and
// the children lists inside each Wnd hold bare handles, which must be taken out by Unlink before
// that entry goes.
struct Tables {
  std::unordered_map<uintptr_t, std::unique_ptr<Wnd>> windows;
  std::vector<std::unique_ptr<WndClass>> classes;
  uintptr_t nextHandle = 0x10010;
  // Built-in and registered classes draw from the same counter. An ATOM has 16 bits, so it passes
  // IS_INTRESOURCE and can stand in for a class name pointer.
  ATOM nextAtom = 0xC000;
  std::vector<HWND> topLevel;  // Z order of top-level windows, top first
};

// The tables are built on the first call, so code that runs during static initialisation can
// already use them.
Tables& T() {
  static Tables t;
  return t;
}

// An atom is a small integer in a pointer's place, so it must be turned away before _wcsicmp would
// read it as an address.
bool SameName(const std::u16string& a, LPCWSTR b) {
  if (!b) return false;
  if (IS_INTRESOURCE(b)) return false;
  return _wcsicmp(a.c_str(), b) == 0;
}

// A class argument is an atom or a name compared without case.
bool ClassNamed(const WndClass* c, LPCWSTR name) {
  return IS_INTRESOURCE(name) ? c->atom == (ATOM)(uintptr_t)name : SameName(c->name, name);
}

}  // namespace

// The pointer is borrowed and lasts until FreeTree erases the window. Any message sent may run a
// handler that destroys the window, so callers keep the handle and call Find again after each
// send.
Wnd* Find(HWND h) {
  if (!h) return nullptr;
  auto& m = T().windows;
  auto it = m.find(reinterpret_cast<uintptr_t>(h));
  return it == m.end() ? nullptr : it->second.get();
}

// Climbs from t by owner, or by parent where there is no owner, until a step lands on root or on a
// descendant of root. A list owned by a dialog that root owns succeeds on the second step. The
// start window itself is not compared with root. The limit of 64 steps ends the walk if owner
// links form a ring, which SetWindowLongPtrW can create.
bool OwnedBy(HWND t, HWND root) {
  Wnd* w = Find(t);
  for (int guard = 0; w && guard < 64; ++guard) {
    HWND next = w->owner ? w->owner : w->parent;
    if (!next) return false;
    if (next == root || IsChild(root, next)) return true;
    w = Find(next);
  }
  return false;
}

Wnd* FindOrSetError(HWND h) {
  Wnd* w = Find(h);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// The first pass takes a class the caller may see: built-in, global, its own, or any when inst is
// null. If one module registers a private "Edit", a caller from another module still gets the
// built-in one, because the first pass already finds it and the second never runs.
WndClass* FindClass(LPCWSTR name, HINSTANCE inst) {
  EnsureBuiltinClasses();
  for (auto& c : T().classes) {
    if (ClassNamed(c.get(), name) && (c->builtin || (c->style & CS_GLOBALCLASS) || !inst || c->inst == inst)) return c.get();
  }
  // A local class registered by another module still serves a caller that names it.
  for (auto& c : T().classes) {
    if (ClassNamed(c.get(), name)) return c.get();
  }
  return nullptr;
}

// Built-in classes go to the back of the list while RegisterClassExW inserts at the front, and
// that order is what lets a program's class be met first.
void RegisterBuiltin(LPCWSTR name, WNDPROC proc, UINT style, int cbWndExtra) {
  auto c = std::make_unique<WndClass>();
  c->name = name;
  c->atom = T().nextAtom++;
  c->proc = proc;
  c->style = style | CS_GLOBALCLASS;
  c->cbWndExtra = cbWndExtra;
  c->builtin = true;
  T().classes.push_back(std::move(c));
}

// Called before each class lookup or registration, and works only once. Since RegisterClassExW
// calls it before taking an atom, built-in classes get the same atoms in every run: Button 0xC000,
// Edit 0xC001 and so on in the order below.
void EnsureBuiltinClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterBuiltin(u"Button", ButtonProc, CS_DBLCLKS | CS_PARENTDC, 0);
  RegisterBuiltin(u"Edit", EditProc, CS_DBLCLKS | CS_PARENTDC, 0);
  RegisterBuiltin(u"Static", StaticProc, CS_DBLCLKS | CS_PARENTDC, 0);
  RegisterBuiltin(u"ListBox", ListBoxProc, CS_DBLCLKS | CS_PARENTDC, 0);
  RegisterBuiltin(u"ComboLBox", ListBoxProc, CS_DBLCLKS | CS_SAVEBITS, 0);
  RegisterBuiltin(u"ScrollBar", ScrollBarProc, CS_DBLCLKS | CS_PARENTDC, 0);
  RegisterBuiltin(u"ComboBox", ComboBoxProc, CS_DBLCLKS | CS_PARENTDC, 0);
  RegisterBuiltin(u"#32770", DefDlgProcW, CS_SAVEBITS | CS_DBLCLKS, DLGWINDOWEXTRA);
  RegisterBuiltin(u"msctls_updown32", UpDownProc, 0, 0);
  RegisterBuiltin(u"msctls_trackbar32", TrackBarProc, CS_DBLCLKS, 0);
  RegisterBuiltin(u"msctls_progress32", ProgressProc, 0, 0);
  RegisterBuiltin(u"SysTabControl32", TabProc, CS_DBLCLKS, 0);
  RegisterBuiltin(u"SysListView32", ListViewProc, CS_DBLCLKS, 0);
  RegisterBuiltin(u"SysHeader32", HeaderProc, CS_DBLCLKS, 0);
  RegisterBuiltin(u"tooltips_class32", ToolTipProc, CS_DBLCLKS | CS_SAVEBITS, 0);
  RegisterBuiltin(u"SysAnimate32", AnimateProc, CS_DBLCLKS, 0);
  RegisterBuiltin(u"#32769", DesktopProc, 0, 0);
}

int WidthOf(const RECT& r) { return r.right - r.left; }
int HeightOf(const RECT& r) { return r.bottom - r.top; }

// The client area is as large as the whole window: no caption or border is subtracted, so rc
// serves both for placing children and for client coordinates.
void ClientRectOf(Wnd* w, RECT* r) { *r = {0, 0, WidthOf(w->rc), HeightOf(w->rc)}; }

// A child's rc is relative to its parent, so the offsets add up until the first window without
// WS_CHILD. A dialog at (100,50) holding a page at (10,30) with a button at (5,5) gives (115,85)
// for the button.
POINT ClientOriginOnScreen(Wnd* w) {
  POINT p{0, 0};
  while (w) {
    p.x += w->rc.left;
    p.y += w->rc.top;
    w = (w->style & WS_CHILD) ? Find(w->parent) : nullptr;
  }
  return p;
}

// Gives the owner of any top-level window, where GetParent does so only for WS_POPUP, and leaves
// the last error alone.
HWND ParentOf(HWND h) {
  Wnd* w = Find(h);
  if (!w) return nullptr;
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

bool ClassIs(HWND h, const char16_t* name) {
  Wnd* w = Find(h);
  return w && _wcsicmp(w->cls->name.c_str(), name) == 0;
}

std::u16string ClassNameOf(HWND h) {
  Wnd* w = Find(h);
  return w ? w->cls->name : std::u16string();
}

// cch counts the terminator: "Hello" with cch 4 stores "Hel" plus the zero and returns 3. The test
// for zero must come first, since cch - 1 would wrap round to a huge length.
LRESULT CopyTextOut(const std::u16string& s, WPARAM cch, LPARAM buf) {
  WCHAR* out = reinterpret_cast<WCHAR*>(buf);
  if (!out || cch == 0) return 0;
  size_t n = std::min<size_t>(s.size(), cch - 1);
  std::memcpy(out, s.data(), n * sizeof(WCHAR));
  out[n] = 0;
  return (LRESULT)n;
}

std::u16string TextArg(LPARAM p) {
  const WCHAR* s = reinterpret_cast<const WCHAR*>(p);
  return s ? std::u16string(s) : std::u16string();
}

// The parent handles the command before this returns and may destroy the control meanwhile, so the
// caller must look the control up again before touching its Wnd.
LRESULT NotifyParentCommand(HWND ctl, WORD code) {
  Wnd* w = Find(ctl);
  if (!w) return 0;
  HWND parent = ParentOf(ctl);
  if (!parent) return 0;
  return SendMessageW(parent, WM_COMMAND, MAKEWPARAM((WORD)w->id, code), (LPARAM)ctl);
}

// The caller fills in the code and any fields that follow the header; the sender fields are set
// here. The parent gets the caller's own structure, so whatever it writes there is visible to the
// caller afterwards.
LRESULT NotifyParent(HWND ctl, NMHDR* hdr) {
  Wnd* w = Find(ctl);
  if (!w) return 0;
  hdr->hwndFrom = ctl;
  hdr->idFrom = (UINT_PTR)w->id;
  HWND parent = ParentOf(ctl);
  if (!parent) return 0;
  return SendMessageW(parent, WM_NOTIFY, (WPARAM)w->id, (LPARAM)hdr);
}

namespace {

// Handles rise by 4 and are not reused after a window dies, so a stale handle fails in Find
// instead of reaching a newer window.
HWND NewHandle() {
  uintptr_t v = T().nextHandle;
  T().nextHandle += 4;
  return reinterpret_cast<HWND>(v);
}

// Removes the handle from the one list that holds it, chosen by WS_CHILD. The Wnd keeps its own
// parent and style fields, and its memory is untouched.
void Unlink(Wnd* w) {
  if (w->style & WS_CHILD) {
    if (Wnd* p = Find(w->parent)) {
      auto& c = p->children;
      c.erase(std::remove(c.begin(), c.end(), w->h), c.end());
    }
  } else {
    auto& t = T().topLevel;
    t.erase(std::remove(t.begin(), t.end(), w->h), t.end());
  }
}

}  // namespace

// The desktop is made on first use and entered in the window map but not in topLevel, so
// enumerating top-level windows does not return it. No creation messages are sent for it.
HWND DesktopHandle() {
  static HWND desktop = nullptr;
  if (!desktop) {
    EnsureBuiltinClasses();
    auto w = std::make_unique<Wnd>();
    w->h = NewHandle();
    w->cls = FindClass(u"#32769", nullptr);
    w->proc = DesktopProc;
    w->style = WS_VISIBLE | WS_CLIPCHILDREN;
    w->rc = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    w->created = true;
    desktop = w->h;
    T().windows[reinterpret_cast<uintptr_t>(desktop)] = std::move(w);
  }
  return desktop;
}

// Returns a copy, so a caller can loop over it while handlers create or destroy windows. Each
// handle must be checked with Find before use.
std::vector<HWND> TopLevelWindows() { return T().topLevel; }

// The window is taken out before the new place is looked up, so the position refers to the
// shortened list: moving 1 after 3 in [1,2,3] searches [2,3] and gives [2,3,1]. A handle that is
// not in the top-level list, such as a child's, changes nothing.
void ReorderTopLevel(HWND h, HWND after) {
  auto& v = T().topLevel;
  auto it = std::find(v.begin(), v.end(), h);
  if (it == v.end()) return;
  v.erase(it);
  if (after == HWND_BOTTOM) {
    v.push_back(h);
  } else if (after == HWND_TOP || after == HWND_TOPMOST || !Find(after)) {
    v.insert(v.begin(), h);
  } else {
    auto pos = std::find(v.begin(), v.end(), after);
    v.insert(pos == v.end() ? v.end() : pos + 1, h);
  }
}

void DestroyTree(HWND h);

}  // namespace qxvu

using namespace qxvu;

LRESULT CALLBACK qxvu::DesktopProc(HWND h, UINT m, WPARAM wp, LPARAM lp) { QXVU_LOCKED; return DefWindowProcW(h, m, wp, lp); }

// ---- classes ----

ATOM RegisterClassExW(const WNDCLASSEXW* wc) { QXVU_LOCKED;
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  EnsureBuiltinClasses();
  for (auto& c : T().classes) {
    // A name clashes only within the same module. Built-in classes are passed over, which allows a
    // program to register its own "Button".
    if (!c->builtin && SameName(c->name, wc->lpszClassName) && c->inst == wc->hInstance) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  auto c = std::make_unique<WndClass>();
  c->name = IS_INTRESOURCE(wc->lpszClassName) ? std::u16string() : std::u16string(wc->lpszClassName);
  c->atom = T().nextAtom++;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->cbClsExtra = wc->cbClsExtra;
  c->cbWndExtra = wc->cbWndExtra;
  c->inst = wc->hInstance;
  c->icon = wc->hIcon;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  // The atom is read now because c is null once it has been moved into the list.
  ATOM a = c->atom;
  // A class registered by a program shadows a built-in class of the same name.
  T().classes.insert(T().classes.begin(), std::move(c));
  return a;
}

ATOM RegisterClassW(const WNDCLASSW* wc) { QXVU_LOCKED;
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra,
                 wc->hInstance, wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName,
                 wc->lpszClassName, nullptr};
  return RegisterClassExW(&ex);
}

BOOL UnregisterClassW(LPCWSTR name, HINSTANCE inst) { QXVU_LOCKED;
  auto& cs = T().classes;
  for (auto it = cs.begin(); it != cs.end(); ++it) {
    WndClass* c = it->get();
    if (!ClassNamed(c, name) || c->builtin || c->inst != inst) continue;
    // Each window points straight at its WndClass, so erasing a class with live windows would
    // leave those pointers dangling. Unlike FindClass, the search accepts only the exact module
    // that registered the class.
    for (auto& [k, w] : T().windows) {
      if (w->cls == c && !w->destroying) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
      }
    }
    cs.erase(it);
    return TRUE;
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

BOOL GetClassInfoExW(HINSTANCE inst, LPCWSTR name, LPWNDCLASSEXW out) { QXVU_LOCKED;
  WndClass* c = FindClass(name, inst);
  if (!c || !out) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  out->style = c->style;
  out->lpfnWndProc = c->proc;
  out->cbClsExtra = c->cbClsExtra;
  out->cbWndExtra = c->cbWndExtra;
  out->hInstance = c->inst;
  out->hIcon = c->icon;
  out->hCursor = c->cursor;
  out->hbrBackground = c->background;
  out->lpszMenuName = nullptr;
  // This hands back the caller's own pointer, or atom, so it stays valid only as long as the
  // caller's string does.
  out->lpszClassName = name;
  out->hIconSm = nullptr;
  return c->atom;
}

int GetClassNameW(HWND h, LPWSTR buf, int cch) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w || !buf || cch <= 0) return 0;
  return (int)CopyTextOut(w->cls->name, (WPARAM)cch, (LPARAM)buf);
}

ULONG_PTR GetClassLongPtrW(HWND h, int index) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w) return 0;
  switch (index) {
    case GCLP_WNDPROC: return (ULONG_PTR)w->cls->proc;
    case GCL_STYLE: return w->cls->style;
    case GCW_ATOM: return w->cls->atom;
    case GCLP_HICON: return (ULONG_PTR)w->cls->icon;
    case GCLP_HCURSOR: return (ULONG_PTR)w->cls->cursor;
    case GCLP_HBRBACKGROUND: return (ULONG_PTR)w->cls->background;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// ---- creation and destruction ----

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx,
                     int cy, HWND parent, HMENU menu, HINSTANCE inst, LPVOID param) { QXVU_LOCKED;
  WndClass* cls = FindClass(className, inst);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (parent == HWND_MESSAGE) parent = nullptr;
  // A child must have a live parent, as it will be stored in that parent's list. A null parent and
  // a dead handle are told apart by the error code.
  if ((style & WS_CHILD) && !Find(parent)) {
    SetLastError(parent ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  // The default marker in x overrides y as well, and the one in cx overrides cy: x default with y
  // 40 gives (0,0).
  if (x == CW_USEDEFAULT) x = y = 0;
  if (cx == CW_USEDEFAULT) cx = cy = 0;
  auto owned = std::make_unique<Wnd>();
  Wnd* w = owned.get();
  w->h = NewHandle();
  w->thread = GetCurrentThreadId();
  w->cls = cls;
  w->proc = cls->proc;
  w->style = style;
  w->exStyle = exStyle;
  w->inst = inst;
  // The extra bytes start as zero. A negative count is raised to 0 first, because the cast to
  // size_t would turn it into an enormous size.
  w->extra.assign((size_t)std::max(0, cls->cbWndExtra), 0);
  if (style & WS_CHILD) {
    w->parent = parent;
    w->id = (LONG_PTR)menu;
  } else {
    // The owner of a top-level window is the root of the window named as parent.
    HWND o = parent;
    while (Wnd* ow = Find(o)) {
      if (!(ow->style & WS_CHILD)) break;
      o = ow->parent;
    }
    w->owner = o;
    w->id = (LONG_PTR)menu;
  }
  if (!IS_INTRESOURCE(windowName) && windowName) w->text = windowName;
  w->rc = {x, y, x + cx, y + cy};
  HWND h = w->h;
  // The window enters the map and its parent's or the top-level list before the first message, so
  // handlers of WM_NCCREATE can already find it by handle. Moving the unique_ptr leaves w valid.
  T().windows[reinterpret_cast<uintptr_t>(h)] = std::move(owned);
  if (style & WS_CHILD) {
    Find(parent)->children.push_back(h);
  } else {
    T().topLevel.insert(T().topLevel.begin(), h);
  }

  // The values follow the field order of CREATESTRUCTW, where cy comes before cx and y before x.
  CREATESTRUCTW cs{param, inst, menu, parent, cy, cx, y, x, (LONG)style, windowName, className, exStyle};
  // A refusal here frees the window with WM_NCDESTROY alone, since WM_CREATE was never sent. A -1
  // from WM_CREATE goes through DestroyWindow, so the window also gets WM_DESTROY.
  if (!SendMessageW(h, WM_NCCREATE, 0, (LPARAM)&cs)) {
    DestroyTree(h);
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (!Find(h)) return nullptr;
  if (SendMessageW(h, WM_CREATE, 0, (LPARAM)&cs) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!Find(h)) return nullptr;
  // The handlers may have changed or destroyed the window, so the pointer is fetched afresh
  // instead of trusting the one from before the messages.
  w = Find(h);
  w->created = true;
  if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY)) {
    SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, (WORD)w->id), (LPARAM)h);
  }
  if (Find(h) && (Find(h)->style & WS_VISIBLE)) {
    // ShowWindow returns at once when the window already has the wanted state. Clearing the bit
    // first makes it run the full path with WM_SHOWWINDOW and SetWindowPos.
    Find(h)->style &= ~WS_VISIBLE;
    ShowWindow(h, SW_SHOW);
  }
  return Find(h) ? h : nullptr;
}

namespace qxvu {

// WM_DESTROY travels from the parent down, while FreeTree works from the leaves up. For a dialog
// with a page holding a button, WM_DESTROY reaches dialog, page, button, and WM_NCDESTROY then
// reaches button, page, dialog. The list of children is copied because handlers may change it.
void SendDestroy(HWND h) {
  Wnd* w = Find(h);
  if (!w) return;
  SendMessageW(h, WM_DESTROY, 0, 0);
  w = Find(h);
  if (!w) return;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) SendDestroy(c);
}

void FreeTree(HWND h) {
  Wnd* w = Find(h);
  if (!w) return;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) FreeTree(c);
  SendMessageW(h, WM_NCDESTROY, 0, 0);
  w = Find(h);
  if (!w) return;
  // The erase comes last because it frees w, and Unlink still reads its style and parent.
  ForgetWindow(h);
  Unlink(w);
  T().windows.erase(reinterpret_cast<uintptr_t>(h));
}

// The short way out for a window whose WM_NCCREATE failed. The flag makes a DestroyWindow call
// from the WM_NCDESTROY handler return TRUE without starting a second teardown.
void DestroyTree(HWND h) {
  Wnd* w = Find(h);
  if (!w) return;
  w->destroying = true;
  FreeTree(h);
}

}  // namespace qxvu

BOOL DestroyWindow(HWND h) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w || h == DesktopHandle()) return FALSE;
  if (w->destroying) return TRUE;
  // Set before any message goes out, so a handler that calls DestroyWindow on the same window
  // returns through the test above.
  w->destroying = true;
  // Owned top-level windows go first.
  for (HWND o : TopLevelWindows()) {
    Wnd* ow = Find(o);
    if (ow && ow->owner == h) DestroyWindow(o);
  }
  w = Find(h);
  if (!w) return TRUE;
  if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && Find(w->parent)) {
    SendMessageW(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, (WORD)w->id), (LPARAM)h);
  }
  if (Find(h) && (Find(h)->style & WS_VISIBLE)) {
    SetWindowPos(h, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  }
  // Focus is released while the tree is still whole, before WM_DESTROY goes out and the windows
  // are freed.
  ReleaseFocusFrom(h);
  SendDestroy(h);
  FreeTree(h);
  return TRUE;
}

BOOL IsWindow(HWND h) { QXVU_LOCKED; return Find(h) ? TRUE : FALSE; }

// Follows parent links only. A window is not its own child, and a pop-up owned by the parent does
// not count, because the climb ends at the first window without WS_CHILD.
BOOL IsChild(HWND parent, HWND h) { QXVU_LOCKED;
  Wnd* w = Find(h);
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

// The window and each ancestor up to its top-level window must have WS_VISIBLE, so a button on a
// hidden page is not visible although its own bit is set. Owners are not consulted.
BOOL IsWindowVisible(HWND h) { QXVU_LOCKED;
  Wnd* w = Find(h);
  while (w) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!(w->style & WS_CHILD)) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

// Looks at the window's own bit only: a control inside a disabled dialog still counts as enabled.
BOOL IsWindowEnabled(HWND h) { QXVU_LOCKED;
  Wnd* w = Find(h);
  return w && !(w->style & WS_DISABLED);
}

// Returns whether the window was disabled before, not success. Enabling a disabled window gives
// TRUE; doing it again gives FALSE and sends nothing.
BOOL EnableWindow(HWND h, BOOL enable) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    SendMessageW(h, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    // The window gets the chance to drop a running operation while still enabled. Its handler may
    // destroy it, hence the new lookup before the bit is set.
    SendMessageW(h, WM_CANCELMODE, 0, 0);
    if (Wnd* ww = Find(h)) ww->style |= WS_DISABLED;
    if (GetFocus() == h || IsChild(h, GetFocus())) SetFocus(nullptr);
    SendMessageW(h, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled;
}

BOOL ShowWindow(HWND h, int cmd) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w) return FALSE;
  BOOL was = (w->style & WS_VISIBLE) != 0;
  bool show = cmd != SW_HIDE && cmd != SW_MINIMIZE;
  // Nothing is sent when the state already matches. SW_MINIMIZE counts as hiding here, and the
  // result is the earlier visibility.
  if (show == (bool)was) return was;
  UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  if (cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE || (w->style & WS_CHILD)) flags |= SWP_NOACTIVATE;
  SendMessageW(h, WM_SHOWWINDOW, show, 0);
  if (!Find(h)) return was;
  SetWindowPos(h, nullptr, 0, 0, 0, 0, flags);
  // Keyboard input must not stay inside a hidden tree, so focus moves to the parent, or to the
  // owner for a top-level window.
  if (!show && Find(h) && (GetFocus() == h || IsChild(h, GetFocus()))) {
    HWND p = ParentOf(h);
    SetFocus(p);
  }
  return was;
}

HWND GetParent(HWND h) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

HWND SetParent(HWND child, HWND newParent) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(child);
  if (!w) return nullptr;
  if (!newParent) newParent = DesktopHandle();
  HWND old = (w->style & WS_CHILD) ? w->parent : DesktopHandle();
  // The window leaves its old list while WS_CHILD and the parent field still say which list that
  // is. Both are changed afterwards to match the new list.
  Unlink(w);
  if (newParent == DesktopHandle()) {
    w->style &= ~WS_CHILD;
    w->parent = nullptr;
    T().topLevel.insert(T().topLevel.begin(), child);
  } else {
    Wnd* p = FindOrSetError(newParent);
    if (!p) return nullptr;
    w->style |= WS_CHILD;
    w->parent = newParent;
    p->children.push_back(child);
  }
  return old;
}

// For a button in a dialog owned by a main window, GA_PARENT and GA_ROOT both give the dialog,
// while GA_ROOTOWNER goes on through the owner to the main window.
HWND GetAncestor(HWND h, UINT flags) { QXVU_LOCKED;
  Wnd* w = Find(h);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT: return (w->style & WS_CHILD) ? w->parent : DesktopHandle();
    case GA_ROOT:
      while (w->style & WS_CHILD) w = Find(w->parent);
      return w->h;
    case GA_ROOTOWNER: {
      while (true) {
        while (w->style & WS_CHILD) w = Find(w->parent);
        Wnd* o = Find(w->owner);
        if (!o) return w->h;
        w = o;
      }
    }
  }
  return nullptr;
}

HWND GetDesktopWindow() { QXVU_LOCKED; return DesktopHandle(); }

static const std::vector<HWND>* SiblingsOf(Wnd* w) { QXVU_LOCKED;
  if (w->style & WS_CHILD) {
    Wnd* p = Find(w->parent);
    return p ? &p->children : nullptr;
  }
  return &T().topLevel;
}

HWND GetWindow(HWND h, UINT cmd) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) {
    if (h == DesktopHandle()) return T().topLevel.empty() ? nullptr : T().topLevel.front();
    return w->children.empty() ? nullptr : w->children.front();
  }
  if (cmd == GW_OWNER) return (w->style & WS_CHILD) ? nullptr : w->owner;
  const std::vector<HWND>* s = SiblingsOf(w);
  if (!s || s->empty()) return nullptr;
  // The desktop has no entry in the top-level list, so the search can end at end(); the next and
  // previous cases test for that before they step.
  auto it = std::find(s->begin(), s->end(), h);
  switch (cmd) {
    case GW_HWNDFIRST: return s->front();
    case GW_HWNDLAST: return s->back();
    case GW_HWNDNEXT: return (it == s->end() || it + 1 == s->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == s->begin() || it == s->end()) ? nullptr : *(it - 1);
  }
  return nullptr;
}

HWND GetTopWindow(HWND h) { QXVU_LOCKED; return GetWindow(h ? h : DesktopHandle(), GW_CHILD); }
HWND GetNextWindow(HWND h, UINT cmd) { QXVU_LOCKED; return GetWindow(h, cmd); }

// A null class or title matches anything. Class names are compared without case, titles exactly
// and against the stored text, without sending WM_GETTEXT.
static bool TextMatches(Wnd* w, LPCWSTR cls, LPCWSTR name) { QXVU_LOCKED;
  if (cls) {
    if (IS_INTRESOURCE(cls)) {
      if (w->cls->atom != (ATOM)(uintptr_t)cls) return false;
    } else if (_wcsicmp(w->cls->name.c_str(), cls) != 0) {
      return false;
    }
  }
  return !name || w->text == name;
}

HWND FindWindowExW(HWND parent, HWND after, LPCWSTR cls, LPCWSTR name) { QXVU_LOCKED;
  const std::vector<HWND>* list = &T().topLevel;
  if (parent && parent != DesktopHandle()) {
    Wnd* p = FindOrSetError(parent);
    if (!p) return nullptr;
    list = &p->children;
  }
  std::vector<HWND> copy = *list;
  bool seen = after == nullptr;
  for (HWND h : copy) {
    // Everything up to and including `after` is skipped. If `after` is not in this list, nothing
    // is found.
    if (!seen) {
      seen = h == after;
      continue;
    }
    Wnd* w = Find(h);
    if (w && TextMatches(w, cls, name)) return h;
  }
  return nullptr;
}

HWND FindWindowW(LPCWSTR cls, LPCWSTR name) { QXVU_LOCKED; return FindWindowExW(nullptr, nullptr, cls, name); }

// The callback sees a window before its descendants, and a false answer stops the whole walk. Each
// level works on a copy of its children, so the callback may destroy windows; those already gone
// are skipped.
static bool EnumTree(HWND parent, WNDENUMPROC fn, LPARAM lp) { QXVU_LOCKED;
  Wnd* w = Find(parent);
  if (!w) return true;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    if (!Find(c)) continue;
    if (!fn(c, lp)) return false;
    if (!EnumTree(c, fn, lp)) return false;
  }
  return true;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lp) { QXVU_LOCKED;
  if (!fn) return FALSE;
  if (!parent || parent == DesktopHandle()) {
    for (HWND h : TopLevelWindows()) {
      if (!Find(h)) continue;
      if (!fn(h, lp) || !EnumTree(h, fn, lp)) return FALSE;
    }
    return TRUE;
  }
  if (!Find(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return EnumTree(parent, fn, lp) ? TRUE : FALSE;
}

BOOL EnumWindows(WNDENUMPROC fn, LPARAM lp) { QXVU_LOCKED;
  if (!fn) return FALSE;
  for (HWND h : TopLevelWindows()) {
    if (Find(h) && !fn(h, lp)) return FALSE;
  }
  return TRUE;
}

BOOL EnumThreadWindows(DWORD thread, WNDENUMPROC fn, LPARAM lp) { QXVU_LOCKED;
  if (!fn) return FALSE;
  for (HWND h : TopLevelWindows()) {
    Wnd* w = Find(h);
    if (w && w->thread == thread && !fn(h, lp)) return FALSE;
  }
  return TRUE;
}

DWORD GetWindowThreadProcessId(HWND h, LPDWORD pid) { QXVU_LOCKED;
  Wnd* w = Find(h);
  if (!w) return 0;
  if (pid) *pid = GetCurrentProcessId();
  return w->thread ? w->thread : GetCurrentThreadId();
}

// ---- window longs ----

LONG_PTR GetWindowLongPtrW(HWND h, int index) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w) return 0;
  if (index >= 0) {
    // The whole LONG_PTR must fit: with 16 extra bytes and an 8-byte LONG_PTR, index 8 is accepted
    // and 9 is refused. memcpy is used because the index need not be aligned.
    if ((size_t)index + sizeof(LONG_PTR) > w->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG_PTR v;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  switch (index) {
    case GWLP_WNDPROC: return (LONG_PTR)w->proc;
    case GWLP_HINSTANCE: return (LONG_PTR)w->inst;
    case GWLP_HWNDPARENT: return (LONG_PTR)((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWL_STYLE: return (LONG)w->style;
    case GWL_EXSTYLE: return (LONG)w->exStyle;
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return w->id;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG_PTR SetWindowLongPtrW(HWND h, int index, LONG_PTR value) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w) return 0;
  LONG_PTR old = 0;
  if (index >= 0) {
    if ((size_t)index + sizeof(LONG_PTR) > w->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
  }
  switch (index) {
    // The caller keeps the returned procedure and passes it to CallWindowProcW to chain to the
    // earlier behaviour.
    case GWLP_WNDPROC:
      old = (LONG_PTR)w->proc;
      w->proc = (WNDPROC)value;
      return old;
    case GWLP_HINSTANCE:
      old = (LONG_PTR)w->inst;
      w->inst = (HINSTANCE)value;
      return old;
    case GWLP_HWNDPARENT:
      // For a child the parent changes, so SetParent must move it between lists. For a top-level
      // window only the owner field changes.
      if (w->style & WS_CHILD) return (LONG_PTR)SetParent(h, (HWND)value);
      old = (LONG_PTR)w->owner;
      w->owner = (HWND)value;
      return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      old = index == GWL_STYLE ? (LONG)w->style : (LONG)w->exStyle;
      struct {
        DWORD styleOld, styleNew;
      } ss{(DWORD)old, (DWORD)value};
      // The handler receives a pointer to ss and may alter styleNew. The value stored below is the
      // one it leaves there, not the one the caller passed.
      SendMessageW(h, WM_STYLECHANGING, (WPARAM)index, (LPARAM)&ss);
      if (!(w = Find(h))) return old;
      if (index == GWL_STYLE) {
        // Changing WS_CHILD does not move the window between lists; keep that bit.
        w->style = (ss.styleNew & ~WS_CHILD) | (w->style & WS_CHILD);
      } else {
        w->exStyle = ss.styleNew;
      }
      SendMessageW(h, WM_STYLECHANGED, (WPARAM)index, (LPARAM)&ss);
      return old;
    }
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG GetWindowLongW(HWND h, int index) { QXVU_LOCKED; return (LONG)GetWindowLongPtrW(h, index); }
LONG SetWindowLongW(HWND h, int index, LONG v) { QXVU_LOCKED; return (LONG)SetWindowLongPtrW(h, index, v); }

LRESULT CallWindowProcW(WNDPROC proc, HWND h, UINT m, WPARAM wp, LPARAM lp) { QXVU_LOCKED;
  if (!proc) return 0;
  return proc(h, m, wp, lp);
}

BOOL SetPropW(HWND h, LPCWSTR name, HANDLE data) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w || !name) return FALSE;
  std::u16string key = IS_INTRESOURCE(name) ? u"#" + Utf8ToUtf16(std::to_string((uintptr_t)name)) : name;
  w->props[key] = data;
  return TRUE;
}

// An integer name becomes text: 5 is stored as "#5", the same key that SetPropW builds, so both
// find the same entry.
static std::u16string PropKey(LPCWSTR name) { QXVU_LOCKED;
  return IS_INTRESOURCE(name) ? u"#" + Utf8ToUtf16(std::to_string((uintptr_t)name)) : std::u16string(name);
}

HANDLE GetPropW(HWND h, LPCWSTR name) { QXVU_LOCKED;
  Wnd* w = Find(h);
  if (!w || !name) return nullptr;
  auto it = w->props.find(PropKey(name));
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropW(HWND h, LPCWSTR name) { QXVU_LOCKED;
  Wnd* w = Find(h);
  if (!w || !name) return nullptr;
  auto it = w->props.find(PropKey(name));
  if (it == w->props.end()) return nullptr;
  HANDLE v = it->second;
  w->props.erase(it);
  return v;
}

// Only children have a control id. For a top-level window this returns 0 even though
// CreateWindowExW stores the menu argument in the same field.
int GetDlgCtrlID(HWND h) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  return w && (w->style & WS_CHILD) ? (int)w->id : 0;
}

BOOL SetWindowTextW(HWND h, LPCWSTR s) { QXVU_LOCKED;
  if (!FindOrSetError(h)) return FALSE;
  return (BOOL)SendMessageW(h, WM_SETTEXT, 0, (LPARAM)s);
}

int GetWindowTextW(HWND h, LPWSTR buf, int cch) { QXVU_LOCKED;
  if (!buf || cch <= 0) return 0;
  // Emptied first, so the caller reads an empty string if the handle turns out to be invalid.
  buf[0] = 0;
  if (!FindOrSetError(h)) return 0;
  return (int)SendMessageW(h, WM_GETTEXT, (WPARAM)cch, (LPARAM)buf);
}

int GetWindowTextLengthW(HWND h) { QXVU_LOCKED;
  if (!FindOrSetError(h)) return 0;
  return (int)SendMessageW(h, WM_GETTEXTLENGTH, 0, 0);
}

// ---- character helpers ----

LPWSTR CharNextW(LPCWSTR s) { QXVU_LOCKED;
  if (!s || !*s) return const_cast<LPWSTR>(s);
  // A surrogate pair counts as one character: 0xD83D followed by 0xDE00 advances by two units.
  // Reading s[1] stays in bounds because s[0] is not the terminator.
  if (s[0] >= 0xD800 && s[0] < 0xDC00 && s[1] >= 0xDC00 && s[1] < 0xE000) return const_cast<LPWSTR>(s + 2);
  return const_cast<LPWSTR>(s + 1);
}

LPWSTR CharPrevW(LPCWSTR start, LPCWSTR cur) { QXVU_LOCKED;
  if (!start || cur <= start) return const_cast<LPWSTR>(start);
  // The first test guarantees two units before cur, so cur[-2] does not read ahead of start. A low
  // surrogate without its high half is stepped over alone.
  if (cur - 1 > start && cur[-1] >= 0xDC00 && cur[-1] < 0xE000 && cur[-2] >= 0xD800 && cur[-2] < 0xDC00)
    return const_cast<LPWSTR>(cur - 2);
  return const_cast<LPWSTR>(cur - 1);
}

BOOL IsCharUpperW(WCHAR c) { QXVU_LOCKED; return towlower16(c) != c; }
BOOL IsCharLowerW(WCHAR c) { QXVU_LOCKED; return towupper16(c) != c; }
// A letter is recognised by having another case, so digits and punctuation fail both tests. The
// three listed code points are accepted explicitly as letters that may have no single-character
// counterpart.
BOOL IsCharAlphaW(WCHAR c) { QXVU_LOCKED; return IsCharUpperW(c) || IsCharLowerW(c) || (c >= 0xAA && (c == 0xAA || c == 0xBA || c == 0xDF)); }
BOOL IsCharAlphaNumericW(WCHAR c) { QXVU_LOCKED; return IsCharAlphaW(c) || (c >= u'0' && c <= u'9'); }
