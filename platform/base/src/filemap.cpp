// File mappings: CreateFileMappingW over a file handle, and views of it over mmap.
#include "fileutil.h"
#include "kobject.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qxv;

namespace {

// Views start at multiples of the allocation granularity, 64 KB as on Windows.
constexpr uint64_t kGranularity = 64 * 1024;

// Holds what views are checked against: the size and writability are fixed when the mapping is
// created. Closing fd here does not disturb existing views, because mmap keeps its own reference
// to the file.
struct MappingObject : KernelObject {
  MappingObject() : KernelObject(ObjectKind::FileMapping) {}
  ~MappingObject() override {
    if (fd >= 0) close(fd);
  }
  int fd = -1;  // its own descriptor: the file's handle may be closed before the views are made
  uint64_t size = 0;
  bool writable = false;  // PAGE_READWRITE
};

// Every view this process made, by its first byte, with its length for munmap.
std::mutex& ViewLock() {
  static std::mutex m;
  return m;
}
std::map<uintptr_t, size_t>& Views() {
  // Allocated once and never deleted, so the table can still be used while static objects are
  // being destroyed at exit.
  static std::map<uintptr_t, size_t>& views = *new std::map<uintptr_t, size_t>;
  return views;
}

// Returning nullptr serves both the HANDLE and the LPVOID functions. A failed mapping is therefore
// null, unlike a failed CreateFileW, which is INVALID_HANDLE_VALUE.
HANDLE FailMapping(DWORD code) {
  SetLastError(code);
  return nullptr;
}

}  // namespace

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name) {
  if (name) return FailMapping(ERROR_NOT_SUPPORTED);
  const DWORD kind = protect & 0xFFu;  // the section attributes (SEC_*) above change nothing here
  if (kind != PAGE_READONLY && kind != PAGE_READWRITE && kind != PAGE_WRITECOPY)
    return FailMapping(ERROR_INVALID_PARAMETER);
  // Windows takes INVALID_HANDLE_VALUE as a request for memory backed by the paging file; here a
  // mapping needs a real file.
  if (file == INVALID_HANDLE_VALUE || !file) return FailMapping(ERROR_INVALID_HANDLE);
  bool canRead = false, canWrite = false;
  auto m = std::make_shared<MappingObject>();
  m->fd = DuplicateFileDescriptor(file, &canRead, &canWrite);
  // DuplicateFileDescriptor has already set the last error.
  if (m->fd < 0) return nullptr;
  m->writable = kind == PAGE_READWRITE;
  // Reading is required for each kind of protection. Write access to the file is needed only for
  // PAGE_READWRITE, since copy-on-write pages never reach the file.
  if (!canRead || (m->writable && !canWrite)) return FailMapping(ERROR_ACCESS_DENIED);
  struct stat st;
  if (fstat(m->fd, &st) != 0) return FailMapping(ERROR_ACCESS_DENIED);
  const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  const uint64_t asked = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
  if (asked == 0) {
    if (fileSize == 0) return FailMapping(ERROR_FILE_INVALID);  // nothing to map
    m->size = fileSize;
  } else {
    if (asked > fileSize) {
      // Only a read-write mapping may make the file longer.
      if (!m->writable) return FailMapping(ERROR_NOT_ENOUGH_MEMORY);
      if (ftruncate(m->fd, static_cast<off_t>(asked)) != 0)
        return FailMapping(errno == ENOSPC || errno == EFBIG ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
    }
    // A size smaller than the file is fine: the file keeps its length and views are limited to the
    // first asked bytes.
    m->size = asked;
  }
  SetLastError(ERROR_SUCCESS);
  return InsertObject(m);
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  auto m = LookupAs<MappingObject>(mapping, ObjectKind::FileMapping);
  if (!m) return FailMapping(ERROR_INVALID_HANDLE);
  const bool copy = access & FILE_MAP_COPY;
  const bool write = (access & FILE_MAP_WRITE) && !copy;
  if (!(access & (FILE_MAP_READ | FILE_MAP_WRITE | FILE_MAP_COPY))) return FailMapping(ERROR_INVALID_PARAMETER);
  if (write && !m->writable) return FailMapping(ERROR_ACCESS_DENIED);
  const uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
  // Offset 65536 passes and 4096 is refused, even where the host's own pages are 4 KB.
  if (offset % kGranularity) return FailMapping(ERROR_MAPPED_ALIGNMENT);
  // Testing the offset first keeps the subtraction from wrapping. With a size of 100000 and an
  // offset of 65536, at most 34464 bytes may be asked for; asking for 0 takes all of them.
  if (offset >= m->size || bytes > m->size - offset) return FailMapping(ERROR_ACCESS_DENIED);
  const size_t length = bytes ? bytes : static_cast<size_t>(m->size - offset);
  int prot = PROT_READ;
  if (write || copy) prot |= PROT_WRITE;
  // MAP_PRIVATE keeps writes to a copy view inside this process, so such a view works on a
  // read-only mapping too. Writes through MAP_SHARED reach the file.
  void* view = mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, m->fd, static_cast<off_t>(offset));
  if (view == MAP_FAILED) return FailMapping(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_ACCESS_DENIED);
  std::lock_guard<std::mutex> lock(ViewLock());
  Views()[reinterpret_cast<uintptr_t>(view)] = length;
  SetLastError(ERROR_SUCCESS);
  return view;
}

BOOL UnmapViewOfFile(LPCVOID base) {
  size_t length = 0;
  {
    std::lock_guard<std::mutex> lock(ViewLock());
    // Only the exact address that MapViewOfFile returned is found; an address inside a view is
    // not.
    auto it = Views().find(reinterpret_cast<uintptr_t>(base));
    if (it == Views().end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = it->second;
    // The entry goes before munmap: once the range is free, another thread could be given the same
    // address and record its own view there.
    Views().erase(it);
  }
  munmap(const_cast<void*>(base), length);
  return TRUE;
}
