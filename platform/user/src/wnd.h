// Private records of the window manager: classes, windows, the message queues and the clock.
// Every window belongs to the thread that created it; the records are shared by all threads
// and used only under the window manager's lock (managerlock.h).
#pragma once

#include "commctrl.h"
#include "winbase.h"
#include "wstr.h"
#include "winuser.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qxvu {

struct WndClass {
  std::u16string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE inst = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  bool builtin = false;
};

// State of a built-in control, owned by its window.
struct ControlState {
  virtual ~ControlState() = default;
};

struct ScrollData {
  int min = 0, max = 100, page = 0, pos = 0, trackPos = 0;
  bool shown = false;
  bool enabled = true;
};

struct DialogData;

struct Wnd {
  HWND h = nullptr;
  WndClass* cls = nullptr;
  WNDPROC proc = nullptr;
  HWND parent = nullptr;  // for WS_CHILD windows; top-level windows have none
  HWND owner = nullptr;
  DWORD thread = 0;  // the creating thread: its queue receives the window's posted messages
  std::vector<HWND> children;  // in Z order, top first; also the tab order of a dialog
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;  // control id (GWL_ID) of a child, menu handle of a top-level window
  std::u16string text;
  RECT rc{};  // window rectangle in the parent's client coordinates (screen for top-level)
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  HINSTANCE inst = nullptr;
  std::map<std::u16string, HANDLE> props;
  HFONT font = nullptr;
  HICON icons[2] = {nullptr, nullptr};
  DWORD helpId = 0;  // context help id (a template item's help id)
  // The last painted caption: the pixels its text needs and the pixels the control gave it,
  // across when a line is too wide, else down; need < 0 until a caption was painted.
  int captionNeed = -1, captionHave = 0;
  bool captionVertical = false;
  bool destroying = false;
  bool created = false;
  bool needsPaint = false;
  bool eraseNeeded = false;
  bool redraw = true;
  RECT update{};
  ScrollData scroll[2];
  std::unique_ptr<ControlState> state;
  std::unique_ptr<DialogData> dialog;
  HDC paintDc = nullptr;
};

Wnd* Find(HWND h);           // null when h names no live window
Wnd* FindOrSetError(HWND h);  // same, and sets ERROR_INVALID_WINDOW_HANDLE when it fails
// A top-level window shown for root (a dropped list, a pop-up): its owner chain reaches root or a
// window inside it.
bool OwnedBy(HWND t, HWND root);
WndClass* FindClass(LPCWSTR name, HINSTANCE inst);
void EnsureBuiltinClasses();
void RegisterBuiltin(LPCWSTR name, WNDPROC proc, UINT style, int cbWndExtra);

template <class T>
T* StateOf(HWND h) {
  Wnd* w = Find(h);
  return w ? dynamic_cast<T*>(w->state.get()) : nullptr;
}
template <class T>
T* EnsureState(HWND h) {
  Wnd* w = Find(h);
  if (!w) return nullptr;
  if (!w->state) w->state = std::make_unique<T>();
  return dynamic_cast<T*>(w->state.get());
}

// Notifications a control sends to its parent.
LRESULT NotifyParentCommand(HWND ctl, WORD code);
LRESULT NotifyParent(HWND ctl, NMHDR* hdr);  // fills hwndFrom/idFrom, sends WM_NOTIFY
HWND ParentOf(HWND h);                        // parent, or owner for a popup

// Client size helpers.
int WidthOf(const RECT& r);
int HeightOf(const RECT& r);
void ClientRectOf(Wnd* w, RECT* r);
POINT ClientOriginOnScreen(Wnd* w);

// Clock and message loop.
DWORD Now();
bool PumpOne();        // dispatches one posted message or pending paint; false when idle
void PumpUntilIdle();
void SetMessageTime(DWORD t);
bool ClassIs(HWND h, const char16_t* name);
std::u16string ClassNameOf(HWND h);

// Text helpers.
LRESULT CopyTextOut(const std::u16string& s, WPARAM cch, LPARAM buf);  // WM_GETTEXT shape
std::u16string TextArg(LPARAM p);                                        // null-safe

// Focus helpers for controls.
void NotifyFocusChange(HWND oldFocus, HWND newFocus);

// The family's painting surface (GDI when present).
HDC AcquireWindowDc(HWND h);
void ReleaseWindowDc(HWND h, HDC dc);

// Window table services shared by the family's files.
HWND DesktopHandle();
std::vector<HWND> TopLevelWindows();
void ReorderTopLevel(HWND h, HWND after);
void ForgetWindow(HWND h);      // drops timers, queued messages and focus of a dying window
void ReleaseFocusFrom(HWND h);  // moves the focus off h and its children before destruction

#ifndef ERROR_TLW_WITH_WSCHILD
#define ERROR_TLW_WITH_WSCHILD 1406L
#endif
#ifndef ERROR_CLASS_HAS_WINDOWS
#define ERROR_CLASS_HAS_WINDOWS 1412L
#endif
#ifndef ERROR_INVALID_ICON_HANDLE
#define ERROR_INVALID_ICON_HANDLE 1402L
#endif
#ifndef ERROR_DLG_TEMPLATE_INVALID
#define ERROR_DLG_TEMPLATE_INVALID ERROR_INVALID_DATA
#endif

// Owner draw: WM_DRAWITEM to the window that owns ctl (its parent, or the combo box of a
// dropped list), with the control's id and the given item.
void SendDrawItem(HWND owner, HWND ctl, UINT type, UINT itemId, UINT action, UINT state, const RECT& rc,
                  ULONG_PTR data, HDC dc);
// Clipboard text shared by the edit controls.
std::u16string& ClipboardText();

// Built-in window procedures.
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrackBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK HeaderProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ToolTipProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK AnimateProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DesktopProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace qxvu
