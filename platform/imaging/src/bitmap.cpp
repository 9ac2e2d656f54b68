// Palettes, colour contexts, bitmaps in memory and decoded frames.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <new>

#include "decoders.h"
#include "objects.h"
#include "windows.h"

namespace qxvimaging {
namespace {

// An ICC profile file is read whole; one above this size is not taken for a profile.
constexpr uint64_t kMaxProfileBytes = 64ull << 20;

// A list of at most 256 colours when set through InitializeCustom. It also serves as the carrier
// between objects: CopyPaletteOut fills one, and PaletteColors reads it back into a plain vector.
class Palette final : public IWICPalette {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<IWICPalette*>(this), riid, out, {&IID_IWICPalette});
  }
  QXV_REFCOUNTED(refs_)
  STDMETHODIMP InitializePredefined(WICBitmapPaletteType, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP InitializeCustom(WICColor* colors, UINT count) override {
    // A null pointer is accepted with count 0, which empties the palette.
    if (!colors && count) return E_INVALIDARG;
    if (count > 256) return WINCODEC_ERR_VALUEOUTOFRANGE;
    colors_.assign(colors, colors + count);
    return S_OK;
  }
  STDMETHODIMP InitializeFromBitmap(IWICBitmapSource*, UINT, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP InitializeFromPalette(IWICPalette* other) override {
    if (!other) return E_INVALIDARG;
    // Reads the other palette through its interface, so it need not be of this class. If that
    // fails, the present colours stay.
    return PaletteColors(other, colors_);
  }
  STDMETHODIMP GetType(WICBitmapPaletteType* type) override {
    if (!type) return E_INVALIDARG;
    *type = WICBitmapPaletteTypeCustom;
    return S_OK;
  }
  STDMETHODIMP GetColorCount(UINT* count) override {
    if (!count) return E_INVALIDARG;
    *count = UINT(colors_.size());
    return S_OK;
  }
  STDMETHODIMP GetColors(UINT count, WICColor* colors, UINT* actual) override {
    if (!colors || !actual) return E_INVALIDARG;
    // Asking for more than there is gives what there is: 256 asked of a 4-colour palette copies 4
    // and answers 4 in *actual.
    UINT n = std::min<UINT>(count, UINT(colors_.size()));
    std::copy(colors_.begin(), colors_.begin() + n, colors);
    *actual = n;
    return S_OK;
  }
  STDMETHODIMP IsBlackWhite(BOOL* r) override {
    // The order counts: entry 0 must be black and entry 1 white, so a reversed pair answers FALSE.
    // The mask leaves alpha out of the comparison.
    if (!r) return E_INVALIDARG;
    *r = colors_.size() == 2 && (colors_[0] & 0xFFFFFF) == 0 && (colors_[1] & 0xFFFFFF) == 0xFFFFFF;
    return S_OK;
  }
  STDMETHODIMP IsGrayscale(BOOL* r) override {
    if (!r) return E_INVALIDARG;
    *r = TRUE;
    // Grey means equal red, green and blue, whatever the alpha. An empty palette answers TRUE,
    // since no entry speaks against it.
    for (WICColor c : colors_)
      if (((c >> 16) & 255) != ((c >> 8) & 255) || ((c >> 8) & 255) != (c & 255)) *r = FALSE;
    return S_OK;
  }
  STDMETHODIMP HasAlpha(BOOL* r) override {
    if (!r) return E_INVALIDARG;
    *r = FALSE;
    // One entry that is not fully opaque is enough.
    for (WICColor c : colors_)
      if ((c >> 24) != 255) *r = TRUE;
    return S_OK;
  }

 private:
  // Private, so that the object cannot be put on the stack or deleted from outside; the same holds
  // for the other classes here.
  ~Palette() = default;
  RefCount refs_;
  std::vector<WICColor> colors_;
};

// Each Initialize method checks type_ first, so a context takes its content once and then keeps
// it. A failed attempt leaves type_ as it was, and the context can be tried again.
class ColorContext final : public IWICColorContext {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<IWICColorContext*>(this), riid, out, {&IID_IWICColorContext});
  }
  QXV_REFCOUNTED(refs_)
  STDMETHODIMP InitializeFromFilename(LPCWSTR name) override {
    if (!name) return E_INVALIDARG;
    if (type_ != WICColorContextUninitialized) return WINCODEC_ERR_WRONGSTATE;
    std::ifstream in(QxvHostPath(name), std::ios::binary);
    if (!in) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // tellg answers -1 when it fails, so this test catches that together with an empty file. The
    // limit is checked before the buffer is made, so a huge file costs no memory.
    if (size <= 0 || uint64_t(size) > kMaxProfileBytes) return WINCODEC_ERR_BADIMAGE;
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return HRESULT_FROM_WIN32(ERROR_READ_FAULT);
    return Take(std::move(bytes));
  }
  STDMETHODIMP InitializeFromMemory(const BYTE* buffer, UINT size) override {
    if (!buffer || size == 0) return E_INVALIDARG;
    if (type_ != WICColorContextUninitialized) return WINCODEC_ERR_WRONGSTATE;
    // The bytes are copied, so the caller may free its buffer at once.
    return Take(std::vector<uint8_t>(buffer, buffer + size));
  }
  STDMETHODIMP InitializeFromExifColorSpace(UINT value) override {
    if (type_ != WICColorContextUninitialized) return WINCODEC_ERR_WRONGSTATE;
    if (value != 1 && value != 2) return E_INVALIDARG;  // 1 sRGB, 2 Adobe RGB
    exif_ = value;
    type_ = WICColorContextExifColorSpace;
    return S_OK;
  }
  STDMETHODIMP GetType(WICColorContextType* type) override {
    if (!type) return E_INVALIDARG;
    *type = type_;
    return S_OK;
  }
  // Called twice as a rule: first with a null buffer for the size, then with a buffer. *actual is
  // set before the size check, so a 560-byte profile asked into 100 bytes fails but still tells
  // the caller that 560 are needed.
  STDMETHODIMP GetProfileBytes(UINT size, BYTE* buffer, UINT* actual) override {
    if (!actual || (size && !buffer)) return E_INVALIDARG;
    if (type_ != WICColorContextProfile) return WINCODEC_ERR_NOTINITIALIZED;
    *actual = UINT(bytes_.size());
    if (!buffer) return S_OK;
    if (size < bytes_.size()) return WINCODEC_ERR_INSUFFICIENTBUFFER;
    std::copy(bytes_.begin(), bytes_.end(), buffer);
    return S_OK;
  }
  // Answers 0 when no Exif colour space was set, also for a context that holds a profile.
  STDMETHODIMP GetExifColorSpace(UINT* value) override {
    if (!value) return E_INVALIDARG;
    *value = exif_;
    return S_OK;
  }

  // The common last step for profile bytes. It does not look at type_ itself: the Initialize
  // methods have checked it, and NewColorContextFromBytes calls it on a context just made.
  HRESULT Take(std::vector<uint8_t> bytes) {
    bytes_ = std::move(bytes);
    type_ = WICColorContextProfile;
    return S_OK;
  }

 private:
  ~ColorContext() = default;
  RefCount refs_;
  WICColorContextType type_ = WICColorContextUninitialized;
  std::vector<uint8_t> bytes_;
  UINT exif_ = 0;
};

HRESULT CopyPaletteOut(const PixelBuffer& b, IWICPalette* palette) {
  if (!palette) return E_INVALIDARG;
  if (b.palette.empty()) return WINCODEC_ERR_PALETTEUNAVAILABLE;
  // InitializeCustom takes a pointer to colours that are not const, so it is given a copy and not
  // the buffer's own palette.
  std::vector<WICColor> c(b.palette.begin(), b.palette.end());
  return palette->InitializeCustom(c.data(), UINT(c.size()));
}

HRESULT Size(const PixelBuffer& b, UINT* w, UINT* h) {
  if (!w || !h) return E_INVALIDARG;
  *w = b.width;
  *h = b.height;
  return S_OK;
}
// Needs b.format to be set, as it is read without a test.
HRESULT Format(const PixelBuffer& b, WICPixelFormatGUID* f) {
  if (!f) return E_INVALIDARG;
  *f = *b.format->guid;
  return S_OK;
}
HRESULT Resolution(const PixelBuffer& b, double* x, double* y) {
  if (!x || !y) return E_INVALIDARG;
  *x = b.dpiX;
  *y = b.dpiY;
  return S_OK;
}

// Declared ahead because the lock and the bitmap refer to each other.
class Bitmap;

// Gives direct access to the pixels of a Bitmap; nothing is copied, so writes through the pointer
// are at once in the bitmap. The constructor raises the bitmap's lock count and the destructor
// lowers it.
class BitmapLock final : public IWICBitmapLock {
 public:
  BitmapLock(Bitmap* owner, PixelBuffer& b, const WICRect& r, int* locks);
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<IWICBitmapLock*>(this), riid, out, {&IID_IWICBitmapLock});
  }
  QXV_REFCOUNTED(refs_)
  STDMETHODIMP GetSize(UINT* w, UINT* h) override {
    if (!w || !h) return E_INVALIDARG;
    *w = UINT(rect_.Width);
    *h = UINT(rect_.Height);
    return S_OK;
  }
  STDMETHODIMP GetStride(UINT* stride) override {
    if (!stride) return E_INVALIDARG;
    *stride = b_.stride;
    return S_OK;
  }
  STDMETHODIMP GetDataPointer(UINT* size, BYTE** data) override {
    if (!size || !data) return E_INVALIDARG;
    // With a stride of 400 and 32 bits a pixel, X = 10 and Y = 2 give 2 * 400 + 10 * 32 / 8 = 840.
    // The division is exact because Lock refuses an X that falls inside a byte. The size answered
    // runs to the end of the whole buffer, so it can reach past the rectangle.
    uint64_t offset = uint64_t(rect_.Y) * b_.stride + uint64_t(rect_.X) * b_.format->bitsPerPixel / 8;
    *data = b_.pixels.data() + offset;
    *size = UINT(b_.pixels.size() - offset);
    return S_OK;
  }
  STDMETHODIMP GetPixelFormat(WICPixelFormatGUID* f) override { return Format(b_, f); }

 private:
  ~BitmapLock();
  RefCount refs_;
  // Keeps the bitmap alive while the lock exists, even when the caller releases the bitmap first.
  // Both b_ and locks_ point into it.
  ComRef<IWICBitmap> owner_;
  PixelBuffer& b_;
  WICRect rect_;
  int* locks_;
};

class Bitmap final : public IWICBitmap {
 public:
  explicit Bitmap(PixelBuffer&& b) : b_(std::move(b)) {}
  // blank: a bitmap of zeros whose memory is taken when it is first locked; until then its
  // pixels read as zeros, so a bitmap only read a row at a time (or not at all) costs nothing.
  Bitmap(PixelBuffer&& header, bool blank) : b_(std::move(header)), blank_(blank) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<IWICBitmap*>(this), riid, out, {&IID_IWICBitmapSource, &IID_IWICBitmap});
  }
  QXV_REFCOUNTED(refs_)
  STDMETHODIMP GetSize(UINT* w, UINT* h) override { return Size(b_, w, h); }
  STDMETHODIMP GetPixelFormat(WICPixelFormatGUID* f) override { return Format(b_, f); }
  STDMETHODIMP GetResolution(double* x, double* y) override { return Resolution(b_, x, y); }
  STDMETHODIMP CopyPalette(IWICPalette* p) override { return CopyPaletteOut(b_, p); }
  STDMETHODIMP CopyPixels(const WICRect* rect, UINT stride, UINT size, BYTE* buffer) override {
    // While blank_ is set b_.pixels is empty, so CopyBufferPixels would have no memory to read
    // from.
    if (blank_) return CopyBlankPixels(rect, stride, size, buffer);
    return CopyBufferPixels(b_, rect, stride, size, buffer);
  }
  STDMETHODIMP Lock(const WICRect* rect, DWORD flags, IWICBitmapLock** lock) override {
    if (!lock || !(flags & (WICBitmapLockRead | WICBitmapLockWrite))) return E_INVALIDARG;
    *lock = nullptr;
    if (blank_) {
      // The memory budget of a blank bitmap is applied here and not at its creation. blank_ is
      // cleared after the allocation has succeeded, so a failed lock leaves the bitmap readable as
      // zeros and it can be locked later.
      HRESULT hr = AllocatePixels(b_);
      if (FAILED(hr)) return hr;
      blank_ = false;
    }
    WICRect r = rect ? *rect : WICRect{0, 0, INT(b_.width), INT(b_.height)};
    // The sums are made in 64 bits so that a large X plus Width cannot wrap round and pass. The
    // last test is there because the data pointer can only point at a whole byte: at 1 bit a pixel
    // X = 8 is accepted and X = 4 refused.
    if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || uint64_t(r.X) + uint64_t(r.Width) > b_.width ||
        uint64_t(r.Y) + uint64_t(r.Height) > b_.height || (uint64_t(r.X) * b_.format->bitsPerPixel) % 8)
      return E_INVALIDARG;
    if (locks_ > 0) return WINCODEC_ERR_ALREADYLOCKED;
    auto* l = new (std::nothrow) BitmapLock(this, b_, r, &locks_);
    if (!l) return E_OUTOFMEMORY;
    *lock = l;
    return S_OK;
  }
  STDMETHODIMP SetPalette(IWICPalette* palette) override {
    if (!palette) return E_INVALIDARG;
    return PaletteColors(palette, b_.palette);
  }
  STDMETHODIMP SetResolution(double x, double y) override {
    // Written as !(x > 0) so that a NaN is refused too; x <= 0 would let it through.
    if (!(x > 0) || !(y > 0)) return E_INVALIDARG;
    b_.dpiX = x;
    b_.dpiY = y;
    return S_OK;
  }

 private:
  ~Bitmap() = default;
  // Makes the same checks with the same answers as CopyBufferPixels, so a caller cannot tell from
  // them that the memory was not taken yet.
  HRESULT CopyBlankPixels(const WICRect* rect, UINT stride, UINT size, BYTE* out) const {
    if (!out) return E_INVALIDARG;
    WICRect r = rect ? *rect : WICRect{0, 0, INT(b_.width), INT(b_.height)};
    if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || uint64_t(r.X) + uint64_t(r.Width) > b_.width ||
        uint64_t(r.Y) + uint64_t(r.Height) > b_.height)
      return E_INVALIDARG;
    uint64_t rowBytes = 0;
    RowBytes(*b_.format, uint64_t(r.Width), &rowBytes);
    if (stride < rowBytes) return E_INVALIDARG;
    if (uint64_t(stride) * uint64_t(r.Height - 1) + rowBytes > size) return WINCODEC_ERR_INSUFFICIENTBUFFER;
    // Clears the pixels of each row alone; bytes between the end of a row and the next stride are
    // left as the caller had them.
    for (INT y = 0; y < r.Height; ++y) std::memset(out + uint64_t(y) * stride, 0, rowBytes);
    return S_OK;
  }
  RefCount refs_;
  PixelBuffer b_;
  bool blank_ = false;
  // 0 or 1, as Lock refuses a second lock. It is raised and lowered by BitmapLock.
  int locks_ = 0;
};

// A bitmap made from a source with WICBitmapCacheOnDemand: its pixels are the source's, read
// through it as they are asked for; a memory copy is made only when the bitmap is locked or
// changed. A decoded frame or a format converter read row by row is so never held twice.
class OnDemandBitmap final : public IWICBitmap {
 public:
  explicit OnDemandBitmap(IWICBitmapSource* source) : source_(source) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<IWICBitmap*>(this), riid, out, {&IID_IWICBitmapSource, &IID_IWICBitmap});
  }
  QXV_REFCOUNTED(refs_)
  STDMETHODIMP GetSize(UINT* w, UINT* h) override { return Current()->GetSize(w, h); }
  STDMETHODIMP GetPixelFormat(WICPixelFormatGUID* f) override { return Current()->GetPixelFormat(f); }
  STDMETHODIMP GetResolution(double* x, double* y) override {
    if (copy_) return copy_->GetResolution(x, y);
    if (!x || !y) return E_INVALIDARG;
    // A resolution set before there is a copy is kept here, as a source offers no way to change
    // its own. This spares a copy of all pixels for two numbers.
    if (resolution_) {
      *x = dpiX_;
      *y = dpiY_;
      return S_OK;
    }
    return source_->GetResolution(x, y);
  }
  STDMETHODIMP CopyPalette(IWICPalette* p) override { return Current()->CopyPalette(p); }
  STDMETHODIMP CopyPixels(const WICRect* rect, UINT stride, UINT size, BYTE* buffer) override {
    return Current()->CopyPixels(rect, stride, size, buffer);
  }
  STDMETHODIMP Lock(const WICRect* rect, DWORD flags, IWICBitmapLock** lock) override {
    // A lock needs memory it can point at, so even a read lock makes the copy.
    HRESULT hr = Materialise();
    return FAILED(hr) ? hr : copy_->Lock(rect, flags, lock);
  }
  STDMETHODIMP SetPalette(IWICPalette* palette) override {
    HRESULT hr = Materialise();
    return FAILED(hr) ? hr : copy_->SetPalette(palette);
  }
  STDMETHODIMP SetResolution(double x, double y) override {
    if (copy_) return copy_->SetResolution(x, y);
    if (!(x > 0) || !(y > 0)) return E_INVALIDARG;
    resolution_ = true;
    dpiX_ = x;
    dpiY_ = y;
    return S_OK;
  }

 private:
  ~OnDemandBitmap() = default;
  // Before the copy is made the source answers, and afterwards the copy does. One of the two is
  // set at any time, so the result is not null.
  IWICBitmapSource* Current() { return copy_ ? static_cast<IWICBitmapSource*>(copy_.Get()) : source_.Get(); }
  // Reads the whole source into a new Bitmap and lets the source go once that has worked. On
  // failure source_ is still held, so reading goes on as before and a later call can try again.
  HRESULT Materialise() {
    if (copy_) return S_OK;
    PixelBuffer b;
    HRESULT hr = ReadSource(source_.Get(), nullptr, b);
    if (FAILED(hr)) return hr;
    // ReadSource has put the source's resolution into b, so the one set by the caller has to be
    // written over it here.
    if (resolution_) {
      b.dpiX = dpiX_;
      b.dpiY = dpiY_;
    }
    hr = NewBitmap(std::move(b), copy_.Out());
    if (SUCCEEDED(hr)) source_.Reset();
    return hr;
  }

  RefCount refs_;
  ComRef<IWICBitmapSource> source_;
  ComRef<IWICBitmap> copy_;
  bool resolution_ = false;
  double dpiX_ = 96, dpiY_ = 96;
};

// Defined after Bitmap because turning the owner into an IWICBitmap pointer needs the full class.
BitmapLock::BitmapLock(Bitmap* owner, PixelBuffer& b, const WICRect& r, int* locks)
    : owner_(owner), b_(b), rect_(r), locks_(locks) {
  ++*locks_;
}
// The count is lowered before the members are destroyed. Releasing owner_ may destroy the bitmap
// that locks_ points into, so this cannot wait until after that.
BitmapLock::~BitmapLock() { --*locks_; }

// A frame with its pixels ready, or one that still has to decode them. A decode_ that is not null
// means the pixels are still to come, and there are two ways to them: CopyFromRows reads bands
// from the top, and EnsurePixels decodes everything into b_. The first failure of either decode
// clears decode_, and from then on decoded_ is the answer to every request for pixels.
class Frame final : public IWICBitmapFrameDecode {
 public:
  Frame(PixelBuffer&& b, std::vector<ComRef<IWICColorContext>> contexts)
      : b_(std::move(b)), contexts_(std::move(contexts)) {}
  // A frame known by its header: its pixels are decoded from the encoded bytes at the first
  // request for them (pixels or palette), so a caller can weigh the declared size first.
  // With `openRows`, rows asked for from the top down are decoded as they are asked for, a band
  // at a time, and the whole image is never held.
  Frame(PixelBuffer&& header, std::vector<ComRef<IWICColorContext>> contexts, std::shared_ptr<const std::vector<uint8_t>> encoded,
        FrameDecodeFn decode, RowReaderOpenFn openRows)
      : b_(std::move(header)), contexts_(std::move(contexts)), encoded_(std::move(encoded)), decode_(decode), openRows_(openRows) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<IWICBitmapFrameDecode*>(this), riid, out,
                           {&IID_IWICBitmapSource, &IID_IWICBitmapFrameDecode});
  }
  QXV_REFCOUNTED(refs_)
  STDMETHODIMP GetSize(UINT* w, UINT* h) override { return Size(b_, w, h); }
  STDMETHODIMP GetPixelFormat(WICPixelFormatGUID* f) override { return Format(b_, f); }
  STDMETHODIMP GetResolution(double* x, double* y) override { return Resolution(b_, x, y); }
  STDMETHODIMP CopyPalette(IWICPalette* p) override {
    // Only the indexed formats have a palette, and only their decode gives it.
    if (b_.format && b_.format->model != Model::Indexed) return CopyPaletteOut(b_, p);
    // For an indexed frame, asking for the palette alone already decodes the whole image.
    HRESULT hr = EnsurePixels();
    return FAILED(hr) ? hr : CopyPaletteOut(b_, p);
  }
  STDMETHODIMP CopyPixels(const WICRect* rect, UINT stride, UINT size, BYTE* buffer) override {
    // After a whole decode or a failure decode_ is null, and EnsurePixels below gives the kept
    // result.
    if (decode_ && openRows_) {
      HRESULT hr = CopyFromRows(rect ? *rect : WICRect{0, 0, INT(b_.width), INT(b_.height)}, stride, size, buffer);
      // S_FALSE is a message between the two methods and does not reach the caller: it means that
      // the whole decode takes over.
      if (hr != S_FALSE) return hr;
    }
    HRESULT hr = EnsurePixels();
    return FAILED(hr) ? hr : CopyBufferPixels(b_, rect, stride, size, buffer);
  }
  STDMETHODIMP GetMetadataQueryReader(IUnknown** r) override {
    if (r) *r = nullptr;
    return WINCODEC_ERR_UNSUPPORTEDOPERATION;
  }
  // Fills the caller's contexts (made with CreateColorContext) with the frame's profiles; with
  // count 0 only the number is answered.
  STDMETHODIMP GetColorContexts(UINT count, IWICColorContext** contexts, UINT* actual) override {
    if (!actual || (count && !contexts)) return E_INVALIDARG;
    *actual = UINT(contexts_.size());
    // Fills as many as both sides have. *actual is the frame's own number and can be larger than
    // count, so the caller must not take it for the number of contexts filled.
    for (UINT i = 0; i < count && i < contexts_.size(); ++i) {
      if (!contexts[i]) return E_INVALIDARG;
      UINT size = 0;
      HRESULT hr = contexts_[i]->GetProfileBytes(0, nullptr, &size);
      if (FAILED(hr)) return hr;
      std::vector<BYTE> bytes(size);
      hr = contexts_[i]->GetProfileBytes(size, bytes.data(), &size);
      // The caller's contexts must be new: one that already holds something answers
      // WINCODEC_ERR_WRONGSTATE, and those before it stay filled.
      if (SUCCEEDED(hr)) hr = contexts[i]->InitializeFromMemory(bytes.data(), size);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }
  STDMETHODIMP GetThumbnail(IWICBitmapSource** t) override {
    if (t) *t = nullptr;
    return WINCODEC_ERR_CODECNOTHUMBNAIL;
  }

 private:
  ~Frame() = default;
  // The memory a whole decode would take. It is compared with the budget and named in the failure
  // message; nothing is allocated.
  uint64_t WholeBytes() const {
    uint64_t stride = 0;
    DefaultStride(*b_.format, b_.width, &stride);
    return stride * b_.height;
  }

  // Keeps a failure (answered again for every later request) and posts its reason.
  HRESULT Fail(HRESULT hr, const std::string& reason) {
    decoded_ = hr;
    // Without decode_, CopyPixels no longer goes to the row reader and EnsurePixels answers
    // decoded_ directly.
    decode_ = nullptr;
    encoded_.reset();
    rows_.reset();
    reason_ = reason;
    if (!reason_.empty()) PostImageFailure(reason_);
    return hr;
  }

  // The rows of `r` through the row reader. S_FALSE when they are taken from the whole decode
  // instead: the image has no reader, or rows above those read are asked for again and the image
  // may be held whole (else it is read again from the top).
  HRESULT CopyFromRows(const WICRect& r, UINT stride, UINT size, BYTE* buffer) {
    if (!buffer) return E_INVALIDARG;
    if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || uint64_t(r.X) + uint64_t(r.Width) > b_.width ||
        uint64_t(r.Y) + uint64_t(r.Height) > b_.height)
      return E_INVALIDARG;
    // A row already given is wanted again. With 64 rows read, next_ is 64 and a request for row 10
    // comes here: an image within the budget is then decoded whole and kept, while a larger one is
    // reopened and read down to row 10 anew. Going backwards through a very large image is
    // therefore slow.
    if (uint32_t(r.Y) < next_) {
      if (WholeBytes() <= kMaxBitmapBytes) return S_FALSE;
      rows_.reset();
    }
    if (!rows_) {
      std::string reason;
      HRESULT hr = openRows_(encoded_->data(), encoded_->size(), b_, rows_, reason);
      if (hr == S_FALSE || (SUCCEEDED(hr) && !rows_)) {
        // Forgets the opener, so that later requests go to the whole decode without asking again.
        openRows_ = nullptr;
        return S_FALSE;
      }
      if (FAILED(hr)) return Fail(hr, reason);
      next_ = 0;
    }
    std::string reason;
    // Rows above the rectangle are decoded and dropped, a band at a time.
    while (next_ < uint32_t(r.Y)) {
      // To reach row 150 from the top, the bands are 64, 64 and 22 rows.
      const uint32_t n = std::min<uint32_t>(kSkipBand, uint32_t(r.Y) - next_);
      HRESULT hr = BandOf(n);
      if (SUCCEEDED(hr)) hr = rows_->Read(n, band_.pixels.data(), band_.stride, reason);
      if (FAILED(hr)) return Fail(hr, reason);
      next_ += n;
    }
    uint64_t rowBytes = 0;
    RowBytes(*b_.format, uint64_t(r.Width), &rowBytes);
    // A stride or buffer that is too small is the caller's mistake and does not go through Fail,
    // so the frame stays usable. The rows above are already skipped by now, and a corrected call
    // goes on from there.
    if (stride < rowBytes) return E_INVALIDARG;
    if (uint64_t(stride) * uint64_t(r.Height - 1) + rowBytes > size) return WINCODEC_ERR_INSUFFICIENTBUFFER;
    HRESULT hr = S_OK;
    // Rows of full width are decoded straight into the caller's buffer. The reader gives whole
    // rows only, so a narrower rectangle goes through band_ and is cut out of it.
    if (r.X == 0 && uint32_t(r.Width) == b_.width) {
      hr = rows_->Read(uint32_t(r.Height), buffer, stride, reason);
    } else {
      hr = BandOf(uint32_t(r.Height));
      if (SUCCEEDED(hr)) hr = rows_->Read(uint32_t(r.Height), band_.pixels.data(), band_.stride, reason);
      // The band begins at the first row asked for, hence Y is 0 and not r.Y.
      const WICRect inBand{r.X, 0, r.Width, r.Height};
      if (SUCCEEDED(hr)) hr = CopyBufferPixels(band_, &inBand, stride, size, buffer);
    }
    if (FAILED(hr)) return Fail(hr, reason);
    // The rows count as used up even when part of their width was copied. Asking for the left half
    // and then the right half of the same rows makes the second call a request for rows already
    // read.
    next_ += uint32_t(r.Height);
    if (next_ == b_.height) rows_.reset();  // read through: nothing more to hold
    return S_OK;
  }

  // The band buffer sized for n rows of the image.
  HRESULT BandOf(uint32_t n) {
    // A caller that reads bands of equal height uses the same memory each time.
    if (band_.height == n && !band_.pixels.empty()) return S_OK;
    band_ = PixelBuffer();
    band_.format = b_.format;
    band_.width = b_.width;
    band_.height = n;
    // The budget holds for a band as well, so a narrow rectangle that spans too many rows of a
    // wide image is refused.
    return AllocatePixels(band_);
  }

  // Decodes the pixels the first time they are asked for; a failure is kept and answered again
  // (its reason posted as the thread's error object each time).
  HRESULT EnsurePixels() {
    // No decoder left means one of three things: the frame was made with its pixels, they are
    // decoded already, or decoding failed. decoded_ has the right answer for each.
    if (!decode_) return decoded_;
    DecodedImage image;
    decoded_ = decode_(encoded_->data(), encoded_->size(), image);
    // The decode is tried once, whatever comes of it. The encoded bytes and the row reader are let
    // go at the same time, as nothing will read from them again.
    decode_ = nullptr;
    encoded_.reset();
    rows_.reset();
    band_ = PixelBuffer();
    if (FAILED(decoded_)) {
      reason_ = image.reason;
      // Fills in a message when the decoder gave none. For 20000 x 20000 pixels of 32 bits it says
      // 1525 MiB against the budget of 1024 MiB.
      if (reason_.empty() && decoded_ == WINCODEC_ERR_VALUEOUTOFRANGE)
        reason_ = "the image of " + std::to_string(b_.width) + " x " + std::to_string(b_.height) + " pixels needs " +
                  std::to_string(WholeBytes() >> 20) + " MiB to be decoded whole, above the budget of " +
                  std::to_string(kMaxBitmapBytes >> 20) + " MiB";
    } else if (image.pixels.width != b_.width || image.pixels.height != b_.height || image.pixels.format != b_.format) {
      // Callers may have sized their buffers by the width, height and format answered from the
      // header, so other pixels cannot be put in their place.
      decoded_ = WINCODEC_ERR_BADIMAGE;  // the pixels are not what the header said
      reason_ = "the image's data does not match its header";
    } else {
      // This replaces the header data as a whole, so palette and resolution now come from the
      // decode.
      b_ = std::move(image.pixels);
    }
    if (FAILED(decoded_) && !reason_.empty()) PostImageFailure(reason_);
    return decoded_;
  }

  RefCount refs_;
  PixelBuffer b_;
  std::vector<ComRef<IWICColorContext>> contexts_;
  // Shared, so that the encoded bytes need not be copied for the frame. Dropped after a whole
  // decode or a failure.
  std::shared_ptr<const std::vector<uint8_t>> encoded_;
  FrameDecodeFn decode_ = nullptr;
  RowReaderOpenFn openRows_ = nullptr;
  std::unique_ptr<RowReader> rows_;
  uint32_t next_ = 0;  // the next row the reader gives
  PixelBuffer band_;   // rows decoded for a narrower rectangle, or skipped
  static constexpr uint32_t kSkipBand = 64;
  // Starts as S_OK, which is the right answer for a frame made with its pixels.
  HRESULT decoded_ = S_OK;
  std::string reason_;
};

}  // namespace

HRESULT NewPalette(IWICPalette** out) {
  if (!out) return E_INVALIDARG;
  *out = new (std::nothrow) Palette();
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Works through the interface and a vector of its own, so colors is changed on success alone.
// GetColors may lower n, and only that many entries are taken.
HRESULT PaletteColors(IWICPalette* palette, std::vector<uint32_t>& colors) {
  UINT n = 0;
  HRESULT hr = palette->GetColorCount(&n);
  if (FAILED(hr)) return hr;
  std::vector<WICColor> c(n);
  hr = palette->GetColors(n, c.data(), &n);
  if (SUCCEEDED(hr)) colors.assign(c.begin(), c.begin() + n);
  return hr;
}

// CopyPalette fills a palette that the caller brings, so a temporary one is made to receive the
// colours.
HRESULT SourcePalette(IWICBitmapSource* source, std::vector<uint32_t>& colors) {
  ComRef<IWICPalette> p;
  HRESULT hr = NewPalette(p.Out());
  if (SUCCEEDED(hr)) hr = source->CopyPalette(p.Get());
  if (SUCCEEDED(hr)) hr = PaletteColors(p.Get(), colors);
  return hr;
}

HRESULT NewColorContext(IWICColorContext** out) {
  if (!out) return E_INVALIDARG;
  *out = new (std::nothrow) ColorContext();
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT NewColorContextFromBytes(const std::vector<uint8_t>& bytes, IWICColorContext** out) {
  HRESULT hr = NewColorContext(out);
  // The cast holds because NewColorContext makes nothing but a ColorContext.
  if (SUCCEEDED(hr)) static_cast<ColorContext*>(*out)->Take(bytes);
  return hr;
}

// Works out the stride from format and width and stores it in b once all checks have passed; no
// memory is taken. NewBlankBitmap passes false, as its memory may never be needed.
HRESULT SizePixels(PixelBuffer& b, bool withinBudget) {
  if (!b.format || b.format->model == Model::None || b.width == 0 || b.height == 0) return E_INVALIDARG;
  uint64_t stride = 0, total = 0;
  // The stride must fit the 32-bit field of the buffer, and stride times height must fit 64 bits.
  // Without these tests a wrapped product would lead to a buffer too small for its rows.
  if (!DefaultStride(*b.format, b.width, &stride) || stride > 0xFFFFFFFFull ||
      __builtin_mul_overflow(stride, uint64_t(b.height), &total))
    return HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
  // Exactly the limit is still allowed: 16384 x 16384 pixels of 4 bytes are 1 GiB and pass.
  if (withinBudget && total > kMaxBitmapBytes) return WINCODEC_ERR_VALUEOUTOFRANGE;
  b.stride = uint32_t(stride);
  return S_OK;
}

HRESULT AllocatePixels(PixelBuffer& b) {
  HRESULT hr = SizePixels(b, true);
  if (FAILED(hr)) return hr;
  try {
    // SizePixels has bounded this product. The pixels start as zeros.
    b.pixels.assign(static_cast<size_t>(uint64_t(b.stride) * b.height), 0);
  } catch (const std::bad_alloc&) {
    // Turned into an HRESULT, because an exception must not leave a COM method.
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Copies a rectangle out of a buffer whose pixels are present; a blank bitmap must not come here.
// Rows are written stride bytes apart, and the space between them is left alone.
HRESULT CopyBufferPixels(const PixelBuffer& b, const WICRect* rect, UINT stride, UINT bufferSize, BYTE* out) {
  if (!out) return E_INVALIDARG;
  WICRect r = rect ? *rect : WICRect{0, 0, INT(b.width), INT(b.height)};
  if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || uint64_t(r.X) + uint64_t(r.Width) > b.width ||
      uint64_t(r.Y) + uint64_t(r.Height) > b.height)
    return E_INVALIDARG;
  uint64_t rowBytes = 0;
  RowBytes(*b.format, uint64_t(r.Width), &rowBytes);
  if (stride < rowBytes) return E_INVALIDARG;
  if (uint64_t(stride) * uint64_t(r.Height - 1) + rowBytes > bufferSize) return WINCODEC_ERR_INSUFFICIENTBUFFER;
  const int bpp = b.format->bitsPerPixel;
  for (INT y = 0; y < r.Height; ++y) {
    const uint8_t* src = b.pixels.data() + uint64_t(r.Y + y) * b.stride;
    uint8_t* dst = out + uint64_t(y) * stride;
    const uint64_t firstBit = uint64_t(r.X) * bpp;
    if (firstBit % 8 == 0) {
      // The copy is by whole bytes. At 1 bit a pixel and a width of 5, the last 3 bits of the byte
      // still hold the neighbouring pixels, whereas the shifting below leaves such spare bits
      // zero.
      std::memcpy(dst, src + firstBit / 8, rowBytes);
      continue;
    }
    // Less than a byte a pixel and a rectangle that does not start on a byte: shift the bits.
    std::memset(dst, 0, rowBytes);
    const uint64_t bits = uint64_t(r.Width) * bpp;
    for (uint64_t i = 0; i < bits; ++i) {
      // At 1 bit a pixel with X = 3 and a width of 5, the bits 3 to 7 of the source move to 0 to
      // 4: the byte 0x1F becomes 0xF8.
      uint64_t s = firstBit + i;
      if ((src[s / 8] >> (7 - s % 8)) & 1) dst[i / 8] |= uint8_t(0x80 >> (i % 8));
    }
  }
  return S_OK;
}

// Reads a source, or one rectangle of it, into b. Size and format come first, so a source that is
// too large or of an unknown format is refused before its pixels are asked for.
HRESULT ReadSource(IWICBitmapSource* source, const WICRect* rect, PixelBuffer& b) {
  if (!source) return E_INVALIDARG;
  UINT w = 0, h = 0;
  WICPixelFormatGUID guid{};
  HRESULT hr = source->GetSize(&w, &h);
  if (SUCCEEDED(hr)) hr = source->GetPixelFormat(&guid);
  if (SUCCEEDED(hr)) hr = source->GetResolution(&b.dpiX, &b.dpiY);
  if (FAILED(hr)) return hr;
  b.format = FindPixelFormat(guid);
  if (!b.format || b.format->model == Model::None) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  if (rect) {
    if (rect->X < 0 || rect->Y < 0 || rect->Width <= 0 || rect->Height <= 0 ||
        uint64_t(rect->X) + uint64_t(rect->Width) > w || uint64_t(rect->Y) + uint64_t(rect->Height) > h)
      return E_INVALIDARG;
    // From here on w and h are the size of the result, not of the source.
    w = UINT(rect->Width);
    h = UINT(rect->Height);
  }
  b.width = w;
  b.height = h;
  if (b.format->model == Model::Indexed) SourcePalette(source, b.palette);  // none: read as black
  hr = AllocatePixels(b);
  if (FAILED(hr)) return hr;
  // The cast to UINT loses nothing, since AllocatePixels keeps the buffer within 1 GiB.
  return source->CopyPixels(rect, b.stride, UINT(b.pixels.size()), b.pixels.data());
}

HRESULT NewBitmap(PixelBuffer&& pixels, IWICBitmap** out) {
  if (!out) return E_INVALIDARG;
  *out = new (std::nothrow) Bitmap(std::move(pixels));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT NewBlankBitmap(PixelBuffer&& header, IWICBitmap** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // Only its memory is held to the budget, when it is taken.
  HRESULT hr = SizePixels(header, false);
  if (FAILED(hr)) return hr;
  // A blank bitmap must hold no pixels until Lock takes the memory.
  header.pixels.clear();
  *out = new (std::nothrow) Bitmap(std::move(header), true);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT NewFrame(PixelBuffer&& pixels, std::vector<ComRef<IWICColorContext>> contexts, IWICBitmapFrameDecode** out) {
  if (!out) return E_INVALIDARG;
  *out = new (std::nothrow) Frame(std::move(pixels), std::move(contexts));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Takes no memory for pixels and does not read from the source yet, so a source that cannot be
// read shows its error at a later call.
HRESULT NewBitmapOnDemand(IWICBitmapSource* source, IWICBitmap** out) {
  if (!source || !out) return E_INVALIDARG;
  *out = new (std::nothrow) OnDemandBitmap(source);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT NewLazyFrame(PixelBuffer&& header, std::vector<ComRef<IWICColorContext>> contexts,
                     std::shared_ptr<const std::vector<uint8_t>> encoded, FrameDecodeFn decode, RowReaderOpenFn openRows,
                     IWICBitmapFrameDecode** out) {
  // openRows may be null: the first request for pixels then decodes the whole image. The other two
  // are needed, because without them the frame could not get its pixels at all.
  if (!out || !encoded || !decode) return E_INVALIDARG;
  *out = new (std::nothrow) Frame(std::move(header), std::move(contexts), std::move(encoded), decode, openRows);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Leaves the reason as the error object of the current thread, where the caller can fetch it after
// a failed HRESULT. This is an extra: when a step here fails the text is lost, but the HRESULT
// still reaches the caller.
void PostImageFailure(const std::string& reason) {
  ComRef<ICreateErrorInfo> create;
  if (FAILED(CreateErrorInfo(create.Out()))) return;
  std::u16string text(reason.begin(), reason.end());  // the decoders' messages are ASCII
  create->SetDescription(text.data());
  ComRef<IErrorInfo> info;
  if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, info.OutVoid()))) SetErrorInfo(0, info.Get());
}

}  // namespace qxvimaging
