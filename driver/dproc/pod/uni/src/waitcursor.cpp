/*
 * Shows the wait cursor while a nested count is above zero, then puts back the cursor it replaced.
 */
#include "waitcursor.h"

WaitCursor::WaitCursor() : wait_(LoadCursorW(nullptr, IDC_WAIT)) {}

WaitCursor::~WaitCursor() {
  if (count_ > 0) SetCursor(saved_);
}

void WaitCursor::Add(int delta) {
  count_ += delta;
  if (count_ <= 0) {
    count_ = 0;
    SetCursor(saved_);
    return;
  }
  HCURSOR shown = SetCursor(wait_);
  if (delta > 0 && count_ == 1) saved_ = shown;
}
