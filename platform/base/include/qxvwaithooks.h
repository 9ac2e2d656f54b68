// A layer above the kernel objects that keeps a lock of its own while its callers run (the
// window manager) lets go of it while a thread waits on kernel objects or sleeps, and takes it
// back when the wait ends, so that another thread can use the layer meanwhile.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// release answers what retake needs to restore the lock as it was (null when the thread held none).
typedef void* (*QxvReleaseForWait)(void);
typedef void (*QxvRetakeAfterWait)(void* token);

void QxvSetWaitHooks(QxvReleaseForWait release, QxvRetakeAfterWait retake);

#ifdef __cplusplus
}

namespace qxv {
// Lets go of the layer's lock for the life of the object (waits and sleeps that may block).
class WaitWithoutLayerLock {
 public:
  WaitWithoutLayerLock();
  ~WaitWithoutLayerLock();
  WaitWithoutLayerLock(const WaitWithoutLayerLock&) = delete;
  WaitWithoutLayerLock& operator=(const WaitWithoutLayerLock&) = delete;

 private:
  void* token_ = nullptr;
  bool released_ = false;
};
}  // namespace qxv
#endif
