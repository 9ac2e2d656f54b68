// Critical sections, events, mutexes and the waits on kernel objects.
#include "kobject.h"
#include "qxvwaithooks.h"
#include "wstr.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

using namespace qxv;

// ---- critical sections -------------------------------------------------------------------

static_assert(sizeof(pthread_mutex_t) <= sizeof(((CRITICAL_SECTION*)nullptr)->Storage), "storage fits");

// The mutex lives inside the caller's Storage bytes, so a section must stay at one address from
// initialization until DeleteCriticalSection.
static pthread_mutex_t* CsMutex(LPCRITICAL_SECTION cs) { return reinterpret_cast<pthread_mutex_t*>(cs->Storage); }

void InitializeCriticalSection(LPCRITICAL_SECTION cs) { InitializeCriticalSectionEx(cs, 0, 0); }
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin) { return InitializeCriticalSectionEx(cs, spin, 0); }
// Both other initializers end here. The spin count is only stored; entering never reads it.
BOOL InitializeCriticalSectionEx(LPCRITICAL_SECTION cs, DWORD spin, DWORD) {
  cs->OwningThread = 0;
  cs->RecursionCount = 0;
  cs->SpinCount = spin;
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // The owner may enter again without blocking, which a mutex of the normal type would turn into a
  // deadlock with itself.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(CsMutex(cs), &attr);
  pthread_mutexattr_destroy(&attr);
  return TRUE;
}
void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  pthread_mutex_lock(CsMutex(cs));
  // Owner and count are written only while the mutex is held, so the mutex itself guards them.
  cs->OwningThread = CurrentThreadId();
  ++cs->RecursionCount;
}
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (pthread_mutex_trylock(CsMutex(cs)) != 0) return FALSE;
  cs->OwningThread = CurrentThreadId();
  ++cs->RecursionCount;
  return TRUE;
}
void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs->OwningThread != CurrentThreadId() || cs->RecursionCount <= 0) return;  // not ours: ignored
  // Cleared before the unlock, since the next owner may write its own id as soon as the mutex is
  // free. After two enters the count goes 2, 1, 0, and only the second leave clears the owner.
  if (--cs->RecursionCount == 0) cs->OwningThread = 0;
  pthread_mutex_unlock(CsMutex(cs));
}
void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  pthread_mutex_destroy(CsMutex(cs));
  cs->OwningThread = 0;
  cs->RecursionCount = 0;
}

// ---- events and mutexes ------------------------------------------------------------------

namespace {

// State is read and changed under the kernel lock. A manual-reset event stays signaled through any
// number of waits; an auto-reset one is used up by the first wait that takes it.
struct EventObject : KernelObject {
  EventObject(bool manual, bool set) : KernelObject(ObjectKind::Event), manual(manual), signaled(set) {}
  bool manual;
  bool signaled;
  bool Waitable() const override { return true; }
  bool TryAcquire(DWORD, bool*) override {
    if (!signaled) return false;
    if (!manual) signaled = false;
    return true;
  }
  // Gives back a signal taken by a wait-all that could not get its other objects. A manual-reset
  // event lost nothing in TryAcquire, so there is nothing to restore.
  void Undo(DWORD) override {
    if (!manual) signaled = true;
  }
};

struct MutexObject;
// The mutexes the calling thread owns; abandoned when the thread ends.
struct OwnedMutexes {
  // One entry per owned mutex, however deep its recursion. The shared pointer keeps the mutex
  // alive while it is owned.
  std::vector<std::shared_ptr<MutexObject>> list;
  ~OwnedMutexes();
};
thread_local OwnedMutexes t_owned;

// Ownership has two levels: owner and count among the threads of this process, and for named
// mutexes a lock on a file among processes. A count above 0 means owned, and the file lock is then
// held too.
struct MutexObject : KernelObject, std::enable_shared_from_this<MutexObject> {
  MutexObject() : KernelObject(ObjectKind::Mutex) {}
  ~MutexObject() override {
    if (fd >= 0) close(fd);
  }
  DWORD owner = 0;
  unsigned count = 0;
  // Set when an owner ended without releasing; the next thread to take the mutex reports and
  // clears it.
  bool abandoned = false;
  // Whether the current ownership began with an abandoned mutex, kept so that Undo can put the
  // mark back.
  bool lastAbandoned = false;
  int fd = -1;  // lock file shared with other processes (named mutexes)
  std::string path;
  bool fileLocked = false;

  bool Waitable() const override { return true; }
  // A release in another process cannot signal this process's condition variable, so waits on a
  // file-backed mutex must look again at intervals.
  bool NeedsPolling() const override { return fd >= 0; }

  // The first byte of the lock file is '1' while an owner holds it; finding '1' on taking the
  // lock means the previous owner's process ended without releasing it.
  bool LockFile(bool* wasAbandoned) {
    // Must not block: the caller holds the kernel lock, and waiting here would stall every other
    // user of it.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
    // A newly created file is empty, so the read returns 0 bytes and does not count as abandoned.
    char c = 0;
    *wasAbandoned = pread(fd, &c, 1, 0) == 1 && c == '1';
    c = '1';
    (void)!pwrite(fd, &c, 1, 0);
    fileLocked = true;
    return true;
  }
  void UnlockFile(bool markAbandoned) {
    if (!fileLocked) return;
    // The byte is written before the lock is dropped; afterwards it could overwrite the '1' of the
    // next owner. Leaving '1' tells that owner the mutex was abandoned.
    char c = markAbandoned ? '1' : '0';
    (void)!pwrite(fd, &c, 1, 0);
    flock(fd, LOCK_UN);
    fileLocked = false;
  }

  bool TryAcquire(DWORD tid, bool* ab) override {
    if (count && owner == tid) {
      ++count;
      return true;
    }
    if (count) return false;
    bool fileAbandoned = false;
    // Failing here leaves owner and count untouched, so the mutex still looks free to the next
    // attempt.
    if (fd >= 0 && !LockFile(&fileAbandoned)) return false;
    owner = tid;
    count = 1;
    lastAbandoned = abandoned || fileAbandoned;
    // Only ever set, never cleared, because a wait-all passes one flag through all its objects.
    if (ab && lastAbandoned) *ab = true;
    abandoned = false;
    t_owned.list.push_back(shared_from_this());
    return true;
  }
  // Must run on the owning thread with count above 0: count is unsigned and would wrap, and the
  // search covers only this thread's list. Callers need a reference of their own, as erasing the
  // entry may drop another.
  void ReleaseOne(bool markAbandoned) {
    if (--count) return;
    owner = 0;
    UnlockFile(markAbandoned);
    for (auto it = t_owned.list.begin(); it != t_owned.list.end(); ++it) {
      if (it->get() == this) {
        t_owned.list.erase(it);
        break;
      }
    }
  }
  void Undo(DWORD) override {
    // With count 1 this undoes the first acquisition, so the abandoned mark returns to both the
    // object and the file. With a higher count only a repeated acquisition is undone.
    bool wasAbandoned = lastAbandoned && count == 1;
    ReleaseOne(wasAbandoned);
    if (wasAbandoned) abandoned = true;
  }
};

// Covers threads that did not go through CreateThread; for the others FinishGuard has already
// emptied the list.
OwnedMutexes::~OwnedMutexes() { AbandonMutexesOfThisThread(); }

// Named objects of this process: one object per name.
std::unordered_map<std::u16string, std::weak_ptr<KernelObject>> g_names;

// "Global\Foo", "Local\Foo" and "Foo" all give the key "Foo". At most one prefix is removed, and
// case matters.
std::u16string ObjectName(LPCWSTR name) {
  std::u16string n = name;
  for (const char16_t* prefix : {u"Global\\", u"Local\\"}) {
    size_t len = wcslen(prefix);
    if (n.compare(0, len, prefix) == 0) return n.substr(len);
  }
  return n;
}

// Lock file of a named mutex: the name with every byte outside [A-Za-z0-9._-] written as %XX.
std::string LockFilePath(const std::u16string& name) {
  std::string utf8 = Utf16ToUtf8(name), file;
  static const char hex[] = "0123456789ABCDEF";
  for (unsigned char c : utf8) {
    if (isalnum(c) || c == '.' || c == '_' || c == '-') {
      file.push_back((char)c);
    } else {
      // The high half of the byte comes first: a space, 0x20, becomes "%20", so "a b" gives
      // "a%20b".
      file.push_back('%');
      file.push_back(hex[c >> 4]);
      file.push_back(hex[c & 15]);
    }
  }
  // An empty name, as left by "Global\" alone, gives "%", and ".x" gives "%.x". Neither can clash
  // with an escaped name, where two hex digits follow each '%'.
  if (file.empty() || file[0] == '.') file = "%" + file;
  return StateDir("mutex") + "/" + file + ".lock";
}

// Finds or creates a named object under the kernel lock. Answers the object and whether it
// existed; a name taken by another kind answers null with ERROR_INVALID_HANDLE.
template <typename T, typename Make>
std::shared_ptr<T> NamedObject(LPCWSTR name, ObjectKind kind, bool* existed, Make make) {
  *existed = false;
  // Unnamed objects never enter the table, so each call makes a new one.
  if (!name || !*name) return make();
  std::u16string key = ObjectName(name);
  auto it = g_names.find(key);
  if (it != g_names.end()) {
    // An entry whose object is gone counts as absent and is overwritten below.
    if (auto o = it->second.lock()) {
      if (o->kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      *existed = true;
      return std::static_pointer_cast<T>(o);
    }
  }
  auto o = make();
  // Held weakly, so the table does not keep the object alive. A failed creation is not recorded.
  if (o) g_names[key] = o;
  return o;
}

// Call with the kernel lock held. Unlike NamedObject it never creates, and it reports a missing or
// expired name as ERROR_FILE_NOT_FOUND.
template <typename T>
std::shared_ptr<T> OpenNamed(LPCWSTR name, ObjectKind kind) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto it = g_names.find(ObjectName(name));
  std::shared_ptr<KernelObject> o = it == g_names.end() ? nullptr : it->second.lock();
  if (!o) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (o->kind != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::static_pointer_cast<T>(o);
}

// A forked child is another process: the mutexes its parent's threads own are not its own, and
// its lock files need open file descriptions of their own, or the child would share the
// parent's locks.
void ForkPrepare() { KernelLock().lock(); }
void ForkParent() { KernelLock().unlock(); }
// The kernel lock was taken before the fork, so the child sees the objects in a consistent state
// and must release its copy of the lock at the end.
void ForkChild() {
  t_owned.list.clear();
  for (auto& [name, weak] : g_names) {
    auto o = weak.lock();
    if (!o || o->kind != ObjectKind::Mutex) continue;
    auto* m = static_cast<MutexObject*>(o.get());
    m->owner = 0;
    m->count = 0;
    // Only the flag is reset. Calling UnlockFile would unlock the file description shared with the
    // parent and so drop the parent's lock.
    m->fileLocked = false;
    if (m->fd >= 0) {
      close(m->fd);
      m->fd = open(m->path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    }
  }
  KernelLock().unlock();
}
[[maybe_unused]] const int g_forkHandlers = pthread_atfork(ForkPrepare, ForkParent, ForkChild);

}  // namespace

void qxv::AbandonMutexesOfThisThread() {
  // The kernel lock is not recursive, so callers must not hold it.
  std::lock_guard<std::mutex> lock(KernelLock());
  auto list = std::move(t_owned.list);
  t_owned.list.clear();
  for (auto& m : list) {
    m->owner = 0;
    m->count = 0;
    m->abandoned = true;
    m->UnlockFile(true);
  }
  KernelChanged().notify_all();
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  std::lock_guard<std::mutex> lock(KernelLock());
  bool existed;
  auto e = NamedObject<EventObject>(name, ObjectKind::Event, &existed,
                                    [&] { return std::make_shared<EventObject>(manualReset, initialState); });
  if (!e) return nullptr;
  // Set on success too, which is how a caller tells a new event from an existing one, whose state
  // and reset mode stay as they were.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return InsertObject(e);
}
HANDLE CreateEventExW(LPSECURITY_ATTRIBUTES sa, LPCWSTR name, DWORD flags, DWORD) {
  return CreateEventW(sa, (flags & CREATE_EVENT_MANUAL_RESET) != 0, (flags & CREATE_EVENT_INITIAL_SET) != 0, name);
}
HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) {
  std::lock_guard<std::mutex> lock(KernelLock());
  auto e = OpenNamed<EventObject>(name, ObjectKind::Event);
  return e ? InsertObject(e) : nullptr;
}

static BOOL ChangeEvent(HANDLE h, bool set) {
  auto e = LookupAs<EventObject>(h, ObjectKind::Event);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(KernelLock());
  e->signaled = set;
  // All waits share one condition variable, so all are woken to test their own objects. An
  // auto-reset event still releases only one, as its TryAcquire clears the signal.
  if (set) KernelChanged().notify_all();
  return TRUE;
}
BOOL SetEvent(HANDLE h) { return ChangeEvent(h, true); }
BOOL ResetEvent(HANDLE h) { return ChangeEvent(h, false); }

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  std::unique_lock<std::mutex> lock(KernelLock());
  bool existed;
  auto m = NamedObject<MutexObject>(name, ObjectKind::Mutex, &existed, [&]() -> std::shared_ptr<MutexObject> {
    auto made = std::make_shared<MutexObject>();
    if (name && *name) {
      made->path = LockFilePath(ObjectName(name));
      // O_CLOEXEC keeps a program started by exec from inheriting the description and holding the
      // lock on.
      made->fd = open(made->path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      if (made->fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
      }
    }
    return made;
  });
  if (!m) return nullptr;
  // The creator of a new mutex may take it at once; an existing one is never taken by creating it.
  if (initialOwner && !existed) m->TryAcquire(CurrentThreadId(), nullptr);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return InsertObject(m);
}
HANDLE CreateMutexExW(LPSECURITY_ATTRIBUTES sa, LPCWSTR name, DWORD flags, DWORD) {
  return CreateMutexW(sa, (flags & CREATE_MUTEX_INITIAL_OWNER) != 0, name);
}
HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
  std::lock_guard<std::mutex> lock(KernelLock());
  auto m = OpenNamed<MutexObject>(name, ObjectKind::Mutex);
  return m ? InsertObject(m) : nullptr;
}
BOOL ReleaseMutex(HANDLE h) {
  auto m = LookupAs<MutexObject>(h, ObjectKind::Mutex);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(KernelLock());
  if (!m->count || m->owner != CurrentThreadId()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  m->ReleaseOne(false);
  KernelChanged().notify_all();
  return TRUE;
}

// ---- waits -------------------------------------------------------------------------------

namespace {
std::atomic<QxvReleaseForWait> g_releaseForWait{nullptr};
std::atomic<QxvRetakeAfterWait> g_retakeAfterWait{nullptr};
}  // namespace

void QxvSetWaitHooks(QxvReleaseForWait release, QxvRetakeAfterWait retake) {
  // The retake hook is stored first, so a wait that sees a newly installed release hook also finds
  // its partner.
  g_retakeAfterWait = retake;
  g_releaseForWait = release;
}

namespace qxv {
WaitWithoutLayerLock::WaitWithoutLayerLock() {
  if (QxvReleaseForWait release = g_releaseForWait.load()) {
    token_ = release();
    // Remembers that the release hook ran, so the destructor does not retake a lock that was never
    // let go.
    released_ = true;
  }
}
WaitWithoutLayerLock::~WaitWithoutLayerLock() {
  if (!released_) return;
  if (QxvRetakeAfterWait retake = g_retakeAfterWait.load()) retake(token_);
}
}  // namespace qxv

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // These references keep the objects alive through the wait, even if another thread closes a
  // handle.
  std::vector<std::shared_ptr<KernelObject>> objs;
  bool polling = false;
  for (DWORD i = 0; i < count; ++i) {
    auto o = LookupObject(handles[i]);
    if (!o || !o->Waitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    polling |= o->NeedsPolling();
    for (const auto& seen : objs) {
      if (waitAll && seen == o) {  // one object twice cannot be waited for as two
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
      }
    }
    objs.push_back(std::move(o));
  }
  DWORD tid = CurrentThreadId();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // A wait that may block lets go of the window manager's lock first (taken back on return).
  std::optional<WaitWithoutLayerLock> unlocked;
  // Emplaced before the kernel lock is taken, so on return the kernel lock is released first and
  // the layer lock retaken after it, never while holding it.
  if (ms != 0) unlocked.emplace();
  std::unique_lock<std::mutex> lock(KernelLock());
  for (;;) {
    if (waitAll) {
      bool abandoned = false;
      // All or nothing, within one hold of the kernel lock. If objects 0 and 1 are taken and 2
      // fails, got is 2, and 1 and then 0 are undone before any other thread can look.
      DWORD got = 0;
      while (got < count && objs[got]->TryAcquire(tid, &abandoned)) ++got;
      if (got == count) return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
      while (got--) objs[got]->Undo(tid);
    } else {
      // The lowest available index wins; an abandoned mutex at index 2 gives WAIT_ABANDONED_0 + 2.
      for (DWORD i = 0; i < count; ++i) {
        bool abandoned = false;
        if (objs[i]->TryAcquire(tid, &abandoned)) return (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
      }
    }
    // Tested after the attempt, so a timeout of 0 still takes an object that is ready.
    if (ms == 0) return WAIT_TIMEOUT;
    auto now = std::chrono::steady_clock::now();
    if (ms != INFINITE && now >= deadline) return WAIT_TIMEOUT;
    auto until = ms == INFINITE ? now + std::chrono::hours(1) : deadline;
    // Limits each sleep to 2 ms when a file lock is involved; otherwise the thread sleeps until
    // notified or until the deadline.
    if (polling) until = std::min(until, now + std::chrono::milliseconds(2));
    KernelChanged().wait_until(lock, until);
  }
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) { return WaitForMultipleObjects(1, &h, FALSE, ms); }
