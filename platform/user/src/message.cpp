// Messages: sending, the posted-message queue, the clock and its timers, focus and activation,
// window geometry and the default window procedure.
#include "managerlock.h"
#include "dialog_internal.h"
#include "winbase.h"
#include "wnd.h"
#include "msgwait.h"

#include <algorithm>
#include <map>

namespace qxvu {
namespace {

// Runs windowing on a simulated clock: messages, timers, focus and geometry all live in
// process-wide state plus one queue per thread. Sent messages call the window procedure directly;
// posted ones wait in the queue of the window's thread until a peek or pump takes them and
// dispatch turns them into sends. Timers enter that same path as posted WM_TIMER messages when the
// clock is moved to their due time. Window procedures and hooks can destroy windows, so handles
// are looked up again after many of the sends. Focus and activation changes call each other,
// updating the queue's state before telling the windows.
struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT interval;
  TIMERPROC proc;
  DWORD due;
  unsigned long long order;
};

// What every thread shares: the clock and its timers, the registered message names.
struct Shared {
  std::vector<Timer> timers;
  // Simulated milliseconds, not wall time: it moves when a timer is fired or AdvanceClockBy runs,
  // so code that merely computes sees no time pass.
  DWORD clock = 1000;
  // Rises with each arming or firing, so that timers due at the same moment fire in the order they
  // were last armed.
  unsigned long long timerOrder = 0;
  UINT_PTR nextTimerId = 0x7FFF0000;
  std::vector<std::u16string> registered;
};

Shared& S() {
  static Shared s;
  return s;
}

// A thread's own queue: its posted messages, its focus, active window and capture. The wake
// event is set whenever a message is posted to the thread, so that a thread waiting in
// MsgWaitForMultipleObjects sleeps until input comes.
struct Queue {
  std::deque<MSG> posted;
  DWORD messageTime = 0;
  POINT messagePos{0, 0};
  // WM_QUIT is kept as a flag rather than as a queue entry, which lets PeekMessageW hand out the
  // posted messages first.
  bool quit = false;
  int quitCode = 0;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  int sendDepth = 0;
  HANDLE wake = nullptr;
  ~Queue() {
    if (wake) CloseHandle(wake);
  }
};

std::map<DWORD, std::unique_ptr<Queue>>& Queues() {
  static std::map<DWORD, std::unique_ptr<Queue>> queues;
  return queues;
}

// Creates the queue on first use. The map holds pointers, so a Queue reference stays valid while
// other threads add theirs, until its own thread's entry is erased.
Queue& QueueOfThread(DWORD thread) {
  auto& slot = Queues()[thread];
  if (!slot) {
    slot = std::make_unique<Queue>();
    // Manual-reset and initially unsignalled: once a post sets it, it stays set until
    // MsgWaitForMultipleObjects resets it.
    slot->wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  return *slot;
}

// A thread's queue (with its wake event) goes when the thread ends.
struct QueueOwner {
  DWORD thread = 0;
  ~QueueOwner() {
    // Zero means the thread never called Q(), so it has no queue to give back.
    if (!thread) return;
    // Other threads can be walking or extending the map, so the erase needs the lock.
    ManagerGuard guard;
    Queues().erase(thread);
  }
};
thread_local QueueOwner t_queueOwner;

// The calling thread's queue.
Queue& Q() {
  const DWORD thread = GetCurrentThreadId();
  // Recording the id here is what arms the thread's cleanup at its end.
  t_queueOwner.thread = thread;
  return QueueOfThread(thread);
}

// The queue a message for h goes to: its window's thread, the caller's for no window.
Queue& QueueFor(HWND h) {
  Wnd* w = h ? Find(h) : nullptr;
  return w && w->thread ? QueueOfThread(w->thread) : Q();
}

// The message is queued before the event is set, so a thread woken by it finds something to read.
void Post(Queue& q, const MSG& m) {
  q.posted.push_back(m);
  if (q.wake) SetEvent(q.wake);
}

}  // namespace

DWORD Now() { return S().clock; }
void SetMessageTime(DWORD t) { Q().messageTime = t; }

// Removes every trace of a window from the timers and from all threads' queues. No messages are
// sent. A null h leaves timers and messages without a window alone, because the filters also
// require h to be non-null.
void ForgetWindow(HWND h) {
  S().timers.erase(std::remove_if(S().timers.begin(), S().timers.end(), [h](const Timer& t) { return t.hwnd == h && h; }),
                   S().timers.end());
  for (auto& [thread, slot] : Queues()) {
    Queue& q = *slot;
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), [h](const MSG& m) { return m.hwnd == h && h; }),
                   q.posted.end());
    if (q.focus == h) q.focus = nullptr;
    if (q.active == h) q.active = nullptr;
    if (q.capture == h) q.capture = nullptr;
  }
}

// A pending quit or paint counts as input although neither sits in the posted list. Timers do not
// count until they have fired.
bool HasQueuedInput() {
  Queue& q = Q();
  return !q.posted.empty() || q.quit || NextWindowToPaint(nullptr);
}

// Moves the focus off h and its descendants before h goes away: to the parent if that still exists
// and is not being destroyed itself, otherwise to nobody. The active window is then simply
// cleared, without activation messages.
void ReleaseFocusFrom(HWND h) {
  Queue& q = Q();
  if (q.focus && (q.focus == h || IsChild(h, q.focus))) {
    HWND p = ParentOf(h);
    SetFocus(p && Find(p) && !Find(p)->destroying ? p : nullptr);
  }
  if (q.active == h) q.active = nullptr;
}

// Handles one posted message or, when none is left, one paint. True means something was taken from
// the queue or painted, even if the message was dropped because its window is gone, so the
// caller's loop keeps going.
bool PumpOne() {
  Queue& q = Q();
  if (!q.posted.empty()) {
    MSG m = q.posted.front();
    // Removed before dispatch, because the handler may pump or peek this queue itself and must not
    // meet the same message again.
    q.posted.pop_front();
    if (m.hwnd && !Find(m.hwnd)) return true;
    if (!m.hwnd && m.message == WM_QUIT) return true;
    DispatchMessageW(&m);
    return true;
  }
  return DeliverOnePaint();
}

void PumpUntilIdle() {
  int guard = 0;
  while (PumpOne()) {
    if (++guard > 1000000) break;  // a window that posts to itself forever must not hang a test
  }
}

// Advances the clock to the first timer due at or before target and posts its WM_TIMER.
bool FireNextTimer(DWORD target) {
  Timer* next = nullptr;
  for (auto& t : S().timers) {
    // The signed difference keeps the comparison right when the 32-bit clock wraps: a timer due at
    // 5 with a target of 0xFFFFFFF0 gives 21, so it is still ahead and is skipped.
    if ((LONG)(t.due - target) > 0) continue;
    if (!next || (LONG)(t.due - next->due) < 0 || (t.due == next->due && t.order < next->order)) next = &t;
  }
  if (!next) return false;
  // The clock never runs backwards: an overdue timer fires at the present time.
  if ((LONG)(next->due - S().clock) > 0) S().clock = next->due;
  MSG m{next->hwnd, WM_TIMER, next->id, (LPARAM)next->proc, S().clock, {0, 0}};
  // The next period counts from the moment of firing, and at least 1 ms is added so that a timer
  // cannot stay due at the same target forever.
  next->due = S().clock + std::max<UINT>(next->interval, 1);
  next->order = ++S().timerOrder;
  // A timer message is not queued twice for the same timer; it goes to its window's thread.
  Queue& q = QueueFor(m.hwnd);
  // The timer has been re-armed by now even if its message is suppressed, so a slow reader loses
  // ticks instead of collecting a backlog.
  bool queued = std::any_of(q.posted.begin(), q.posted.end(), [&](const MSG& p) {
    return p.message == WM_TIMER && p.hwnd == m.hwnd && p.wParam == m.wParam;
  });
  if (!queued) Post(q, m);
  return true;
}

// Finds the earliest due time without firing anything; *due is left untouched when there are no
// timers.
bool NextTimerDue(DWORD* due) {
  if (S().timers.empty()) return false;
  DWORD best = S().timers.front().due;
  for (auto& t : S().timers)
    if ((LONG)(t.due - best) < 0) best = t.due;
  *due = best;
  return true;
}

// Lets time pass in steps from timer to timer, handling all work between them, so each handler
// sees the clock at its own due time. With the clock at 1000 and a 50 ms timer due at 1050,
// advancing by 200 fires it at 1050, 1100, 1150 and 1200. Timers set by a handler along the way
// also fire if they fall due by the target.
void AdvanceClockBy(DWORD ms) {
  DWORD target = S().clock + ms;
  PumpUntilIdle();
  while (FireNextTimer(target)) PumpUntilIdle();
  // Covers the stretch after the last timer, or the whole span when none was due.
  S().clock = target;
  PumpUntilIdle();
}

// Looks at the pending quit without consuming it; *code is written only when there is one.
bool QuitPosted(int* code) {
  if (Q().quit && code) *code = Q().quitCode;
  return Q().quit;
}

void ClearQuit() { Q().quit = false; }

}  // namespace qxvu

using namespace qxvu;

// ---- sending and posting ----

LRESULT SendMessageW(HWND h, UINT m, WPARAM wp, LPARAM lp) { QXVU_LOCKED;
  if (h == HWND_BROADCAST) {
    // Each top-level window gets its own full send, and the individual results are discarded.
    for (HWND t : TopLevelWindows()) SendMessageW(t, m, wp, lp);
    return 0;
  }
  Wnd* w = FindOrSetError(h);
  if (!w || !w->proc) return 0;
  Queue& q = Q();
  // Every way out from here on has to undo this count, including the early returns for a vanished
  // window.
  ++q.sendDepth;
  NoteMessage(h, m, wp, lp);
  RunCallWndProcHooks(h, m, wp, lp);
  // A hook may have destroyed the window.
  if (!(w = Find(h)) || !w->proc) {
    --q.sendDepth;
    return 0;
  }
  if (m == WM_HELP) NoteHelpMessage(h, lp);
  else if (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST && m != WM_MOUSEWHEEL) RelayToToolTips(h, m, lp);
  // Tooltip and help handling can run other code too, so the window is looked up once more before
  // its procedure is called.
  if (!(w = Find(h)) || !w->proc) {
    --q.sendDepth;
    return 0;
  }
  LRESULT r = w->proc(h, m, wp, lp);
  --q.sendDepth;
  return r;
}

// The send completes on the calling thread, so the flags and timeout play no part. The return
// value tells whether the window existed; the procedure's own answer goes to *result.
LRESULT SendMessageTimeoutW(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT, UINT, DWORD_PTR* result) { QXVU_LOCKED;
  if (!Find(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LRESULT r = SendMessageW(h, m, wp, lp);
  if (result) *result = (DWORD_PTR)r;
  return 1;
}

// Delivers at once like SendMessageW and drops the result, whichever thread owns the window.
BOOL SendNotifyMessageW(HWND h, UINT m, WPARAM wp, LPARAM lp) { QXVU_LOCKED;
  if (!Find(h) && h != HWND_BROADCAST) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  SendMessageW(h, m, wp, lp);
  return TRUE;
}

BOOL PostMessageW(HWND h, UINT m, WPARAM wp, LPARAM lp) { QXVU_LOCKED;
  if (h == HWND_BROADCAST) {
    for (HWND t : TopLevelWindows()) PostMessageW(t, m, wp, lp);
    return TRUE;
  }
  if (h && !Find(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Stamped with the simulated time and the position from the message the poster last dispatched,
  // which DispatchMessageW later makes current for the receiver.
  Post(QueueFor(h), MSG{h, m, wp, lp, S().clock, Q().messagePos});
  return TRUE;
}

BOOL PostThreadMessageW(DWORD thread, UINT m, WPARAM wp, LPARAM lp) { QXVU_LOCKED;
  // Thread 0 is taken as the caller, and a message with a null window goes to the caller's own
  // queue.
  if (thread == GetCurrentThreadId() || thread == 0) return PostMessageW(nullptr, m, wp, lp);
  if (!Queues().count(thread)) {  // a thread that never used the window manager has no queue
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  Post(QueueOfThread(thread), MSG{nullptr, m, wp, lp, S().clock, Q().messagePos});
  return TRUE;
}

// Sets a flag and returns, so work already posted is still handed out before the loop sees
// WM_QUIT. A second call replaces the exit code.
void PostQuitMessage(int code) { QXVU_LOCKED;
  Q().quit = true;
  Q().quitCode = code;
}

// A window filter also accepts messages for its descendants, and a null one accepts everything.
// The range 0 to 0 means no message filter; otherwise both ends are included.
static bool Matches(const MSG& m, HWND h, UINT lo, UINT hi) { QXVU_LOCKED;
  if (h && m.hwnd != h && !IsChild(h, m.hwnd)) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

// Looks in a fixed order: posted messages, then the pending quit, then windows needing paint. A
// filtered peek can therefore take a later message past earlier ones that do not match.
BOOL PeekMessageW(LPMSG out, HWND h, UINT lo, UINT hi, UINT remove) { QXVU_LOCKED;
  Queue& q = Q();
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!Matches(*it, h, lo, hi)) continue;
    if (out) *out = *it;
    if (remove & PM_REMOVE) q.posted.erase(it);
    return TRUE;
  }
  // Reported only when no message range is given, and only after no posted message matched.
  if (q.quit && (lo == 0 && hi == 0)) {
    if (out) *out = MSG{nullptr, WM_QUIT, (WPARAM)q.quitCode, 0, S().clock, {0, 0}};
    if (remove & PM_REMOVE) q.quit = false;
    return TRUE;
  }
  if ((lo == 0 && hi == 0) || (WM_PAINT >= lo && WM_PAINT <= hi)) {
    HWND p = NextWindowToPaint(h);
    if (p) {
      // Made up on the spot, so PM_REMOVE has nothing to take away: the same window is offered
      // again until its area is validated or DispatchMessageW clears its paint flag.
      if (out) *out = MSG{p, WM_PAINT, 0, 0, S().clock, {0, 0}};
      return TRUE;
    }
  }
  return FALSE;
}

BOOL GetMessageW(LPMSG out, HWND h, UINT lo, UINT hi) { QXVU_LOCKED;
  // Waiting for a message lets time pass up to the next timer; when nothing can arrive any
  // more (no posted message, no timer, no scripted input) the wait ends as if WM_QUIT came.
  for (int rounds = 0; rounds < 100000; ++rounds) {
    if (PeekMessageW(out, h, lo, hi, PM_REMOVE)) return out->message != WM_QUIT;
    // When the hook reports true the queue is looked at again before any time is allowed to pass.
    if (RunIdleHook(nullptr)) continue;
    DWORD due;
    // Only a timer due less than an hour ahead is worth waiting for: at clock 1000 one due at
    // 3600999 fires, while one due at 3601000 does not.
    if (NextTimerDue(&due) && (LONG)(due - (S().clock + 3600000)) < 0) {
      FireNextTimer(due);
      continue;
    }
    break;
  }
  NoteProblem("GetMessageW waited with nothing left to arrive");
  if (out) *out = MSG{nullptr, WM_QUIT, 0, 0, S().clock, {0, 0}};
  return FALSE;
}

BOOL WaitMessage() { QXVU_LOCKED;
  if (!Q().posted.empty()) return TRUE;
  DWORD due;
  // Firing the timer also moves the clock to it and posts its message, so the wait ends with input
  // present.
  if (NextTimerDue(&due)) return FireNextTimer(due);
  return FALSE;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms, DWORD) { QXVU_LOCKED;
  // One slot is kept for the wake event, so at most MAXIMUM_WAIT_OBJECTS - 1 handles fit.
  if (count >= MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Waiting for all objects leaves messages out of it: posted input does not end this wait.
  if (waitAll) return count ? WaitForMultipleObjects(count, handles, TRUE, ms) : WAIT_OBJECT_0;
  // Input already waiting ends the wait at once; otherwise the thread sleeps (the window
  // manager's lock given up) until an object is signalled or a message is posted to it.
  if (HasQueuedInput()) return WAIT_OBJECT_0 + count;
  Queue& q = Q();
  // Clears the signal left by messages already consumed; without this the wait would return at
  // once with an empty queue.
  ResetEvent(q.wake);
  std::vector<HANDLE> all(handles, handles + count);
  // Placed last so that its index equals count. With two handles, a new message yields
  // WAIT_OBJECT_0 + 2, the same value as for input that was already waiting.
  all.push_back(q.wake);
  return WaitForMultipleObjects(count + 1, all.data(), FALSE, ms);
}

DWORD GetQueueStatus(UINT) { QXVU_LOCKED; return Q().posted.empty() ? 0 : (DWORD)MAKELONG(QS_ALLINPUT, QS_ALLINPUT); }

// Posts the character behind the key press, leaving the key message itself for dispatch. Keys
// without an entry in the table below return FALSE, including F1, although F1 does post WM_KEYF1.
BOOL TranslateMessage(const MSG* m) { QXVU_LOCKED;
  if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN)) return FALSE;
  WCHAR ch = 0;
  UINT vk = (UINT)m->wParam;
  // A key ends the caption's help mode; F1 asks the window with the focus for help.
  LeaveHelpMode();
  if (vk == VK_F1 && m->message == WM_KEYDOWN && m->hwnd) PostMessageW(m->hwnd, WM_KEYF1, 0, 0);
  // Virtual keys for letters are the capital codes, so adding 32 gives the small letter: 0x41 'A'
  // becomes 0x61 'a'. Shift keeps the capital.
  if (vk >= 'A' && vk <= 'Z') ch = (WCHAR)((GetKeyState(VK_SHIFT) < 0) ? vk : vk + 32);
  else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE) ch = (WCHAR)vk;
  else if (vk == VK_RETURN) ch = u'\r';
  else if (vk == VK_BACK) ch = u'\b';
  else if (vk == VK_ESCAPE) ch = 0x1B;
  else if (vk == VK_TAB) ch = u'\t';
  if (!ch) return FALSE;
  PostMessageW(m->hwnd, m->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, m->lParam);
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* m) { QXVU_LOCKED;
  if (!m) return 0;
  // These two are what GetMessageTime and GetMessagePos report while the handler runs.
  Q().messageTime = m->time;
  Q().messagePos = m->pt;
  if (m->message == WM_TIMER && m->lParam) {
    TIMERPROC proc = (TIMERPROC)m->lParam;
    // A timer killed after its message was queued does not fire.
    bool alive = std::any_of(S().timers.begin(), S().timers.end(),
                             [&](const Timer& t) { return t.hwnd == m->hwnd && t.id == m->wParam; });
    if (alive) proc(m->hwnd, WM_TIMER, m->wParam, m->time);
    return 0;
  }
  if (!m->hwnd) return 0;
  if (m->message == WM_PAINT) {
    SendMessageW(m->hwnd, WM_PAINT, 0, 0);
    // A window procedure that did not validate its area is not asked again and again.
    if (Wnd* w = Find(m->hwnd)) w->needsPaint = false;
    return 0;
  }
  return SendMessageW(m->hwnd, m->message, m->wParam, m->lParam);
}

DWORD GetMessagePos() { QXVU_LOCKED; return (DWORD)MAKELONG((SHORT)Q().messagePos.x, (SHORT)Q().messagePos.y); }
LONG GetMessageTime() { QXVU_LOCKED; return (LONG)Q().messageTime; }
BOOL InSendMessage() { QXVU_LOCKED; return FALSE; }

// The identifier is 0xC000 plus the name's index, so the first name gets 0xC000 and the third
// 0xC002. Names compare without regard to case and are shared by all threads; entries must never
// be removed or reordered, or identifiers already given out would change meaning.
UINT RegisterWindowMessageW(LPCWSTR name) { QXVU_LOCKED;
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& r = S().registered;
  for (size_t i = 0; i < r.size(); ++i)
    if (_wcsicmp(r[i].c_str(), name) == 0) return (UINT)(0xC000 + i);
  r.push_back(name);
  return (UINT)(0xC000 + r.size() - 1);
}

// ---- timers ----

UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapse, TIMERPROC proc) { QXVU_LOCKED;
  if (h && !Find(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (elapse < 10) elapse = 10;  // the system's minimum timer interval
  // A timer without a window ignores the id passed in and gets a fresh one, which the caller needs
  // for KillTimer.
  if (!h) id = ++S().nextTimerId;
  for (auto& t : S().timers) {
    // Setting a window's timer again restarts it with the new interval and procedure rather than
    // adding a second one.
    if (t.hwnd == h && t.id == id) {
      t.interval = elapse;
      t.proc = proc;
      t.due = S().clock + elapse;
      t.order = ++S().timerOrder;
      return h ? 1 : id;
    }
  }
  S().timers.push_back(Timer{h, id, elapse, proc, S().clock + elapse, ++S().timerOrder});
  // Id 0 is allowed for a window's timer, but the return value is 1 then, since 0 would read as
  // failure.
  return h ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND h, UINT_PTR id) { QXVU_LOCKED;
  auto it = std::find_if(S().timers.begin(), S().timers.end(), [&](const Timer& t) { return t.hwnd == h && t.id == id; });
  if (it == S().timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Stopping the timer is not enough: a WM_TIMER it has already queued is removed below, so the
  // window gets no late tick.
  S().timers.erase(it);
  Queue& owner = QueueFor(h);
  owner.posted.erase(std::remove_if(owner.posted.begin(), owner.posted.end(),
                                [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == h && m.wParam == id; }),
                 owner.posted.end());
  return TRUE;
}

// ---- focus and activation ----

static HWND RootOf(HWND h) { QXVU_LOCKED;
  Wnd* w = Find(h);
  while (w && (w->style & WS_CHILD)) w = Find(w->parent);
  return w ? w->h : nullptr;
}

// Activates the top-level window that contains h, or none for null, and returns the one active
// before. The old window is told first, then the new one.
HWND SetActiveWindow(HWND h) { QXVU_LOCKED;
  Queue& q = Q();
  HWND old = q.active;
  h = RootOf(h);
  if (h == old) return old;
  if (h && !Find(h)) return nullptr;
  // Set before any message goes out, so handlers asking for the active window see the new one, and
  // a nested SetFocus into it does not activate again.
  q.active = h;
  if (Find(old)) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), (LPARAM)h);
  }
  if (Find(h)) {
    SendMessageW(h, WM_NCACTIVATE, TRUE, 0);
    SendMessageW(h, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), (LPARAM)old);
    if (!q.focus || RootOf(q.focus) != h) {
      // A window activated without a focused descendant takes the focus itself, unless its
      // WM_ACTIVATE handling (the dialog manager) already placed it.
      if (!q.focus || RootOf(q.focus) != h) SetFocus(h);
    }
  }
  return old;
}

HWND GetActiveWindow() { QXVU_LOCKED; return Q().active; }
HWND GetForegroundWindow() { QXVU_LOCKED; return Q().active; }
BOOL SetForegroundWindow(HWND h) { QXVU_LOCKED;
  if (!Find(h)) return FALSE;
  SetActiveWindow(h);
  return TRUE;
}
BOOL BringWindowToTop(HWND h) { QXVU_LOCKED;
  return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Moves the focus, activating the target's top-level window first if needed. That activation may
// itself place the focus through a nested SetFocus, which ends there because the root is active by
// then.
HWND SetFocus(HWND h) { QXVU_LOCKED;
  Queue& q = Q();
  HWND old = q.focus;
  if (h && !Find(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (h == old) return old;
  if (h) {
    HWND root = RootOf(h);
    if (root != q.active) {
      q.focus = nullptr;
      SetActiveWindow(root);
      // Activation already put the focus on h and sent its messages, so doing it again would
      // notify twice.
      if (q.focus == h) return old;
      old = q.focus ? q.focus : old;
    }
  }
  HWND previous = q.focus;
  q.focus = h;
  if (previous && Find(previous)) SendMessageW(previous, WM_KILLFOCUS, (WPARAM)h, 0);
  // The WM_KILLFOCUS handler may have moved the focus elsewhere or destroyed h; then h must not be
  // told that it has it.
  if (h && q.focus == h && Find(h)) SendMessageW(h, WM_SETFOCUS, (WPARAM)previous, 0);
  return old;
}

HWND GetFocus() { QXVU_LOCKED; return Q().focus; }

HWND SetCapture(HWND h) { QXVU_LOCKED;
  HWND old = Q().capture;
  Q().capture = h;
  // The loser learns who took the capture from lParam. Capturing again with the same window sends
  // nothing.
  if (old && old != h && Find(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, (LPARAM)h);
  return old;
}
HWND GetCapture() { QXVU_LOCKED; return Q().capture; }
BOOL ReleaseCapture() { QXVU_LOCKED;
  HWND old = Q().capture;
  Q().capture = nullptr;
  if (old && Find(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

// ---- geometry ----

BOOL GetWindowRect(HWND h, LPRECT r) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w || !r) return FALSE;
  POINT o{0, 0};
  // A child's rectangle is stored relative to its parent's client area. With that area at
  // (100,200), a child at {10,20,60,40} is reported as {110,220,160,240}; a top-level window is
  // stored in screen coordinates already.
  if (w->style & WS_CHILD) o = ClientOriginOnScreen(Find(w->parent));
  *r = w->rc;
  OffsetRect(r, o.x, o.y);
  return TRUE;
}

BOOL GetClientRect(HWND h, LPRECT r) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w || !r) return FALSE;
  ClientRectOf(w, r);
  return TRUE;
}

// Applies position, size, order and visibility in one go, then sends the matching messages. A
// handler of WM_WINDOWPOSCHANGING can alter the position and size through the structure it gets,
// but order and flags are used as the caller passed them.
BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w) return FALSE;
  WINDOWPOS wp{h, after, x, y, cx, cy, flags};
  // The current values are filled in so that the message handlers always see a complete position
  // and the code below needs no special case.
  if (flags & SWP_NOMOVE) {
    wp.x = w->rc.left;
    wp.y = w->rc.top;
  }
  if (flags & SWP_NOSIZE) {
    wp.cx = WidthOf(w->rc);
    wp.cy = HeightOf(w->rc);
  }
  if (!(flags & SWP_NOSENDCHANGING)) SendMessageW(h, WM_WINDOWPOSCHANGING, 0, (LPARAM)&wp);
  if (!(w = Find(h))) return FALSE;
  if (wp.cx < 0) wp.cx = 0;
  if (wp.cy < 0) wp.cy = 0;
  RECT old = w->rc;
  w->rc = {wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
  bool moved = old.left != w->rc.left || old.top != w->rc.top;
  bool sized = WidthOf(old) != wp.cx || HeightOf(old) != wp.cy;
  if (!(flags & SWP_NOZORDER) && after != HWND_NOTOPMOST) {
    std::vector<HWND>* list = nullptr;
    if (w->style & WS_CHILD) {
      if (Wnd* p = Find(w->parent)) list = &p->children;
    } else {
      list = nullptr;
    }
    // The front of the list is the top of the order. In [A,B,C], placing C after A gives [A,C,B];
    // an unknown sibling sends the window to the end.
    auto reorder = [&](std::vector<HWND>& v) {
      auto it = std::find(v.begin(), v.end(), h);
      if (it == v.end()) return;
      v.erase(it);
      if (after == HWND_TOP || after == HWND_TOPMOST) v.insert(v.begin(), h);
      else if (after == HWND_BOTTOM) v.push_back(h);
      else {
        auto pos = std::find(v.begin(), v.end(), after);
        v.insert(pos == v.end() ? v.end() : pos + 1, h);
      }
    };
    if (list) reorder(*list);
    // Top-level windows are in no parent's list, so their order is changed elsewhere.
    if (!(w->style & WS_CHILD)) ReorderTopLevel(h, after);
  }
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  if ((flags & SWP_SHOWWINDOW) && !wasVisible) w->style |= WS_VISIBLE;
  if ((flags & SWP_HIDEWINDOW) && wasVisible) w->style &= ~WS_VISIBLE;
  wp.flags = flags;
  SendMessageW(h, WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
  // The handler destroyed the window, yet the change had been made, hence success.
  if (!(w = Find(h))) return TRUE;
  if (moved) SendMessageW(h, WM_MOVE, 0, MAKELPARAM(wp.x, wp.y));
  if (sized && Find(h)) SendMessageW(h, WM_SIZE, 0 /*SIZE_RESTORED*/, MAKELPARAM(wp.cx, wp.cy));
  if (Find(h) && (w->style & WS_VISIBLE) && !(flags & SWP_NOREDRAW) && (sized || moved || !wasVisible))
    InvalidateRect(h, nullptr, TRUE);
  if (Find(h) && (flags & SWP_SHOWWINDOW) && !wasVisible && !(flags & SWP_NOACTIVATE) && !(w->style & WS_CHILD))
    SetActiveWindow(h);
  // Hiding the active top-level window hands activation to its owner, or to nobody when there is
  // none.
  if (Find(h) && (flags & SWP_HIDEWINDOW) && wasVisible && !(w->style & WS_CHILD) && GetActiveWindow() == h) {
    HWND owner = w->owner;
    SetActiveWindow(Find(owner) ? owner : nullptr);
  }
  return TRUE;
}

BOOL MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL repaint) { QXVU_LOCKED;
  // The null second argument would mean HWND_TOP; SWP_NOZORDER keeps the order as it is.
  return SetWindowPos(h, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL ClientToScreen(HWND h, LPPOINT p) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w || !p) return FALSE;
  POINT o = ClientOriginOnScreen(w);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND h, LPPOINT p) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w || !p) return FALSE;
  POINT o = ClientOriginOnScreen(w);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

// Shifts the points by the difference of the two client origins; null or the desktop stands for
// the screen at (0,0). From origin (100,50) to (30,20) the offset is (70,30), so (5,5) becomes
// (75,35).
int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT n) { QXVU_LOCKED;
  POINT a{0, 0}, b{0, 0};
  if (from && from != DesktopHandle()) {
    Wnd* w = FindOrSetError(from);
    if (!w) return 0;
    a = ClientOriginOnScreen(w);
  }
  if (to && to != DesktopHandle()) {
    Wnd* w = FindOrSetError(to);
    if (!w) return 0;
    b = ClientOriginOnScreen(w);
  }
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; pts && i < n; ++i) {
    pts[i].x += dx;
    pts[i].y += dy;
  }
  // An offset of zero is a valid result, so the cleared error code lets callers tell it from
  // failure.
  SetLastError(0);
  return MAKELONG((WORD)(SHORT)dx, (WORD)(SHORT)dy);
}

// Returns the deepest window under a screen point. Children are tried from the front of the list,
// so the topmost sibling wins, and parts reaching outside their parent are not found because the
// parent is tested first.
static HWND ChildAt(HWND parent, POINT screen, bool visibleOnly) { QXVU_LOCKED;
  Wnd* p = Find(parent);
  if (!p) return nullptr;
  for (HWND c : p->children) {
    Wnd* w = Find(c);
    if (!w || (visibleOnly && !(w->style & WS_VISIBLE))) continue;
    RECT r;
    GetWindowRect(c, &r);
    if (PtInRect(&r, screen)) {
      HWND deeper = ChildAt(c, screen, visibleOnly);
      return deeper ? deeper : c;
    }
  }
  return nullptr;
}

HWND WindowFromPoint(POINT pt) { QXVU_LOCKED;
  for (HWND t : TopLevelWindows()) {
    Wnd* w = Find(t);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    if (PtInRect(&w->rc, pt)) {
      HWND c = ChildAt(t, pt, true);
      return c ? c : t;
    }
  }
  return DesktopHandle();
}

// Works in the parent's client coordinates, which its children's rectangles use too. Looks at
// direct children only, hidden ones included; the parent itself is returned for bare client area
// and null outside it.
HWND ChildWindowFromPoint(HWND parent, POINT pt) { QXVU_LOCKED;
  Wnd* p = FindOrSetError(parent);
  if (!p) return nullptr;
  RECT cr;
  ClientRectOf(p, &cr);
  if (!PtInRect(&cr, pt)) return nullptr;
  for (HWND c : p->children) {
    Wnd* w = Find(c);
    if (w && PtInRect(&w->rc, pt)) return c;
  }
  return parent;
}

// Leaves the rectangle unchanged and fails only for a null pointer.
BOOL AdjustWindowRectEx(LPRECT r, DWORD, BOOL, DWORD) { QXVU_LOCKED; return r != nullptr; }

// ---- rectangles ----

BOOL SetRect(LPRECT r, int l, int t, int rr, int b) { QXVU_LOCKED;
  if (!r) return FALSE;
  *r = {l, t, rr, b};
  return TRUE;
}
BOOL SetRectEmpty(LPRECT r) { QXVU_LOCKED; return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(LPRECT d, const RECT* s) { QXVU_LOCKED;
  if (!d || !s) return FALSE;
  *d = *s;
  return TRUE;
}
// Null and inverted rectangles count as empty, as do those with zero width or height.
BOOL IsRectEmpty(const RECT* r) { QXVU_LOCKED; return !r || r->right <= r->left || r->bottom <= r->top; }
// Left and top belong to the rectangle, right and bottom do not: {0,0,10,10} holds (9,9) but not
// (10,10). Neighbours sharing an edge therefore never both claim a point.
BOOL PtInRect(const RECT* r, POINT p) { QXVU_LOCKED;
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL OffsetRect(LPRECT r, int dx, int dy) { QXVU_LOCKED;
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
// Grows each side by the given amount, so the width changes by twice dx; negative values shrink.
BOOL InflateRect(LPRECT r, int dx, int dy) { QXVU_LOCKED;
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
BOOL IntersectRect(LPRECT d, const RECT* a, const RECT* b) { QXVU_LOCKED;
  if (!d || !a || !b) return FALSE;
  // Built in a local so that d may be the same rectangle as a or b. Rectangles that only touch,
  // such as {0,0,10,10} and {10,0,20,10}, give zero width and so count as not meeting.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(d);
    return FALSE;
  }
  *d = r;
  return TRUE;
}
// An empty rectangle adds nothing, wherever it lies: the other is returned unchanged. Two empty
// ones give a zeroed result and FALSE.
BOOL UnionRect(LPRECT d, const RECT* a, const RECT* b) { QXVU_LOCKED;
  if (!d || !a || !b) return FALSE;
  if (IsRectEmpty(a)) {
    if (IsRectEmpty(b)) {
      SetRectEmpty(d);
      return FALSE;
    }
    *d = *b;
    return TRUE;
  }
  if (IsRectEmpty(b)) {
    *d = *a;
    return TRUE;
  }
  *d = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
        std::max(a->bottom, b->bottom)};
  return TRUE;
}
// Cuts b out of a only if the rest is still one rectangle, meaning the overlap spans a full side
// and reaches an edge. {0,0,10,10} minus {6,0,20,10} leaves {0,0,6,10}; a corner or a middle strip
// leaves a as it was. Full cover leaves an empty result and FALSE.
BOOL SubtractRect(LPRECT d, const RECT* a, const RECT* b) { QXVU_LOCKED;
  if (!d || !a || !b) return FALSE;
  RECT r = *a, i;
  if (IntersectRect(&i, a, b)) {
    if (i.top == r.top && i.bottom == r.bottom) {
      if (i.left == r.left) r.left = i.right;
      else if (i.right == r.right) r.right = i.left;
    } else if (i.left == r.left && i.right == r.right) {
      if (i.top == r.top) r.top = i.bottom;
      else if (i.bottom == r.bottom) r.bottom = i.top;
    }
  }
  *d = r;
  return !IsRectEmpty(d);
}
BOOL EqualRect(const RECT* a, const RECT* b) { QXVU_LOCKED;
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// ---- default window procedure ----

LRESULT DefWindowProcW(HWND h, UINT m, WPARAM wp, LPARAM lp) { QXVU_LOCKED;
  Wnd* w = Find(h);
  if (!w) return 0;
  switch (m) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      // A name can also be a resource number, given as a small integer or behind a leading 0xFFFF;
      // neither is text to copy.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && cs->lpszName[0] != 0xFFFF) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_SETTEXT:
      w->text = TextArg(lp);
      return TRUE;
    case WM_GETTEXT:
      return CopyTextOut(w->text, wp, lp);
    case WM_GETTEXTLENGTH:
      return (LRESULT)w->text.size();
    case WM_SETFONT:
      w->font = (HFONT)wp;
      if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return (LRESULT)w->font;
    case WM_SETICON: {
      int i = wp ? 1 : 0;
      HICON old = w->icons[i];
      w->icons[i] = (HICON)lp;
      return (LRESULT)old;
    }
    case WM_GETICON:
      return (LRESULT)w->icons[wp ? 1 : 0];
    case WM_CLOSE:
      DestroyWindow(h);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Nothing is drawn; the begin and end pair validates the area so the window stops asking for
      // paint.
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SETREDRAW:
      w->redraw = wp != 0;
      return 0;
    case WM_NOTIFYFORMAT:
      return 2;  // NFR_UNICODE
    case WM_CONTEXTMENU:
      // Each parent's procedure gets its turn, as one that falls through to this default passes
      // the message up another level.
      if ((w->style & WS_CHILD) && Find(w->parent)) SendMessageW(w->parent, WM_CONTEXTMENU, wp, lp);
      return 0;
    case WM_HELP:
      // Up to the parent of a child window, the owner of a top-level one.
      if ((w->style & WS_CHILD) && Find(w->parent)) return SendMessageW(w->parent, WM_HELP, wp, lp);
      if (!(w->style & WS_CHILD) && Find(w->owner)) return SendMessageW(w->owner, WM_HELP, wp, lp);
      return 0;
    case WM_KEYF1: {
      POINT cursor{0, 0};
      GetCursorPos(&cursor);
      SendHelpFor(h, cursor);
      return 0;
    }
    case WM_MOUSEWHEEL:
      if ((w->style & WS_CHILD) && Find(w->parent)) return SendMessageW(w->parent, WM_MOUSEWHEEL, wp, lp);
      return 0;
    case WM_SYSCOMMAND: {
      HWND root = h;
      while (Find(root) && (Find(root)->style & WS_CHILD) && Find(Find(root)->parent)) root = Find(root)->parent;
      // The low four bits are masked off because the system may use them: 0xF062 still counts as
      // SC_CLOSE, 0xF060.
      if ((wp & 0xFFF0) == SC_CONTEXTHELP) {
        // The caption's "?" is there only for a window with the context-help style.
        if (Find(root) && (Find(root)->exStyle & WS_EX_CONTEXTHELP)) EnterHelpMode(root);
      } else if ((wp & 0xFFF0) == SC_CLOSE) {
        // Sent rather than destroying directly, so the top-level window's procedure can refuse to
        // close.
        SendMessageW(root, WM_CLOSE, 0, 0);
      }
      return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // Edit and list boxes get the window colour, the other control types the button face.
      return (LRESULT)GetSysColorBrush(m == WM_CTLCOLOREDIT || m == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE);
    case WM_MOUSEACTIVATE:
      return 1;  // MA_ACTIVATE
    case WM_QUERYUISTATE:
      return 0;
  }
  return 0;
}
