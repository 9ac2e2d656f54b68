/*
 * Holds one WIC bitmap with its format row and colour context, and decodes, converts and encodes
 * it. An image comes from Load, FromBitmap, Create or TakeImageFrom. For output, rows given to
 * AppendRow are either kept until Encode or, once BeginEncode has opened a frame, written straight
 * to the stream. Encode finishes both ways, and writes the bitmap's own pixels when no rows were
 * given. Calls that need a bitmap return E_PENDING without one.
 */
#include "wicimage.h"

#include "windows.h"
#include "xdexception.h"

bool RowStride(const PixelFormatRow& row, uint64_t width, DWORD* stride) {
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(uint64_t(row.channels) * BytesPerSampleKind(row.sampleKind), width, &bytes)) return false;
  // Rows are padded to a multiple of four bytes: five pixels of three one-byte channels take 15
  // bytes and get a stride of 16.
  bytes = (bytes + 3) & ~uint64_t(3);
  // The limit is the largest multiple of four that a DWORD can hold.
  if (bytes > 0xFFFFFFFCull) return false;
  *stride = DWORD(bytes);
  return true;
}

WicImage::WicImage() {
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                factory_.OutVoid());
  if (FAILED(hr)) ThrowXD(hr);
}

HRESULT WicImage::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  // Rows kept for an earlier image must not be encoded with the new one. The bitmap, context and
  // format change only on success.
  rows_.clear();
  HRESULT hr = E_FAIL;
  // Up to five attempts, each with new decoder objects; the error of the last one is returned.
  for (int attempt = 0; attempt < 5; ++attempt) {
    LARGE_INTEGER zero{};
    // A failed attempt may leave the stream anywhere, so each one starts from the beginning.
    hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ComRef<IWICBitmapDecoder> decoder;
    ComRef<IWICBitmapFrameDecode> frame;
    if (SUCCEEDED(hr)) hr = factory_->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, decoder.Out());
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, frame.Out());
    ComRef<IWICColorContext> context;
    UINT count = 0;
    if (SUCCEEDED(hr)) hr = factory_->CreateColorContext(context.Out());
    if (SUCCEEDED(hr)) {
      IWICColorContext* list[1] = {context.Get()};
      hr = frame->GetColorContexts(1, list, &count);
    }
    ComRef<IWICBitmap> bitmap;
    if (SUCCEEDED(hr)) hr = factory_->CreateBitmapFromSource(frame.Get(), WICBitmapCacheOnDemand, bitmap.Out());
    WICPixelFormatGUID guid{};
    if (SUCCEEDED(hr)) hr = bitmap->GetPixelFormat(&guid);
    if (SUCCEEDED(hr)) {
      int row = FindPixelFormatRow(guid);
      if (row < 0) return E_FAIL;  // a format the table does not know: trying again changes nothing
      // With a count of 0 the context object was never filled, so an empty reference is stored and
      // the encoder is given no profile.
      colorContext_ = count > 0 ? context : ComRef<IWICColorContext>();
      bitmap_ = ComRef<IWICBitmapSource>(bitmap.Get());
      format_ = DWORD(row);
      return S_OK;
    }
  }
  return hr;
}

HRESULT WicImage::FromBitmap(IWICBitmapSource* bitmap) {
  if (!bitmap) return E_POINTER;
  WICPixelFormatGUID guid{};
  HRESULT hr = bitmap->GetPixelFormat(&guid);
  if (FAILED(hr)) return hr;
  int row = FindPixelFormatRow(guid);
  if (row < 0) return E_FAIL;
  rows_.clear();
  bitmap_ = ComRef<IWICBitmapSource>(bitmap);
  colorContext_ = ComRef<IWICColorContext>();
  format_ = DWORD(row);
  return S_OK;
}

HRESULT WicImage::GetSize(UINT* width, UINT* height) const {
  if (!factory_ || !bitmap_) return E_PENDING;
  return bitmap_->GetSize(width, height);
}

HRESULT WicImage::GetResolution(double* dpiX, double* dpiY) const {
  if (!factory_ || !bitmap_) return E_PENDING;
  return bitmap_->GetResolution(dpiX, dpiY);
}

HRESULT WicImage::ConvertTo(DWORD formatIndex, bool* converted) {
  if (converted) *converted = false;
  if (formatIndex < 1 || formatIndex >= kPixelFormatRows) return E_INVALIDARG;
  if (!bitmap_) return E_PENDING;
  if (formatIndex == format_) {
    if (converted) *converted = true;
    return S_OK;
  }
  ComRef<IWICFormatConverter> converter;
  HRESULT hr = factory_->CreateFormatConverter(converter.Out());
  if (FAILED(hr)) return hr;
  const GUID& from = *kPixelFormatTable[format_].format;
  const GUID& to = *kPixelFormatTable[formatIndex].format;
  BOOL can = FALSE;
  hr = converter->CanConvert(from, to, &can);
  // When WIC has no such conversion this returns S_OK with converted still false and the image
  // unchanged. The caller has to look at the flag, not just the result.
  if (FAILED(hr) || !can) return hr;
  hr = converter->Initialize(bitmap_.Get(), to, WICBitmapDitherTypeNone, nullptr, 0.0, WICBitmapPaletteTypeCustom);
  if (FAILED(hr)) return hr;
  ComRef<IWICBitmap> bitmap;
  hr = factory_->CreateBitmapFromSource(converter.Get(), WICBitmapCacheOnDemand, bitmap.Out());
  if (FAILED(hr)) return hr;
  bitmap_ = ComRef<IWICBitmapSource>(bitmap.Get());
  format_ = formatIndex;
  if (converted) *converted = true;
  return S_OK;
}

HRESULT WicImage::Create(DWORD formatIndex, UINT width, UINT height, double dpiX, double dpiY) {
  rows_.clear();
  // Written as !(dpi > 0) so that a NaN resolution is refused along with zero and negative ones.
  if (formatIndex < 1 || formatIndex >= kPixelFormatRows || width == 0 || height == 0 || !(dpiX > 0) || !(dpiY > 0))
    return E_INVALIDARG;
  ComRef<IWICBitmap> bitmap;
  // Its memory is taken only if it is locked: rows translated one by one never need it.
  HRESULT hr = factory_->CreateBitmap(width, height, *kPixelFormatTable[formatIndex].format, WICBitmapCacheOnDemand,
                                      bitmap.Out());
  if (SUCCEEDED(hr)) hr = bitmap->SetResolution(dpiX, dpiY);
  if (FAILED(hr)) return hr;
  bitmap_ = ComRef<IWICBitmapSource>(bitmap.Get());
  format_ = formatIndex;
  return S_OK;
}

HRESULT WicImage::SetColorContextFromFile(LPCWSTR path) {
  if (!path) return E_POINTER;
  ComRef<IWICColorContext> context;
  HRESULT hr = factory_->CreateColorContext(context.Out());
  if (SUCCEEDED(hr)) hr = context->InitializeFromFilename(path);
  if (SUCCEEDED(hr)) colorContext_ = context;
  return hr;
}

// Takes only the picture: rows appended to this object and an encoding already begun stay as they
// are.
void WicImage::TakeImageFrom(const WicImage& other) {
  bitmap_ = other.bitmap_;
  colorContext_ = other.colorContext_;
  format_ = other.format_;
}

HRESULT WicImage::BeginEncode(REFGUID container, IStream* stream) {
  if (!stream) return E_POINTER;
  if (!factory_ || !bitmap_) return E_PENDING;
  // One encoding at a time: Encode has to finish the begun frame before another can start.
  if (frame_) return E_UNEXPECTED;
  ComRef<IWICBitmapEncoder> encoder;
  ComRef<IWICBitmapFrameEncode> frame;
  ComRef<IPropertyBag2> options;
  HRESULT hr = factory_->CreateEncoder(container, nullptr, encoder.Out());
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream, WICBitmapEncoderNoCache);
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(frame.Out(), options.Out());
  if (SUCCEEDED(hr) && (!frame || !options)) hr = E_FAIL;
  // WIC wants the frame initialised before its size, resolution, format or profile is set, and all
  // of these before the first pixels.
  if (SUCCEEDED(hr)) hr = frame->Initialize(options.Get());
  UINT width = 0, height = 0;
  double dpiX = 0, dpiY = 0;
  WICPixelFormatGUID format{};
  if (SUCCEEDED(hr)) hr = bitmap_->GetSize(&width, &height);
  if (SUCCEEDED(hr)) hr = bitmap_->GetResolution(&dpiX, &dpiY);
  if (SUCCEEDED(hr)) hr = bitmap_->GetPixelFormat(&format);
  if (SUCCEEDED(hr)) hr = frame->SetSize(width, height);
  if (SUCCEEDED(hr)) hr = frame->SetResolution(dpiX, dpiY);
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  if (SUCCEEDED(hr) && colorContext_) {
    IWICColorContext* list[1] = {colorContext_.Get()};
    hr = frame->SetColorContexts(1, list);
  }
  DWORD stride = 0;
  if (SUCCEEDED(hr) && !RowStride(kPixelFormatTable[format_], width, &stride)) hr = HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
  if (FAILED(hr)) return hr;
  // Members are set only after every step has succeeded, so a failed start leaves no frame and can
  // be tried again.
  encoder_ = encoder;
  frame_ = frame;
  encodeStream_ = stream;
  encodedRows_ = 0;
  encodeStride_ = stride;
  encodeStatus_ = S_OK;
  return S_OK;
}

// Without a frame the row is moved into memory to wait for Encode. With one it is written at once,
// so memory does not grow with the height of the image.
HRESULT WicImage::AppendRow(RowBuffer&& row) {
  if (!frame_) {
    try {
      rows_.push_back(std::move(row));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  // The first failure sticks: later rows are not written, each call returns the same error, and
  // Encode reports it too.
  if (SUCCEEDED(encodeStatus_))
    encodeStatus_ = row.size() >= encodeStride_ ? frame_->WritePixels(1, encodeStride_, encodeStride_, row.data()) : E_FAIL;
  if (SUCCEEDED(encodeStatus_)) ++encodedRows_;
  return encodeStatus_;
}

// The bitmap's own pixels, a row at a time, into the frame begun.
HRESULT WicImage::WriteBitmapRows() {
  UINT width = 0, height = 0;
  HRESULT hr = bitmap_->GetSize(&width, &height);
  RowBuffer row;
  try {
    if (SUCCEEDED(hr)) row.resize(encodeStride_);
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  for (UINT y = 0; SUCCEEDED(hr) && y < height; ++y) {
    // One row per rectangle, because the buffer holds a single stride.
    WICRect r{0, INT(y), INT(width), 1};
    hr = bitmap_->CopyPixels(&r, encodeStride_, encodeStride_, row.data());
    if (SUCCEEDED(hr)) hr = frame_->WritePixels(1, encodeStride_, encodeStride_, row.data());
  }
  return hr;
}

// The container matters only if no frame has been begun; otherwise the one given to BeginEncode
// stands. The stream must then be the same as before, or the call is refused and the begun
// encoding is left alone.
HRESULT WicImage::Encode(REFGUID container, IStream* stream) {
  if (!stream) return E_POINTER;
  if (!frame_) {
    HRESULT hr = BeginEncode(container, stream);
    if (FAILED(hr)) return hr;
  } else if (stream != encodeStream_) {
    return E_INVALIDARG;
  }
  HRESULT hr = encodeStatus_;
  if (SUCCEEDED(hr)) {
    if (!rows_.empty()) {
      for (RowBuffer& row : rows_) {
        if (SUCCEEDED(hr)) hr = row.size() >= encodeStride_ ? frame_->WritePixels(1, encodeStride_, encodeStride_, row.data()) : E_FAIL;
        RowBuffer().swap(row);  // freed once written (or once the encoding has failed)
      }
      rows_.clear();
    } else if (encodedRows_ == 0) {
      hr = WriteBitmapRows();
    }
  }
  // The frame has to be committed before the encoder that owns it.
  if (SUCCEEDED(hr)) hr = frame_->Commit();
  if (SUCCEEDED(hr)) hr = encoder_->Commit();
  // Released after a failure as well, so that a new encoding can begin.
  frame_.Reset();
  encoder_.Reset();
  encodeStream_ = nullptr;
  return hr;
}
