// Window-procedure hooks: a chain of WH_CALLWNDPROC procedures, newest first, each for one
// thread or (installed with a module) for every thread of the process. SendMessageW runs the
// chain before the window's own procedure.
#include "managerlock.h"
#include "dialog_internal.h"
#include "winbase.h"
#include "winsync.h"

#include <algorithm>
#include <atomic>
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
  std::atomic<size_t> installed{0};  // read without the lock on every message sent
  uintptr_t next = 0x4800;
};

Hooks& H() {
  static Hooks h;
  return h;
}

// The hook this thread is running, the place in the chain CallNextHookEx goes on from (its
// handle argument is not needed, as callers may pass none).
thread_local HHOOK t_running = nullptr;

// Runs a hook as the thread's current one.
LRESULT RunHook(const Hook& k, int code, WPARAM wp, LPARAM lp) {
  HHOOK outer = t_running;
  t_running = k.handle;
  LRESULT r = k.proc(code, wp, lp);
  t_running = outer;
  return r;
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
  if (H().installed.load(std::memory_order_relaxed) == 0) return;
  Hook first;
  if (!NextHook(nullptr, &first)) return;
  CWPSTRUCT message{lp, wp, m, h};
  RunHook(first, HC_ACTION, 1, reinterpret_cast<LPARAM>(&message));
}

}  // namespace qxvu

using namespace qxvu;

HHOOK SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId) { QXVU_LOCKED;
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
  h.installed = h.chain.size();
  return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hhk) { QXVU_LOCKED;
  Hooks& h = H();
  std::lock_guard<std::mutex> hold(h.lock);
  auto it = std::find_if(h.chain.begin(), h.chain.end(), [&](const Hook& k) { return k.handle == hhk; });
  if (it == h.chain.end()) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  h.chain.erase(it);
  h.installed = h.chain.size();
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) { QXVU_LOCKED;
  HHOOK from = t_running ? t_running : hhk;
  Hook next;
  if (!from || !NextHook(from, &next)) return 0;
  return RunHook(next, nCode, wParam, lParam);
}
