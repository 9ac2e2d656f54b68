/*
 * Remembers converted channel values by key: results lie in a dense entry list, and a power-of-two
 * table of entry numbers finds them by linear probing. Find and Store both go through SlotOf,
 * which relies on Store keeping the table at most half full.
 */
#include "channelvaluecache.h"

#include <algorithm>

size_t ChannelValueCache::Hash(const ChannelValueKey& key) {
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

size_t ChannelValueCache::SlotOf(const ChannelValueKey& key, size_t hash) const {
  const size_t mask = index_.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const uint32_t at = index_[slot];
    // A table value is the entry's position plus one, so 0 marks a free slot; with half the slots
    // free, the loop ends.
    if (at == 0 || entries_[at - 1].key == key) return slot;
  }
}

const ChannelValueResult* ChannelValueCache::Find(const ChannelValueKey& key) const {
  // Before the first Store the table may have no slots, and SlotOf's mask would wrap.
  if (entries_.empty()) return nullptr;
  const uint32_t at = index_[SlotOf(key, Hash(key))];
  return at ? &entries_[at - 1].result : nullptr;
}

void ChannelValueCache::Grow() {
  const size_t size = index_.empty() ? 64 : index_.size() * 2;
  index_.assign(size, 0);
  for (size_t i = 0; i < entries_.size(); ++i) index_[SlotOf(entries_[i].key, Hash(entries_[i].key))] = uint32_t(i + 1);
}

void ChannelValueCache::Store(const ChannelValueKey& key, const ChannelValueResult& result) {
  if (entries_.size() >= kCapacity) Clear();
  // Grow before probing, since it moves slots: the 33rd entry needs 66, so 64 slots become 128.
  if ((entries_.size() + 1) * 2 > index_.size()) Grow();
  const size_t slot = SlotOf(key, Hash(key));
  if (index_[slot]) {
    entries_[index_[slot] - 1].result = result;
    return;
  }
  entries_.push_back(Entry{key, result});
  index_[slot] = uint32_t(entries_.size());
}

void ChannelValueCache::Clear() {
  entries_.clear();
  std::fill(index_.begin(), index_.end(), 0u);
}
