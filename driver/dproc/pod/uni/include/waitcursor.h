// The wait cursor while long work runs in the pages and dialogs: nested adds keep it up, and the
// cursor shown before the first add comes back when the count falls to 0 or the object goes.
#pragma once

#include "winuser.h"

class WaitCursor {
 public:
  WaitCursor();
  virtual ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

  void Add(int delta);
  int Count() const { return count_; }

 private:
  int count_ = 0;
  HCURSOR saved_ = nullptr;
  HCURSOR wait_ = nullptr;
};
