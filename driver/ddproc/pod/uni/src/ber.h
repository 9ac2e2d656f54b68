// The BER encoding the own SNMP client writes and reads: definite lengths only, every read
// bounded by the buffer it reads from.
#pragma once

#include <cstdint>
#include <vector>

#include "windows.h"

namespace ber {

// An element being built: its tag and its encoded content.
struct Element {
  BYTE tag;
  std::vector<BYTE> content;
};

void AppendLength(std::vector<BYTE>* out, size_t length);
// The whole element: tag, length, content.
std::vector<BYTE> Encode(const Element& e);
Element Integer(int32_t value);
Element OctetString(const BYTE* data, size_t length);
Element Null();
// False when the identifier cannot be encoded (fewer than two components, the first above 2,
// the second above 39, or more than 128 content octets).
bool ObjectIdentifier(const UINT* ids, UINT count, Element* out);
// A constructed element with the children's encodings one after the other.
Element Constructed(BYTE tag, const std::vector<Element>& children);

// Reads elements one after the other from [data, data + size).
class Reader {
 public:
  Reader(const BYTE* data, size_t size) : p_(data), end_(data + size) {}
  // The next element's tag, content and content length; false when the header or the content
  // does not lie within the buffer (or the length form is not a definite one of 1 to 4 octets).
  bool Next(BYTE* tag, const BYTE** content, size_t* length);
  bool AtEnd() const { return p_ >= end_; }

 private:
  const BYTE* p_;
  const BYTE* end_;
};

// Contents of up to four octets sign-extended. A longer content is read only when its value fits
// 32 bits (signed for DecodeInteger, unsigned for DecodeUnsigned, as a Counter of 4,294,967,295
// comes as 00 FF FF FF FF); any other value is refused, never cut to its last four octets.
bool DecodeInteger(const BYTE* content, size_t length, int32_t* value);
bool DecodeUnsigned(const BYTE* content, size_t length, uint32_t* value);
// Base-128 components after the first octet; false past `maxComponents` or on a component that
// does not fit 32 bits or is cut short.
bool DecodeObjectIdentifier(const BYTE* content, size_t length, std::vector<UINT>* ids, size_t maxComponents);

}  // namespace ber
