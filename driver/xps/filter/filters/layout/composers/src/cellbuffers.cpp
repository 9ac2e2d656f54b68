#include "cellbuffers.h"

#include <algorithm>
#include <new>

std::vector<BYTE> CCellBufferPool::Take(size_t expected) {
  std::vector<BYTE> buffer;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_kept.empty()) {
      // The largest kept buffer is the likeliest to hold the page without growing.
      auto best = std::max_element(m_kept.begin(), m_kept.end(),
                                   [](const auto& a, const auto& b) { return a.capacity() < b.capacity(); });
      buffer = std::move(*best);
      m_kept.erase(best);
    }
  }
  buffer.clear();
  try {
    buffer.reserve(expected);
  } catch (const std::exception&) {
    // Too big to reserve at once (bad_alloc or past max_size): writing reports the shortage.
  }
  return buffer;
}

void CCellBufferPool::Give(std::vector<BYTE>&& buffer) {
  std::vector<BYTE> released;
  buffer.clear();
  std::lock_guard<std::mutex> hold(m_lock);
  size_t kept = 0;
  for (const auto& b : m_kept) kept += b.capacity();
  if (buffer.capacity() == 0 || m_kept.size() >= kKeptBuffers || buffer.capacity() > kKeptBytes - kept) {
    released = std::move(buffer);
    return;
  }
  try {
    m_kept.push_back(std::move(buffer));
  } catch (const std::bad_alloc&) {
    // No room to keep it: it is released with the caller's vector.
  }
}

size_t CCellBufferPool::KeptCount() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_kept.size();
}

size_t CCellBufferPool::KeptBytes() const {
  std::lock_guard<std::mutex> hold(m_lock);
  size_t total = 0;
  for (const auto& b : m_kept) total += b.capacity();
  return total;
}

CCellBufferPool& CCellBufferPool::Shared() {
  static CCellBufferPool pool;
  return pool;
}
