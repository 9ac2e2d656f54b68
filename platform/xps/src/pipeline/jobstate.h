// What the objects of one pipeline job share: the first failure with its detail, the
// cancellation state, and the page progress.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "winerror.h"
#include "wintypes.h"

namespace xpshost {

class JobState {
 public:
  // Records a failure; only the first one counts. Answers true when this was the first. A
  // package error the source or sink saw before (Detail) names the part and the reason in place
  // of what the filter says: it is where the failure began. endedByFilter: the filter ended the
  // job on purpose, its work done; the reason says what it did.
  bool Fail(HRESULT hr, std::string part = {}, std::string reason = {}, int filter = -1, bool endedByFilter = false);
  // Adds the part and reason to the recorded failure when it has none yet (a package error
  // seen by the source or sink before the filter that got it reported the HRESULT).
  void Detail(std::string part, std::string reason);
  bool failed() const { return failed_.load(); }
  HRESULT result() const;
  std::string part() const;
  std::string reason() const;
  int filter() const;
  bool endedByFilter() const;

  std::function<void(size_t pagesWritten)> onPage;

 private:
  mutable std::mutex lock_;
  std::atomic<bool> failed_{false};
  HRESULT hr_ = S_OK;
  std::string part_, reason_;
  std::string pendingPart_, pendingReason_;
  int filter_ = -1;
  bool endedByFilter_ = false;
};

}  // namespace xpshost
