/*
 * Builds and parses BER elements. On the way out, each builder returns an Element with tag and
 * content, Encode puts the length between them, and Constructed nests encoded children inside a
 * parent. On the way in, Reader::Next splits a buffer into elements and the decode functions turn
 * a content into a number or an identifier. The content pointers the reader hands out point into
 * the caller's buffer, so that buffer must outlive them.
 */
#include "ber.h"

namespace ber {

// Below 128 the length is one octet; from there on it is 0x80 plus the number of length octets,
// then the length with its high octet first. At least two length octets are used, so 200 becomes
// 82 00 C8 and 300 becomes 82 01 2C.
void AppendLength(std::vector<BYTE>* out, size_t length) {
  if (length < 128) {
    out->push_back(static_cast<BYTE>(length));
    return;
  }
  int n = length <= 0xFFFF ? 2 : length <= 0xFFFFFF ? 3 : 4;
  out->push_back(static_cast<BYTE>(0x80 + n));
  for (int i = n - 1; i >= 0; --i) out->push_back(static_cast<BYTE>(length >> (8 * i)));
}

std::vector<BYTE> Encode(const Element& e) {
  std::vector<BYTE> out;
  out.reserve(e.content.size() + 6);
  out.push_back(e.tag);
  AppendLength(&out, e.content.size());
  out.insert(out.end(), e.content.begin(), e.content.end());
  return out;
}

// 128 keeps two octets, 00 80, because 80 alone would read back as -128, while -1 shrinks to the
// single octet FF.
Element Integer(int32_t value) {
  Element e{0x02, {}};
  // The shortest two's-complement form: drop leading octets that only repeat the sign.
  int n = 4;
  while (n > 1) {
    BYTE top = static_cast<BYTE>(value >> (8 * (n - 1)));
    BYTE next = static_cast<BYTE>(value >> (8 * (n - 2)));
    if ((top == 0x00 && !(next & 0x80)) || (top == 0xFF && (next & 0x80))) --n;
    else break;
  }
  for (int i = n - 1; i >= 0; --i) e.content.push_back(static_cast<BYTE>(value >> (8 * i)));
  return e;
}

Element OctetString(const BYTE* data, size_t length) {
  Element e{0x04, {}};
  if (data && length) e.content.assign(data, data + length);
  return e;
}

Element Null() { return Element{0x05, {}}; }

bool ObjectIdentifier(const UINT* ids, UINT count, Element* out) {
  if (!ids || count < 2 || ids[0] > 2 || ids[1] > 39) return false;
  Element e{0x06, {}};
  e.content.push_back(static_cast<BYTE>(40 * ids[0] + ids[1]));
  // Each component is cut into 7-bit groups, lowest first, then written highest first with the top
  // bit set on all but the last octet. 840 gives the groups 48 and 06 and is written as 86 48. The
  // do loop runs at least once, so a component of 0 still gets its octet.
  for (UINT i = 2; i < count; ++i) {
    BYTE groups[5];
    int n = 0;
    UINT v = ids[i];
    do {
      groups[n++] = static_cast<BYTE>(v & 0x7F);
      v >>= 7;
    } while (v);
    for (int g = n - 1; g >= 0; --g) e.content.push_back(static_cast<BYTE>(groups[g] | (g ? 0x80 : 0)));
  }
  if (e.content.size() > 128) return false;
  *out = std::move(e);
  return true;
}

Element Constructed(BYTE tag, const std::vector<Element>& children) {
  Element e{tag, {}};
  for (const Element& c : children) {
    std::vector<BYTE> bytes = Encode(c);
    e.content.insert(e.content.end(), bytes.begin(), bytes.end());
  }
  return e;
}

bool Reader::Next(BYTE* tag, const BYTE** content, size_t* length) {
  if (end_ - p_ < 2) return false;
  const BYTE* p = p_;
  *tag = *p++;
  size_t len = *p++;
  if (len & 0x80) {
    size_t n = len & 0x7F;
    if (n == 0 || n > 4 || static_cast<size_t>(end_ - p) < n) return false;
    len = 0;
    for (size_t i = 0; i < n; ++i) len = (len << 8) | *p++;
  }
  if (static_cast<size_t>(end_ - p) < len) return false;
  *content = p;
  *length = len;
  // The position moves only on success, so after a failed read the reader still stands at the same
  // element.
  p_ = p + len;
  return true;
}

namespace {

// The value of a content of any length as a sign (the octets before the last four all repeat
// it) and its last four octets; false when an earlier octet carries more than the sign.
bool LastFourOctets(const BYTE* content, size_t length, bool* negative, uint32_t* low) {
  if (!content || !length) return false;
  *negative = (content[0] & 0x80) != 0;
  size_t start = length > 4 ? length - 4 : 0;
  for (size_t i = 0; i < start; ++i) {
    if (content[i] != (*negative ? 0xFF : 0x00)) return false;
  }
  uint32_t v = *negative && length < 4 ? 0xFFFFFFFFu : 0;  // sign-extended up to four octets
  for (size_t i = start; i < length; ++i) v = (v << 8) | content[i];
  *low = v;
  return true;
}

}  // namespace

bool DecodeInteger(const BYTE* content, size_t length, int32_t* value) {
  bool negative;
  uint32_t v;
  if (!LastFourOctets(content, length, &negative, &v)) return false;
  // Past four octets the last four must carry the same sign as the ones before them.
  if (length > 4 && negative != ((v & 0x80000000u) != 0)) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

bool DecodeUnsigned(const BYTE* content, size_t length, uint32_t* value) {
  bool negative;
  uint32_t v;
  if (!LastFourOctets(content, length, &negative, &v)) return false;
  if (length > 4 && negative) return false;
  *value = v;
  return true;
}

bool DecodeObjectIdentifier(const BYTE* content, size_t length, std::vector<UINT>* ids, size_t maxComponents) {
  // On failure the list may already hold the components decoded so far.
  ids->clear();
  if (!length || maxComponents < 2) return false;
  ids->push_back(content[0] / 40);
  ids->push_back(content[0] % 40);
  uint64_t v = 0;
  bool open = false;
  for (size_t i = 1; i < length; ++i) {
    v = (v << 7) | (content[i] & 0x7F);
    // Checking after every octet keeps the value within 32 bits before the next shift, so the
    // 64-bit accumulator cannot overflow however long the content is.
    if (v > 0xFFFFFFFFu) return false;
    open = (content[i] & 0x80) != 0;
    if (!open) {
      if (ids->size() == maxComponents) return false;
      ids->push_back(static_cast<UINT>(v));
      v = 0;
    }
  }
  return !open;
}

}  // namespace ber
