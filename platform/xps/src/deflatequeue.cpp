/*
 * Turns part bytes into raw deflate streams and passes the finished parts to a writer callback in
 * the order they were submitted. Submit puts a slot on two lists under one mutex: workers take
 * from the pending list in turn, while the order list keeps the slot until it is written. Workers
 * may finish in any order, but the callback runs on the thread that calls Submit or Drain and
 * takes just the head of the order list. Submit and Drain therefore belong to one thread at a
 * time, and Drain has to come last, because destruction drops what is unwritten.
 */
#include "deflatequeue.h"

#include <algorithm>
#include <cstdlib>

namespace xpspkg {

RawDeflater::RawDeflater() {
  ok_ = deflateInit2(&z_, kPackageDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

RawDeflater::~RawDeflater() {
  if (ok_) deflateEnd(&z_);
}

bool RawDeflater::DeflateAll(const uint8_t* data, size_t size, Bytes& scratch, Bytes& out) {
  if (!ok_ || deflateReset(&z_) != Z_OK) return false;
  // The estimate covers at most 1 GiB of input; output of a longer part that outgrows it is
  // handled by the growth step in the loop.
  size_t bound = static_cast<size_t>(deflateBound(&z_, static_cast<uLong>(std::min<size_t>(size, 1u << 30))));
  if (scratch.size() < bound) {
    // Grows only, with some room for the next, larger part; what it held is not kept.
    Bytes().swap(scratch);
    scratch.resize(bound + bound / 8);
  }
  size_t produced = 0;
  size_t done = 0;
  for (;;) {
    // zlib counts in 32 bits: large parts go through in slices.
    size_t slice = std::min<size_t>(size - done, 1u << 30);
    z_.next_in = data ? const_cast<uint8_t*>(data + done) : nullptr;
    z_.avail_in = static_cast<uInt>(slice);
    // A 2.5 GiB part goes in as 1, 1 and 0.5 GiB, and just the last slice asks for Z_FINISH. Input
    // zlib did not take is offered again, as done advances by what was consumed.
    bool last = done + slice == size;
    // Resizing may move the buffer, so next_out is set again from produced on each pass.
    if (scratch.size() - produced < 64) scratch.resize(scratch.size() + (size_t(1) << 16));
    z_.next_out = scratch.data() + produced;
    z_.avail_out = static_cast<uInt>(std::min<size_t>(scratch.size() - produced, 1u << 30));
    size_t before = z_.avail_out;
    int rc = deflate(&z_, last ? Z_FINISH : Z_NO_FLUSH);
    produced += before - z_.avail_out;
    done += slice - z_.avail_in;
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
  }
  out.assign(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(produced));
  return true;
}

bool RawDeflater::Run(const uint8_t* data, size_t size, int flush, const Sink& sink) {
  if (!ok_) return false;
  if (buffer_.empty()) buffer_.resize(size_t(1) << 20);
  size_t done = 0;
  for (;;) {
    size_t slice = std::min<size_t>(size - done, 1u << 30);
    z_.next_in = data ? const_cast<uint8_t*>(data + done) : nullptr;
    z_.avail_in = static_cast<uInt>(slice);
    z_.next_out = buffer_.data();
    z_.avail_out = static_cast<uInt>(buffer_.size());
    int rc = deflate(&z_, done + slice == size ? flush : Z_NO_FLUSH);
    done += slice - z_.avail_in;
    size_t produced = buffer_.size() - z_.avail_out;
    if (produced) sink(buffer_.data(), produced);
    if (rc == Z_STREAM_END) return true;
    if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
    // Without Finish, a call is complete once the input is taken and the output had room.
    if (flush == Z_NO_FLUSH && done == size && z_.avail_out != 0) return true;
  }
}

bool RawDeflater::Feed(const uint8_t* data, size_t size, const Sink& sink) { return Run(data, size, Z_NO_FLUSH, sink); }

bool RawDeflater::Finish(const Sink& sink) {
  bool ok = Run(nullptr, 0, Z_FINISH, sink);
  // The reset comes first in the expression so that it also happens after a failed run, leaving
  // the stream ready for the next part.
  return deflateReset(&z_) == Z_OK && ok;
}

unsigned DefaultWriterThreads() {
  if (const char* e = std::getenv("QXV_XPS_WRITER_THREADS"); e && *e) {
    char* end = nullptr;
    unsigned long n = std::strtoul(e, &end, 10);
    // Trailing characters or 0 fall through to the processor count; 100 is cut to 64.
    if (end && *end == 0 && n >= 1) return static_cast<unsigned>(std::min<unsigned long>(n, 64));
  }
  unsigned hw = std::thread::hardware_concurrency();
  // hardware_concurrency may answer 0 when the count is unknown, which becomes 1.
  return std::clamp(hw, 1u, 8u);
}

DeflateQueue::DeflateQueue(unsigned threads, Writer write)
    : threads_(std::max(threads, 1u)), write_(std::move(write)), maxParts_(size_t(threads_) * 2) {
  // Workers start with the first part, so a package of a few small parts costs no threads.
  spare_.reserve(threads_);  // one room per worker at most: giving one back never allocates
}

DeflateQueue::~DeflateQueue() {
  {
    std::lock_guard<std::mutex> g(lock_);
    stop_ = true;
    pending_.clear();
  }
  work_.notify_all();
  for (auto& t : workers_) t.join();
}

void DeflateQueue::Deflate(RawDeflater& deflater, Bytes& scratch, DeflatedPart& part) {
  const Bytes& in = *part.input;
  part.size = in.size();
  part.crc = static_cast<uint32_t>(crc32_z(0L, in.data(), in.size()));
  try {
    part.failed = !deflater.DeflateAll(in.data(), in.size(), scratch, part.output);
  } catch (const std::bad_alloc&) {
    // An exception leaving a worker thread would end the process, so running out of memory travels
    // to the writer as a failed part.
    part.failed = true;
  }
  part.input.reset();
  // A very large part's room is not kept for the small ones after it.
  if (scratch.size() > kMaxBytesInFlight) Bytes().swap(scratch);
}

void DeflateQueue::Work() {
  RawDeflater deflater;
  std::unique_lock<std::mutex> g(lock_);
  for (;;) {
    work_.wait(g, [&] { return stop_ || !pending_.empty(); });
    if (stop_) return;
    std::shared_ptr<Slot> slot = pending_.front();
    pending_.pop_front();
    Bytes scratch;
    if (!spare_.empty()) {
      scratch.swap(spare_.back());
      spare_.pop_back();
    }
    g.unlock();
    Deflate(deflater, scratch, slot->part);
    g.lock();
    if (!scratch.empty()) spare_.push_back(std::move(scratch));
    slot->done = true;
    finished_.notify_all();
  }
}

void DeflateQueue::WriteFinished(bool wait) {
  std::shared_ptr<Slot> head;
  {
    std::unique_lock<std::mutex> g(lock_);
    if (order_.empty()) return;
    if (wait) finished_.wait(g, [&] { return order_.front()->done; });
    if (!order_.front()->done) return;
    head = order_.front();
    // Removed before the write: if the writer throws, this part is not offered again and its bytes
    // no longer count.
    order_.pop_front();
    bytesInFlight_ -= head->part.size;
  }
  // Called without the lock, so workers keep deflating during the write.
  write_(head->part);
}

void DeflateQueue::Submit(std::string name, std::shared_ptr<const Bytes> input) {
  auto slot = std::make_shared<Slot>();
  slot->part.name = std::move(name);
  slot->part.input = input ? std::move(input) : std::make_shared<const Bytes>();
  if (threads_ == 1) {
    Deflate(inline_, inlineScratch_, slot->part);
    write_(slot->part);
    return;
  }
  // Read before the slot is queued, since a worker lets go of the input once it is deflated.
  size_t size = slot->part.input->size();
  for (;;) {
    {
      std::lock_guard<std::mutex> g(lock_);
      // With 20 MiB in flight, a 16 MiB part waits because 36 exceeds 32. An empty queue admits
      // any size, otherwise a part above the bound would wait forever.
      if (order_.empty() || (order_.size() < maxParts_ && bytesInFlight_ + size <= kMaxBytesInFlight)) break;
    }
    WriteFinished(true);
  }
  // Parts already finished at the head go out now, before the new one waits its turn.
  for (;;) {
    bool headDone;
    {
      std::lock_guard<std::mutex> g(lock_);
      headDone = !order_.empty() && order_.front()->done;
    }
    if (!headDone) break;
    WriteFinished(false);
  }
  {
    std::lock_guard<std::mutex> g(lock_);
    if (workers_.size() < threads_) workers_.emplace_back([this] { Work(); });
    bytesInFlight_ += size;
    slot->part.size = size;
    order_.push_back(slot);
    pending_.push_back(slot);
  }
  work_.notify_one();
}

void DeflateQueue::Drain() {
  for (;;) {
    {
      std::lock_guard<std::mutex> g(lock_);
      if (order_.empty()) return;
    }
    WriteFinished(true);
  }
}

}  // namespace xpspkg
