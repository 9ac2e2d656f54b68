// The theme library ("uxtheme.dll"), which callers bind by name. Headless windows have no
// themes: requests are recorded for the script and answered as done.
#include "managerlock.h"
#include "qxvui.h"
#include "uxtheme.h"
#include "winerror.h"

extern "C" {

constexpr DWORD kValidFlags = ETDT_DISABLE | ETDT_ENABLE | ETDT_USETABTEXTURE;

__attribute__((visibility("default"))) HRESULT EnableThemeDialogTexture(HWND window, DWORD flags) { QXVU_LOCKED;
  if (!IsWindow(window)) return E_HANDLE;
  if (flags & ~kValidFlags) return E_INVALIDARG;
  qxvui::NoteThemeRequest(u"EnableThemeDialogTexture", window, flags);
  return S_OK;
}

__attribute__((visibility("default"))) BOOL IsThemeActive() { QXVU_LOCKED; return FALSE; }
__attribute__((visibility("default"))) BOOL IsAppThemed() { QXVU_LOCKED; return FALSE; }

}  // extern "C"
