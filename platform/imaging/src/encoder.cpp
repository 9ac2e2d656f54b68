// The HD Photo encoder (lossless, one frame): rows are encoded a band at a time as they are
// written, so the frame holds a band of pixels and the encoded bytes, never the whole image; the
// encoder's commit writes the bytes to the stream.
#include <algorithm>
#include <cstring>
#include <new>

#include "jxrcodec.h"
#include "objects.h"

namespace qxvimaging {
namespace {

// An option bag that is always empty: a request naming any property fails, while a request for
// zero properties succeeds. CreateNewFrame hands it to callers who ask for options.
class PropertyBag final : public IPropertyBag2 {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<IPropertyBag2*>(this), riid, out, {&IID_IPropertyBag2});
  }
  QXV_REFCOUNTED(refs_)
  STDMETHODIMP Read(ULONG count, PROPBAG2*, IUnknown*, VARIANT*, HRESULT* errors) override {
    // The error array is optional. When it is given, each requested entry is marked as failed.
    for (ULONG i = 0; errors && i < count; ++i) errors[i] = E_INVALIDARG;
    return count ? E_INVALIDARG : S_OK;
  }
  STDMETHODIMP Write(ULONG count, PROPBAG2*, VARIANT*) override { return count ? E_INVALIDARG : S_OK; }
  STDMETHODIMP CountProperties(ULONG* count) override {
    if (!count) return E_INVALIDARG;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetPropertyInfo(ULONG, ULONG, PROPBAG2*, ULONG* actual) override {
    if (actual) *actual = 0;
    return E_INVALIDARG;
  }
  STDMETHODIMP LoadObject(LPCOLESTR, DWORD, IUnknown*, IUnknown*) override { return E_NOTIMPL; }

 private:
  ~PropertyBag() = default;
  RefCount refs_;
};

class Encoder;

// Calls have to come in order: Initialize, then size, format, resolution and profile, then exactly
// height_ rows, then Commit, and after that the Commit of the encoder. Once a row is accepted the
// setters answer WRONGSTATE, because JxrBandEncoder has already taken their values.
class FrameEncode final : public IWICBitmapFrameEncode {
 public:
  explicit FrameEncode(Encoder* owner);
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<IWICBitmapFrameEncode*>(this), riid, out, {&IID_IWICBitmapFrameEncode});
  }
  QXV_REFCOUNTED(refs_)
  STDMETHODIMP Initialize(IPropertyBag2*) override {
    if (initialised_) return WINCODEC_ERR_WRONGSTATE;
    initialised_ = true;
    return S_OK;
  }
  STDMETHODIMP SetSize(UINT w, UINT h) override {
    if (!initialised_ || rows_ > 0) return WINCODEC_ERR_WRONGSTATE;
    // Zero is refused here, which lets Ready and WriteSource read a zero width_ as "size not set
    // yet".
    if (w == 0 || h == 0) return E_INVALIDARG;
    width_ = w;
    height_ = h;
    return S_OK;
  }
  // Resolution and profile go into the header, written with the first rows: they are set before.
  STDMETHODIMP SetResolution(double x, double y) override {
    if (!initialised_ || rows_ > 0) return WINCODEC_ERR_WRONGSTATE;
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(x > 0) || !(y > 0)) return E_INVALIDARG;
    dpiX_ = x;
    dpiY_ = y;
    return S_OK;
  }
  // A format the codec cannot write is answered with 32bppBGRA (formats with alpha) or 24bppBGR.
  STDMETHODIMP SetPixelFormat(WICPixelFormatGUID* format) override {
    if (!format) return E_INVALIDARG;
    if (!initialised_ || rows_ > 0) return WINCODEC_ERR_WRONGSTATE;
    const PixelFormatInfo* f = FindPixelFormat(*format);
    uint8_t bytes[16];
    std::memcpy(bytes, format, 16);
    if (!f || !JxrCanEncode(bytes))
      f = FindPixelFormat(f && f->alpha >= 0 ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR);
    // The caller has to look at the format written back, since WritePixels takes its rows in that
    // one and not in the one requested.
    format_ = f;
    *format = *f->guid;
    return S_OK;
  }
  STDMETHODIMP SetColorContexts(UINT count, IWICColorContext** contexts) override {
    if (!initialised_ || rows_ > 0) return WINCODEC_ERR_WRONGSTATE;
    if (count == 0) return S_OK;
    // Only the first context is used. Its size is asked for with a null buffer, then the bytes are
    // fetched into a vector of that size.
    if (!contexts || !contexts[0]) return E_INVALIDARG;
    UINT size = 0;
    HRESULT hr = contexts[0]->GetProfileBytes(0, nullptr, &size);
    if (FAILED(hr)) return hr;
    profile_.resize(size);
    return contexts[0]->GetProfileBytes(size, profile_.data(), &size);
  }
  STDMETHODIMP SetPalette(IWICPalette*) override { return WINCODEC_ERR_UNSUPPORTEDOPERATION; }
  STDMETHODIMP SetThumbnail(IWICBitmapSource*) override { return WINCODEC_ERR_UNSUPPORTEDOPERATION; }
  // May be called many times with any number of rows. The rows need not line up with the bands,
  // since band_ carries a partial band over to the next call.
  STDMETHODIMP WritePixels(UINT lines, UINT stride, UINT bufferSize, BYTE* pixels) override {
    if (!pixels || lines == 0) return E_INVALIDARG;
    HRESULT hr = Ready();
    if (FAILED(hr)) return hr;
    // Added in 64 bits, so that a huge line count cannot wrap round and pass the test.
    if (uint64_t(rows_) + lines > height_) return WINCODEC_ERR_WRONGSTATE;
    uint64_t rowBytes = 0;
    RowBytes(*format_, width_, &rowBytes);
    // The last row needs no padding behind it. For 10 pixels of 24 bits a row has 30 bytes, so 4
    // lines at a stride of 32 need 32 * 3 + 30 = 126 bytes, not 128.
    if (stride < rowBytes || uint64_t(stride) * (lines - 1) + rowBytes > bufferSize) return E_INVALIDARG;
    // Into the band; each full band (and the last) is encoded at once and the band reused.
    for (UINT y = 0; y < lines; ++y) {
      std::memcpy(band_.pixels.data() + size_t(inBand_) * band_.stride, pixels + uint64_t(y) * stride, rowBytes);
      ++inBand_;
      ++rows_;
      // The second condition flushes a short last band. If a band were 16 rows, an image of 40
      // rows would be encoded as 16, 16 and 8. JxrBandEncoder accepts a partial band only together
      // with the last flag, which is passed here as rows_ == height_.
      if (inBand_ == band_.height || rows_ == height_) {
        std::string error;
        if (!jxr_.WriteRows(inBand_, band_.pixels.data(), band_.stride, rows_ == height_, error)) return E_FAIL;
        inBand_ = 0;
      }
    }
    return S_OK;
  }
  // Takes size and format from the source where the caller has set none, converts if the formats
  // differ, and sends the result through WritePixels. The width has to match the frame's; the
  // height may be smaller, so that a frame can be filled by several calls.
  STDMETHODIMP WriteSource(IWICBitmapSource* source, WICRect* rect) override {
    if (!source) return E_INVALIDARG;
    if (!initialised_) return WINCODEC_ERR_WRONGSTATE;
    UINT w = 0, h = 0;
    HRESULT hr = source->GetSize(&w, &h);
    if (FAILED(hr)) return hr;
    if (rect) w = UINT(rect->Width), h = UINT(rect->Height);
    if (!width_) hr = SetSize(w, h);
    if (SUCCEEDED(hr) && !format_) {
      WICPixelFormatGUID g{};
      source->GetPixelFormat(&g);
      // SetPixelFormat may choose another format than the source's. The comparison below then
      // finds the difference and puts a converter in between.
      hr = SetPixelFormat(&g);
    }
    if (FAILED(hr)) return hr;
    if (w != width_) return E_INVALIDARG;
    ComRef<IWICBitmapSource> from(source);
    WICPixelFormatGUID g{};
    source->GetPixelFormat(&g);
    if (!IsEqualGUID(g, *format_->guid)) {
      ComRef<IWICFormatConverter> c;
      hr = NewFormatConverter(c.Out());
      if (SUCCEEDED(hr)) hr = c->Initialize(source, *format_->guid, WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom);
      if (FAILED(hr)) return hr;
      // Holds its own reference, so the converter lives on after c goes out of scope and until the
      // pixels have been read.
      from = ComRef<IWICBitmapSource>(c.Get());
    }
    PixelBuffer b;
    hr = ReadSource(from.Get(), rect, b);
    if (FAILED(hr)) return hr;
    return WritePixels(b.height, b.stride, UINT(b.pixels.size()), b.pixels.data());
  }
  STDMETHODIMP Commit() override;
  STDMETHODIMP GetMetadataQueryWriter(IUnknown** w) override {
    if (w) *w = nullptr;
    return WINCODEC_ERR_UNSUPPORTEDOPERATION;
  }

 private:
  ~FrameEncode() = default;
  // At the first rows: the band and the encoder, which takes the frame's size, format,
  // resolution and profile as they are now.
  HRESULT Ready() {
    if (!initialised_ || !width_ || !format_) return WINCODEC_ERR_WRONGSTATE;
    // Non-empty band pixels mean that encoding has begun. Commit makes the same test to refuse a
    // frame that got no rows.
    if (band_.pixels.empty()) {
      band_.format = format_;
      band_.width = width_;
      // An image lower than one band needs memory for its own rows only.
      band_.height = std::min<uint32_t>(kJxrBandRows, height_);
      HRESULT hr = AllocatePixels(band_);
      if (FAILED(hr)) return hr;
      JxrImage j;
      std::memcpy(j.format, format_->guid, 16);
      j.width = width_;
      j.height = height_;
      j.stride = band_.stride;
      j.dpiX = float(dpiX_);
      j.dpiY = float(dpiY_);
      j.profile = profile_;
      std::string error;
      if (!jxr_.Begin(j, error)) {
        // Emptied again so that Commit does not take this frame for one that has begun.
        band_ = PixelBuffer();
        return E_FAIL;
      }
    }
    return S_OK;
  }
  RefCount refs_;
  // Keeps the encoder alive as long as the frame is. encoder_ is the same object under its
  // concrete type, needed to call TakeEncoded.
  ComRef<IWICBitmapEncoder> owner_;
  Encoder* encoder_;
  bool initialised_ = false, committed_ = false;
  // rows_ counts all rows accepted so far, including those still waiting in the band.
  UINT width_ = 0, height_ = 0, rows_ = 0;
  double dpiX_ = 96, dpiY_ = 96;
  const PixelFormatInfo* format_ = nullptr;
  std::vector<uint8_t> profile_;
  PixelBuffer band_;  // the rows not yet encoded
  // Rows copied into band_ since it was last encoded, and so also the index of the next free row
  // in it.
  UINT inBand_ = 0;
  JxrBandEncoder jxr_;
};

// Holds the target stream and, once the frame commits, the finished file. Nothing reaches the
// stream before this class's own Commit.
class Encoder final : public IWICBitmapEncoder {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<IWICBitmapEncoder*>(this), riid, out, {&IID_IWICBitmapEncoder});
  }
  QXV_REFCOUNTED(refs_)
  STDMETHODIMP Initialize(IStream* stream, WICBitmapEncoderCacheOption) override {
    if (!stream) return E_INVALIDARG;
    if (stream_) return WINCODEC_ERR_WRONGSTATE;
    stream_ = ComRef<IStream>(stream);
    return S_OK;
  }
  STDMETHODIMP GetContainerFormat(GUID* format) override {
    if (!format) return E_INVALIDARG;
    *format = GUID_ContainerFormatWmp;
    return S_OK;
  }
  STDMETHODIMP GetEncoderInfo(IUnknown** info) override { return NotOffered(info); }
  STDMETHODIMP SetColorContexts(UINT, IWICColorContext**) override { return WINCODEC_ERR_UNSUPPORTEDOPERATION; }
  STDMETHODIMP SetPalette(IWICPalette*) override { return WINCODEC_ERR_UNSUPPORTEDOPERATION; }
  STDMETHODIMP SetThumbnail(IWICBitmapSource*) override { return WINCODEC_ERR_UNSUPPORTEDOPERATION; }
  STDMETHODIMP SetPreview(IWICBitmapSource*) override { return WINCODEC_ERR_UNSUPPORTEDOPERATION; }
  STDMETHODIMP CreateNewFrame(IWICBitmapFrameEncode** frame, IPropertyBag2** options) override {
    if (!frame) return E_INVALIDARG;
    *frame = nullptr;
    if (options) *options = nullptr;
    if (!stream_) return WINCODEC_ERR_NOTINITIALIZED;
    if (frames_ > 0) return WINCODEC_ERR_WRONGSTATE;  // HD Photo holds one frame
    ComRef<IWICBitmapFrameEncode> f(new (std::nothrow) FrameEncode(this), false);
    if (!f) return E_OUTOFMEMORY;
    if (options) {
      *options = new (std::nothrow) PropertyBag();
      if (!*options) return E_OUTOFMEMORY;
    }
    // Counted only after both objects exist, so a failed allocation still lets the caller ask for
    // the frame again.
    ++frames_;
    *frame = f.Detach();
    return S_OK;
  }
  STDMETHODIMP Commit() override {
    // encoded_ is set through FrameEncode::Commit, so the frame has to be committed before the
    // encoder.
    if (!stream_ || !encoded_) return WINCODEC_ERR_WRONGSTATE;
    if (committed_) return WINCODEC_ERR_WRONGSTATE;
    size_t at = 0;
    while (at < bytes_.size()) {
      // Pieces of at most 1048576 bytes keep the size within a ULONG. A file of 2500000 bytes goes
      // out as 1048576, 1048576 and 402848.
      ULONG n = ULONG(std::min<size_t>(bytes_.size() - at, 1u << 20)), written = 0;
      HRESULT hr = stream_->Write(bytes_.data() + at, n, &written);
      if (FAILED(hr)) return hr;
      // A write that succeeds but takes fewer bytes than given is treated as a full medium and not
      // tried again.
      if (written != n) return STG_E_MEDIUMFULL;
      at += n;
    }
    committed_ = true;
    return S_OK;
  }
  STDMETHODIMP GetMetadataQueryWriter(IUnknown** w) override { return NotOffered(w); }

  void TakeEncoded(std::vector<uint8_t>&& bytes) {
    bytes_ = std::move(bytes);
    encoded_ = true;
  }

 private:
  ~Encoder() = default;
  static HRESULT NotOffered(IUnknown** out) {
    if (out) *out = nullptr;
    return WINCODEC_ERR_UNSUPPORTEDOPERATION;
  }
  RefCount refs_;
  ComRef<IStream> stream_;
  int frames_ = 0;
  bool encoded_ = false, committed_ = false;
  std::vector<uint8_t> bytes_;
};

// Defined after Encoder because the compiler has to see that class whole before it can convert the
// pointer to the interface owner_ holds.
FrameEncode::FrameEncode(Encoder* owner) : owner_(owner), encoder_(owner) {}

STDMETHODIMP FrameEncode::Commit() {
  // Refuses a second commit, a frame without rows and a frame with rows still to come.
  if (committed_ || band_.pixels.empty() || rows_ != height_) return WINCODEC_ERR_WRONGSTATE;
  std::vector<uint8_t> out = jxr_.Take();
  // Take gives an empty vector when the encoding was not completed, for example after the last
  // band failed.
  if (out.empty()) return E_FAIL;
  encoder_->TakeEncoded(std::move(out));
  band_ = PixelBuffer();
  committed_ = true;
  return S_OK;
}

}  // namespace

HRESULT NewEncoder(REFGUID container, IWICBitmapEncoder** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!IsEqualGUID(container, GUID_ContainerFormatWmp)) return WINCODEC_ERR_COMPONENTNOTFOUND;
  *out = new (std::nothrow) Encoder();
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace qxvimaging
