// The colours one transform has already translated, keyed by the ICM's COLOR: for callers that
// translate COLOR values themselves. Pages repeat the same few colours many times, and the
// best-mode transform evaluates the whole profile chain for each one; a repeated value is
// answered from here with the very result the transform gave it. (Parsed colour values are
// answered earlier, by the transform's table keyed by the parsed value.)
//
// The key is exact: the channel bytes of the input COLOR (every byte a COLOR carries, so two
// inputs share an entry only if the transform would read the same value) and both colour types.
// The intent and the profile pair are those of the owning transform, which empties the cache
// whenever it is rebuilt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "boundedvaluetable.h"
#include "icm.h"

struct ColorValueKey {
  uint64_t channels;
  uint64_t types;
  bool operator==(const ColorValueKey& other) const { return channels == other.channels && types == other.types; }
};

struct ColorValueKeyHash {
  size_t operator()(const ColorValueKey& key) const {
    // A 64-bit finaliser over both words: channel values of nearby colours differ in few bits.
    uint64_t h = key.channels ^ (key.types * 0x9E3779B97F4A7C15ull);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return size_t(h);
  }
};

class ColorValueCache {
 public:
  static constexpr size_t kCapacity = BoundedValueTable<ColorValueKey, COLOR, ColorValueKeyHash>::kCapacity;

  // The translated value of `in`, when it is held.
  bool Find(const COLOR& in, COLORTYPE inType, COLORTYPE outType, COLOR* out) const {
    const COLOR* held = table_.Find(MakeKey(in, inType, outType));
    if (!held) return false;
    *out = *held;
    return true;
  }
  void Store(const COLOR& in, COLORTYPE inType, COLORTYPE outType, const COLOR& out) {
    table_.Store(MakeKey(in, inType, outType), out);
  }
  void Clear() { table_.Clear(); }
  size_t Size() const { return table_.Size(); }

 private:
  static_assert(sizeof(COLOR().hifi.channel) == sizeof(uint64_t), "a COLOR's channels fill eight bytes");
  static ColorValueKey MakeKey(const COLOR& in, COLORTYPE inType, COLORTYPE outType) {
    ColorValueKey key{};
    std::memcpy(&key.channels, in.hifi.channel, sizeof key.channels);
    key.types = (uint64_t(inType) << 32) | uint64_t(uint32_t(outType));
    return key;
  }

  BoundedValueTable<ColorValueKey, COLOR, ColorValueKeyHash> table_;
};
