// The HD Photo codec over jxrlib, kept apart from the Windows-shaped headers (jxrlib brings
// its own definitions of the Windows types).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qxvimaging {

struct JxrImage {
  uint8_t format[16];  // pixel format GUID as bytes (jxrlib's pixel formats are WIC's)
  uint32_t width = 0, height = 0, stride = 0;
  float dpiX = 96, dpiY = 96;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> profile;  // embedded ICC profile, may be empty
};

// Decodes the whole image (first and only frame), or with headerOnly its format, size,
// resolution and profile only. `maxPixelBytes` bounds the decoded size.
bool JxrDecode(const uint8_t* data, size_t size, size_t maxPixelBytes, bool headerOnly, JxrImage& image, std::string& error);
// Encodes losslessly; the format must be one the codec encodes (JxrCanEncode).
bool JxrEncode(const JxrImage& image, std::vector<uint8_t>& out, std::string& error);

// Encodes losslessly band by band, so that only a band of the image is held: the header (format,
// size, resolution, profile; no pixels) first, then the rows from the top, in bands of
// kJxrBandRows rows but the last, which may be shorter. The bytes are those JxrEncode writes.
inline constexpr uint32_t kJxrBandRows = 16;
class JxrBandEncoder {
 public:
  JxrBandEncoder();
  ~JxrBandEncoder();
  JxrBandEncoder(const JxrBandEncoder&) = delete;
  JxrBandEncoder& operator=(const JxrBandEncoder&) = delete;

  bool Begin(const JxrImage& header, std::string& error);
  // `last`: these are the image's last rows; the encoded image is then complete.
  bool WriteRows(uint32_t count, const uint8_t* pixels, uint32_t stride, bool last, std::string& error);
  // The encoded image, once the last rows are written.
  std::vector<uint8_t> Take();

 private:
  struct State;
  State* state_;
};
bool JxrCanEncode(const uint8_t format[16]);

}  // namespace qxvimaging
