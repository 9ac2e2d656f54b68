// The kernel object table behind HANDLE: events, mutexes, threads, files, file mappings and
// find searches.
// Internal to the base family.
#pragma once

#include "winbase.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace qxv {

enum class ObjectKind { Event, Mutex, Thread, File, Find, Process, FileMapping };

// Waitable objects change state only under KernelLock(); every change is announced with
// KernelChanged().notify_all().
struct KernelObject {
  explicit KernelObject(ObjectKind k) : kind(k) {}
  virtual ~KernelObject() = default;
  ObjectKind kind;
  virtual bool Waitable() const { return false; }
  // Takes the object for the calling thread when it is signalled (an auto-reset event is reset,
  // a mutex becomes owned). *abandoned reports a mutex whose previous owner ended holding it.
  virtual bool TryAcquire(DWORD, bool*) { return false; }
  // Gives back what TryAcquire took (used when a wait for all objects cannot complete).
  virtual void Undo(DWORD) {}
  // True when the object can change state without a notification (a mutex shared with other
  // processes), so waiters must look again from time to time.
  virtual bool NeedsPolling() const { return false; }
};

std::mutex& KernelLock();
std::condition_variable& KernelChanged();

HANDLE InsertObject(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupObject(HANDLE handle);
template <typename T>
std::shared_ptr<T> LookupAs(HANDLE handle, ObjectKind kind) {
  auto o = LookupObject(handle);
  if (!o || o->kind != kind) return nullptr;
  return std::static_pointer_cast<T>(o);
}
bool RemoveHandle(HANDLE handle);

// Thread helpers shared by sync.cpp and thread.cpp.
DWORD CurrentThreadId();
std::shared_ptr<KernelObject> CurrentThreadObject();  // for GetCurrentThread(); may be null
void AbandonMutexesOfThisThread();

// Host folder under the system root for this layer's own bookkeeping (lock files and the like).
std::string StateDir(const char* sub);

}  // namespace qxv
