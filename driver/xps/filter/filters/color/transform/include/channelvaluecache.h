// The colour values one transform has converted, keyed by the parsed value itself: the sample
// type, kind, channel count and channel bytes of the source and the sample type, kind and channel
// count of the target. A repeated value is answered with the target's colour channels as
// converting it gave them, without the exchange with the ICM's COLOR in either direction.
//
// Two values share an entry only when the exchange would read the same thing from them, so the
// answer is bit for bit the converted one. The intent and the profile pair are those of the
// owning transform, which empties the cache whenever it is rebuilt. The cache holds at most
// kCapacity values; when a new value would pass that, the values held so far are dropped and
// filling starts again.
//
// Not locked, for the same reason as the transform's other cache: one worker's converter, one
// thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ChannelValueKey {
  // Bytes 0-35: the source's channel cells (zero past its count); 36-38: the source's sample
  // type, kind and count; 39-41: the target's; the rest zero.
  static constexpr size_t kCellBytes = 36;
  uint64_t words[6];
  unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(words); }
  bool operator==(const ChannelValueKey& other) const {
    for (int i = 0; i < 6; ++i)
      if (words[i] != other.words[i]) return false;
    return true;
  }
};
static_assert(sizeof(ChannelValueKey) == 48, "the key is six words");

// The target's colour channels (past its alpha) as their cell bytes.
struct ChannelValueResult {
  unsigned char cells[32];
  uint8_t offset;  // of the first colour cell in the target's buffer
  uint8_t size;
};

// An open-addressed table: the values in the order they came and an index of their positions
// (a power of two at most half full), both grown as values arrive. A look-up hashes the key once
// and compares whole keys; nothing is allocated for a value found.
class ChannelValueCache {
 public:
  static constexpr size_t kCapacity = 4096;

  const ChannelValueResult* Find(const ChannelValueKey& key) const;
  void Store(const ChannelValueKey& key, const ChannelValueResult& result);
  void Clear();
  size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    ChannelValueKey key;
    ChannelValueResult result;
  };
  static size_t Hash(const ChannelValueKey& key);
  // The index slot that holds `key`, or the empty slot where it would go.
  size_t SlotOf(const ChannelValueKey& key, size_t hash) const;
  void Grow();

  std::vector<Entry> entries_;
  std::vector<uint32_t> index_;  // entry position + 1; 0 is an empty slot
};
