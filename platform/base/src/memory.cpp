// Global/local blocks, the process heap and the COM task allocator.
#include "objbase_mem.h"
#include "winbase.h"
#include "winmem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// One global or local block.
struct Block {
  void* data = nullptr;
  SIZE_T size = 0;
  UINT flags = 0;  // GMEM_MOVEABLE, GMEM_DISCARDABLE
  UINT locks = 0;
  SIZE_T mapped = 0;  // the length of the data's own pages, when it has them (see FreshPages)
};

// Fixed blocks are known by their address and kept by it. Movable ones live in a slot table
// and are known by a handle that names their slot and the slot's use count, with 2 in the low
// four bits: malloc and mmap never answer such an address, so a handle is never mistaken for a
// fixed block, and a freed handle stays refused after its slot is used again.
struct MovableSlot {
  Block block;
  uint32_t uses = 0;  // bumped at every free, so an old handle no longer matches
  bool live = false;
};
struct Table {
  std::mutex lock;
  std::unordered_map<void*, Block> fixed;        // data address -> block
  std::vector<MovableSlot> movable;              // by slot number
  std::vector<uint32_t> freeSlots;               // slots of freed movable blocks
};

// The table is made on first use and never destroyed: blocks are freed by modules' detach
// code and by other objects' destructors at exit, after this file's statics would be gone, and
// blocks held to the end stay reachable from it.
Table& Tables() {
  static Table* t = [] {
    auto* made = new Table;
    made->fixed.reserve(1024);
    made->movable.reserve(1024);
    return made;
  }();
  return *t;
}
std::mutex& Lock() { return Tables().lock; }

static_assert(sizeof(uintptr_t) == 8, "movable handles carry a slot number and a use count");
constexpr uintptr_t kMovableTag = 2, kTagMask = 15;
constexpr uint32_t kMaxSlots = 1u << 28;

uintptr_t MovableHandle(uint32_t slot, uint32_t uses) {
  return ((uintptr_t(uses) << 28 | slot) << 4) | kMovableTag;
}
// The block a handle names, with its slot number when it is movable; null for no live block.
Block* Find(HGLOBAL h, uint32_t* slot = nullptr) {
  Table& t = Tables();
  const uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if ((v & kTagMask) == kMovableTag) {
    const uint32_t n = uint32_t(v >> 4) & (kMaxSlots - 1);
    if (n >= t.movable.size()) return nullptr;
    MovableSlot& s = t.movable[n];
    if (!s.live || MovableHandle(n, s.uses) != v) return nullptr;
    if (slot) *slot = n;
    return &s.block;
  }
  auto it = t.fixed.find(h);
  return it == t.fixed.end() ? nullptr : &it->second;
}

// Large zero-filled blocks get pages of their own, which come zeroed: nothing is cleared, and
// pages the caller never writes are never touched. From the heap such a block is cleared in
// full whenever the heap hands out memory it had before (a module that makes its tables at
// every load and frees them at unload would clear them all at every load).
constexpr SIZE_T kFreshPagesFrom = 128 * 1024;

SIZE_T PageLength(SIZE_T bytes) {
  static const SIZE_T page = (SIZE_T)sysconf(_SC_PAGESIZE);
  return (bytes + page - 1) / page * page;
}

// Fresh zeroed pages for a block's data; *mapped is their length.
void* FreshPages(SIZE_T bytes, SIZE_T* mapped) {
  const SIZE_T length = PageLength(bytes);
  if (length < bytes) return nullptr;  // no such size
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  *mapped = length;
  return p;
}

void* AllocData(SIZE_T bytes, bool zero, SIZE_T* mapped) {
  *mapped = 0;
  if (zero && bytes >= kFreshPagesFrom) return FreshPages(bytes, mapped);
  // Zero-byte fixed blocks are still distinct valid addresses, as on Windows.
  void* p = zero ? calloc(1, bytes ? bytes : 1) : malloc(bytes ? bytes : 1);
  return p;
}

// A block's data at a new size, its contents kept up to the smaller size; null when there is no
// memory for it (the old data then stays).
void* ResizeData(Block* b, SIZE_T bytes) {
  if (!b->data) return AllocData(bytes, false, &b->mapped);
  if (!b->mapped) return realloc(b->data, bytes ? bytes : 1);
  const SIZE_T length = PageLength(bytes ? bytes : 1);
  if (length < bytes) return nullptr;
  void* p = mremap(b->data, b->mapped, length, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) return nullptr;
  b->mapped = length;
  return p;
}

void FreeData(void* data, SIZE_T mapped) {
  if (mapped) munmap(data, mapped);
  else free(data);
}

HGLOBAL Alloc(UINT flags, SIZE_T bytes) {
  Block b;
  b.flags = flags & (GMEM_MOVEABLE | GMEM_DISCARDABLE);
  b.size = bytes;
  bool movableEmpty = (flags & GMEM_MOVEABLE) && bytes == 0;  // a discarded handle without data
  if (!movableEmpty) {
    b.data = AllocData(bytes, flags & GMEM_ZEROINIT, &b.mapped);
    if (!b.data) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  Table& t = Tables();
  std::lock_guard<std::mutex> lock(t.lock);
  if (!(b.flags & GMEM_MOVEABLE)) {
    t.fixed.emplace(b.data, b);
    return static_cast<HGLOBAL>(b.data);
  }
  uint32_t n;
  if (!t.freeSlots.empty()) {
    n = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else if (t.movable.size() < kMaxSlots) {
    n = uint32_t(t.movable.size());
    t.movable.emplace_back();
  } else {
    FreeData(b.data, b.mapped);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  MovableSlot& s = t.movable[n];
  s.block = b;
  s.live = true;
  return reinterpret_cast<HGLOBAL>(MovableHandle(n, s.uses));
}

HGLOBAL ReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  Table& t = Tables();
  std::lock_guard<std::mutex> lock(t.lock);
  Block* b = Find(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (flags & GMEM_MODIFY) {
    // Only the movable/discardable attributes change; a fixed block cannot become movable here.
    if (b->flags & GMEM_MOVEABLE) b->flags = GMEM_MOVEABLE | (flags & GMEM_DISCARDABLE);
    return mem;
  }
  bool movable = b->flags & GMEM_MOVEABLE;
  if (!movable && !(flags & GMEM_MOVEABLE)) {
    // A fixed block keeps its address unless the caller allows it to move: it may shrink in
    // place, but cannot grow.
    if (bytes > b->size) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    b->size = bytes;
    return mem;
  }
  if (movable && b->locks && !(flags & GMEM_MOVEABLE) && bytes > b->size) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // a locked movable block stays where it is
    return nullptr;
  }
  // Pages a block of its own pages grows by come zeroed: only what it had mapped is cleared.
  const SIZE_T hadMapped = b->mapped;
  void* nd = ResizeData(b, bytes);
  if (!nd) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const SIZE_T clearTo = hadMapped && b->mapped ? std::min(bytes, hadMapped) : bytes;
  if ((flags & GMEM_ZEROINIT) && clearTo > b->size) memset(static_cast<char*>(nd) + b->size, 0, clearTo - b->size);
  void* old = b->data;
  b->data = nd;
  b->size = bytes;
  if (movable) return mem;
  if (old != nd) {  // a fixed block that moved is known by its new address
    auto node = t.fixed.extract(old);
    node.key() = nd;
    t.fixed.insert(std::move(node));
  }
  return static_cast<HGLOBAL>(nd);
}

LPVOID Lock(HGLOBAL mem) {
  std::lock_guard<std::mutex> lock(Lock());
  Block* b = Find(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!b->data) {
    SetLastError(ERROR_DISCARDED_ALLOCATION);
    return nullptr;
  }
  if ((b->flags & GMEM_MOVEABLE) && b->locks < GMEM_LOCKCOUNT) ++b->locks;
  return b->data;
}

BOOL Unlock(HGLOBAL mem) {
  std::lock_guard<std::mutex> lock(Lock());
  Block* b = Find(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!(b->flags & GMEM_MOVEABLE) || b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--b->locks == 0) {
    SetLastError(NO_ERROR);
    return FALSE;
  }
  return TRUE;
}

HGLOBAL Free(HGLOBAL mem) {
  if (!mem) return nullptr;
  Block b;
  {
    Table& t = Tables();
    std::lock_guard<std::mutex> lock(t.lock);
    uint32_t slot = 0;
    Block* found = Find(mem, &slot);
    if (!found) {
      SetLastError(ERROR_INVALID_HANDLE);
      return mem;
    }
    b = *found;
    if (b.flags & GMEM_MOVEABLE) {
      MovableSlot& s = t.movable[slot];
      s.live = false;
      ++s.uses;
      s.block = Block{};
      t.freeSlots.push_back(slot);
    } else {
      t.fixed.erase(b.data);
    }
  }
  FreeData(b.data, b.mapped);
  return nullptr;
}

SIZE_T Size(HGLOBAL mem) {
  std::lock_guard<std::mutex> lock(Lock());
  Block* b = Find(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->data ? b->size : 0;
}

UINT Flags(HGLOBAL mem) {
  std::lock_guard<std::mutex> lock(Lock());
  Block* b = Find(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GMEM_INVALID_HANDLE;
  }
  UINT f = b->locks;
  if (b->flags & GMEM_DISCARDABLE) f |= GMEM_DISCARDABLE;
  if (!b->data) f |= GMEM_DISCARDED;
  return f;
}

HGLOBAL HandleFor(LPCVOID p) {
  Table& t = Tables();
  std::lock_guard<std::mutex> lock(t.lock);
  // Asked for by few callers, for few blocks: the movable slots are searched rather than kept
  // indexed by data address at every allocation.
  if (p)
    for (uint32_t n = 0; n < t.movable.size(); ++n) {
      const MovableSlot& s = t.movable[n];
      if (s.live && s.block.data == p) return reinterpret_cast<HGLOBAL>(MovableHandle(n, s.uses));
    }
  if (t.fixed.count(const_cast<void*>(p))) return const_cast<HGLOBAL>(p);
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// Heap blocks carry their requested size and their heap in front of the data.
struct alignas(16) HeapHeader {
  SIZE_T size;
  SIZE_T magic;
  HANDLE heap;
  HeapHeader* next;  // a private heap's blocks, chained for HeapDestroy
  HeapHeader* prev;
};
constexpr SIZE_T kHeapMagic = 0x5158564845415021ull;
int g_processHeap;

// A heap of HeapCreate: its live blocks, all freed by HeapDestroy.
struct PrivateHeap {
  HeapHeader* first = nullptr;
};
std::unordered_map<HANDLE, PrivateHeap>& PrivateHeaps() {
  static auto* heaps = new std::unordered_map<HANDLE, PrivateHeap>;
  return *heaps;
}
std::mutex& HeapLock() {
  static std::mutex* m = new std::mutex;
  return *m;
}
bool KnownHeap(HANDLE heap) { return heap == &g_processHeap || PrivateHeaps().count(heap); }

void Link(HeapHeader* h) {
  h->prev = nullptr;
  h->next = nullptr;
  if (h->heap == &g_processHeap) return;
  PrivateHeap& ph = PrivateHeaps()[h->heap];
  h->next = ph.first;
  if (ph.first) ph.first->prev = h;
  ph.first = h;
}

void Unlink(HeapHeader* h) {
  if (h->heap == &g_processHeap) return;
  PrivateHeap& ph = PrivateHeaps()[h->heap];
  if (h->prev) h->prev->next = h->next;
  else ph.first = h->next;
  if (h->next) h->next->prev = h->prev;
}

HeapHeader* HeaderOf(LPCVOID p) { return const_cast<HeapHeader*>(static_cast<const HeapHeader*>(p) - 1); }
bool OwnBlock(HANDLE heap, LPCVOID mem) {
  return mem && HeaderOf(mem)->magic == kHeapMagic && HeaderOf(mem)->heap == heap;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) { return Alloc(flags, bytes); }
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) { return ReAlloc(mem, bytes, flags); }
LPVOID GlobalLock(HGLOBAL mem) { return Lock(mem); }
BOOL GlobalUnlock(HGLOBAL mem) { return Unlock(mem); }
HGLOBAL GlobalFree(HGLOBAL mem) { return Free(mem); }
SIZE_T GlobalSize(HGLOBAL mem) { return Size(mem); }
UINT GlobalFlags(HGLOBAL mem) { return Flags(mem); }
HGLOBAL GlobalHandle(LPCVOID p) { return HandleFor(p); }
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return Alloc(flags, bytes); }
HLOCAL LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags) { return ReAlloc(mem, bytes, flags); }
LPVOID LocalLock(HLOCAL mem) { return Lock(mem); }
BOOL LocalUnlock(HLOCAL mem) { return Unlock(mem); }
HLOCAL LocalFree(HLOCAL mem) { return Free(mem); }
SIZE_T LocalSize(HLOCAL mem) { return Size(mem); }
UINT LocalFlags(HLOCAL mem) { return Flags(mem); }
HLOCAL LocalHandle(LPCVOID p) { return HandleFor(p); }

HANDLE GetProcessHeap(void) { return &g_processHeap; }

HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T) {
  std::lock_guard<std::mutex> lock(HeapLock());
  HANDLE heap = new char;  // a unique address as the handle
  PrivateHeaps()[heap];
  return heap;
}

BOOL HeapDestroy(HANDLE heap) {
  std::lock_guard<std::mutex> lock(HeapLock());
  auto it = PrivateHeaps().find(heap);
  if (it == PrivateHeaps().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  for (HeapHeader* h = it->second.first; h;) {
    HeapHeader* next = h->next;
    h->magic = 0;
    free(h);
    h = next;
  }
  PrivateHeaps().erase(it);
  delete static_cast<char*>(heap);
  return TRUE;
}

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  std::lock_guard<std::mutex> lock(HeapLock());
  if (!KnownHeap(heap) || bytes > ((SIZE_T)-1) / 2) {
    SetLastError(!KnownHeap(heap) ? ERROR_INVALID_HANDLE : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* raw = (flags & HEAP_ZERO_MEMORY) ? calloc(1, sizeof(HeapHeader) + bytes) : malloc(sizeof(HeapHeader) + bytes);
  if (!raw) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HeapHeader* h = static_cast<HeapHeader*>(raw);
  h->size = bytes;
  h->magic = kHeapMagic;
  h->heap = heap;
  Link(h);
  return h + 1;
}

LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes) {
  std::lock_guard<std::mutex> lock(HeapLock());
  if (!KnownHeap(heap) || !OwnBlock(heap, mem)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HeapHeader* h = HeaderOf(mem);
  SIZE_T old = h->size;
  if (flags & HEAP_REALLOC_IN_PLACE_ONLY) {
    if (bytes > old) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    h->size = bytes;
    return mem;
  }
  if (bytes > ((SIZE_T)-1) / 2) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Unlink(h);
  HeapHeader* n = static_cast<HeapHeader*>(realloc(h, sizeof(HeapHeader) + bytes));
  if (!n) {
    Link(h);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if ((flags & HEAP_ZERO_MEMORY) && bytes > old) memset(reinterpret_cast<char*>(n + 1) + old, 0, bytes - old);
  n->size = bytes;
  Link(n);
  return n + 1;
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID mem) {
  if (!mem) return TRUE;
  std::lock_guard<std::mutex> lock(HeapLock());
  if (!KnownHeap(heap) || !OwnBlock(heap, mem)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HeapHeader* h = HeaderOf(mem);
  Unlink(h);
  h->magic = 0;
  free(h);
  return TRUE;
}

SIZE_T HeapSize(HANDLE heap, DWORD, LPCVOID mem) {
  std::lock_guard<std::mutex> lock(HeapLock());
  if (!KnownHeap(heap) || !OwnBlock(heap, mem)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return (SIZE_T)-1;
  }
  return HeaderOf(mem)->size;
}

LPVOID CoTaskMemAlloc(SIZE_T bytes) { return malloc(bytes ? bytes : 1); }
LPVOID CoTaskMemRealloc(LPVOID mem, SIZE_T bytes) {
  if (!mem) return CoTaskMemAlloc(bytes);
  if (!bytes) {
    free(mem);
    return nullptr;
  }
  return realloc(mem, bytes);
}
void CoTaskMemFree(LPVOID mem) { free(mem); }
