// A set of pointers kept in the order they were added, each held once; the list owns its nodes,
// never what the pointers point to. The constraint walk keeps one process-wide instance: the
// option entries a rule marked restricted during the current run, whose marks the walk's own
// clearing steps leave standing.
#pragma once

class PointerList {
 public:
  struct Node {
    const void* pointer;
    Node* next;
  };

  PointerList() = default;
  PointerList(const PointerList&) = delete;
  PointerList& operator=(const PointerList&) = delete;
  virtual ~PointerList();

  // Frees every node.
  void Clear();
  // The first node holding the pointer, or null.
  const Node* Find(const void* pointer) const;
  // Appends the pointer unless the list holds it; nothing is added when no node can be had.
  void AddUnique(const void* pointer);
  const Node* First() const { return first_; }

 private:
  Node* first_ = nullptr;
  Node* last_ = nullptr;
};

// The walk's instance.
PointerList& RuleRestrictedEntries();
