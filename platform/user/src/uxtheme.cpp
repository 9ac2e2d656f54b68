// The theme library ("uxtheme.dll"), which callers bind by name. Headless windows have no
// themes: requests are recorded for the script and answered as done.
#include "qxvui.h"
#include "uxtheme.h"
#include "winerror.h"

extern "C" {

constexpr DWORD kValidFlags = ETDT_DISABLE | ETDT_ENABLE | ETDT_USETABTEXTURE;

__attribute__((visibility("default"))) HRESULT EnableThemeDialogTexture(HWND window, DWORD flags) {
  if (!IsWindow(window)) return E_HANDLE;
  if (flags & ~kValidFlags) return E_INVALIDARG;
  qxvui::NoteThemeRequest(u"EnableThemeDialogTexture", window, flags);
  return S_OK;
}

__attribute__((visibility("default"))) BOOL IsThemeActive() { return FALSE; }
__attribute__((visibility("default"))) BOOL IsAppThemed() { return FALSE; }

}  // extern "C"
