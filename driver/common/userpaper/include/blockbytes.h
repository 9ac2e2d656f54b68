// Little-endian fields of a byte block (the private block, store rows) read and written by
// byte offset.
#pragma once

#include <cstdint>
#include <cstring>

namespace blockbytes {

inline uint8_t U8(const void* base, size_t at) { return static_cast<const uint8_t*>(base)[at]; }
inline int16_t I16(const void* base, size_t at) {
  int16_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(base) + at, 2);
  return v;
}
inline int32_t I32(const void* base, size_t at) {
  int32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(base) + at, 4);
  return v;
}
inline void Put16(void* base, size_t at, int32_t v) {
  const int16_t s = int16_t(v);
  std::memcpy(static_cast<uint8_t*>(base) + at, &s, 2);
}
inline void Put32(void* base, size_t at, int32_t v) { std::memcpy(static_cast<uint8_t*>(base) + at, &v, 4); }

}  // namespace blockbytes
