/*
 * Keeps one zero-filled SheetSession per owner pointer in a single map, with a mutex around each
 * lookup; ReleaseSheetSession destroys the session only when both open flags are clear, and
 * pointers from SheetSessionOf must not be used after that.
 */
#include "sheetsession.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

std::mutex& SessionsLock() {
  static std::mutex m;
  return m;
}

std::map<const void*, std::unique_ptr<SheetSession>>& Sessions() {
  static std::map<const void*, std::unique_ptr<SheetSession>> sessions;
  return sessions;
}

}  // namespace

SheetSession* SheetSessionOf(const void* owner) {
  std::lock_guard<std::mutex> lock(SessionsLock());
  std::unique_ptr<SheetSession>& s = Sessions()[owner];
  if (!s) s.reset(new SheetSession());  // value-initialised: every record starts zero-filled
  return s.get();
}

void ReleaseSheetSession(const void* owner) {
  std::lock_guard<std::mutex> lock(SessionsLock());
  auto it = Sessions().find(owner);
  if (it == Sessions().end() || it->second->documentOpen || it->second->printerOpen) return;
  Sessions().erase(it);
}
