// Large byte buffers kept for reuse between the parts filters write. A sheet's markup is several
// megabytes; a fresh buffer for each is mapped, faulted in page by page and moved as it grows,
// which costs more than writing the markup. A few buffers given back are kept (bounded by count
// and bytes) and handed to the next large part, already as large as it will likely need.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "xpspackage.h"

namespace xpshost {

class BufferPool {
 public:
  // The host's one pool (never destroyed, so a buffer let go at any time can come back).
  static BufferPool& Shared();
  BufferPool(size_t maxBuffers, size_t maxBytes) : maxBuffers_(maxBuffers), maxBytes_(maxBytes) {}

  // An empty buffer with room for at least `atLeast` bytes: a kept one when one is large enough.
  std::unique_ptr<xpspkg::Bytes> Take(size_t atLeast);
  // Keeps a buffer for reuse when it is large and there is room, else frees it.
  void Give(std::unique_ptr<xpspkg::Bytes> buffer);
  // The finished bytes as the part's content: given back to the pool when the last holder lets
  // go. A buffer much larger than its bytes is given back at once and the bytes are copied to one
  // of their size, so a small part never keeps a large buffer.
  std::shared_ptr<const xpspkg::Bytes> Share(std::unique_ptr<xpspkg::Bytes> buffer);

  size_t keptBuffers();
  size_t keptBytes();

  // Buffers below this are not worth keeping.
  static constexpr size_t kMinKept = size_t(256) << 10;

 private:
  const size_t maxBuffers_, maxBytes_;
  std::mutex lock_;
  std::vector<std::unique_ptr<xpspkg::Bytes>> kept_;
  size_t keptBytes_ = 0;  // their capacities
};

}  // namespace xpshost
