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

namespace {

// One global or local block. Fixed blocks are known by their address, movable ones by a handle
// that is the address of their record plus 2: malloc never answers such an address, so a handle
// can never be mistaken for a fixed block.
struct Block {
  void* data = nullptr;
  SIZE_T size = 0;
  UINT flags = 0;  // GMEM_MOVEABLE, GMEM_DISCARDABLE
  UINT locks = 0;
  SIZE_T mapped = 0;  // the length of the data's own pages, when it has them (see FreshPages)
};

// The tables are made on first use and never destroyed: blocks are freed by modules' detach
// code and by other objects' destructors at exit, after this file's statics would be gone, and
// blocks held to the end stay reachable from them.
std::mutex& Lock() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::unordered_map<uintptr_t, Block*>& Blocks() {  // handle value -> block
  static auto* m = new std::unordered_map<uintptr_t, Block*>;
  return *m;
}
std::unordered_map<void*, uintptr_t>& ByData() {  // movable data address -> handle value
  static auto* m = new std::unordered_map<void*, uintptr_t>;
  return *m;
}

uintptr_t HandleOf(Block* b) { return (b->flags & GMEM_MOVEABLE) ? reinterpret_cast<uintptr_t>(b) + 2 : reinterpret_cast<uintptr_t>(b->data); }

Block* Find(HGLOBAL h) {
  auto it = Blocks().find(reinterpret_cast<uintptr_t>(h));
  return it == Blocks().end() ? nullptr : it->second;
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
  Block* b = new (std::nothrow) Block;
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  b->flags = flags & (GMEM_MOVEABLE | GMEM_DISCARDABLE);
  b->size = bytes;
  bool movableEmpty = (flags & GMEM_MOVEABLE) && bytes == 0;  // a discarded handle without data
  if (!movableEmpty) {
    b->data = AllocData(bytes, flags & GMEM_ZEROINIT, &b->mapped);
    if (!b->data) {
      delete b;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  std::lock_guard<std::mutex> lock(Lock());
  uintptr_t h = HandleOf(b);
  Blocks()[h] = b;
  if ((b->flags & GMEM_MOVEABLE) && b->data) ByData()[b->data] = h;
  return reinterpret_cast<HGLOBAL>(h);
}

HGLOBAL ReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  std::lock_guard<std::mutex> lock(Lock());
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
  uintptr_t oldHandle = HandleOf(b);
  if (movable && b->data) ByData().erase(b->data);
  b->data = nd;
  b->size = bytes;
  uintptr_t h = HandleOf(b);
  if (movable) {
    ByData()[nd] = h;
  } else if (h != oldHandle) {
    Blocks().erase(oldHandle);
    Blocks()[h] = b;
  }
  return reinterpret_cast<HGLOBAL>(h);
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
  Block* b;
  {
    std::lock_guard<std::mutex> lock(Lock());
    b = Find(mem);
    if (!b) {
      SetLastError(ERROR_INVALID_HANDLE);
      return mem;
    }
    Blocks().erase(reinterpret_cast<uintptr_t>(mem));
    if (b->data && (b->flags & GMEM_MOVEABLE)) ByData().erase(b->data);
  }
  FreeData(b->data, b->mapped);
  delete b;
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
  std::lock_guard<std::mutex> lock(Lock());
  auto it = ByData().find(const_cast<void*>(p));
  if (it != ByData().end()) return reinterpret_cast<HGLOBAL>(it->second);
  if (Blocks().count(reinterpret_cast<uintptr_t>(p))) return const_cast<HGLOBAL>(p);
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
