// The window manager's lock: a recursive lock that a waiting thread gives up whole and takes
// back at the same depth.
#include "managerlock.h"

#include "qxvwaithooks.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace qxvu {
namespace {

// Keeps an owner and a depth under a briefly held mutex; depth 0 means free, and threads wait for
// that on the condition variable. An unlock by a thread that is not the owner changes nothing. The
// functions given to the wait hooks carry the depth across a wait.
struct Lock {
  std::mutex m;
  std::condition_variable freed;
  std::thread::id owner;
  int depth = 0;
};

Lock& L() {
  static Lock l;
  return l;
}

// The caller must hold L().m through g; the wait lets go of it while another thread owns the lock.
void TakeAt(std::unique_lock<std::mutex>& g, int depth) {
  Lock& l = L();
  l.freed.wait(g, [&] { return l.depth == 0; });
  l.owner = std::this_thread::get_id();
  l.depth = depth;
}

// The token is the depth itself, so null means nothing was held and RetakeAfterWait does nothing.
void* ReleaseForWait() {
  Lock& l = L();
  std::lock_guard<std::mutex> g(l.m);
  if (l.depth == 0 || l.owner != std::this_thread::get_id()) return nullptr;
  intptr_t depth = l.depth;
  l.depth = 0;
  l.owner = std::thread::id();
  l.freed.notify_one();
  return reinterpret_cast<void*>(depth);
}

void RetakeAfterWait(void* token) {
  int depth = (int)reinterpret_cast<intptr_t>(token);
  if (depth <= 0) return;
  std::unique_lock<std::mutex> g(L().m);
  TakeAt(g, depth);
}

const bool g_hooksSet = (QxvSetWaitHooks(ReleaseForWait, RetakeAfterWait), true);

}  // namespace

void LockManager() {
  (void)g_hooksSet;
  Lock& l = L();
  std::unique_lock<std::mutex> g(l.m);
  if (l.depth > 0 && l.owner == std::this_thread::get_id()) {
    ++l.depth;
    return;
  }
  TakeAt(g, 1);
}

void UnlockManager() {
  Lock& l = L();
  std::lock_guard<std::mutex> g(l.m);
  if (l.depth == 0 || l.owner != std::this_thread::get_id()) return;
  if (--l.depth == 0) {
    l.owner = std::thread::id();
    l.freed.notify_one();
  }
}

}  // namespace qxvu
