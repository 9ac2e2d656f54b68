// Deflates the parts of an output package on worker threads and hands them back in the order
// they were given, so the archive's entries and bytes are the same whatever the thread count.
#pragma once

#include <zlib.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "xpspackage.h"

namespace xpspkg {

// The package's deflate level: the fastest. Page markup is long and repetitive, so it still
// shrinks to about an eighth, while the default level takes four to five times as long for a
// fifth fewer bytes; the output package is the pipeline's spool file, not an archive.
inline constexpr int kPackageDeflateLevel = Z_BEST_SPEED;

// One raw deflate stream with the package's parameters (kPackageDeflateLevel, raw 32 KiB window,
// default memory level and strategy). Reset between parts; the output depends only on the
// bytes fed, not on how they are split.
class RawDeflater {
 public:
  RawDeflater();
  ~RawDeflater();
  RawDeflater(const RawDeflater&) = delete;
  RawDeflater& operator=(const RawDeflater&) = delete;

  // Deflates a whole part into `out` (replaced, sized to the compressed bytes). The stream is
  // made in `scratch`, kept by the caller between parts, so the worst-case room is neither
  // allocated nor cleared for every part. False when zlib fails (out of memory).
  bool DeflateAll(const uint8_t* data, size_t size, Bytes& scratch, Bytes& out);
  // Streaming use: Feed any number of blocks, then Finish; each call hands the compressed bytes
  // it produced to `sink`. False when zlib fails.
  using Sink = std::function<void(const uint8_t*, size_t)>;
  bool Feed(const uint8_t* data, size_t size, const Sink& sink);
  bool Finish(const Sink& sink);
  bool ok() const { return ok_; }

 private:
  bool Run(const uint8_t* data, size_t size, int flush, const Sink& sink);
  z_stream z_{};
  bool ok_ = false;
  std::vector<uint8_t> buffer_;
};

// A part deflated: its inflated size and CRC, the compressed bytes, or why it failed. The input
// is shared with whoever wrote it (a filter's finished part is not copied) and let go once
// deflated.
struct DeflatedPart {
  std::string name;
  std::shared_ptr<const Bytes> input;
  Bytes output;
  uint64_t size = 0;
  uint32_t crc = 0;
  bool failed = false;
};

// The bounded, ordered queue. With one thread every part is deflated on the caller's thread
// when it is submitted; with more, `threads` workers deflate while at most a few parts (by
// count and by bytes) are in flight, and the caller writes the finished ones in order.
class DeflateQueue {
 public:
  using Writer = std::function<void(DeflatedPart&)>;  // writes one finished part to the archive
  DeflateQueue(unsigned threads, Writer write);
  ~DeflateQueue();  // stops the workers; parts not yet written are dropped
  DeflateQueue(const DeflateQueue&) = delete;
  DeflateQueue& operator=(const DeflateQueue&) = delete;

  // Takes a part's bytes. Writes the parts finished at the head of the queue and waits while
  // too many are in flight. Anything the writer throws (also for an earlier part) comes out here.
  void Submit(std::string name, std::shared_ptr<const Bytes> input);
  void Submit(std::string name, Bytes input) { Submit(std::move(name), std::make_shared<const Bytes>(std::move(input))); }
  // Writes every part still in the queue, in order.
  void Drain();
  unsigned threads() const { return threads_; }

  // At most this many parts and input bytes are held at once (at least one part always).
  static constexpr size_t kMaxBytesInFlight = size_t(32) << 20;

 private:
  void Work();
  void WriteFinished(bool wait);
  static void Deflate(RawDeflater& deflater, Bytes& scratch, DeflatedPart& part);

  struct Slot {
    DeflatedPart part;
    bool done = false;
  };
  unsigned threads_;
  Writer write_;
  size_t maxParts_;
  RawDeflater inline_;  // the one-thread case
  Bytes inlineScratch_;
  // Deflate room given back by the workers; the last given is taken first, so a few warm
  // buffers serve every part instead of one fresh buffer per worker.
  std::vector<Bytes> spare_;
  std::mutex lock_;
  std::condition_variable work_, finished_;
  std::deque<std::shared_ptr<Slot>> order_;    // submitted, not yet written
  std::deque<std::shared_ptr<Slot>> pending_;  // submitted, not yet taken by a worker
  size_t bytesInFlight_ = 0;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace xpspkg
