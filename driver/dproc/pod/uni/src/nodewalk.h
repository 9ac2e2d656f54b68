// The nodes of a key/text section walked over the data file's buffer: the walk of
// feature::ForEachNode (the same nodes, the same keys, each read through a 128-byte reach), with
// every key that ends inside the file handed over where it lies instead of copied out per node.
#pragma once

#include <algorithm>
#include <cstring>

#include "driverdatafile.h"
#include "sectionaccess.h"

namespace nodewalk {

// The key at `offset` of the buffer, or null when it has no terminator within the reader's
// reach. A key that the end of the file cuts short is copied to `tail` and terminated there;
// an offset at or past the end reads as an empty key, as the reader gives it.
inline LPCSTR KeyAt(const BYTE* buffer, DWORD size, DWORD offset, CHAR (&tail)[128]) {
  if (offset >= size) {
    tail[0] = 0;
    return tail;
  }
  const DWORD reach = std::min<DWORD>(size - offset, sizeof tail);
  const auto* text = reinterpret_cast<LPCSTR>(buffer + offset);
  const auto* end = static_cast<LPCSTR>(std::memchr(text, 0, reach));
  if (end) return text;
  if (reach == sizeof tail) return nullptr;
  std::memcpy(tail, text, reach);
  tail[reach] = 0;
  return tail;
}

}  // namespace nodewalk

// visit(key, offset of the wide text) for each node in chain order; reads through the file's
// handle (feature::ForEachNode) when the file has no buffer.
template <class Visit>
void ForEachNodeInPlace(DriverDataFile* file, LPCSTR sectionName, Visit visit) {
  const BYTE* buffer = GetDriverDataBuffer(file);
  if (!buffer) {
    feature::ForEachNode(file, sectionName, visit);
    return;
  }
  feature::SectionInfo section;
  if (!feature::OpenSection(file, sectionName, &section)) return;
  const DWORD size = GetDriverDataFileSize(file);
  const DWORD count = feature::BoundedCount(file, section.descriptor.count, 0, sizeof(DriverDataListNode));
  DWORD at = section.header.firstNode;
  for (DWORD i = 0; i < count && at != 0 && at < size; ++i) {
    // A node the end of the file cuts short reads with zeros for its missing bytes.
    DriverDataListNode node{};
    std::memcpy(&node, buffer + at, std::min<DWORD>(sizeof node, size - at));
    CHAR tail[128];
    if (node.key != 0)
      if (LPCSTR key = nodewalk::KeyAt(buffer, size, node.key, tail)) visit(key, node.value);
    at = node.next;
  }
}
