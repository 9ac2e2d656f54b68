// Calls into QXVDLINK: each one under the process-wide device-link lock, held for that call only.
#pragma once

#include "vxlkbind.h"

class VxlkLockHold {
 public:
  VxlkLockHold() : lock_(VxlkLock()) { if (lock_) EnterCriticalSection(lock_); }
  ~VxlkLockHold() { if (lock_) LeaveCriticalSection(lock_); }
  VxlkLockHold(const VxlkLockHold&) = delete;
  VxlkLockHold& operator=(const VxlkLockHold&) = delete;

 private:
  CRITICAL_SECTION* lock_;
};

template <typename Proc, typename... Args>
auto CallVxlk(FARPROC entry, Args... args) {
  VxlkLockHold hold;
  return reinterpret_cast<Proc>(entry)(args...);
}
