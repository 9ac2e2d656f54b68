// Private pieces shared by the dialog manager, the script, the resource reader and painting.
#pragma once

#include "wnd.h"

#include <string>
#include <vector>

namespace qxvu {

// A resource name or a 16-bit ordinal, as dialog templates and resource records store them.
struct NameOrId {
  bool isId = false;
  WORD id = 0;
  std::u16string name;
  bool Empty() const { return !isId && name.empty(); }
};

struct DialogItem {
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  NameOrId cls;
  NameOrId text;
  std::vector<BYTE> creationData;  // without its leading size word
};

struct DialogTemplate {
  bool extended = false;
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  NameOrId menu;
  NameOrId cls;
  std::u16string title;
  bool hasFont = false;
  WORD pointSize = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  std::u16string face;
  std::vector<DialogItem> items;
};

// Reads a classic or extended dialog template of at most size bytes. A damaged template
// (truncated, an item running past the end, an unterminated string) gives false and a reason.
// *used (when given) receives the bytes the template takes.
bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate* out, std::string* error,
                         size_t* used = nullptr);
// The class name of a predefined control ordinal (0x80 Button ... 0x85 ComboBox), or "".
std::u16string ClassForOrdinal(WORD ordinal);

struct DialogData {
  bool modal = false;
  bool ended = false;
  bool cancelSent = false;
  INT_PTR result = 0;
  HWND savedFocus = nullptr;
  WORD defId = IDOK;
  int baseX = 6, baseY = 13;  // dialog base units in pixels
  HFONT font = nullptr;
  bool ownFont = false;
  WORD templateId = 0;  // 0 when the template did not come from a numbered resource
  std::u16string templateName;
};

// Dialogs.
HWND CreateDialogFromTemplate(HINSTANCE inst, const void* tmpl, size_t size, HWND owner, DLGPROC proc,
                              LPARAM param, bool modal, WORD templateId, const std::u16string& name);
INT_PTR RunModalLoop(HWND dlg, HWND owner);
DialogData* DialogOf(HWND h);
HWND FirstTabItem(HWND dlg);

// Resources: where a template pointer came from, for naming a dialog opened from a copy.
// `limit`: the bytes the template at tmpl is known to hold at most (copies longer than that are
// not compared with it).
WORD IdentifyDialogTemplate(const void* tmpl, size_t* sizeOut, size_t limit = (size_t)-1);

// Message loop services.
bool FireNextTimer(DWORD target);
bool NextTimerDue(DWORD* due);
void AdvanceClockBy(DWORD ms);
bool DeliverOnePaint();
HWND NextWindowToPaint(HWND within);  // of the calling thread
bool HasQueuedInput();  // posted messages, WM_QUIT or a paint waiting for the calling thread

// The WH_CALLWNDPROC hooks of the current thread, for a message about to be sent (hooks.cpp).
void RunCallWndProcHooks(HWND h, UINT m, WPARAM wp, LPARAM lp);

// The running script (qxvui.h): message log, recorded problems and the idle hook that performs
// the next scripted input for a dialog's modal loop (or for GetMessageW when dlg is null).
void NoteMessage(HWND h, UINT m, WPARAM wp, LPARAM lp);
void NoteProblem(const std::string& what);
bool RunIdleHook(HWND dlg);
void NoteDialogOpened(HWND dlg);
void NoteDialogClosed(HWND dlg, INT_PTR result);

// Tool tips: the mouse events of windows their tools subclass, the pointer moving on to
// another window, and what the script asks of them.
void RelayToToolTips(HWND h, UINT m, LPARAM lp);
void ToolTipsCursorMoved(HWND under, HWND hit, POINT screen);
HWND ToolTipShownOver(HWND control);                     // a tip shown now over the control's centre
bool ToolTipTextOver(HWND control, std::u16string* text);  // the text of a tool over it
HWND ToolTipTrackedFor(HWND control);  // a tip shown now tracking a tool of the control or its windows

// The pointer (pointer.cpp): the window an event at a screen point reaches, the caption's
// context-help mode that turns the next click into WM_HELP, and help sent for a window.
HWND PointerTarget(POINT screen);
// The window the system's hit test names for the window under the pointer: past statics that
// do not notify, to the window behind them.
HWND HitWindow(HWND under);
void EnterHelpMode(HWND root);
void LeaveHelpMode();
HWND HelpModeWindow();
// WM_HELP to target with the HELPINFO of the control it belongs to (the window itself or its
// ancestor whose parent is a dialog) and the pointer at screen.
void SendHelpFor(HWND target, POINT screen);
// The WM_HELP a dialog received first since the watch was started (control id 0 when none).
struct HelpSeen {
  bool seen = false;
  int controlId = 0;
  HWND dialog = nullptr;
};
void WatchHelp();
HelpSeen HelpSeenSinceWatch();
void NoteHelpMessage(HWND h, LPARAM lp);

// The picture of a message box with that text, caption and type (msgboxpicture.cpp).
bool WriteMessageBoxPicture(const std::u16string& text, const std::u16string& caption, UINT type, const std::string& path);

// Property sheets and dialogs as the script sees them.
bool IsSheet(HWND dlg);
HWND RootDialog(HWND h);

// Painting: the dialog font, and the owner-draw messages controls send while they paint.
HFONT DialogFont(const DialogTemplate& t);
void DeleteDialogFont(HFONT f);
int MulDiv16(int v, int mul, int div);  // rounded v * mul / div, as dialog units are mapped

}  // namespace qxvu
