// A field of a byte-packed stored record (the private document block, the device-option block, a
// per-page entry) reached through its address: read and written whole, since the record gives
// its fields no alignment.
#pragma once

#include <cstring>

template <typename T>
T LoadPackedField(const void* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <typename T>
void StorePackedField(void* at, T value) {
  std::memcpy(at, &value, sizeof value);
}
