// The memory a cell's rewritten markup is held in until it is its turn on the sheet. A 4-in-1
// run rewrites four pages per sheet, each into a buffer the size of its page: growing a fresh
// buffer by reallocation for each moves and first-touches every byte several times, so the
// buffers are sized up front from the source page and kept from sheet to sheet. What is kept
// is bounded: at most kKeptBuffers buffers, kKeptBytes of capacity in all.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "objbase.h"

class CCellBufferPool {
 public:
  static constexpr size_t kKeptBuffers = 16;
  static constexpr size_t kKeptBytes = size_t{64} << 20;

  // An empty buffer able to hold expected bytes without growing (a kept one when there is one;
  // smaller reservations are left out when memory is short, the buffer then grows as it fills).
  std::vector<BYTE> Take(size_t expected);
  // Gives a buffer back: kept (emptied) while the bounds allow, released otherwise.
  void Give(std::vector<BYTE>&& buffer);

  size_t KeptCount() const;
  size_t KeptBytes() const;

  // The pool the layout filter's cell writer uses, shared by the sheets of every job.
  static CCellBufferPool& Shared();

 private:
  mutable std::mutex m_lock;
  std::vector<std::vector<BYTE>> m_kept;
};
