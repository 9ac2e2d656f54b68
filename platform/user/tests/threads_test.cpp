// Windows of several threads: each window belongs to the thread that made it, each thread has
// its own queue, one lock is held over every call, and a thread waiting on kernel objects or in
// MsgWaitForMultipleObjects gives the lock up so the other threads go on.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "msgwait.h"
#include "windows.h"

namespace {

constexpr UINT kPing = WM_USER + 40;
constexpr UINT kWaitInside = WM_USER + 41;

std::atomic<int> g_pings{0};
std::atomic<DWORD> g_pingThread{0};
HANDLE g_insideEvent = nullptr;
HANDLE g_insideDone = nullptr;

LRESULT CALLBACK ThreadsProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kPing) {
    ++g_pings;
    g_pingThread = GetCurrentThreadId();
    return 0;
  }
  if (m == kWaitInside) {
    // A procedure (running under the manager's lock) that waits for another thread which
    // needs the window manager to signal it.
    SetEvent(g_insideEvent);
    return WaitForSingleObject(g_insideDone, 10000) == WAIT_OBJECT_0 ? 1 : 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

void RegisterThreadsClass() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = ThreadsProc;
  wc.lpszClassName = u"ThreadsTest";
  wc.style = CS_GLOBALCLASS;
  ASSERT_NE(RegisterClassExW(&wc), 0);
}

HWND MakeWindow(const char16_t* text) {
  return CreateWindowExW(0, u"ThreadsTest", text, WS_OVERLAPPED, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
}

// Drains the calling thread's queue.
void Drain() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

TEST(WindowThreads, APostedMessageWaitsInItsWindowsThreadAndWakesIt) {
  RegisterThreadsClass();
  g_pings = 0;
  HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<HWND> window{nullptr};
  std::atomic<DWORD> workerId{0};
  std::vector<DWORD> wakes;
  std::thread worker([&] {
    workerId = GetCurrentThreadId();
    window = MakeWindow(u"worker");
    SetEvent(made);
    for (;;) {
      DWORD r = MsgWaitForMultipleObjects(1, &quit, FALSE, 10000, QS_ALLINPUT);
      wakes.push_back(r);
      if (r != WAIT_OBJECT_0 + 1) break;
      Drain();
    }
    DestroyWindow(window);
  });
  ASSERT_EQ(WaitForSingleObject(made, 10000), WAIT_OBJECT_0);
  ASSERT_NE(window.load(), nullptr);
  EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), workerId.load());
  EXPECT_NE(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
  // The worker may still be painting its new window; wait until it sleeps with nothing to do.
  ASSERT_TRUE(PostMessageW(window, kPing, 0, 0));
  // The message is not in this thread's queue.
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, window, kPing, kPing, PM_NOREMOVE));
  for (int i = 0; i < 1000 && g_pings == 0; ++i) Sleep(2);
  EXPECT_EQ(g_pings.load(), 1);
  EXPECT_EQ(g_pingThread.load(), workerId.load());
  SetEvent(quit);
  worker.join();
  ASSERT_FALSE(wakes.empty());
  EXPECT_EQ(wakes.back(), WAIT_OBJECT_0);  // the event ended the last wait, no timeout
  for (DWORD r : wakes) EXPECT_NE(r, (DWORD)WAIT_TIMEOUT);
  EXPECT_FALSE(IsWindow(window));
  CloseHandle(made);
  CloseHandle(quit);
}

TEST(WindowThreads, MsgWaitAnswersObjectsInputAndTimeouts) {
  RegisterThreadsClass();
  HWND own = MakeWindow(u"own");
  Drain();
  HANDLE events[2] = {CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, 20, QS_ALLINPUT), (DWORD)WAIT_TIMEOUT);
  SetEvent(events[1]);
  EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, 20, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  ResetEvent(events[1]);
  // Input already waiting in the thread's queue ends the wait at once, before the objects.
  PostMessageW(own, kPing, 0, 0);
  SetEvent(events[0]);
  EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 2);
  Drain();
  EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT), (DWORD)WAIT_TIMEOUT);
  HANDLE bad = reinterpret_cast<HANDLE>(0x7777);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &bad, FALSE, 10, QS_ALLINPUT), WAIT_FAILED);
  // A thread message posted from elsewhere wakes the thread too.
  const DWORD me = GetCurrentThreadId();
  std::thread poster([me] { PostThreadMessageW(me, kPing, 7, 0); });
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_ALLINPUT), WAIT_OBJECT_0);
  poster.join();
  ASSERT_TRUE(PeekMessageW(nullptr, nullptr, kPing, kPing, PM_NOREMOVE));
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, nullptr, kPing, kPing, PM_REMOVE));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.wParam, 7u);
  DestroyWindow(own);
  CloseHandle(events[0]);
  CloseHandle(events[1]);
}

// A procedure that waits while it runs under the lock does not shut the other threads out.
TEST(WindowThreads, AWaitInsideAProcedureLetsAnotherThreadUseTheManager) {
  RegisterThreadsClass();
  HWND own = MakeWindow(u"own");
  g_insideEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_insideDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> sawText{false};
  std::thread other([&] {
    WaitForSingleObject(g_insideEvent, 10000);
    HWND mine = MakeWindow(u"other");
    WCHAR text[16] = {};
    GetWindowTextW(own, text, 16);
    sawText = std::u16string(text) == u"own";
    DestroyWindow(mine);
    SetEvent(g_insideDone);
  });
  EXPECT_EQ(SendMessageW(own, kWaitInside, 0, 0), 1);
  other.join();
  EXPECT_TRUE(sawText.load());
  DestroyWindow(own);
  CloseHandle(g_insideEvent);
  CloseHandle(g_insideDone);
}

// Two threads make, rename, message and destroy windows at once; every call is taken under the
// one lock, so the window table ends as each thread left it.
TEST(WindowThreads, TwoThreadsInterleaveTheirCallsUnderTheLock) {
  RegisterThreadsClass();
  constexpr int kRounds = 200;
  auto run = [](const char16_t* prefix, std::vector<HWND>* kept, int* good) {
    for (int i = 0; i < kRounds; ++i) {
      std::u16string name = prefix + std::u16string(1, (char16_t)(u'A' + i % 26));
      HWND a = MakeWindow(name.c_str());
      HWND b = MakeWindow(u"scratch");
      SetWindowTextW(a, (name + u"!").c_str());
      PostMessageW(b, kPing, 0, 0);
      SetWindowLongPtrW(a, GWLP_USERDATA, i);
      WCHAR text[32] = {};
      GetWindowTextW(a, text, 32);
      if (std::u16string(text) == name + u"!" && GetWindowLongPtrW(a, GWLP_USERDATA) == i &&
          GetWindowThreadProcessId(a, nullptr) == GetCurrentThreadId())
        ++*good;
      Drain();
      DestroyWindow(b);
      if (i % 10 == 0) kept->push_back(a);
      else DestroyWindow(a);
    }
  };
  const int pingsBefore = g_pings;
  std::vector<HWND> keptA, keptB;
  int goodA = 0, goodB = 0;
  std::thread a(run, u"a", &keptA, &goodA);
  std::thread b(run, u"b", &keptB, &goodB);
  a.join();
  b.join();
  EXPECT_EQ(goodA, kRounds);
  EXPECT_EQ(goodB, kRounds);
  EXPECT_EQ(g_pings - pingsBefore, 2 * kRounds);  // each thread received its own posts
  for (auto* kept : {&keptA, &keptB}) {
    EXPECT_EQ(kept->size(), (size_t)kRounds / 10);
    for (HWND h : *kept) {
      EXPECT_TRUE(IsWindow(h));
      DestroyWindow(h);
    }
  }
}

}  // namespace
