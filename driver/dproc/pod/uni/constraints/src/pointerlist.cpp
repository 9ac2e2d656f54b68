// The pointer list and the walk's instance of it.
#include "pointerlist.h"

#include <new>

PointerList::~PointerList() { Clear(); }

void PointerList::Clear() {
  for (Node* node = first_; node;) {
    // The link is read before the node is deleted.
    Node* next = node->next;
    delete node;
    node = next;
  }
  first_ = last_ = nullptr;
}

const PointerList::Node* PointerList::Find(const void* pointer) const {
  for (const Node* node = first_; node; node = node->next)
    if (node->pointer == pointer) return node;
  return nullptr;
}

// Keeps insertion order and ignores a pointer already present. If no node can be allocated, the
// list stays unchanged and the caller is not told.
void PointerList::AddUnique(const void* pointer) {
  if (Find(pointer)) return;
  Node* node = new (std::nothrow) Node{pointer, nullptr};
  if (!node) return;
  if (last_)
    last_->next = node;
  else
    first_ = node;
  last_ = node;
}

// One list, created on the first call and shared by all callers.
PointerList& RuleRestrictedEntries() {
  static PointerList list;
  return list;
}
