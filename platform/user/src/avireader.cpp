// The RIFF walk of an animation: the main header, the first video stream's format and the frame
// chunks of its "movi" list, each checked against the frame size before it is kept.
#include "avireader.h"

#include <cstring>

namespace qxvu {
namespace {

// Turns a RIFF AVI byte buffer into whole uncompressed frames, or fails with a reason and an empty
// result. ReadAviAnimation checks the outer header and starts a recursive walk: lists are
// descended into and other chunks are dispatched by id. File order matters, because a stream
// header decides whether the format after it counts, and the format fixes the size that later
// frame chunks must match. Whether the required parts were present is judged only after the walk
// has ended.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
bool Is(const uint8_t* p, const char* fourcc) { return std::memcmp(p, fourcc, 4) == 0; }

// One Reader serves one walk: its flags carry what earlier chunks settled through the recursive
// calls. Both pointers are borrowed and must not be null.
struct Reader {
  AviAnimation* out;
  std::string* why;
  bool haveMain = false, haveFormat = false, inVideo = false;
  int videoStreams = 0;

  bool Fail(const std::string& text) {
    *why = text;
    return false;
  }

  // The chunks of [p, end): lists are walked into, the others handed to Chunk.
  bool Walk(const uint8_t* p, const uint8_t* end, const char* list) {
    // Fewer than 8 bytes cannot hold an id and a size, so such a remainder ends the list without
    // an error.
    while (end - p >= 8) {
      const uint32_t size = U32(p + 4);
      // Compared with the bytes left, not by advancing p first, so a huge size cannot carry the
      // pointer out of the buffer.
      if (size > size_t(end - p) - 8) return Fail(std::string("a chunk of the ") + list + " list runs past its end");
      const uint8_t* body = p + 8;
      if (Is(p, "LIST")) {
        if (size < 4) return Fail("a list without its type");
        char type[5] = {};
        std::memcpy(type, body, 4);
        // Each stream list starts undecided, so its format cannot inherit the verdict on the
        // stream before it.
        if (Is(body, "strl")) inVideo = false;
        if (!Walk(body + 4, body + size, type)) return false;
      } else if (!Chunk(p, body, size, list)) {
        return false;
      }
      // Bodies are padded to an even length that the size does not count: a body of 5 bytes
      // advances p by 6.
      p = body + size + (size & 1);
      if (p > end) p = end;  // the pad byte of the last chunk may be missing
    }
    return true;
  }

  bool Chunk(const uint8_t* id, const uint8_t* body, uint32_t size, const char* list) {
    if (Is(id, "avih")) {
      if (size < 40) return Fail("the main header is short");
      out->microsPerFrame = U32(body);
      haveMain = true;
    } else if (Is(id, "strh") && std::strcmp(list, "strl") == 0) {
      if (size < 8) return Fail("a stream header is short");
      // The counter moves only for video headers; a second video stream finds it at 1, so its
      // format is passed over.
      inVideo = Is(body, "vids") && videoStreams++ == 0;
      if (inVideo && !(U32(body + 4) == 0 || Is(body + 4, "DIB ") || Is(body + 4, "RAW ")))
        return Fail("the video is compressed (only uncompressed frames are played)");
    } else if (Is(id, "strf") && inVideo) {
      return Format(body, size);
    } else if (std::strcmp(list, "movi") == 0 || std::strcmp(list, "rec ") == 0) {
      // The first video stream's frames: "00db" (uncompressed) or "00dc".
      if (id[0] == '0' && id[1] == '0' && id[2] == 'd' && (id[3] == 'b' || id[3] == 'c')) return Frame(body, size);
    }
    return true;
  }

  bool Format(const uint8_t* body, uint32_t size) {
    // The header states its own length, which must fit in the chunk because that many bytes are
    // copied into info.
    if (size < 40 || U32(body) < 40 || U32(body) > size) return Fail("the video format is short");
    const int32_t width = int32_t(U32(body + 4)), height = int32_t(U32(body + 8));
    const int bits = U16(body + 14);
    const uint32_t compression = U32(body + 16);
    if (compression != 0) return Fail("the frames are compressed (only uncompressed frames are played)");
    if (width <= 0 || height <= 0) return Fail("the frames have no size or are stored top-down");
    if (int64_t(width) * height > kMaxAviPixels) return Fail("the frames are too large");
    if (bits != 8 && bits != 24 && bits != 32) return Fail("the frames have " + std::to_string(bits) + " bits a pixel");
    uint32_t infoSize = U32(body);
    if (bits == 8) {
      // A count of 0 or above 256 is taken as 256; with a 40-byte header the chunk must then hold
      // 40 + 1024 bytes.
      uint32_t colours = U32(body + 32);
      if (colours == 0 || colours > 256) colours = 256;
      infoSize += colours * 4;
      if (infoSize > size) return Fail("the palette is short");
    }
    out->width = width;
    out->height = height;
    out->bitCount = bits;
    out->info.assign(body, body + infoSize);
    haveFormat = true;
    return true;
  }

  bool Frame(const uint8_t* body, uint32_t size) {
    if (!haveFormat) return Fail("a frame comes before the video format");
    // Rows round up to 32 bits: 5 pixels of 24 bits are 120 bits, which gives 4 units or 16 bytes.
    const size_t stride = ((size_t(out->width) * out->bitCount + 31) / 32) * 4;
    const size_t want = stride * size_t(out->height);
    if (size == 0) {
      // An empty chunk repeats the frame before it.
      if (out->frames.empty()) return Fail("the first frame is empty");
      out->frames.push_back(out->frames.back());
    } else if (size != want) {
      return Fail("frame " + std::to_string(out->frames.size()) + " holds " + std::to_string(size) + " bytes, not " +
                  std::to_string(want));
    } else {
      out->frames.emplace_back(body, body + size);
    }
    // Tested after the append, so exactly kMaxAviFrames frames still pass.
    if (out->frames.size() > kMaxAviFrames) return Fail("the animation has too many frames");
    return true;
  }
};

}  // namespace

bool ReadAviAnimation(const uint8_t* data, size_t size, AviAnimation* out, std::string* why) {
  *out = AviAnimation{};
  std::string ignored;
  if (!why) why = &ignored;
  if (!data || size < 12 || !Is(data, "RIFF") || !Is(data + 8, "AVI ")) {
    *why = "not a RIFF AVI file";
    return false;
  }
  const uint32_t riffSize = U32(data + 4);
  // The RIFF size leaves out the first 8 bytes: a buffer of 100 bytes may state at most 92. Bytes
  // beyond the stated size are not read.
  if (riffSize < 4 || riffSize > size - 8) {
    *why = "the file is shorter than its RIFF header says";
    return false;
  }
  Reader r{out, why};
  const bool ok = r.Walk(data + 12, data + 8 + riffSize, "AVI ");
  if (ok && !r.haveMain) *why = "no main header";
  else if (ok && !r.haveFormat) *why = "no video stream";
  else if (ok && out->frames.empty()) *why = "no frames";
  // Frames gathered before a failure are dropped, so the caller gets a complete animation or a
  // default one.
  if (!ok || !r.haveMain || !r.haveFormat || out->frames.empty()) {
    *out = AviAnimation{};
    return false;
  }
  return true;
}

}  // namespace qxvu
