// The pixel-format converter: reads its source a row at a time and writes every row in the
// target format through the working pixel of the row codecs.
#include <new>

#include "objects.h"

namespace qxvimaging {
namespace {

// Until Initialize succeeds, source_ is null and the size, format, resolution, palette and pixel
// calls refuse to work; CanConvert needs no source. When both formats are the same, palette and
// pixel requests go straight to the source, which then does its own checking of the arguments.
class Converter final : public IWICFormatConverter {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<IWICFormatConverter*>(this), riid, out,
                           {&IID_IWICBitmapSource, &IID_IWICFormatConverter});
  }
  QXV_REFCOUNTED(refs_)

  STDMETHODIMP GetSize(UINT* w, UINT* h) override {
    if (!source_) return WINCODEC_ERR_NOTINITIALIZED;
    return source_->GetSize(w, h);
  }
  STDMETHODIMP GetPixelFormat(WICPixelFormatGUID* f) override {
    if (!f) return E_INVALIDARG;
    if (!source_) return WINCODEC_ERR_NOTINITIALIZED;
    *f = *to_->guid;
    return S_OK;
  }
  STDMETHODIMP GetResolution(double* x, double* y) override {
    if (!source_) return WINCODEC_ERR_NOTINITIALIZED;
    return source_->GetResolution(x, y);
  }
  STDMETHODIMP CopyPalette(IWICPalette* p) override {
    if (!source_) return WINCODEC_ERR_NOTINITIALIZED;
    // Equality is by descriptor address, so it relies on FindPixelFormat returning one pointer per
    // format.
    return from_ == to_ ? source_->CopyPalette(p) : WINCODEC_ERR_PALETTEUNAVAILABLE;
  }
  STDMETHODIMP CopyPixels(const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer) override {
    if (!source_) return WINCODEC_ERR_NOTINITIALIZED;
    if (from_ == to_) return source_->CopyPixels(rect, stride, bufferSize, buffer);
    if (!buffer) return E_INVALIDARG;
    UINT w = 0, h = 0;
    HRESULT hr = source_->GetSize(&w, &h);
    if (FAILED(hr)) return hr;
    // A dimension above INT_MAX turns negative in the cast and is refused by the next check.
    WICRect r = rect ? *rect : WICRect{0, 0, INT(w), INT(h)};
    // Signs are tested before the casts, and the sums are 64-bit so they cannot wrap: in a source
    // 100 pixels wide, X 10 with Width 90 passes and 91 fails.
    if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || uint64_t(r.X) + uint64_t(r.Width) > w ||
        uint64_t(r.Y) + uint64_t(r.Height) > h)
      return E_INVALIDARG;
    uint64_t outRow = 0, inRow = 0;
    if (!RowBytes(*to_, uint64_t(r.Width), &outRow) || !DefaultStride(*from_, uint64_t(r.Width), &inRow))
      return HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
    if (stride < outRow) return E_INVALIDARG;
    // The last row needs only its pixel bytes, not a whole stride: outRow 9, stride 12 and two
    // rows need 12 + 9 = 21 bytes.
    if (uint64_t(stride) * uint64_t(r.Height - 1) + outRow > bufferSize) return WINCODEC_ERR_INSUFFICIENTBUFFER;
    if (uint64_t(r.Width) * kWorkingFloats * sizeof(float) > kMaxBitmapBytes) return WINCODEC_ERR_VALUEOUTOFRANGE;
    std::vector<uint8_t> in;
    std::vector<float> work;
    try {
      in.resize(static_cast<size_t>(inRow));
      work.resize(size_t(r.Width) * kWorkingFloats);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    for (INT y = 0; y < r.Height; ++y) {
      // With r.Y 5, y 2 reads source row 7 but writes at 2 * stride, since the buffer starts at
      // the rectangle's first row. A failure part-way leaves the earlier rows written.
      WICRect row{r.X, r.Y + y, r.Width, 1};
      hr = source_->CopyPixels(&row, UINT(inRow), UINT(inRow), in.data());
      if (FAILED(hr)) return hr;
      ReadRow(*from_, in.data(), 0, UINT(r.Width), palette_, work.data());
      WriteRow(*to_, *from_, work.data(), UINT(r.Width), buffer + uint64_t(y) * stride);
    }
    return S_OK;
  }

  // The dither, palette, threshold and palette-type arguments are ignored.
  STDMETHODIMP Initialize(IWICBitmapSource* source, REFWICPixelFormatGUID target, WICBitmapDitherType,
                          IWICPalette*, double, WICBitmapPaletteType) override {
    if (!source) return E_INVALIDARG;
    if (source_) return WINCODEC_ERR_WRONGSTATE;
    WICPixelFormatGUID guid{};
    HRESULT hr = source->GetPixelFormat(&guid);
    if (FAILED(hr)) return hr;
    const PixelFormatInfo* from = FindPixelFormat(guid);
    const PixelFormatInfo* to = FindPixelFormat(target);
    if (!from || !to) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    // Qualified because the member CanConvert hides the free function.
    if (!qxvimaging::CanConvert(*from, *to)) return WINCODEC_ERR_UNSUPPORTEDOPERATION;
    if (from->model == Model::Indexed) {
      hr = SourcePalette(source, palette_);
      if (FAILED(hr)) return hr;
    }
    // Set only once every check has passed, so a failed call leaves source_ null and Initialize
    // can be tried again.
    from_ = from;
    to_ = to;
    source_ = ComRef<IWICBitmapSource>(source);
    return S_OK;
  }
  // An unknown format yields FALSE with S_OK, not an error.
  STDMETHODIMP CanConvert(REFWICPixelFormatGUID from, REFWICPixelFormatGUID to, BOOL* result) override {
    if (!result) return E_INVALIDARG;
    const PixelFormatInfo* a = FindPixelFormat(from);
    const PixelFormatInfo* b = FindPixelFormat(to);
    *result = a && b && qxvimaging::CanConvert(*a, *b);
    return S_OK;
  }

 private:
  // Private, so outside code cannot delete a Converter or put one on the stack.
  ~Converter() = default;
  RefCount refs_;
  ComRef<IWICBitmapSource> source_;
  const PixelFormatInfo* from_ = nullptr;
  const PixelFormatInfo* to_ = nullptr;
  // Filled only for an indexed source.
  std::vector<uint32_t> palette_;
};

}  // namespace

HRESULT NewFormatConverter(IWICFormatConverter** out) {
  if (!out) return E_INVALIDARG;
  *out = new (std::nothrow) Converter();
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace qxvimaging
