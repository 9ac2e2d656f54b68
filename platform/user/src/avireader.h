// Reading the uncompressed video animations the animation control plays: a RIFF "AVI " file
// with one video stream of bottom-up 8-bit (with palette), 24-bit or 32-bit frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qxvu {

struct AviAnimation {
  int width = 0, height = 0;      // frame size in pixels
  int bitCount = 0;               // 8, 24 or 32
  uint32_t microsPerFrame = 0;    // display time of one frame
  std::vector<uint8_t> info;      // BITMAPINFOHEADER and, for 8-bit frames, its palette
  std::vector<std::vector<uint8_t>> frames;  // each a whole bottom-up frame, rows padded to 4 bytes
};

// Reads data into out; false with why set when it is not such an animation (truncated chunks,
// another compression, frames of the wrong size, no frames, sizes beyond kMaxAviPixels).
bool ReadAviAnimation(const uint8_t* data, size_t size, AviAnimation* out, std::string* why);

// The largest frame the control accepts (width times height) and the most frames it keeps.
constexpr int64_t kMaxAviPixels = 4096 * 4096;
constexpr size_t kMaxAviFrames = 10000;

}  // namespace qxvu
