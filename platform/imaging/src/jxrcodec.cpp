// HD Photo through jxrlib: decoding from memory, lossless encoding into memory.
#include "jxrcodec.h"

#include <JXRGlue.h>

#include <cstring>
#include <new>

namespace qxvimaging {
namespace {

// A jxrlib stream over a growable byte vector (the encoder seeks back to fill in offsets).
struct VectorStream {
  WMPStream ws;  // first member: jxrlib hands back this pointer
  std::vector<uint8_t>* bytes;
  size_t pos;
};

VectorStream* Self(WMPStream* s) { return reinterpret_cast<VectorStream*>(s); }

ERR VsClose(WMPStream** s) {
  if (s) *s = nullptr;  // the owner frees the stream
  return WMP_errSuccess;
}
Bool VsEos(WMPStream* s) { return Self(s)->pos >= Self(s)->bytes->size(); }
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
    if (v->pos + cb > v->bytes->size()) v->bytes->resize(v->pos + cb);
  } catch (const std::bad_alloc&) {
    return WMP_errOutOfMemory;
  }
  if (cb) std::memcpy(v->bytes->data() + v->pos, pv, cb);
  v->pos += cb;
  return WMP_errSuccess;
}
ERR VsSetPos(WMPStream* s, size_t off) {
  Self(s)->pos = off;
  return WMP_errSuccess;
}
ERR VsGetPos(WMPStream* s, size_t* off) {
  *off = Self(s)->pos;
  return WMP_errSuccess;
}

bool Lookup(const uint8_t format[16], PKPixelInfo& info) {
  static thread_local PKPixelFormatGUID guid;
  std::memcpy(&guid, format, sizeof guid);
  std::memset(&info, 0, sizeof info);
  info.pGUIDPixFmt = &guid;
  return !Failed(PixelFormatLookup(&info, LOOKUP_FORWARD));
}

}  // namespace

bool JxrCanEncode(const uint8_t format[16]) {
  PKPixelInfo info;
  if (!Lookup(format, info)) return false;
  // Whole bytes per sample: the integer 8- and 16-bit formats the system writes.
  return info.cbitUnit % 8 == 0 && (info.bdBitDepth == BD_8 || info.bdBitDepth == BD_16);
}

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
      decoder->WMP.wmiSCP.uAlphaMode = decoder->WMP.bHasAlpha ? 2 : 0;
      try {
        U32 cb = 0;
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

bool JxrEncode(const JxrImage& image, std::vector<uint8_t>& out, std::string& error) {
  PKPixelInfo info;
  if (!JxrCanEncode(image.format) || !Lookup(image.format, info)) {
    error = "pixel format not encodable as HD Photo";
    return false;
  }
  out.clear();
  VectorStream vs{};
  vs.ws.Close = VsClose;
  vs.ws.EOS = VsEos;
  vs.ws.Read = VsRead;
  vs.ws.Write = VsWrite;
  vs.ws.SetPos = VsSetPos;
  vs.ws.GetPos = VsGetPos;
  vs.bytes = &out;
  vs.pos = 0;

  CWMIStrCodecParam scp;
  std::memset(&scp, 0, sizeof scp);
  scp.bVerbose = FALSE;
  switch (info.cfColorFormat) {
    case CMYK: scp.cfColorFormat = CMYK; break;
    case NCOMPONENT: scp.cfColorFormat = NCOMPONENT; break;
    case Y_ONLY: scp.cfColorFormat = Y_ONLY; break;
    default: scp.cfColorFormat = YUV_444; break;
  }
  scp.bdBitDepth = BD_LONG;
  scp.bfBitstreamFormat = SPATIAL;
  scp.olOverlap = OL_ONE;
  scp.sbSubband = SB_ALL;
  scp.uiDefaultQPIndex = 1;  // lossless
  scp.uiDefaultQPIndexAlpha = 1;
  scp.uAlphaMode = (info.grBit & PK_pixfmtHasAlpha) ? 2 : 0;

  PKImageEncode* encoder = nullptr;
  PKPixelFormatGUID guid;
  std::memcpy(&guid, image.format, sizeof guid);
  bool ok = !Failed(PKImageEncode_Create_WMP(&encoder)) &&
            !Failed(encoder->Initialize(encoder, &vs.ws, &scp, sizeof scp));
  if (ok && scp.uAlphaMode == 2) encoder->WMP.wmiSCP_Alpha.uiDefaultQPIndex = 1;
  ok = ok && !Failed(encoder->SetPixelFormat(encoder, guid)) &&
       !Failed(encoder->SetSize(encoder, I32(image.width), I32(image.height))) &&
       !Failed(encoder->SetResolution(encoder, image.dpiX, image.dpiY));
  if (ok && !image.profile.empty())
    ok = !Failed(encoder->SetColorContext(encoder, image.profile.data(), U32(image.profile.size())));
  ok = ok && !Failed(encoder->WritePixels(encoder, image.height, const_cast<uint8_t*>(image.pixels.data()),
                                          image.stride));
  if (encoder) {
    encoder->Release(&encoder);
  }
  if (!ok) error = "HD Photo encoding failed";
  return ok;
}

}  // namespace qxvimaging
