// The imaging factory and its class object, found by the COM run-time through
// QxvImagingGetClassObject.
#include <fstream>
#include <new>

#include "objects.h"
#include "windows.h"

namespace qxvimaging {
namespace {

// Shared by CreateBitmap and CreateBitmapFromMemory. A format that is unknown or has no colour
// model is refused before any memory is taken.
HRESULT EmptyPixels(UINT width, UINT height, REFWICPixelFormatGUID format, PixelBuffer& b) {
  b.format = FindPixelFormat(format);
  if (!b.format || b.format->model == Model::None) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  b.width = width;
  b.height = height;
  return AllocatePixels(b);
}

// Clears the result as well as failing. Callers with another interface type cast their pointer to
// IUnknown**, which works because nothing but null is written through it.
HRESULT NotOffered(IUnknown** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

// Creates the component's objects. Each method either hands over to a New... function, fills a
// PixelBuffer first and then does so, or answers through NotOffered.
class Factory final : public IWICImagingFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<IWICImagingFactory*>(this), riid, out, {&IID_IWICImagingFactory});
  }
  QXV_REFCOUNTED(refs_)

  STDMETHODIMP CreateDecoderFromFilename(LPCWSTR name, const GUID*, DWORD, WICDecodeOptions,
                                         IWICBitmapDecoder** decoder) override {
    if (!name || !decoder) return E_INVALIDARG;
    *decoder = nullptr;
    std::ifstream in(QxvHostPath(name), std::ios::binary);
    // Any failure to open the file is reported as file not found, whatever its cause.
    if (!in) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    ComRef<IStream> s;
    // TRUE lets the stream free its memory block when the last reference to it goes.
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, s.Out());
    char chunk[65536];
    while (SUCCEEDED(hr) && in) {
      in.read(chunk, sizeof chunk);
      // A short read at the end of the file sets the stream's fail state but still delivers bytes,
      // so gcount is used before the loop tests in again. A file of 100000 bytes is written as
      // 65536 and then 34464.
      ULONG n = ULONG(in.gcount()), written = 0;
      if (n) hr = s->Write(chunk, n, &written);
    }
    if (FAILED(hr)) return hr;
    LARGE_INTEGER zero{};
    // Writing left the position at the end, and the decoder reads from the current position.
    // Without the seek it would get no bytes and recognise nothing.
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    return NewDecoderFromStream(s.Get(), nullptr, decoder);
  }
  STDMETHODIMP CreateDecoderFromStream(IStream* stream, const GUID*, WICDecodeOptions,
                                       IWICBitmapDecoder** decoder) override {
    // Passing null as the expected container accepts every format in the decoder's table. The
    // caller's vendor GUID and caching option have no effect.
    return NewDecoderFromStream(stream, nullptr, decoder);
  }
  STDMETHODIMP CreateDecoderFromFileHandle(ULONG_PTR, const GUID*, WICDecodeOptions, IWICBitmapDecoder** d) override {
    return NotOffered(reinterpret_cast<IUnknown**>(d));
  }
  STDMETHODIMP CreateComponentInfo(REFCLSID, IUnknown** info) override { return NotOffered(info); }
  STDMETHODIMP CreateDecoder(REFGUID container, const GUID*, IWICBitmapDecoder** decoder) override {
    return NewDecoder(container, decoder);
  }
  STDMETHODIMP CreateEncoder(REFGUID container, const GUID*, IWICBitmapEncoder** encoder) override {
    return NewEncoder(container, encoder);
  }
  STDMETHODIMP CreatePalette(IWICPalette** palette) override { return NewPalette(palette); }
  STDMETHODIMP CreateFormatConverter(IWICFormatConverter** converter) override { return NewFormatConverter(converter); }
  STDMETHODIMP CreateBitmapScaler(IUnknown** s) override { return NotOffered(s); }
  STDMETHODIMP CreateBitmapClipper(IUnknown** c) override { return NotOffered(c); }
  STDMETHODIMP CreateBitmapFlipRotator(IUnknown** f) override { return NotOffered(f); }
  STDMETHODIMP CreateStream(IUnknown** s) override { return NotOffered(s); }
  STDMETHODIMP CreateColorContext(IWICColorContext** context) override { return NewColorContext(context); }
  STDMETHODIMP CreateColorTransformer(IUnknown** t) override { return NotOffered(t); }
  // WICBitmapCacheOnDemand: the bitmap's memory is taken when it is first locked.
  STDMETHODIMP CreateBitmap(UINT width, UINT height, REFWICPixelFormatGUID format, WICBitmapCreateCacheOption option,
                            IWICBitmap** bitmap) override {
    if (!bitmap) return E_INVALIDARG;
    *bitmap = nullptr;
    PixelBuffer b;
    if (option == WICBitmapCacheOnDemand) {
      // The format is checked as in EmptyPixels, but AllocatePixels is not called: the buffer
      // handed on holds only format and size.
      b.format = FindPixelFormat(format);
      if (!b.format || b.format->model == Model::None) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
      b.width = width;
      b.height = height;
      return NewBlankBitmap(std::move(b), bitmap);
    }
    HRESULT hr = EmptyPixels(width, height, format, b);
    if (FAILED(hr)) return hr;
    return NewBitmap(std::move(b), bitmap);
  }
  STDMETHODIMP CreateBitmapFromSource(IWICBitmapSource* source, WICBitmapCreateCacheOption option,
                                      IWICBitmap** bitmap) override {
    if (option == WICBitmapCacheOnDemand) {
      if (bitmap) *bitmap = nullptr;
      return NewBitmapOnDemand(source, bitmap);
    }
    // A null rectangle stands for the whole source. For every option but on-demand the pixels are
    // read during this call.
    return FromSource(source, nullptr, bitmap);
  }
  STDMETHODIMP CreateBitmapFromSourceRect(IWICBitmapSource* source, UINT x, UINT y, UINT width, UINT height,
                                          IWICBitmap** bitmap) override {
    // WICRect has signed fields, so a value above 0x7FFFFFFF would turn negative in the conversion
    // below.
    if (x > 0x7FFFFFFF || y > 0x7FFFFFFF || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return E_INVALIDARG;
    WICRect r{INT(x), INT(y), INT(width), INT(height)};
    return FromSource(source, &r, bitmap);
  }
  STDMETHODIMP CreateBitmapFromMemory(UINT width, UINT height, REFWICPixelFormatGUID format, UINT stride,
                                      UINT bufferSize, BYTE* buffer, IWICBitmap** bitmap) override {
    if (!bitmap || !buffer) return E_INVALIDARG;
    *bitmap = nullptr;
    PixelBuffer b;
    HRESULT hr = EmptyPixels(width, height, format, b);
    if (FAILED(hr)) return hr;
    uint64_t rowBytes = 0;
    RowBytes(*b.format, width, &rowBytes);
    // The last row may end without padding: 3 pixels of 24 bits are 9 bytes, so 2 rows at a stride
    // of 12 need 12 + 9 = 21 bytes. The product is taken in 64 bits so that it cannot wrap.
    if (stride < rowBytes || uint64_t(stride) * (height - 1) + rowBytes > bufferSize) return E_INVALIDARG;
    // Copied row by row because the caller's stride and the buffer's own may differ. The caller
    // may free its memory once this returns.
    for (UINT yy = 0; yy < height; ++yy)
      std::memcpy(b.pixels.data() + size_t(yy) * b.stride, buffer + uint64_t(yy) * stride, rowBytes);
    return NewBitmap(std::move(b), bitmap);
  }
  STDMETHODIMP CreateBitmapFromHBITMAP(HANDLE, HANDLE, DWORD, IWICBitmap** b) override {
    return NotOffered(reinterpret_cast<IUnknown**>(b));
  }
  STDMETHODIMP CreateBitmapFromHICON(HANDLE, IWICBitmap** b) override { return NotOffered(reinterpret_cast<IUnknown**>(b)); }
  STDMETHODIMP CreateComponentEnumerator(DWORD, DWORD, IUnknown** e) override { return NotOffered(e); }
  STDMETHODIMP CreateFastMetadataEncoderFromDecoder(IWICBitmapDecoder*, IUnknown** e) override { return NotOffered(e); }
  STDMETHODIMP CreateFastMetadataEncoderFromFrameDecode(IWICBitmapFrameDecode*, IUnknown** e) override {
    return NotOffered(e);
  }
  STDMETHODIMP CreateQueryWriter(REFGUID, const GUID*, IUnknown** w) override { return NotOffered(w); }
  STDMETHODIMP CreateQueryWriterFromReader(IUnknown*, const GUID*, IUnknown** w) override { return NotOffered(w); }

 private:
  ~Factory() = default;
  // Reads the source, or the part of it inside rect, into a buffer that the new bitmap then owns.
  // Later changes to the source do not show in the bitmap.
  static HRESULT FromSource(IWICBitmapSource* source, const WICRect* rect, IWICBitmap** bitmap) {
    if (!source || !bitmap) return E_INVALIDARG;
    *bitmap = nullptr;
    PixelBuffer b;
    HRESULT hr = ReadSource(source, rect, b);
    if (FAILED(hr)) return hr;
    return NewBitmap(std::move(b), bitmap);
  }
  RefCount refs_;
};

// Makes a new Factory for each CreateInstance call and keeps no state of its own.
class ClassObject final : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<IClassFactory*>(this), riid, out, {&IID_IClassFactory});
  }
  // A static object of the library.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  // The counts are fixed and never reach zero, so no number of Release calls can try to delete the
  // static object.
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Aggregation is not supported, so an outer object is refused.
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* f = new (std::nothrow) Factory();
    if (!f) return E_OUTOFMEMORY;
    HRESULT hr = f->QueryInterface(riid, out);
    // Drops the reference held since creation. After a successful QueryInterface the caller's
    // reference keeps the factory alive; after a failed one this call frees it.
    f->Release();
    return hr;
  }
  // There is no lock count to keep, so both locking and unlocking simply succeed.
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

ClassObject g_classObject;

}  // namespace
}  // namespace qxvimaging

// C linkage and default visibility let the entry point be looked up by its plain name at run time.
// It returns the class object, not a factory: the caller goes on to CreateInstance.
extern "C" __attribute__((visibility("default"))) HRESULT QxvImagingGetClassObject(REFCLSID clsid, REFIID riid,
                                                                                    LPVOID* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The imaging factory is the only class served. The requested interface has to be one the class
  // object answers to.
  if (IsEqualCLSID(clsid, CLSID_WICImagingFactory)) return qxvimaging::g_classObject.QueryInterface(riid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}
