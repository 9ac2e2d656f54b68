/*
 * Maps HANDLE values to shared kernel objects in one table with a lock of its own, separate from
 * the lock for object states. Lookups hand out shared references, so an object in use outlives the
 * closing of its handle. The public calls at the end refuse find searches and the current-thread
 * handle.
 */
#include "kobject.h"
#include "winhandle.h"

#include "qxvroot.h"

#include <atomic>
#include <filesystem>
#include <unordered_map>

namespace qxv {
namespace {

std::mutex g_tableLock;
std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> g_table;
// Handle values are multiples of 4 and never reused, so a stale handle fails instead of
// reaching a newer object.
uintptr_t g_next = 0x10000;

}  // namespace

std::mutex& KernelLock() {
  // Created on first use, so it also works during the construction of other static objects.
  static std::mutex m;
  return m;
}
std::condition_variable& KernelChanged() {
  static std::condition_variable cv;
  return cv;
}

HANDLE InsertObject(std::shared_ptr<KernelObject> object) {
  std::lock_guard<std::mutex> lock(g_tableLock);
  g_next += 4;
  g_table[g_next] = std::move(object);
  return reinterpret_cast<HANDLE>(g_next);
}

std::shared_ptr<KernelObject> LookupObject(HANDLE handle) {
  if (handle == GetCurrentThread()) return CurrentThreadObject();
  std::lock_guard<std::mutex> lock(g_tableLock);
  auto it = g_table.find(reinterpret_cast<uintptr_t>(handle));
  return it == g_table.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> dying;  // destroyed outside the table lock
  // Declared after dying and therefore released first; a destructor that used the table would
  // otherwise deadlock.
  std::lock_guard<std::mutex> lock(g_tableLock);
  auto it = g_table.find(reinterpret_cast<uintptr_t>(handle));
  if (it == g_table.end()) return false;
  dying = std::move(it->second);
  g_table.erase(it);
  return true;
}

std::string StateDir(const char* sub) {
  std::string dir = QxvRootDir() + "/.qxv/" + sub;
  // The error is dropped: the path is returned even when the folder could not be created.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

}  // namespace qxv

BOOL GetHandleInformation(HANDLE object, LPDWORD flags) {
  auto o = qxv::LookupObject(object);
  if (!o || o->kind == qxv::ObjectKind::Find || object == GetCurrentThread()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (flags) *flags = 0;
  return TRUE;
}

BOOL CloseHandle(HANDLE object) {
  auto o = qxv::LookupObject(object);
  if (!o || o->kind == qxv::ObjectKind::Find || object == GetCurrentThread() || !qxv::RemoveHandle(object)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
