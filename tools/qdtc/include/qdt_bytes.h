// Little-endian byte building and bounded reading for the data-file tools.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qdt {

class ByteWriter {
 public:
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void u32(uint32_t v) {
    // Shifting fixes the byte order whatever the host's own: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) data_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    data_.insert(data_.end(), b, b + n);
  }
  void zeros(size_t n) { data_.insert(data_.end(), n, 0); }
  size_t size() const { return data_.size(); }
  // Moves the buffer out, leaving the writer empty, so size() starts again from 0.
  std::vector<uint8_t> take() { return std::move(data_); }

 private:
  std::vector<uint8_t> data_;
};

// Borrows the bytes, which must outlive the reader. A read that fails leaves both the position and
// the output as they were.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool i32(int32_t* v) {
    uint32_t u;
    if (!u32(&u)) return false;
    *v = static_cast<int32_t>(u);
    return true;
  }
  bool u32(uint32_t* v) {
    // pos_ never passes size_, so this subtraction cannot wrap, whereas pos_ + n could for a huge
    // n.
    if (size_ - pos_ < 4) return false;
    *v = Get32(data_ + pos_);
    pos_ += 4;
    return true;
  }
  bool bytes(size_t n, std::vector<uint8_t>* out) {
    if (size_ - pos_ < n) return false;
    out->assign(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return true;
  }
  size_t pos() const { return pos_; }

  static uint32_t Get32(const uint8_t* p) {
    // The top byte is widened first because, promoted to int, 0x80 or more would shift into the
    // sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Overwrites four bytes in place without growing the buffer; at + 4 must not exceed its size.
inline void Put32(std::vector<uint8_t>& buf, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) buf[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t Get32(const std::vector<uint8_t>& buf, size_t at) {
  return ByteReader::Get32(buf.data() + at);
}

}  // namespace qdt
