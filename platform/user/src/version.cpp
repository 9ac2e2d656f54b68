// Version resources. The version block is the module's VERSIONINFO resource (type 16, id 1):
// a tree of nodes {WORD length; WORD valueLength; WORD type (1 text, 0 binary); key; value;
// children}, each part aligned to 4 bytes from the block's start.
#include "managerlock.h"
#include "winver.h"

#include <cstring>
#include <string>
#include <vector>

#include "winbase.h"
#include "winmodule.h"
#include "winuser.h"
#include "wstr.h"

namespace {

// Loads the file as data and copies its version resource; false with the reason in the last
// error when the file or the resource is missing.
bool ReadVersionResource(LPCWSTR file, std::vector<BYTE>* out) {
  if (!file || !*file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return false;
  bool ok = false;
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(1), RT_VERSION);
  if (info) {
    DWORD size = SizeofResource(module, info);
    const void* data = LockResource(LoadResource(module, info));
    if (data && size >= 6) {
      out->assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
      ok = true;
    } else {
      SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    }
  } else {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  }
  FreeLibrary(module);
  return ok;
}

size_t Align4(size_t n) { return (n + 3) & ~size_t(3); }

struct Node {
  size_t start = 0, length = 0;  // offsets from the block's start
  WORD valueLength = 0, type = 0;
  std::u16string key;
  size_t value = 0;     // offset of the value
  size_t children = 0;  // offset of the first child
};

// Reads the node at `at` inside [at, limit); false when it does not fit.
bool ReadNode(const BYTE* block, size_t at, size_t limit, Node* n) {
  if (at + 6 > limit) return false;
  WORD length, valueLength, type;
  memcpy(&length, block + at, 2);
  memcpy(&valueLength, block + at + 2, 2);
  memcpy(&type, block + at + 4, 2);
  if (length < 6 || at + length > limit) return false;
  n->start = at;
  n->length = length;
  n->valueLength = valueLength;
  n->type = type;
  n->key.clear();
  size_t p = at + 6;
  for (; p + 1 < at + length; p += 2) {
    char16_t c;
    memcpy(&c, block + p, 2);
    if (!c) break;
    n->key.push_back(c);
  }
  p += 2;
  n->value = Align4(p);
  size_t valueBytes = type == 1 ? size_t(valueLength) * 2 : valueLength;
  if (n->value + valueBytes > at + length) valueBytes = 0;
  n->children = Align4(n->value + valueBytes);
  return true;
}

bool KeyEquals(const std::u16string& a, const std::u16string& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

extern "C" {

DWORD GetFileVersionInfoSizeExW(DWORD flags, LPCWSTR file, LPDWORD handle) { QXVU_LOCKED;
  if (handle) *handle = 0;
  std::vector<BYTE> data;
  if (!ReadVersionResource(file, &data)) return 0;
  return static_cast<DWORD>(data.size());
}

DWORD GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle) { QXVU_LOCKED; return GetFileVersionInfoSizeExW(0, file, handle); }

BOOL GetFileVersionInfoExW(DWORD flags, LPCWSTR file, DWORD handle, DWORD len, LPVOID data) { QXVU_LOCKED;
  if (!data || !len) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<BYTE> block;
  if (!ReadVersionResource(file, &block)) return FALSE;
  memcpy(data, block.data(), block.size() < len ? block.size() : len);
  if (block.size() > len) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return TRUE;
}

BOOL GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD len, LPVOID data) { QXVU_LOCKED;
  return GetFileVersionInfoExW(0, file, handle, len, data);
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT len) { QXVU_LOCKED;
  if (!block || !subBlock || !buffer) return FALSE;
  const BYTE* b = static_cast<const BYTE*>(block);
  WORD total;
  memcpy(&total, b, 2);
  Node node;
  if (!ReadNode(b, 0, total, &node)) return FALSE;
  // Walk the path one name at a time through the children of the current node.
  std::u16string path(subBlock);
  size_t pos = 0;
  while (pos < path.size() && path[pos] == u'\\') ++pos;
  while (pos < path.size()) {
    size_t end = path.find(u'\\', pos);
    std::u16string name = path.substr(pos, end == std::u16string::npos ? std::u16string::npos : end - pos);
    pos = end == std::u16string::npos ? path.size() : end + 1;
    if (name.empty()) continue;
    bool found = false;
    for (size_t at = node.children; at + 6 <= node.start + node.length;) {
      Node child;
      if (!ReadNode(b, at, node.start + node.length, &child)) break;
      if (KeyEquals(child.key, name)) {
        node = child;
        found = true;
        break;
      }
      at = Align4(at + child.length);
    }
    if (!found) return FALSE;
  }
  if (node.valueLength == 0) return FALSE;
  *buffer = const_cast<BYTE*>(b + node.value);
  if (len) *len = node.valueLength;
  return TRUE;
}

}  // extern "C"
