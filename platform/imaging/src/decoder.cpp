// The bitmap decoder: reads the image stream whole (bounded), recognises the container by its
// signature and reads the first frame's header; the frame's pixels are decoded when they are
// first asked for, by rows where the container has a row reader.
#include <cstring>
#include <memory>
#include <new>

#include "decoders.h"

namespace qxvimaging {
namespace {

// An encoded image above this size is refused before it is read on.
constexpr uint64_t kMaxEncodedBytes = 512ull << 20;

// The length is stored beside the signature because TIFF signatures contain a zero byte, at which
// a string length would stop short.
struct Container {
  const GUID* guid;
  const char* signature;
  size_t length;
  FrameDecodeFn decode;
  RowReaderOpenFn openRows;  // null: decoded whole
};

// Recognise takes the first entry that matches. TIFF has one entry for each byte order, both under
// the same GUID. HD Photo also begins with "II" but differs from TIFF in the third byte, so the
// order of the two does not matter.
const Container kContainers[] = {
    {&GUID_ContainerFormatPng, "\x89PNG\r\n\x1a\n", 8, DecodePng, OpenPngRows},
    {&GUID_ContainerFormatJpeg, "\xFF\xD8\xFF", 3, DecodeJpeg, OpenJpegRows},
    {&GUID_ContainerFormatTiff, "II*\0", 4, DecodeTiff, OpenTiffRows},
    {&GUID_ContainerFormatTiff, "MM\0*", 4, DecodeTiff, OpenTiffRows},
    {&GUID_ContainerFormatBmp, "BM", 2, DecodeBmp, nullptr},
    {&GUID_ContainerFormatGif, "GIF8", 4, DecodeGif, nullptr},
    {&GUID_ContainerFormatWmp, "II\xBC", 3, DecodeWmp, nullptr},
};

// The size test comes before the comparison, so data shorter than a signature skips that entry and
// empty data matches nothing. The returned pointer leads into the static table and stays valid.
const Container* Recognise(const std::vector<uint8_t>& bytes) {
  for (const Container& c : kContainers)
    if (bytes.size() >= c.length && std::memcmp(bytes.data(), c.signature, c.length) == 0) return &c;
  return nullptr;
}

// Appends to bytes until a read gives nothing or returns S_FALSE. The stream is read from its
// current position, so a caller has to rewind it first if needed.
HRESULT ReadAll(IStream* stream, std::vector<uint8_t>& bytes) {
  uint8_t chunk[65536];
  for (;;) {
    ULONG got = 0;
    HRESULT hr = stream->Read(chunk, sizeof chunk, &got);
    if (FAILED(hr)) return hr;
    if (got == 0) return S_OK;
    // Tested before the insertion, so the vector never grows past the limit of 512 * 1048576 =
    // 536870912 bytes.
    if (bytes.size() + got > kMaxEncodedBytes) return WINCODEC_ERR_VALUEOUTOFRANGE;
    try {
      bytes.insert(bytes.end(), chunk, chunk + got);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // S_FALSE means fewer bytes came than were asked for, so the end is reached. The bytes that
    // came with it were already appended above.
    if (hr == S_FALSE) return S_OK;
  }
}

class Decoder final : public IWICBitmapDecoder {
 public:
  explicit Decoder(const GUID* container) : container_(container) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<IWICBitmapDecoder*>(this), riid, out, {&IID_IWICBitmapDecoder});
  }
  QXV_REFCOUNTED(refs_)

  STDMETHODIMP QueryCapability(IStream* stream, DWORD* capability) override {
    if (!stream || !capability) return E_INVALIDARG;
    // Eight bytes suffice, as the longest signature in the table, that of PNG, has eight.
    uint8_t head[8] = {};
    ULONG got = 0;
    HRESULT hr = stream->Read(head, sizeof head, &got);
    if (FAILED(hr)) return hr;
    // Only the bytes actually read are compared. Against the zero-filled array, a stream holding
    // just "II*" would match the four-byte TIFF signature.
    std::vector<uint8_t> bytes(head, head + got);
    const Container* c = Recognise(bytes);
    *capability = c && (!container_ || IsEqualGUID(*c->guid, *container_)) ? WICBitmapDecoderCapabilityCanDecodeAllImages : 0;
    return S_OK;
  }
  // Succeeds once per decoder, with frame_ marking that it has. The members are assigned at the
  // end, so data that is refused or has a damaged header leaves the decoder uninitialised.
  STDMETHODIMP Initialize(IStream* stream, WICDecodeOptions) override {
    if (!stream) return E_INVALIDARG;
    if (frame_) return WINCODEC_ERR_WRONGSTATE;
    std::vector<uint8_t> bytes;
    HRESULT hr = ReadAll(stream, bytes);
    if (FAILED(hr)) return hr;
    const Container* c = Recognise(bytes);
    // An unknown signature and a known one of the wrong container return the same code. Only the
    // posted message tells them apart.
    if (!c || (container_ && !IsEqualGUID(*c->guid, *container_))) {
      PostImageFailure(c ? "the image is not of the expected format" : "the data is not an image of a format that can be decoded");
      return WINCODEC_ERR_COMPONENTNOTFOUND;
    }
    // The header now, the pixels when they are first asked for.
    DecodedImage image;
    image.headerOnly = true;
    hr = c->decode(bytes.data(), bytes.size(), image);
    if (FAILED(hr)) {
      if (!image.reason.empty()) PostImageFailure(image.reason);
      return hr;
    }
    std::vector<ComRef<IWICColorContext>> contexts;
    if (!image.profile.empty()) {
      ComRef<IWICColorContext> cc;
      hr = NewColorContextFromBytes(image.profile, cc.Out());
      if (FAILED(hr)) return hr;
      contexts.push_back(cc);
    }
    // The encoded bytes move into a shared buffer because the frame decodes its pixels after this
    // call has returned. At this point image.pixels carries only what the header declared.
    hr = NewLazyFrame(std::move(image.pixels), contexts, std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), c->decode,
                      c->openRows, frame_.Out());
    if (FAILED(hr)) return hr;
    // From here the pointer leads into the static table, so a GUID passed in as the expected
    // container need not outlive this call.
    container_ = c->guid;
    contexts_ = std::move(contexts);
    return S_OK;
  }
  STDMETHODIMP GetContainerFormat(GUID* format) override {
    if (!format) return E_INVALIDARG;
    if (!container_) return WINCODEC_ERR_NOTINITIALIZED;
    *format = *container_;
    return S_OK;
  }
  STDMETHODIMP GetDecoderInfo(IUnknown** info) override { return NotOffered(info); }
  STDMETHODIMP CopyPalette(IWICPalette*) override { return WINCODEC_ERR_PALETTEUNAVAILABLE; }
  STDMETHODIMP GetMetadataQueryReader(IUnknown** reader) override { return NotOffered(reader); }
  STDMETHODIMP GetPreview(IWICBitmapSource** preview) override {
    if (preview) *preview = nullptr;
    return WINCODEC_ERR_UNSUPPORTEDOPERATION;
  }
  STDMETHODIMP GetColorContexts(UINT count, IWICColorContext** contexts, UINT* actual) override {
    if (!frame_) return WINCODEC_ERR_NOTINITIALIZED;
    return frame_->GetColorContexts(count, contexts, actual);
  }
  STDMETHODIMP GetThumbnail(IWICBitmapSource** thumbnail) override {
    if (thumbnail) *thumbnail = nullptr;
    return WINCODEC_ERR_CODECNOTHUMBNAIL;
  }
  STDMETHODIMP GetFrameCount(UINT* count) override {
    if (!count) return E_INVALIDARG;
    // Tells the caller to initialise first, since the count is 1 for any container once a frame
    // exists.
    if (!frame_) return WINCODEC_ERR_NOTINITIALIZED;
    *count = 1;
    return S_OK;
  }
  STDMETHODIMP GetFrame(UINT index, IWICBitmapFrameDecode** frame) override {
    if (!frame) return E_INVALIDARG;
    *frame = nullptr;
    if (!frame_) return WINCODEC_ERR_NOTINITIALIZED;
    if (index != 0) return WINCODEC_ERR_FRAMEMISSING;
    return frame_.CopyTo(frame);
  }

 private:
  ~Decoder() = default;
  // Clears the caller's pointer, so that a caller who ignores the error does not use or release an
  // uninitialised one.
  static HRESULT NotOffered(IUnknown** out) {
    if (out) *out = nullptr;
    return WINCODEC_ERR_UNSUPPORTEDOPERATION;
  }
  RefCount refs_;
  // Before Initialize this is the container the data must have, or null for any. Afterwards it is
  // the one recognised.
  const GUID* container_;
  ComRef<IWICBitmapFrameDecode> frame_;
  std::vector<ComRef<IWICColorContext>> contexts_;
};

}  // namespace

// The decoder is given the table's GUID and not the caller's reference, which may not live as long
// as the decoder.
HRESULT NewDecoder(REFGUID container, IWICBitmapDecoder** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  for (const Container& c : kContainers)
    if (IsEqualGUID(*c.guid, container)) {
      *out = new (std::nothrow) Decoder(c.guid);
      return *out ? S_OK : E_OUTOFMEMORY;
    }
  return WINCODEC_ERR_COMPONENTNOTFOUND;
}

HRESULT NewDecoderFromStream(IStream* stream, const GUID* expected, IWICBitmapDecoder** out) {
  if (!stream || !out) return E_INVALIDARG;
  *out = nullptr;
  // The ComRef owns the new decoder until Detach, so a failing Initialize frees it on return and
  // *out stays null.
  ComRef<IWICBitmapDecoder> d(new (std::nothrow) Decoder(expected), false);
  if (!d) return E_OUTOFMEMORY;
  HRESULT hr = d->Initialize(stream, WICDecodeMetadataCacheOnDemand);
  if (FAILED(hr)) return hr;
  *out = d.Detach();
  return S_OK;
}

}  // namespace qxvimaging
