// Threads, suspension, exit codes, thread-local storage and sleeping.
#include "kobject.h"
#include "qxvwaithooks.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <semaphore.h>
#include <sched.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace qxv;

namespace {

struct ThreadObject : KernelObject {
  ThreadObject() : KernelObject(ObjectKind::Thread) { sem_init(&resume, 0, 0); }
  ~ThreadObject() override { sem_destroy(&resume); }
  LPTHREAD_START_ROUTINE start = nullptr;
  LPVOID parameter = nullptr;
  std::atomic<DWORD> tid{0};
  pthread_t pthread{};
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};  // changed under the kernel lock
  DWORD exitCode = STILL_ACTIVE;
  std::atomic<int> suspendCount{0};
  int priority = THREAD_PRIORITY_NORMAL;
  sem_t resume;  // posted by ResumeThread for a thread stopped in the suspend signal handler
  std::atomic<bool> parked{false};  // true while the thread waits in the suspend signal handler
  bool Waitable() const override { return true; }
  bool TryAcquire(DWORD, bool*) override { return finished; }
};

thread_local ThreadObject* t_self = nullptr;
thread_local DWORD t_tid = 0;
thread_local DWORD t_pendingExitCode = 0;

// A running thread is suspended by a signal whose handler waits until the suspend count is 0.
// sem_wait is safe in a signal handler; t_self was set when the thread started. Suspending and
// resuming take no lock, since the suspended thread may hold any lock of this layer.
int SuspendSignal() { return SIGRTMIN + 5; }

void WaitWhileSuspended(ThreadObject* self) {
  while (self && self->suspendCount.load() > 0) {
    if (sem_wait(&self->resume) != 0 && errno != EINTR) break;
  }
}

void OnSuspendSignal(int) {
  int saved = errno;
  if (t_self) t_self->parked.store(true);
  WaitWhileSuspended(t_self);
  if (t_self) t_self->parked.store(false);
  errno = saved;
}

// SuspendThread answers once the target has stopped, as callers that read the target's state
// right after the call expect; the wait is bounded in case the signal cannot be delivered.
void WaitUntilParked(ThreadObject* t) {
  for (int i = 0; i < 5000; ++i) {
    if (t->parked.load() || t->finished.load() || t->suspendCount.load() == 0) return;
    struct timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
  }
}

void InstallSuspendHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa = {};
    sa.sa_handler = OnSuspendSignal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SuspendSignal(), &sa, nullptr);
  });
}

// Ends a thread started by CreateThread: owned mutexes are abandoned and the exit code recorded.
// Runs on return and on ExitThread (pthread_exit unwinds through it).
struct FinishGuard {
  std::shared_ptr<ThreadObject> self;
  ~FinishGuard() {
    AbandonMutexesOfThisThread();
    std::lock_guard<std::mutex> lock(KernelLock());
    self->exitCode = t_pendingExitCode;
  }
};

// Marks the thread finished and wakes its waiters once the thread's other thread_local objects
// are gone: it is the first such object the thread makes, so the last one destroyed. A waiter
// that returns on the thread's end then finds nothing of the thread still running (the window
// layer drops a thread's message queue in a thread_local destructor; a process that ends right
// after such a wait would otherwise tear its queues down under that destructor).
struct FinishAtThreadExit {
  std::shared_ptr<ThreadObject> self;
  ~FinishAtThreadExit() {
    if (!self) return;
    std::lock_guard<std::mutex> lock(KernelLock());
    self->finished = true;
    KernelChanged().notify_all();
  }
};
thread_local FinishAtThreadExit t_finish;

void* Trampoline(void* arg) {
  std::unique_ptr<std::shared_ptr<ThreadObject>> holder(static_cast<std::shared_ptr<ThreadObject>*>(arg));
  t_finish.self = *holder;
  FinishGuard guard{*holder};
  ThreadObject* self = guard.self.get();
  t_self = self;
  self->tid = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> lock(KernelLock());
    KernelChanged().notify_all();  // the id is known now
  }
  self->started = true;
  WaitWhileSuspended(self);  // CREATE_SUSPENDED holds the thread here until ResumeThread
  t_pendingExitCode = self->start(self->parameter);
  return nullptr;
}

struct TlsSlot {
  bool used = false;
  uint64_t generation = 0;
};
constexpr DWORD kTlsSlots = 1088;
std::mutex g_tlsLock;
TlsSlot g_tls[kTlsSlots];
struct TlsValue {
  uint64_t generation;
  LPVOID value;
};
thread_local TlsValue t_tls[kTlsSlots];

void ResetThreadIdInChild() { t_tid = 0; }
[[maybe_unused]] const int g_forkHandler = pthread_atfork(nullptr, nullptr, ResetThreadIdInChild);

}  // namespace

DWORD qxv::CurrentThreadId() { return GetCurrentThreadId(); }
std::shared_ptr<KernelObject> qxv::CurrentThreadObject() {
  return t_self ? std::static_pointer_cast<KernelObject>(
                      std::shared_ptr<ThreadObject>(std::shared_ptr<ThreadObject>{}, t_self))
                : nullptr;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    LPDWORD threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  InstallSuspendHandler();
  auto t = std::make_shared<ThreadObject>();
  t->start = start;
  t->parameter = parameter;
  if (flags & CREATE_SUSPENDED) t->suspendCount = 1;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stackSize) pthread_attr_setstacksize(&attr, std::max<SIZE_T>(stackSize, PTHREAD_STACK_MIN));
  auto* arg = new std::shared_ptr<ThreadObject>(t);
  int rc = pthread_create(&t->pthread, &attr, Trampoline, arg);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete arg;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  {
    std::unique_lock<std::mutex> lock(KernelLock());
    KernelChanged().wait(lock, [&] { return t->tid.load() != 0; });
  }
  if (threadId) *threadId = t->tid;
  return InsertObject(t);
}

static std::shared_ptr<ThreadObject> ThreadOf(HANDLE h) {
  auto t = LookupAs<ThreadObject>(h, ObjectKind::Thread);
  if (!t) SetLastError(ERROR_INVALID_HANDLE);
  return t;
}

DWORD SuspendThread(HANDLE h) {
  auto t = ThreadOf(h);
  if (!t) return (DWORD)-1;
  if (t->finished) {
    SetLastError(ERROR_ACCESS_DENIED);
    return (DWORD)-1;
  }
  int previous = t->suspendCount.load();
  do {
    if (previous >= MAXIMUM_SUSPEND_COUNT) {
      SetLastError(ERROR_SIGNAL_REFUSED);
      return (DWORD)-1;
    }
  } while (!t->suspendCount.compare_exchange_weak(previous, previous + 1));
  if (previous == 0 && t->started) {
    if (t.get() == t_self) WaitWhileSuspended(t_self);
    else if (pthread_kill(t->pthread, SuspendSignal()) == 0) WaitUntilParked(t.get());
  }
  return (DWORD)previous;
}

DWORD ResumeThread(HANDLE h) {
  auto t = ThreadOf(h);
  if (!t) return (DWORD)-1;
  int previous = t->suspendCount.load();
  while (previous > 0 && !t->suspendCount.compare_exchange_weak(previous, previous - 1)) {
  }
  if (previous == 1) sem_post(&t->resume);
  return (DWORD)previous;
}

BOOL GetExitCodeThread(HANDLE h, LPDWORD code) {
  auto t = ThreadOf(h);
  if (!t || !code) {
    if (t) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(KernelLock());
  *code = t->finished ? t->exitCode : STILL_ACTIVE;
  return TRUE;
}

void ExitThread(DWORD exitCode) {
  t_pendingExitCode = exitCode;
  pthread_exit(nullptr);
}

BOOL SetThreadPriority(HANDLE h, int priority) {
  auto t = ThreadOf(h);
  if (!t) return FALSE;
  bool valid = (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) ||
               priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL;
  if (!valid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t->priority = priority;
  return TRUE;
}
int GetThreadPriority(HANDLE h) {
  if (h == GetCurrentThread() && !t_self) return THREAD_PRIORITY_NORMAL;
  auto t = ThreadOf(h);
  return t ? t->priority : THREAD_PRIORITY_ERROR_RETURN;
}
DWORD GetThreadId(HANDLE h) {
  if (h == GetCurrentThread()) return GetCurrentThreadId();
  auto t = ThreadOf(h);
  return t ? t->tid.load() : 0;
}

HANDLE GetCurrentThread(void) { return reinterpret_cast<HANDLE>((LONG_PTR)-2); }
HANDLE GetCurrentProcess(void) { return reinterpret_cast<HANDLE>((LONG_PTR)-1); }
DWORD GetCurrentThreadId(void) {
  if (!t_tid) t_tid = (DWORD)syscall(SYS_gettid);
  return t_tid;
}
DWORD GetCurrentProcessId(void) { return (DWORD)getpid(); }
void ExitProcess(UINT code) { exit((int)code); }

void Sleep(DWORD ms) {
  if (ms == 0) {
    sched_yield();
    return;
  }
  WaitWithoutLayerLock unlocked;  // a sleeping thread holds no window manager lock
  if (ms == INFINITE) {
    for (;;) pause();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
DWORD SleepEx(DWORD ms, BOOL) {
  Sleep(ms);
  return 0;
}
BOOL SwitchToThread(void) { return sched_yield() == 0; }

// A slot's generation changes when it is freed, so a value stored under an old allocation of
// the index reads back as null in every thread.
DWORD TlsAlloc(void) {
  std::lock_guard<std::mutex> lock(g_tlsLock);
  for (DWORD i = 0; i < kTlsSlots; ++i) {
    if (!g_tls[i].used) {
      g_tls[i].used = true;
      ++g_tls[i].generation;
      return i;
    }
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return TLS_OUT_OF_INDEXES;
}
BOOL TlsFree(DWORD i) {
  std::lock_guard<std::mutex> lock(g_tlsLock);
  if (i >= kTlsSlots || !g_tls[i].used) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  g_tls[i].used = false;
  ++g_tls[i].generation;
  return TRUE;
}
LPVOID TlsGetValue(DWORD i) {
  uint64_t gen;
  {
    std::lock_guard<std::mutex> lock(g_tlsLock);
    if (i >= kTlsSlots || !g_tls[i].used) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    gen = g_tls[i].generation;
  }
  SetLastError(ERROR_SUCCESS);
  return t_tls[i].generation == gen ? t_tls[i].value : nullptr;
}
BOOL TlsSetValue(DWORD i, LPVOID value) {
  std::lock_guard<std::mutex> lock(g_tlsLock);
  if (i >= kTlsSlots || !g_tls[i].used) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t_tls[i] = {g_tls[i].generation, value};
  return TRUE;
}
