// Reads parts of the input package ahead, on a worker thread of its own, while the filters work
// on the parts before them: by the time a filter opens a page's stream its bytes are inflated
// and their sizes and CRC checked. What is read ahead is bounded (a few parts, by count and by
// bytes); a part over the bound, or asked for while the bound is reached, is simply not read
// ahead and is read from the archive when it is opened, as before.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "xpspackage.h"

namespace xpshost {

class ReadAhead;

// One part read ahead. Taking its bytes (or dropping the handle) frees its room in the bound.
class ReadAheadPart {
 public:
  ~ReadAheadPart();
  ReadAheadPart(const ReadAheadPart&) = delete;
  ReadAheadPart& operator=(const ReadAheadPart&) = delete;

  // Waits until the part is read; its bytes, or null when reading failed or was stopped (the
  // caller then reads the archive itself and meets the failure there with its own report).
  // A second call gives null.
  std::shared_ptr<const xpspkg::Bytes> Take();

  struct Shared;
  struct Slot;
  ReadAheadPart(std::shared_ptr<Shared> shared, std::shared_ptr<Slot> slot);

 private:
  std::shared_ptr<const xpspkg::Bytes> Release();
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<Slot> slot_;
};

class ReadAhead {
 public:
  // At most maxParts parts and maxBytes inflated bytes are held at once; a part larger than
  // maxPartBytes is never read ahead.
  ReadAhead(std::shared_ptr<const xpspkg::InputPackage> package, size_t maxParts, uint64_t maxBytes, uint64_t maxPartBytes);
  ~ReadAhead();  // stops the worker; parts not yet read are given up (Take gives null)
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Starts reading a part of the package; null when it is not read ahead (bound, size, no
  // such part). Never blocks.
  std::unique_ptr<ReadAheadPart> Request(const std::string& name);

  static constexpr size_t kDefaultParts = 8;
  static constexpr uint64_t kDefaultBytes = uint64_t(64) << 20;
  static constexpr uint64_t kDefaultPartBytes = uint64_t(16) << 20;

 private:
  void Work();
  std::shared_ptr<const xpspkg::InputPackage> pkg_;
  std::shared_ptr<ReadAheadPart::Shared> shared_;
  uint64_t maxPartBytes_;
  std::thread worker_;
};

}  // namespace xpshost
