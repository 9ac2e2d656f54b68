// The colour values one transform has converted, keyed by the parsed value itself: the sample
// type, kind, channel count and channel bytes of the source and the sample type, kind and channel
// count of the target. A repeated value is answered with the target's colour channels as
// converting it gave them, without the exchange with the ICM's COLOR in either direction.
//
// Two values share an entry only when the exchange would read the same thing from them, so the
// answer is bit for bit the converted one. The intent and the profile pair are those of the
// owning transform, which empties the cache whenever it is rebuilt.
#pragma once

#include <cstddef>
#include <cstdint>

#include "boundedvaluetable.h"

struct ChannelValueKey {
  // Bytes 0-35: the source's channel cells (zero past its count); 36-38: the source's sample
  // type, kind and count; 39-41: the target's; the rest zero.
  static constexpr size_t kCellBytes = 36;
  uint64_t words[6];
  unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(words); }
  bool operator==(const ChannelValueKey& other) const {
    uint64_t differ = 0;
    for (int i = 0; i < 6; ++i) differ |= words[i] ^ other.words[i];
    return differ == 0;
  }
};
static_assert(sizeof(ChannelValueKey) == 48, "the key is six words");

struct ChannelValueKeyHash {
  size_t operator()(const ChannelValueKey& key) const {
    // Each word folded in and mixed: nearby colours differ in few bits of one or two words.
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (uint64_t w : key.words) {
      h ^= w;
      h *= 0xFF51AFD7ED558CCDull;
      h ^= h >> 32;
    }
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 29;
    return size_t(h);
  }
};

// The target's colour channels (past its alpha) as their cell bytes.
struct ChannelValueResult {
  unsigned char cells[32];
  uint8_t offset;  // of the first colour cell in the target's buffer
  uint8_t size;
};

using ChannelValueCache = BoundedValueTable<ChannelValueKey, ChannelValueResult, ChannelValueKeyHash>;
