// The busy window: while the caller waits for the device, a small topmost window with an
// animation and a waiting message runs in a thread of its own, so that it keeps moving while
// the calling thread is blocked. One object on the caller's stack serves one operation; starts
// may nest, the last stop removes the window.
#pragma once

#include "windows.h"

// The waiting message of the "MessageStr" table and the animation of QXVUIRES every caller uses.
constexpr int kBusyWindowMessage = 543;
constexpr int kBusyWindowAnimation = 11141;

// An in-memory object (handles and text pointers are native), fields in the documented order.
class BusyWindow {
 public:
  BusyWindow(HANDLE printer, int messageNumber, int animationId);
  virtual ~BusyWindow();
  BusyWindow(const BusyWindow&) = delete;
  BusyWindow& operator=(const BusyWindow&) = delete;

  // The first start makes the window thread and returns once the thread has shown its window
  // (or found it cannot); later starts only count.
  void Start(HWND owner);
  // The last stop ends the thread, closes the handles and gives the foreground back to the owner.
  void Stop();

  int NestingCount() const { return count_; }
  HWND Window() const { return dialog_; }  // the busy dialog while it is shown

 private:
  static DWORD WINAPI ThreadMain(LPVOID self);
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp);
  void InitDialog(HWND dialog);

  DWORD tag_;
  LPWSTR caption_ = nullptr;
  LPWSTR message_ = nullptr;
  DWORD animationId_ = 0;
  HWND owner_ = nullptr;
  HANDLE thread_ = nullptr;
  HANDLE ready_ = nullptr;
  HANDLE stop_ = nullptr;
  int count_ = 0;
  HWND animation_ = nullptr;
  HWND dialog_ = nullptr;  // set by the window thread before it signals ready
};
