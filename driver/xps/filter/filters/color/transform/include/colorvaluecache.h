// The colours one transform has already translated. Pages repeat the same few colours many
// times, and the best-mode transform evaluates the whole profile chain for each one; a repeated
// value is answered from here with the very result the transform gave it.
//
// The key is exact: the channel bytes of the input COLOR (every byte a COLOR carries, so two
// inputs share an entry only if the transform would read the same value) and both colour types.
// The intent and the profile pair are those of the owning transform, which empties the cache
// whenever it is rebuilt. The cache holds at most kCapacity values; when a new value would pass
// that, the values held so far are dropped and filling starts again.
//
// Not locked: each worker's converter owns its transform and so its cache, and a worker
// converts on one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "icm.h"

class ColorValueCache {
 public:
  static constexpr size_t kCapacity = 4096;

  // The translated value of `in`, when it is held.
  bool Find(const COLOR& in, COLORTYPE inType, COLORTYPE outType, COLOR* out) const;
  void Store(const COLOR& in, COLORTYPE inType, COLORTYPE outType, const COLOR& out);
  void Clear() { values_.clear(); }
  size_t Size() const { return values_.size(); }

 private:
  struct Key {
    uint64_t channels;
    uint64_t types;
    bool operator==(const Key& other) const { return channels == other.channels && types == other.types; }
  };
  struct KeyHash {
    size_t operator()(const Key& key) const;
  };
  static Key MakeKey(const COLOR& in, COLORTYPE inType, COLORTYPE outType);

  std::unordered_map<Key, COLOR, KeyHash> values_;
};
