/*
 * Scales integers with rounding, masks pointers reversibly and fills buffers from the kernel's
 * random source. Encoding xors a pointer with a secret and then rotates it; decoding undoes these
 * steps in reverse order. Both therefore depend on the secret staying constant once it has been
 * drawn at first use.
 */
#include <sys/random.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "winarith.h"
#include "ntsecapi.h"

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t product = int64_t(number) * numerator;
  // Half the divisor added to the magnitude rounds to nearest, ties away from zero: 5 * 1 / 2
  // gives (5 + 1) / 2 = 3, and -5 gives -3. Widening before negation keeps INT_MIN from
  // overflowing.
  int64_t half = (denominator < 0 ? -int64_t(denominator) : int64_t(denominator)) / 2;
  bool negative = (product < 0) != (denominator < 0);
  int64_t magnitude = (product < 0 ? -product : product) + half;
  int64_t q = magnitude / (denominator < 0 ? -int64_t(denominator) : int64_t(denominator));
  if (negative) q = -q;
  if (q > INT_MAX || q < INT_MIN) return -1;
  return int(q);
}

namespace {
uintptr_t Secret() {
  static const uintptr_t secret = [] {
    uintptr_t s = 0;
    if (getrandom(&s, sizeof s, 0) != sizeof s) s = reinterpret_cast<uintptr_t>(&s) ^ 0x5DEECE66Dull;
    return s | 1;
  }();
  return secret;
}
constexpr int kRotate = 17;
inline uintptr_t RotateLeft(uintptr_t v, int n) { return (v << n) | (v >> (sizeof v * 8 - n)); }
inline uintptr_t RotateRight(uintptr_t v, int n) { return (v >> n) | (v << (sizeof v * 8 - n)); }
}  // namespace

PVOID EncodePointer(PVOID pointer) {
  return reinterpret_cast<PVOID>(RotateLeft(reinterpret_cast<uintptr_t>(pointer) ^ Secret(), kRotate));
}

PVOID DecodePointer(PVOID encoded) {
  return reinterpret_cast<PVOID>(RotateRight(reinterpret_cast<uintptr_t>(encoded), kRotate) ^ Secret());
}

BOOL RtlGenRandom(PVOID buffer, ULONG length) {
  if (!buffer && length) return FALSE;
  auto* out = static_cast<unsigned char*>(buffer);
  for (ULONG done = 0; done < length;) {
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from what has arrived.
    ssize_t n = getrandom(out + done, length - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FALSE;
    }
    done += (ULONG)n;
  }
  return TRUE;
}
