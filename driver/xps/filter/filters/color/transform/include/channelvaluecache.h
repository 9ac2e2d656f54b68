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
    // Each word multiplied by its own odd constant, the six products independent of one another
    // (no chain of multiplications a look-up waits on), then folded and mixed so that every bit
    // reaches the low bits the index uses: nearby colours differ in few bits of one or two words.
    const uint64_t* w = key.words;
    const uint64_t a = (w[0] ^ 0x2545F4914F6CDD1Dull) * 0xFF51AFD7ED558CCDull;
    const uint64_t b = (w[1] ^ 0x9E3779B97F4A7C15ull) * 0xC4CEB9FE1A85EC53ull;
    const uint64_t c = (w[2] ^ 0xBF58476D1CE4E5B9ull) * 0xD6E8FEB86659FD93ull;
    const uint64_t d = (w[3] ^ 0x94D049BB133111EBull) * 0xA0761D6478BD642Full;
    const uint64_t e = (w[4] ^ 0x8CB92BA72F3D8DD7ull) * 0xE7037ED1A0B428DBull;
    const uint64_t f = (w[5] ^ 0xDB4F0B9175AE2165ull) * 0x8EBC6AF09C88C6E3ull;
    uint64_t h = (a ^ (b >> 17) ^ (b << 47)) + (c ^ (d >> 23) ^ (d << 41)) + (e ^ (f >> 29) ^ (f << 35));
    h ^= h >> 32;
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
