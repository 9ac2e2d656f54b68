/*
 * Checks locks, atomic operations, events, mutexes, threads and thread-local slots against the
 * answers Windows gives. Contention comes from short-lived std::threads, from CreateThread where
 * the thread handle itself is tested, and from forked processes for named mutexes. State is mostly
 * observed through waits, with a zero timeout as a poll. A successful wait takes an auto-reset
 * event or a mutex, so the checks within a test depend on their order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "windows.h"

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_EQ(cs.RecursionCount, 2);
  EXPECT_EQ(cs.OwningThread, GetCurrentThreadId());
  BOOL otherGot = TRUE;
  // The try has to come from another thread, since the owner would simply enter a third time.
  // Joining at once makes otherGot safe to read.
  std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(otherGot);
  // Two enters need two leaves; after only one the section would still be owned and the next try
  // would fail.
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  std::thread([&] {
    otherGot = TryEnterCriticalSection(&cs);
    // Only the owner may leave, so the thread gives the section back itself; otherwise the workers
    // below would block for good.
    if (otherGot) LeaveCriticalSection(&cs);
  }).join();
  EXPECT_TRUE(otherGot);

  // A plain long on purpose: 4 threads times 10000 steps reach 40000 only if no two increments
  // overlap.
  long counter = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        EnterCriticalSection(&cs);
        ++counter;
        LeaveCriticalSection(&cs);
      }
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(counter, 40000);
  DeleteCriticalSection(&cs);
}

TEST(Interlocked, AnswersAsWindowsDoes) {
  // Increment and decrement answer the new value; exchange, compare-exchange and exchange-add
  // answer the old one. The compare-exchange takes the new value before the one to compare with.
  LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9);  // no match: unchanged
  EXPECT_EQ(v, 9);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 10), 1);
  EXPECT_EQ(v, 11);
}

TEST(Events, ManualAndAutoResetAndTimeouts) {
  // The second argument selects manual reset, the third the initial state: manual starts unset,
  // autoEv starts set.
  HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE autoEv = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  ASSERT_NE(manual, nullptr);
  EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_TIMEOUT);
  DWORD t0 = GetTickCount();
  EXPECT_EQ(WaitForSingleObject(manual, 50), (DWORD)WAIT_TIMEOUT);
  // Slightly under 50 to allow for the coarseness of the tick count. The unsigned difference stays
  // right even if the count wraps between the two readings.
  EXPECT_GE(GetTickCount() - t0, 45u);
  SetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays set
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), (DWORD)WAIT_TIMEOUT);  // reset by the wait

  HANDLE both[] = {manual, autoEv};
  std::thread setter([&] {
    Sleep(20);
    SetEvent(autoEv);
  });
  // manual was reset above, so only the setter can end this wait, and the answer carries index 1.
  // The wait also resets autoEv, which is why it is set again below.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 5000), WAIT_OBJECT_0 + 1);
  setter.join();
  // Waiting for all takes nothing unless everything is signalled.
  SetEvent(autoEv);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);  // still set after the failed wait-all
  SetEvent(autoEv);
  SetEvent(manual);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), (DWORD)WAIT_TIMEOUT);
  // The same handle twice is refused when waiting for all.
  HANDLE twice[] = {autoEv, autoEv};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

  // Both calls return a handle, so the last error is what tells a new object from an existing one.
  // The Local and Global prefixes lead to the same name here.
  HANDLE named = CreateEventW(nullptr, TRUE, FALSE, u"Local\\qxv-test-event");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  HANDLE again = CreateEventW(nullptr, FALSE, FALSE, u"Global\\qxv-test-event");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  SetEvent(again);
  EXPECT_EQ(WaitForSingleObject(named, 0), WAIT_OBJECT_0);  // one object behind both
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"qxv-test-event"), nullptr);  // the name is taken by an event
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);

  // named and again are separate handles to one object, so each needs its own close.
  for (HANDLE h : {manual, autoEv, named, again}) EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(manual));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForMultipleObjects(0, both, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(Mutexes, OwnershipRecursionAndAbandonment) {
  // Created as owned, which counts as the first hold; the wait below makes it two, so the third
  // release fails.
  HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // recursive for the owner
  DWORD other = 0;
  std::thread([&] {
    other = WaitForSingleObject(m, 10);
    // Clears the error first so that ERROR_NOT_OWNER can only come from the release. Bit 0x10000
    // then carries that result beside the wait's answer in one variable.
    SetLastError(0);
    ReleaseMutex(m);
    other |= GetLastError() == ERROR_NOT_OWNER ? 0x10000 : 0;
  }).join();
  EXPECT_EQ(other, (DWORD)WAIT_TIMEOUT | 0x10000);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));

  // A thread that ends holding the mutex abandons it; the next owner is told once.
  std::thread([&] { WaitForSingleObject(m, 0); }).join();
  // An abandoned answer still hands over ownership, so it must be released like a normal one.
  EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  ReleaseMutex(m);
  CloseHandle(m);
}

// Runs fn in a child process and answers its exit status.
template <typename Fn>
static int InChild(Fn fn) {
  pid_t pid = fork();
  // _exit ends the child without running the exit handlers and static destructors it copied from
  // the test program.
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, which matches neither 0 nor 1 from the callbacks.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Mutexes, NamedMutexIsSharedWithOtherProcesses) {
  const WCHAR* name = u"Global\\QXV_TEST_MUTEX";
  HANDLE m = CreateMutexW(nullptr, FALSE, name);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  // Held here: another process cannot take it.
  EXPECT_EQ(InChild([&] {
              // The child opens the mutex by name rather than using the inherited m, so the name
              // is what connects the two processes.
              HANDLE c = CreateMutexW(nullptr, FALSE, name);
              return c && WaitForSingleObject(c, 30) == WAIT_TIMEOUT ? 0 : 1;
            }),
            0);
  ReleaseMutex(m);
  // Released: the other process takes it, and ends while still holding it.
  EXPECT_EQ(InChild([&] {
              HANDLE c = CreateMutexW(nullptr, FALSE, name);
              return c && WaitForSingleObject(c, 1000) == WAIT_OBJECT_0 ? 0 : 1;
            }),
            0);
  EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);
  ReleaseMutex(m);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  ReleaseMutex(m);
  CloseHandle(m);
}

// Counts until the test stores a negative number: after -1000000 the next step gives -999999,
// still below zero, and the thread leaves with 42. The upper bound ends a thread nobody stops,
// with 7 to tell the two apart.
static DWORD WINAPI CountUp(LPVOID p) {
  auto* n = static_cast<std::atomic<int>*>(p);
  for (;;) {
    if (++*n >= 1000000000) return 7;
    if (n->load() < 0) ExitThread(42);
  }
}

static DWORD WINAPI ReturnParameter(LPVOID p) { return (DWORD)(uintptr_t)p; }

TEST(Threads, StartSuspendedResumeExitCodes) {
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, ReturnParameter, (LPVOID)(uintptr_t)99, CREATE_SUSPENDED, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(GetThreadId(t), id);
  EXPECT_NE(id, GetCurrentThreadId());
  DWORD code = 0;
  EXPECT_EQ(WaitForSingleObject(t, 30), (DWORD)WAIT_TIMEOUT);  // suspended: not run
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_FALSE(SetThreadPriority(t, 7));
  // Resume and suspend answer the suspend count before the call, so 1 means the thread now runs.
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 99u);
  CloseHandle(t);

  // A running thread is suspended and resumed; ExitThread sets the exit code.
  std::atomic<int> n{0};
  HANDLE r = CreateThread(nullptr, 0, CountUp, &n, 0, nullptr);
  while (n.load() == 0) Sleep(0);
  EXPECT_EQ(SuspendThread(r), 0u);
  EXPECT_EQ(SuspendThread(r), 1u);
  // Gives the suspension time to take hold before the sample; the second pause would then reveal
  // any further counting.
  Sleep(20);
  int frozen = n.load();
  Sleep(30);
  EXPECT_EQ(n.load(), frozen);
  EXPECT_EQ(ResumeThread(r), 2u);
  EXPECT_EQ(ResumeThread(r), 1u);
  // Two suspends need two resumes; the third finds a running thread and answers 0.
  EXPECT_EQ(ResumeThread(r), 0u);
  // Running again: it counts on as soon as it is scheduled, which a loaded machine may delay.
  for (int i = 0; i < 5000 && n.load() == frozen; ++i) Sleep(1);
  EXPECT_GT(n.load(), frozen);
  n = -1000000;
  EXPECT_EQ(WaitForSingleObject(r, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(r, &code));
  EXPECT_EQ(code, 42u);
  CloseHandle(r);
}

// A thread_local object whose destructor takes its time, as a thread's message queue going away.
struct SlowThreadExit {
  std::atomic<bool>* done = nullptr;
  ~SlowThreadExit() {
    // Does nothing in a thread that never set done.
    if (!done) return;
    Sleep(50);
    done->store(true);
  }
};
thread_local SlowThreadExit t_slowExit;

static DWORD WINAPI LeaveSlowly(LPVOID p) {
  t_slowExit.done = static_cast<std::atomic<bool>*>(p);
  return 5;
}
static DWORD WINAPI ExitSlowly(LPVOID p) {
  t_slowExit.done = static_cast<std::atomic<bool>*>(p);
  ExitThread(6);
}

TEST(Threads, AWaitOnTheThreadReturnsOnlyAfterItsThreadLocalObjectsAreGone) {
  // Covers both ways a thread can end, by returning and by ExitThread; thread-local destructors
  // must run in each.
  for (LPTHREAD_START_ROUTINE start : {LeaveSlowly, ExitSlowly}) {
    std::atomic<bool> done{false};
    HANDLE t = CreateThread(nullptr, 0, start, &done, 0, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
    // The flag is set only after the destructor's 50 ms sleep, so a wait that returned early would
    // find it false. It lives on this stack, so a later store would also hit a dead variable.
    EXPECT_TRUE(done.load());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, start == LeaveSlowly ? 5u : 6u);
    CloseHandle(t);
  }
}

TEST(ThreadLocalStorage, PerThreadAndClearedByFree) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  int mine = 1, theirs = 2;
  TlsSetValue(slot, &mine);
  // Starts non-null, so a null afterwards must have come from the new thread's empty slot.
  void* seen = &mine;
  std::thread([&] {
    seen = TlsGetValue(slot);
    TlsSetValue(slot, &theirs);
  }).join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(TlsGetValue(slot), &mine);
  // A null can be a stored value or a failure, so a successful read sets the last error to
  // success.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  EXPECT_TRUE(TlsFree(slot));
  EXPECT_FALSE(TlsFree(slot));
  DWORD again = TlsAlloc();
  EXPECT_EQ(TlsGetValue(again), nullptr);  // nothing left over from the freed slot
  TlsFree(again);
}
