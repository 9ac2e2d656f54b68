// Window-procedure hooks: a chain of WH_CALLWNDPROC procedures, newest first, each for one
// thread or (installed with a module) for every thread of the process. SendMessageW runs the
// chain before the window's own procedure.
#include "dialog_internal.h"
#include "winbase.h"
#include "winsync.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace qxvu {
namespace {

struct Hook {
  HHOOK handle;
  HOOKPROC proc;
  DWORD thread;  // 0: every thread
};

struct Hooks {
  std::mutex lock;
  std::vector<Hook> chain;  // newest first
  uintptr_t next = 0x4800;
};

Hooks& H() {
  static Hooks h;
  return h;
}

bool Applies(const Hook& k, DWORD thread) { return k.thread == 0 || k.thread == thread; }

// The first hook of the chain after `after` (from the start with none) for this thread.
bool NextHook(HHOOK after, Hook* out) {
  Hooks& h = H();
  std::lock_guard<std::mutex> hold(h.lock);
  const DWORD thread = GetCurrentThreadId();
  auto it = h.chain.begin();
  if (after) {
    it = std::find_if(h.chain.begin(), h.chain.end(), [&](const Hook& k) { return k.handle == after; });
    if (it == h.chain.end()) return false;
    ++it;
  }
  for (; it != h.chain.end(); ++it)
    if (Applies(*it, thread)) {
      *out = *it;
      return true;
    }
  return false;
}

}  // namespace

void RunCallWndProcHooks(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  Hook first;
  if (!NextHook(nullptr, &first)) return;
  CWPSTRUCT message{lp, wp, m, h};
  first.proc(HC_ACTION, 1, reinterpret_cast<LPARAM>(&message));
}

}  // namespace qxvu

using namespace qxvu;

HHOOK SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId) {
  if (idHook != WH_CALLWNDPROC) {
    SetLastError(ERROR_INVALID_HOOK_FILTER);
    return nullptr;
  }
  if (!lpfn) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (dwThreadId == 0 && !hmod) {
    SetLastError(ERROR_HOOK_NEEDS_HMOD);
    return nullptr;
  }
  Hooks& h = H();
  std::lock_guard<std::mutex> hold(h.lock);
  HHOOK handle = reinterpret_cast<HHOOK>(h.next++);
  h.chain.insert(h.chain.begin(), Hook{handle, lpfn, dwThreadId});
  return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hhk) {
  Hooks& h = H();
  std::lock_guard<std::mutex> hold(h.lock);
  auto it = std::find_if(h.chain.begin(), h.chain.end(), [&](const Hook& k) { return k.handle == hhk; });
  if (it == h.chain.end()) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  h.chain.erase(it);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
  Hook next;
  if (!hhk || !NextHook(hhk, &next)) return 0;
  return next.proc(nCode, wParam, lParam);
}
