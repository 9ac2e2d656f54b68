/*
 * Keeps the module handles of the library and its two resource companions, and builds paths to
 * files that lie beside a module. SetOwnModuleInst has to come before LoadResourceCompanions,
 * because a null module makes GetModuleFileNameW answer with the program's path instead of the
 * library's. A companion that does not load leaves its handle null, and the getters hand that null
 * on.
 */
#include "modules.h"

#include "wstr.h"

namespace {
HINSTANCE g_own = nullptr;
HINSTANCE g_imgRes = nullptr;
HINSTANCE g_dlgRes = nullptr;
constexpr DWORD kMaxPath = 260;
}  // namespace

HINSTANCE GetOwnModuleInst() { return g_own; }
QXVUIPRC_EXPORT HINSTANCE GetImgResInst() { return g_imgRes; }
HINSTANCE GetDlgResInst() { return g_dlgRes; }
void SetOwnModuleInst(HINSTANCE instance) { g_own = instance; }

BOOL BuildCompanionPath(HMODULE module, LPCWSTR name, LPWSTR dest, DWORD capacity) {
  if (!name || !dest || capacity == 0) return FALSE;
  WCHAR path[kMaxPath] = {};
  const DWORD n = GetModuleFileNameW(module, path, kMaxPath);
  // A result equal to the buffer size means the path was cut short, so it is refused like a
  // failure.
  if (n == 0 || n >= kMaxPath) return FALSE;
  DWORD dir = 0;
  for (DWORD i = 0; i < n; ++i)
    if (path[i] == u'\\' || path[i] == u'/' || path[i] == u':') dir = i + 1;
  // Cuts behind the last separator: "C:\a\b.dll" has it at index 4, so dir is 5 and "C:\a\"
  // remains. Without a separator the path becomes empty and the name stands alone.
  path[dir] = 0;
  if (FAILED(StringCchCopyW(dest, capacity, path)) || FAILED(StringCchCatW(dest, capacity, name)))
    return FALSE;
  return TRUE;
}

HMODULE LoadCompanion(HMODULE module, LPCWSTR name) {
  WCHAR path[kMaxPath] = {};
  if (!BuildCompanionPath(module, name, path, kMaxPath)) return nullptr;
  return LoadLibraryW(path);
}

void LoadResourceCompanions() {
  g_imgRes = LoadCompanion(g_own, u"QXVUIRES.DLL");
  g_dlgRes = LoadCompanion(g_own, u"QXVLIBWS.DLL");
}

void FreeImgResModule() {
  // Clearing the handle afterwards makes a second call do nothing.
  if (g_imgRes) FreeLibrary(g_imgRes);
  g_imgRes = nullptr;
}
