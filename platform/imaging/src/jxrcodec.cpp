// HD Photo through jxrlib: decoding from memory, lossless encoding into memory.
#include "jxrcodec.h"

#include <algorithm>
#include <cstring>

#include <JXRGlue.h>
#include <new>

namespace qxvimaging {
namespace {

// A jxrlib stream over a growable byte vector (the encoder seeks back to fill in offsets).
struct VectorStream {
  WMPStream ws;  // first member: jxrlib hands back this pointer
  // Not owned. The vector has to outlive the stream.
  std::vector<uint8_t>* bytes;
  size_t pos;
};

// Valid because ws is the first member, so both structures start at the same address.
VectorStream* Self(WMPStream* s) { return reinterpret_cast<VectorStream*>(s); }

ERR VsClose(WMPStream** s) {
  if (s) *s = nullptr;  // the owner frees the stream
  return WMP_errSuccess;
}
Bool VsEos(WMPStream* s) { return Self(s)->pos >= Self(s)->bytes->size(); }
// Reads all the bytes asked for or none: a request reaching past the end fails and leaves the
// position where it was.
ERR VsRead(WMPStream* s, void* pv, size_t cb) {
  VectorStream* v = Self(s);
  if (v->pos + cb > v->bytes->size()) return WMP_errFileIO;
  std::memcpy(pv, v->bytes->data() + v->pos, cb);
  v->pos += cb;
  return WMP_errSuccess;
}
ERR VsWrite(WMPStream* s, const void* pv, size_t cb) {
  VectorStream* v = Self(s);
  try {
    // Grows the vector only when the write passes its end, so going back to patch an offset
    // overwrites in place: 4 bytes at position 4 of a 100-byte file leave its size at 100. The
    // exception is caught here because it must not pass through the C library.
    if (v->pos + cb > v->bytes->size()) v->bytes->resize(v->pos + cb);
  } catch (const std::bad_alloc&) {
    return WMP_errOutOfMemory;
  }
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (cb) std::memcpy(v->bytes->data() + v->pos, pv, cb);
  v->pos += cb;
  return WMP_errSuccess;
}
ERR VsSetPos(WMPStream* s, size_t off) {
  // A position past the end is accepted. A read there fails, and a write fills the gap with zeros
  // through resize.
  Self(s)->pos = off;
  return WMP_errSuccess;
}
ERR VsGetPos(WMPStream* s, size_t* off) {
  *off = Self(s)->pos;
  return WMP_errSuccess;
}

bool Lookup(const uint8_t format[16], PKPixelInfo& info) {
  // info is given the address of this GUID, so it has to outlive the call. Being thread_local, it
  // is not shared between threads, but the next lookup on the same thread overwrites it.
  static thread_local PKPixelFormatGUID guid;
  std::memcpy(&guid, format, sizeof guid);
  std::memset(&info, 0, sizeof info);
  info.pGUIDPixFmt = &guid;
  return !Failed(PixelFormatLookup(&info, LOOKUP_FORWARD));
}

}  // namespace

// Both conditions are needed: a 1-bit format fails on cbitUnit, while 10-bit samples packed into
// 32 bits pass that test and fail on the bit depth.
bool JxrCanEncode(const uint8_t format[16]) {
  PKPixelInfo info;
  if (!Lookup(format, info)) return false;
  // Whole bytes per sample: the integer 8- and 16-bit formats the system writes.
  return info.cbitUnit % 8 == 0 && (info.bdBitDepth == BD_8 || info.bdBitDepth == BD_16);
}

// Every outcome runs to the releases at the end, since the stream or the decoder may exist even
// when a later step failed. The size limit applies to header-only calls too, so an oversized image
// is refused before its pixels are asked for.
bool JxrDecode(const uint8_t* data, size_t size, size_t maxPixelBytes, bool headerOnly, JxrImage& image, std::string& error) {
  WMPStream* stream = nullptr;
  PKImageDecode* decoder = nullptr;
  bool ok = false;
  if (Failed(CreateWS_Memory(&stream, const_cast<uint8_t*>(data), size)) ||
      Failed(PKImageDecode_Create_WMP(&decoder)) || Failed(decoder->Initialize(decoder, stream))) {
    error = "not an HD Photo image";
  } else {
    PKPixelFormatGUID guid;
    I32 w = 0, h = 0;
    Float rx = 96, ry = 96;
    PKPixelInfo info;
    decoder->GetPixelFormat(decoder, &guid);
    decoder->GetSize(decoder, &w, &h);
    decoder->GetResolution(decoder, &rx, &ry);
    std::memcpy(image.format, &guid, 16);
    // Rows are padded to whole 4-byte units: 10 pixels of 24 bits give (240 + 31) / 32 * 4 = 32
    // bytes. The 64-bit type keeps the products from wrapping before they are held against the
    // limit.
    unsigned long long stride = 0;
    if (w <= 0 || h <= 0 || !Lookup(image.format, info)) {
      error = "HD Photo image of an unknown pixel format or size";
    } else if ((stride = ((unsigned long long)w * info.cbitUnit + 31) / 32 * 4),
               stride * (unsigned long long)h > maxPixelBytes) {
      error = "HD Photo image too large to decode";
    } else {
      image.width = uint32_t(w);
      image.height = uint32_t(h);
      image.stride = uint32_t(stride);
      image.dpiX = rx;
      image.dpiY = ry;
      // Mode 2 makes jxrlib decode the alpha plane along with the colour; 0 means there is none.
      decoder->WMP.wmiSCP.uAlphaMode = decoder->WMP.bHasAlpha ? 2 : 0;
      try {
        U32 cb = 0;
        // The first call asks for the size and the second fetches the bytes. A profile that cannot
        // be read is dropped and the image is still decoded.
        if (!Failed(decoder->GetColorContext(decoder, nullptr, &cb)) && cb > 0) {
          image.profile.resize(cb);
          if (Failed(decoder->GetColorContext(decoder, image.profile.data(), &cb))) image.profile.clear();
        }
        if (headerOnly) {
          ok = true;
        } else {
          image.pixels.assign(size_t(stride) * size_t(h), 0);
          PKRect rect = {0, 0, w, h};
          if (Failed(decoder->Copy(decoder, &rect, image.pixels.data(), image.stride))) error = "damaged HD Photo image";
          else ok = true;
        }
      } catch (const std::bad_alloc&) {
        error = "out of memory decoding an HD Photo image";
      }
    }
  }
  if (decoder) decoder->Release(&decoder);
  if (stream) CloseWS_Memory(&stream);
  return ok;
}

// The whole-image encoder starts the alpha plane at an even offset, one byte after an image
// plane of odd length; the banded end appends it right after the image. The byte is put in and
// the two tags that count from the plane's start (its offset, and what jxrlib writes as its
// byte count: the file's end) moved by it, so both encoders write the same file.
bool AlignAlphaPlane(std::vector<uint8_t>& file) {
  // Reads byte by byte in little-endian order, so neither the host's byte order nor the alignment
  // of the offset matters.
  auto u16 = [&](size_t at) { return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(v >> (8 * i));
  };
  // Bytes 4 to 7 hold the offset of the directory, so anything shorter than 8 bytes cannot be
  // searched.
  if (file.size() < 8 || file[0] != 'I' || file[1] != 'I' || file[2] != 0xBC) return false;
  const size_t ifd = u32(4);
  if (ifd + 2 > file.size()) return false;
  const size_t count = u16(ifd);
  if (ifd + 2 + count * 12 > file.size()) return false;
  size_t offsetValue = 0, endValue = 0;
  for (size_t i = 0; i < count; ++i) {
    // The directory is a 2-byte count followed by 12-byte entries, each with its value 8 bytes in.
    // With the directory at 32, the first entry starts at 34 and its value at 42.
    const size_t entry = ifd + 2 + i * 12;
    if (u16(entry) == 0xBCC2) offsetValue = entry + 8;
    if (u16(entry) == 0xBCC3) endValue = entry + 8;
  }
  // Zero can stand for "not found" because a value always lies at least 10 bytes into the file.
  if (!offsetValue || !endValue) return false;
  const uint32_t alpha = u32(offsetValue);
  if (alpha > file.size()) return false;
  if (alpha % 2 == 0) return true;
  try {
    // With the plane at 1001, a zero byte goes in at 1001, the plane moves to 1002 and both tags
    // grow by one. The patches below rely on the directory lying before the plane, as everything
    // from there on shifts.
    file.insert(file.begin() + alpha, uint8_t(0));
  } catch (const std::bad_alloc&) {
    return false;
  }
  put32(offsetValue, alpha + 1);
  put32(endValue, u32(endValue) + 1);
  return true;
}

// The two streams point at the vectors beside them, so a State must not be copied or moved. It is
// kept on the heap behind a pointer for its whole life.
struct JxrBandEncoder::State {
  std::vector<uint8_t> bytes, alphaBytes;
  VectorStream main{}, alpha{};
  PKImageEncode* encoder = nullptr;
  uint32_t height = 0, written = 0;
  bool planarAlpha = false, done = false;

  State() {
    for (VectorStream* v : {&main, &alpha}) {
      v->ws.Close = VsClose;
      v->ws.EOS = VsEos;
      v->ws.Read = VsRead;
      v->ws.Write = VsWrite;
      v->ws.SetPos = VsSetPos;
      v->ws.GetPos = VsGetPos;
      v->pos = 0;
    }
    main.bytes = &bytes;
    alpha.bytes = &alphaBytes;
  }
  ~State() {
    // Covers an encoder given up before its last rows. The vectors and streams are destroyed only
    // after this body, so jxrlib can still use them during the release.
    if (encoder) encoder->Release(&encoder);
  }
};

JxrBandEncoder::JxrBandEncoder() : state_(nullptr) {}
JxrBandEncoder::~JxrBandEncoder() { delete state_; }

// Works once per object: state_ remains set even when a later step fails, and another call is then
// refused as begun twice.
bool JxrBandEncoder::Begin(const JxrImage& image, std::string& error) {
  PKPixelInfo info;
  if (state_ || !JxrCanEncode(image.format) || !Lookup(image.format, info)) {
    error = state_ ? "HD Photo encoding begun twice" : "pixel format not encodable as HD Photo";
    return false;
  }
  state_ = new (std::nothrow) State();
  if (!state_) {
    error = "out of memory encoding an HD Photo image";
    return false;
  }
  CWMIStrCodecParam scp;
  std::memset(&scp, 0, sizeof scp);
  scp.bVerbose = FALSE;
  switch (info.cfColorFormat) {
    case CMYK: scp.cfColorFormat = CMYK; break;
    case NCOMPONENT: scp.cfColorFormat = NCOMPONENT; break;
    case Y_ONLY: scp.cfColorFormat = Y_ONLY; break;
    // Colour images are coded at full chroma resolution, since subsampling would lose detail that
    // lossless coding has to keep.
    default: scp.cfColorFormat = YUV_444; break;
  }
  scp.bdBitDepth = BD_LONG;
  scp.bfBitstreamFormat = SPATIAL;
  scp.olOverlap = OL_ONE;
  scp.sbSubband = SB_ALL;
  scp.uiDefaultQPIndex = 1;  // lossless
  scp.uiDefaultQPIndexAlpha = 1;
  // Alpha goes into a plane of its own, encoded beside the image into a second stream and
  // appended to the image at the end.
  scp.uAlphaMode = (info.grBit & PK_pixfmtHasAlpha) ? 2 : 0;

  PKImageEncode*& encoder = state_->encoder;
  PKPixelFormatGUID guid;
  std::memcpy(&guid, image.format, sizeof guid);
  bool ok = !Failed(PKImageEncode_Create_WMP(&encoder)) &&
            !Failed(encoder->Initialize(encoder, &state_->main.ws, &scp, sizeof scp));
  // The alpha plane has coding parameters of its own, and they need the lossless index as well.
  if (ok && scp.uAlphaMode == 2) encoder->WMP.wmiSCP_Alpha.uiDefaultQPIndex = 1;
  ok = ok && !Failed(encoder->SetPixelFormat(encoder, guid)) &&
       !Failed(encoder->SetSize(encoder, I32(image.width), I32(image.height))) &&
       !Failed(encoder->SetResolution(encoder, image.dpiX, image.dpiY));
  if (ok && !image.profile.empty())
    ok = !Failed(encoder->SetColorContext(encoder, const_cast<uint8_t*>(image.profile.data()), U32(image.profile.size())));
  ok = ok && !Failed(encoder->WritePixelsBandedBegin(encoder, &state_->alpha.ws));
  state_->height = image.height;
  state_->planarAlpha = scp.uAlphaMode == 2;
  if (!ok) error = "HD Photo encoding failed";
  return ok;
}

// Takes the rows from top to bottom. Each call but the last has to bring a multiple of
// kJxrBandRows rows, and last has to be set on exactly the call that completes the height;
// anything else is refused before jxrlib sees it.
bool JxrBandEncoder::WriteRows(uint32_t count, const uint8_t* pixels, uint32_t stride, bool last, std::string& error) {
  if (!state_ || !state_->encoder || state_->done || count == 0 || uint64_t(state_->written) + count > state_->height ||
      (!last && count % kJxrBandRows) || (last && state_->written + count != state_->height)) {
    error = "HD Photo rows given out of order";
    return false;
  }
  PKImageEncode* encoder = state_->encoder;
  bool ok = !Failed(encoder->WritePixelsBanded(encoder, count, const_cast<uint8_t*>(pixels), stride, last ? TRUE : FALSE));
  state_->written += count;
  // The end call appends the alpha plane to the main stream, so AlignAlphaPlane can only run after
  // it.
  if (ok && last) ok = !Failed(encoder->WritePixelsBandedEnd(encoder));
  if (ok && last && state_->planarAlpha) ok = AlignAlphaPlane(state_->bytes);
  // After the last rows or a failure the encoder is released, and the null pointer makes later
  // calls fail. done is set on success only, so Take never returns a partial file.
  if (last || !ok) {
    encoder->Release(&state_->encoder);
    state_->encoder = nullptr;
    state_->done = ok && last;
  }
  if (!ok) error = "HD Photo encoding failed";
  return ok;
}

std::vector<uint8_t> JxrBandEncoder::Take() {
  if (!state_ || !state_->done) return {};
  // Moves the bytes out, so only the first call after completion returns the file.
  return std::move(state_->bytes);
}

// Encodes an image held whole in memory through the same banded encoder. out is cleared first and
// filled only at the end, so it stays empty on failure.
bool JxrEncode(const JxrImage& image, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  JxrBandEncoder encoder;
  if (!encoder.Begin(image, error)) return false;
  // Every row, the last one included, has to be present with its full stride before any of them is
  // read.
  if (uint64_t(image.stride) * image.height > image.pixels.size()) {
    error = "HD Photo pixels shorter than the image";
    return false;
  }
  // In bands, as a banded encoder is given them.
  for (uint32_t y = 0; y < image.height; y += kJxrBandRows) {
    // The parentheses keep a min macro, such as the one Windows headers define, from being
    // expanded here.
    const uint32_t n = (std::min)(kJxrBandRows, image.height - y);
    if (!encoder.WriteRows(n, image.pixels.data() + size_t(y) * image.stride, image.stride, y + n == image.height, error))
      return false;
  }
  out = encoder.Take();
  return true;
}

}  // namespace qxvimaging
