#include "readahead.h"

#include <vector>

namespace xpshost {

// What the worker and the handles share: the queue of parts to read and the room in the bound.
struct ReadAheadPart::Shared {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::shared_ptr<Slot>> pending;
  size_t maxParts = 0;
  uint64_t maxBytes = 0;
  size_t parts = 0;    // handed out, not yet taken or dropped
  uint64_t bytes = 0;  // their declared sizes
  bool stop = false;
  // Buffers of parts already read and let go, reused as they are (their pages are mapped and
  // nothing is cleared), at most maxParts.
  std::vector<std::unique_ptr<xpspkg::Bytes>> spare;
};

namespace {

// The bytes of a part read into a spare buffer; the buffer goes back to the spares when the last
// holder lets go.
std::shared_ptr<const xpspkg::Bytes> ReadIntoSpare(const std::shared_ptr<ReadAheadPart::Shared>& shared, const xpspkg::InputPackage& pkg,
                                                   const std::string& name) {
  std::unique_ptr<xpspkg::Bytes> buffer;
  {
    std::lock_guard<std::mutex> g(shared->lock);
    if (!shared->spare.empty()) {
      buffer = std::move(shared->spare.back());
      shared->spare.pop_back();
    }
  }
  if (!buffer) buffer = std::make_unique<xpspkg::Bytes>();
  pkg.ReadPartInto(name, *buffer);
  std::weak_ptr<ReadAheadPart::Shared> home = shared;
  return std::shared_ptr<const xpspkg::Bytes>(buffer.release(), [home](const xpspkg::Bytes* b) {
    std::unique_ptr<xpspkg::Bytes> own(const_cast<xpspkg::Bytes*>(b));
    if (auto s = home.lock()) {
      std::lock_guard<std::mutex> g(s->lock);
      if (s->spare.size() < s->spare.capacity()) s->spare.push_back(std::move(own));
    }
  });
}

}  // namespace

struct ReadAheadPart::Slot {
  enum class State { Waiting, Reading, Done, Failed, Dropped };
  std::string name;
  uint64_t declared = 0;
  State state = State::Waiting;
  bool released = false;
  std::shared_ptr<const xpspkg::Bytes> bytes;
};

ReadAheadPart::ReadAheadPart(std::shared_ptr<Shared> shared, std::shared_ptr<Slot> slot) : shared_(std::move(shared)), slot_(std::move(slot)) {}

ReadAheadPart::~ReadAheadPart() {
  std::shared_ptr<const xpspkg::Bytes> dropped;  // let go after the lock: its buffer goes back under it
  std::lock_guard<std::mutex> g(shared_->lock);
  dropped = Release();
}

// Frees the part's room in the bound, once; a part not yet read is skipped by the worker. Gives
// the bytes not taken, for the caller to drop once the lock is released. Called with the lock held.
std::shared_ptr<const xpspkg::Bytes> ReadAheadPart::Release() {
  if (slot_->released) return nullptr;
  slot_->released = true;
  shared_->parts -= 1;
  shared_->bytes -= slot_->declared;
  if (slot_->state == Slot::State::Waiting || slot_->state == Slot::State::Reading) slot_->state = Slot::State::Dropped;
  return std::move(slot_->bytes);
}

std::shared_ptr<const xpspkg::Bytes> ReadAheadPart::Take() {
  std::unique_lock<std::mutex> g(shared_->lock);
  if (slot_->released) return nullptr;
  shared_->changed.wait(g, [&] { return slot_->state == Slot::State::Done || slot_->state == Slot::State::Failed; });
  return Release();
}

ReadAhead::ReadAhead(std::shared_ptr<const xpspkg::InputPackage> package, size_t maxParts, uint64_t maxBytes, uint64_t maxPartBytes)
    : pkg_(std::move(package)), shared_(std::make_shared<ReadAheadPart::Shared>()), maxPartBytes_(maxPartBytes) {
  shared_->maxParts = maxParts;
  shared_->maxBytes = maxBytes;
  shared_->spare.reserve(maxParts);  // giving a buffer back never allocates
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> g(shared_->lock);
    shared_->stop = true;
    for (auto& slot : shared_->pending)
      if (slot->state == ReadAheadPart::Slot::State::Waiting) slot->state = ReadAheadPart::Slot::State::Failed;
    shared_->pending.clear();
  }
  shared_->changed.notify_all();
  if (worker_.joinable()) worker_.join();
}

std::unique_ptr<ReadAheadPart> ReadAhead::Request(const std::string& name) {
  if (!pkg_ || !pkg_->HasPart(name)) return nullptr;
  uint64_t size = pkg_->PartSize(name);
  if (size > maxPartBytes_) return nullptr;
  auto slot = std::make_shared<ReadAheadPart::Slot>();
  slot->name = name;
  slot->declared = size;
  {
    std::lock_guard<std::mutex> g(shared_->lock);
    if (shared_->stop || shared_->parts >= shared_->maxParts || shared_->bytes + size > shared_->maxBytes) return nullptr;
    shared_->parts += 1;
    shared_->bytes += size;
    shared_->pending.push_back(slot);
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
  }
  shared_->changed.notify_all();
  return std::make_unique<ReadAheadPart>(shared_, std::move(slot));
}

void ReadAhead::Work() {
  using State = ReadAheadPart::Slot::State;
  std::unique_lock<std::mutex> g(shared_->lock);
  for (;;) {
    shared_->changed.wait(g, [&] { return shared_->stop || !shared_->pending.empty(); });
    if (shared_->stop) return;
    std::shared_ptr<ReadAheadPart::Slot> slot = std::move(shared_->pending.front());
    shared_->pending.pop_front();
    if (slot->state != State::Waiting) continue;
    slot->state = State::Reading;
    std::string name = slot->name;
    g.unlock();
    std::shared_ptr<const xpspkg::Bytes> bytes;
    try {
      bytes = ReadIntoSpare(shared_, *pkg_, name);
    } catch (const xpspkg::PackageError&) {
      // The reader of the part meets the same failure in the archive and reports it.
    } catch (const std::bad_alloc&) {
    }
    g.lock();
    if (slot->state == State::Reading) {
      slot->state = bytes ? State::Done : State::Failed;
      slot->bytes = std::move(bytes);
    }
    g.unlock();
    shared_->changed.notify_all();
    bytes.reset();
    g.lock();
  }
}

}  // namespace xpshost
