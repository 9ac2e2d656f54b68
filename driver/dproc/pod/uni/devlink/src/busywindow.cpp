/*
 * Shows a dialog with the printer's name, a message and an animation on a thread of its own, so
 * that it keeps moving while the caller is blocked in device calls. Start makes two events and the
 * thread, then waits until ThreadMain has tried to create the dialog, which InitDialog places and
 * fills. Stop signals the thread, waits for its end and only then closes the handles it was using.
 * Calls of Start and Stop are counted and must be paired; the destructor closes the window
 * whatever the count.
 */
#include "busywindow.h"

#include "messageboxes.h"
#include "modules.h"
#include "msgwait.h"
#include "busywindow_ids.h"
#include "commctrl.h"
#include "qxvres.h"
#include "userkey.h"
#include "winuser.h"

#include <cstring>

namespace {

constexpr DWORD kLiveTag = 'Z' | ('V' << 8) | ('W' << 16) | ((DWORD)'D' << 24);  // "ZVWD" in memory order
constexpr int kPrinterNameChars = 260;

LPWSTR CopyText(LPCWSTR text) {
  // Counts up to the terminator and copies it too: "abc" gives n = 3 and four WCHARs. The copy
  // belongs to the caller, who frees it with delete[].
  size_t n = 0;
  while (text[n]) ++n;
  auto* copy = new WCHAR[n + 1];
  std::memcpy(copy, text, (n + 1) * sizeof(WCHAR));
  return copy;
}

}  // namespace

BusyWindow::BusyWindow(HANDLE printer, int messageNumber, int animationId) : tag_(kLiveTag) {
  WCHAR name[kPrinterNameChars] = {};
  if (printer && GetPrinterNameOfHandle(printer, name, kPrinterNameChars) > 0 && name[0]) caption_ = CopyText(name);
  if (messageNumber != 0) {
    WCHAR text[MESSAGE_BOX_TEXT_CHARS + 1] = {};
    GetMessageText(messageNumber, text, MESSAGE_BOX_TEXT_CHARS + 1);
    message_ = CopyText(text);
  }
  animationId_ = (DWORD)animationId;
}

BusyWindow::~BusyWindow() {
  // Forces the count to its last step, so that one Stop ends the thread even if several Starts are
  // open. This must come before the texts are freed, as the thread reads them.
  count_ = 1;
  Stop();
  delete[] caption_;
  delete[] message_;
  caption_ = message_ = nullptr;
  tag_ = 0;
}

void BusyWindow::Start(HWND owner) {
  if (count_ != 0) {
    ++count_;
    return;
  }
  owner_ = owner;
  ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Created suspended so that it takes the caller's priority before it runs any code.
  if (ready_ && stop_) thread_ = CreateThread(nullptr, 0, ThreadMain, this, CREATE_SUSPENDED, nullptr);
  if (thread_) {
    SetThreadPriority(thread_, GetThreadPriority(GetCurrentThread()));
    ResumeThread(thread_);
    // The thread signals ready whether or not it could make its window; the wait gives up the
    // window manager's lock so that the thread can make it.
    WaitForSingleObject(ready_, INFINITE);
  }
  // Counted even if no thread could be made, so that the caller's Stop still pairs up and closes
  // whichever event exists.
  count_ = 1;
}

void BusyWindow::Stop() {
  if (count_ == 0) return;
  if (--count_ != 0) return;
  if (thread_) {
    SetEvent(stop_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  if (ready_) CloseHandle(ready_);
  if (stop_) CloseHandle(stop_);
  ready_ = stop_ = nullptr;
  dialog_ = nullptr;
  animation_ = nullptr;
  if (owner_ && IsWindow(owner_)) SetForegroundWindow(owner_);
  owner_ = nullptr;
}

DWORD WINAPI BusyWindow::ThreadMain(LPVOID param) {
  auto* self = static_cast<BusyWindow*>(param);
  HWND dialog = CreateDialogParamW(GetDlgResInst(), MAKEINTRESOURCEW(IDD_BUSY_WINDOW), nullptr, DialogProc,
                                   (LPARAM)self);
  if (dialog) {
    LONG_PTR ex = GetWindowLongPtrW(dialog, GWL_EXSTYLE);
    // Done before the window is first shown, so that it gets no taskbar button.
    SetWindowLongPtrW(dialog, GWL_EXSTYLE, (ex & ~(LONG_PTR)WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW);
    ShowWindow(dialog, SW_SHOW);
    SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  self->dialog_ = dialog;
  SetEvent(self->ready_);
  if (!dialog) return 1;
  // The thread sleeps until a message comes or it is told to stop.
  bool stopping = false;
  while (self->tag_ == kLiveTag && !stopping) {
    DWORD woke = MsgWaitForMultipleObjects(1, &self->stop_, FALSE, INFINITE, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0) {
      DestroyWindow(dialog);
      stopping = true;
    } else if (woke == WAIT_FAILED) {
      DestroyWindow(dialog);
      return 1;
    }
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      // A quit message does not end the loop; the window stays until the stop event is set or the
      // wait itself fails.
      if (m.message == WM_QUIT) continue;
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  return 0;
}

void BusyWindow::InitDialog(HWND dialog) {
  SetWindowLongPtrW(dialog, GWLP_USERDATA, (LONG_PTR)this);
  // Centred over the owner (the desktop without one), Z order and size kept.
  RECT over{}, own{};
  HWND centreOn = owner_ && IsWindow(owner_) ? owner_ : GetDesktopWindow();
  GetWindowRect(centreOn, &over);
  GetWindowRect(dialog, &own);
  const int w = own.right - own.left, h = own.bottom - own.top;
  // An owner 800 wide at left 100 and a dialog 300 wide give 100 + (800 - 300) / 2 = 350.
  SetWindowPos(dialog, nullptr, over.left + ((over.right - over.left) - w) / 2, over.top + ((over.bottom - over.top) - h) / 2,
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The animation over the place the template keeps for it.
  RECT place{};
  if (HWND placeholder = GetDlgItem(dialog, IDC_BusyAnimationPlace)) {
    GetWindowRect(placeholder, &place);
    // From screen to dialog coordinates, as a child window is placed relative to its parent; the 2
    // stands for the two corners of the rectangle.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  }
  animation_ = CreateWindowExW(0, ANIMATE_CLASSW, nullptr, WS_CHILD | ACS_TRANSPARENT, place.left, place.top,
                               place.right - place.left, place.bottom - place.top, dialog,
                               (HMENU)(UINT_PTR)IDC_BusyAnimation, GetOwnModuleInst(), nullptr);
  if (animation_) {
    (void)Animate_OpenEx(animation_, GetImgResInst(), MAKEINTRESOURCEW(animationId_));
    ShowWindow(animation_, SW_SHOW);
  }
  SetWindowTextW(dialog, caption_ ? caption_ : u"");
  SetDlgItemTextW(dialog, IDC_BusyMessage, message_ ? message_ : u"");
}

INT_PTR CALLBACK BusyWindow::DialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_INITDIALOG:
      reinterpret_cast<BusyWindow*>(lp)->InitDialog(dialog);
      return TRUE;
    case WM_SHOWWINDOW: {
      auto* self = reinterpret_cast<BusyWindow*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
      // Plays from the first frame (0) to the last (-1) and repeats without end (-1) until the
      // window is destroyed.
      if (wp && self && self->animation_) (void)Animate_Play(self->animation_, 0, -1, -1);
      return FALSE;
    }
    default: return FALSE;
  }
}
