// A bounded table of translated colour values, the one table type behind the transform's colour
// caches: the values in the order they came and an open-addressed index of their positions (a
// power of two at most half full), both grown as values arrive. A look-up hashes the key once and
// compares whole keys; nothing is allocated for a value found. The table holds at most kCapacity
// values; when a new value would pass that, the values held so far are dropped and filling
// starts again (a page's colours are few, so a full table means values that do not repeat).
//
// `Key` is a plain value with operator==; `KeyHash` maps it to a size_t that mixes every bit.
// A miss hands back where the key would go, so storing the value found for it hashes nothing
// again: Find, then Store with the same slot, unless the table changed in between.
//
// Not locked: each worker's converter owns its transform and so its tables, and a worker
// converts on one thread at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

template <class Key, class Value, class KeyHash>
class BoundedValueTable {
 public:
  static constexpr size_t kCapacity = 4096;

  // Where a key was looked for: its hash, and the index slot it holds or would take.
  struct Slot {
    size_t hash = 0;
    size_t at = 0;
    size_t generation = 0;  // of the index the slot belongs to
  };

  const Value* Find(const Key& key, Slot* slot = nullptr) const {
    const size_t hash = KeyHash()(key);
    if (slot) slot->hash = hash;
    if (entries_.empty()) {
      if (slot) slot->generation = ~size_t(0);  // no index to place it in yet
      return nullptr;
    }
    const size_t at = SlotOf(key, hash);
    if (slot) {
      slot->at = at;
      slot->generation = generation_;
    }
    const uint32_t position = index_[at];
    return position ? &entries_[position - 1].value : nullptr;
  }

  // Stores `value` for `key` (replacing what it held). A slot from the Find that missed this
  // key saves hashing and probing again while the table has not changed since.
  void Store(const Key& key, const Value& value, const Slot* slot = nullptr) {
    if (entries_.size() >= kCapacity) Clear();
    if ((entries_.size() + 1) * 2 > index_.size()) Grow();
    const size_t hash = slot ? slot->hash : KeyHash()(key);
    const size_t at = slot && slot->generation == generation_ ? slot->at : SlotOf(key, hash);
    if (index_[at]) {
      entries_[index_[at] - 1].value = value;
      return;
    }
    entries_.push_back(Entry{key, value});
    index_[at] = uint32_t(entries_.size());
    ++generation_;
  }

  void Clear() {
    entries_.clear();
    std::fill(index_.begin(), index_.end(), 0u);
    ++generation_;
  }
  size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    Key key;
    Value value;
  };

  // The index slot that holds `key`, or the empty slot where it would go.
  size_t SlotOf(const Key& key, size_t hash) const {
    const size_t mask = index_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      const uint32_t position = index_[at];
      if (position == 0 || entries_[position - 1].key == key) return at;
    }
  }

  void Grow() {
    const size_t size = index_.empty() ? 64 : index_.size() * 2;
    index_.assign(size, 0);
    for (size_t i = 0; i < entries_.size(); ++i)
      index_[SlotOf(entries_[i].key, KeyHash()(entries_[i].key))] = uint32_t(i + 1);
    ++generation_;
  }

  std::vector<Entry> entries_;
  std::vector<uint32_t> index_;  // entry position + 1; 0 is an empty slot
  // Changed whenever a slot found before may no longer be the key's (a value placed, the index
  // grown or emptied).
  size_t generation_ = 0;
};
