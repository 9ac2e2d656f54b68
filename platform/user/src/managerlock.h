// The one lock over the window manager. Windows belong to the thread that made them and each
// thread has its own message queue, but the tables behind them (windows, classes, timers,
// hooks, the script) are shared, so every call into the family holds this lock. It is
// recursive: a window procedure called under it may call the family again. A thread that waits
// on kernel objects or sleeps lets go of it for the length of the wait (qxvwaithooks.h).
#pragma once

namespace qxvu {

void LockManager();
void UnlockManager();

struct ManagerGuard {
  ManagerGuard() { LockManager(); }
  ~ManagerGuard() { UnlockManager(); }
  ManagerGuard(const ManagerGuard&) = delete;
  ManagerGuard& operator=(const ManagerGuard&) = delete;
};

}  // namespace qxvu

#define QXVU_LOCKED ::qxvu::ManagerGuard qxvuManagerGuard
