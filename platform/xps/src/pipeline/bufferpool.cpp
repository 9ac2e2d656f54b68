#include "bufferpool.h"

#include <algorithm>

namespace xpshost {

BufferPool& BufferPool::Shared() {
  // Eight buffers, 48 MiB at most: a few sheets in flight between the filter and the deflater.
  static BufferPool* pool = new BufferPool(8, size_t(48) << 20);
  return *pool;
}

std::unique_ptr<xpspkg::Bytes> BufferPool::Take(size_t atLeast) {
  {
    std::lock_guard<std::mutex> g(lock_);
    // The smallest kept buffer that is large enough.
    auto best = kept_.end();
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
      if ((*it)->capacity() >= atLeast && (best == kept_.end() || (*it)->capacity() < (*best)->capacity())) best = it;
    if (best != kept_.end()) {
      std::unique_ptr<xpspkg::Bytes> b = std::move(*best);
      kept_.erase(best);
      keptBytes_ -= b->capacity();
      return b;
    }
  }
  auto b = std::make_unique<xpspkg::Bytes>();
  b->reserve(atLeast);
  return b;
}

void BufferPool::Give(std::unique_ptr<xpspkg::Bytes> buffer) {
  if (!buffer) return;
  size_t cap = buffer->capacity();
  if (cap < kMinKept || cap > maxBytes_) return;
  buffer->clear();
  std::lock_guard<std::mutex> g(lock_);
  // Room is made by dropping the smallest kept buffers; the given one is dropped instead when
  // every kept one is at least as large.
  while (!kept_.empty() && (kept_.size() >= maxBuffers_ || keptBytes_ + cap > maxBytes_)) {
    auto smallest = std::min_element(kept_.begin(), kept_.end(), [](auto& a, auto& b) { return a->capacity() < b->capacity(); });
    if ((*smallest)->capacity() >= cap) return;
    keptBytes_ -= (*smallest)->capacity();
    kept_.erase(smallest);
  }
  try {
    kept_.push_back(std::move(buffer));
    keptBytes_ += cap;
  } catch (const std::bad_alloc&) {
    // Not kept: freed with the handle.
  }
}

std::shared_ptr<const xpspkg::Bytes> BufferPool::Share(std::unique_ptr<xpspkg::Bytes> buffer) {
  if (!buffer) return std::make_shared<const xpspkg::Bytes>();
  if (buffer->capacity() < kMinKept) return std::shared_ptr<const xpspkg::Bytes>(std::move(buffer));
  if (buffer->size() < buffer->capacity() / 4) {
    auto exact = std::make_shared<const xpspkg::Bytes>(buffer->begin(), buffer->end());
    Give(std::move(buffer));
    return exact;
  }
  xpspkg::Bytes* raw = buffer.release();
  return std::shared_ptr<const xpspkg::Bytes>(raw, [this](const xpspkg::Bytes* b) {
    Give(std::unique_ptr<xpspkg::Bytes>(const_cast<xpspkg::Bytes*>(b)));
  });
}

size_t BufferPool::keptBuffers() {
  std::lock_guard<std::mutex> g(lock_);
  return kept_.size();
}

size_t BufferPool::keptBytes() {
  std::lock_guard<std::mutex> g(lock_);
  return keptBytes_;
}

}  // namespace xpshost
