/*
 * Connects a dialog to QXVUIPRC.DLL, looking up its functions by name at run time. BindUiServices
 * loads the library, prepares the dialog and fills one shared binding, which the other functions
 * read until ReleaseUiServices frees the library. A missing library or function turns a call into
 * a neutral answer, or into plain window calls for enabling and hiding controls. Since the binding
 * holds one tool window and one table, a new bind replaces what the previous dialog had.
 */
#include "uiservices.h"

#include "ddprocstate.h"

namespace {

UiServiceBinding g_binding;

template <typename F>
F Find(LPCSTR name) {
  return g_binding.module ? reinterpret_cast<F>(GetProcAddress(g_binding.module, name)) : nullptr;
}

}  // namespace

UiServiceBinding& UiBinding() { return g_binding; }

std::u16string UiLibraryPath() { return LibraryFilePath(u"QXVUIPRC.DLL"); }

void BindUiServices(HWND dialog, const PageContext* context, const UiBindRequest& request) {
  g_binding.hintId = request.hintId;
  const std::u16string path = UiLibraryPath();
  // Each bind takes one reference on the library, and ReleaseUiServices gives one back, so the two
  // calls must pair.
  g_binding.module = path.empty() ? nullptr : LoadLibraryW(path.c_str());
  g_binding.toolWindow = nullptr;
  g_binding.services = nullptr;
  if (!g_binding.module) return;
  typedef int (*ReplaceCommonFn)(HWND, const DispStringRow*, LPVOID, LPVOID);
  typedef int (*ReplaceFn)(HWND, const DispStringRow*);
  typedef HWND (*CreateToolFn)(HWND);
  typedef void (*StoreRectsFn)(HWND);
  if (auto f = Find<ReplaceCommonFn>("ReplaceDlgDispStringCmnItem"))
    f(dialog, request.commonItems, request.commonItemsArgument, const_cast<PageContext*>(context));
  if (auto f = Find<ReplaceFn>("ReplaceDlgDispString")) f(dialog, request.dialogTexts);
  // The tool window has to exist before the constraint pass below, which receives its handle.
  if (auto f = Find<CreateToolFn>("CreateToolWnd")) g_binding.toolWindow = f(dialog);
  if (auto f = Find<StoreRectsFn>("StoreStopIconRectExp")) f(dialog);
  g_binding.doConstraints = Find<DoConstraintsFn>("DoConstraints");
  if (g_binding.doConstraints) g_binding.doConstraints(0, dialog, g_binding.toolWindow, 0, -1, 0);
  g_binding.dispHintControl = Find<DispHintControlFn>("DispHintControl");
  if (g_binding.dispHintControl) g_binding.dispHintControl(dialog, context, request.hintId);
  if (auto f = Find<QxvDialogServicesFn>("QxvDialogServices")) {
    const DialogServiceTable* table = f();
    // A table smaller than this build's structure is refused, so callers can use any member
    // without checking its size.
    if (table && table->size >= sizeof(DialogServiceTable)) g_binding.services = table;
  }
}

// The constraint and hint pointers keep their old values here, so they may be called only after
// testing the module handle, as RunConstraints and ShowHints do.
void ReleaseUiServices() {
  if (g_binding.module) FreeLibrary(g_binding.module);
  g_binding.module = nullptr;
  g_binding.services = nullptr;
}

LONG RunConstraints(HWND dialog, LONG control) {
  if (!g_binding.module || !g_binding.doConstraints) return 0;
  return g_binding.doConstraints(0, dialog, g_binding.toolWindow, control, -1, 0);
}

void ShowHints(HWND dialog, const PageContext* context, LONG hintId) {
  if (g_binding.module && g_binding.dispHintControl) g_binding.dispHintControl(dialog, context, hintId);
}

BOOL DrawStopInfoIcon(HWND dialog, LONG control, const DRAWITEMSTRUCT* item) {
  typedef void (*DrawIconFn)(HWND, LONG, const DRAWITEMSTRUCT*);
  auto f = Find<DrawIconFn>("ReqDrawStopInfoIconExp");
  if (!f) return FALSE;
  f(dialog, control, item);
  return TRUE;
}

int DownloadManagerInstalled() {
  typedef int (*InstalledFn)();
  auto f = Find<InstalledFn>("IsInstalledDLManager");
  return f ? f() : -1;
}

const DialogServiceTable* DialogServices() { return g_binding.module ? g_binding.services : nullptr; }

HINSTANCE UiImageModule() {
  typedef HINSTANCE (*ImageFn)();
  auto f = Find<ImageFn>("GetImgResInst");
  return f ? f() : nullptr;
}

// The fallback reads the control's own WS_VISIBLE bit; IsWindowVisible would also answer false
// while the parent dialog is still hidden.
void EnableDlgItemIfShown(HWND dialog, int id, BOOL enable) {
  if (const DialogServiceTable* s = DialogServices()) s->enableDlgItemIfShown(dialog, id, enable);
  else if (HWND c = GetDlgItem(dialog, id)) EnableWindow(c, enable && (GetWindowLongPtrW(c, GWL_STYLE) & WS_VISIBLE));
}

void HideDlgItem(HWND dialog, int id) {
  if (const DialogServiceTable* s = DialogServices()) {
    s->showDlgItem(dialog, id, FALSE);
  } else if (HWND c = GetDlgItem(dialog, id)) {
    ShowWindow(c, SW_HIDE);
    // Hiding alone leaves the control reachable by its access key, so it is disabled too.
    EnableWindow(c, FALSE);
  }
}
