/*
 * Keeps the first failure of a job under one mutex, whether Fail brings the result code first or
 * Detail brings the part and reason first. Whichever comes first is held until the other arrives,
 * so the code and its explanation end up together.
 */
#include "jobstate.h"

namespace xpshost {

bool JobState::Fail(HRESULT hr, std::string part, std::string reason, int filter, bool endedByFilter) {
  std::lock_guard<std::mutex> g(lock_);
  if (failed_) return false;
  failed_ = true;
  hr_ = hr;
  if (!pendingReason_.empty()) {
    part_ = pendingPart_;
    reason_ = pendingReason_;
  } else {
    part_ = std::move(part);
    reason_ = std::move(reason);
  }
  filter_ = filter;
  // A pending reason means a package error came before the filter's report, so the job does not
  // count as ended on purpose.
  endedByFilter_ = endedByFilter && pendingReason_.empty();
  return true;
}

void JobState::Detail(std::string part, std::string reason) {
  std::lock_guard<std::mutex> g(lock_);
  if (failed_) {
    if (reason_.empty()) {
      part_ = std::move(part);
      reason_ = std::move(reason);
    }
  } else if (pendingReason_.empty()) {
    pendingPart_ = std::move(part);
    pendingReason_ = std::move(reason);
  }
}

HRESULT JobState::result() const {
  std::lock_guard<std::mutex> g(lock_);
  return hr_;
}
std::string JobState::part() const {
  std::lock_guard<std::mutex> g(lock_);
  return part_;
}
std::string JobState::reason() const {
  std::lock_guard<std::mutex> g(lock_);
  return reason_;
}
int JobState::filter() const {
  std::lock_guard<std::mutex> g(lock_);
  return filter_;
}
bool JobState::endedByFilter() const {
  std::lock_guard<std::mutex> g(lock_);
  return endedByFilter_;
}

}  // namespace xpshost
