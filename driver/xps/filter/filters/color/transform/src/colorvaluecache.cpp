/*
 * Remembers translated COLOR values, keyed by the input channels and both colour types. The key
 * does not name a transform, so one cache must serve one transform only.
 */
#include "colorvaluecache.h"

#include <cstring>

static_assert(sizeof(COLOR().hifi.channel) == sizeof(uint64_t), "a COLOR's channels fill eight bytes");

ColorValueCache::Key ColorValueCache::MakeKey(const COLOR& in, COLORTYPE inType, COLORTYPE outType) {
  Key key{};
  // All eight bytes count, so colours that differ only in channels their type does not use get
  // separate entries.
  std::memcpy(&key.channels, in.hifi.channel, sizeof key.channels);
  key.types = (uint64_t(inType) << 32) | uint64_t(outType);
  return key;
}

size_t ColorValueCache::KeyHash::operator()(const Key& key) const {
  // A 64-bit finaliser over both words: channel values of nearby colours differ in few bits.
  uint64_t h = key.channels ^ (key.types * 0x9E3779B97F4A7C15ull);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return size_t(h);
}

bool ColorValueCache::Find(const COLOR& in, COLORTYPE inType, COLORTYPE outType, COLOR* out) const {
  auto it = values_.find(MakeKey(in, inType, outType));
  if (it == values_.end()) return false;
  *out = it->second;
  return true;
}

void ColorValueCache::Store(const COLOR& in, COLORTYPE inType, COLORTYPE outType, const COLOR& out) {
  // A full cache is emptied whole rather than entry by entry, even when the key is already held.
  if (values_.size() >= kCapacity) values_.clear();
  values_[MakeKey(in, inType, outType)] = out;
}
