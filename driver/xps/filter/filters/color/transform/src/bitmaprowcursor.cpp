/*
 * Runs an image through an ICM transform row by row, changing between the pixel layout of the
 * imaging component and the layout the ICM accepts. A source cursor and a destination cursor each
 * hold one row, and each has a BitmapRowFormat that either exposes that row directly or goes
 * through a repack buffer. Both cursors must be prepared, one for reading and one for writing,
 * before TranslateImageRows is called. It first tries a single call over locked bitmap memory.
 * Otherwise it loops: GetRow on both sides, translate, StoreRow, hand the finished row to the
 * output, then Next.
 */
#include "bitmaprowcursor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "colorconverter.h"
#include "wcsfunctiontable.h"
#include "windows.h"
#include "xdexception.h"

namespace {

// Nine channels of four bytes, the most Prepare lets through, make 36 bytes a pixel. At this width
// that is 4294967292 bytes, which still fits in 32 bits.
constexpr DWORD kMaxRepackWidth = 119304647;
// A row index into kBitmapFormatTable, not a BMFORMAT value.
constexpr DWORD kBm16bRgb = 27;

// Samples are copied with memcpy because a byte pointer into a row carries no alignment guarantee
// for T, and reading through a cast pointer would break the aliasing rules.
template <class T>
T Load(const BYTE* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void Store(BYTE* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

bool IsScRgbIcm(DWORD icm) { return icm >= 34 && icm <= 37; }

}  // namespace

// Converts one sample between the four sample kinds. Float and fixed targets are computed from the
// fraction in `unit`, while integer targets read the source again and use integer or float
// arithmetic of their own, so their rounding differs by source kind. A kind other than 1 to 3 is
// handled as signed 2.13 fixed, where 8192 is 1.0.
void ConvertSample(DWORD fromKind, const BYTE* from, DWORD toKind, BYTE* to) {
  // Read the source sample.
  double unit = 0;  // as a fraction, for the float and fixed targets
  switch (fromKind) {
    case 1: unit = *from / 255.0; break;
    case 2: unit = Load<uint16_t>(from) / 65535.0; break;
    case 3: unit = Load<float>(from); break;
    default: unit = Load<int16_t>(from) / 8192.0; break;
  }
  switch (toKind) {
    case 1: {
      int v = 0;
      switch (fromKind) {
        case 1: v = *from; break;
        // The sum can reach 256 after the division, hence the limit: 65535 gives 65662 / 256 =
        // 256, stored as 255. At the low end 128 gives 0 and 129 gives 1.
        case 2: v = std::min(255, (Load<uint16_t>(from) + 127) / 256); break;
        case 3: {
          float f = Load<float>(from);
          // The fraction is cut off, so 0.5 gives 127. The test is written as a negation because a
          // comparison with NaN is false, and converting NaN to int would be undefined.
          v = !(f >= 0.0f) ? 0 : f > 1.0f ? 255 : int(f * 255.0f);  // not a number: 0
          break;
        }
        default: {
          int16_t s = Load<int16_t>(from);
          // MulDiv rounds to nearest, so 4096 (0.5) gives 128 here, where the float case gives
          // 127.
          v = s < 0 ? 0 : s > 8192 ? 255 : MulDiv(s, 255, 8192);
          break;
        }
      }
      *to = BYTE(v);
      break;
    }
    case 2: {
      int v = 0;
      switch (fromKind) {
        // 257 maps the ends exactly: 0 stays 0 and 255 becomes 65535.
        case 1: v = *from * 257; break;
        case 2: v = Load<uint16_t>(from); break;
        case 3: {
          float f = Load<float>(from);
          v = !(f >= 0.0f) ? 0 : f > 1.0f ? 65535 : int(f * 65535.0f);
          break;
        }
        default: {
          int16_t s = Load<int16_t>(from);
          v = s < 0 ? 0 : s > 8192 ? 65535 : MulDiv(s, 65535, 8192);
          break;
        }
      }
      Store<uint16_t>(to, uint16_t(v));
      break;
    }
    case 3: Store<float>(to, float(unit)); break;
    default: {
      // The limits are applied before the cast, since converting an out-of-range double to int16_t
      // is undefined. NaN is replaced first because clamp would pass it through. The range kept is
      // -4.0 to just under 4.0.
      double d = std::isnan(unit) ? 0.0 : std::clamp(unit * 8192.0, -32768.0, 32767.0);
      Store<int16_t>(to, int16_t(d));
      break;
    }
  }
}

// Chooses the ICM layout for a pixel format and decides whether rows need the repack buffer. Row 0
// of the table is refused like an index past its end. Clearing ready_ makes Finish answer
// E_PENDING until Prepare has run for the new format.
HRESULT BitmapRowFormat::Configure(DWORD formatIndex, bool olderSystem) {
  if (formatIndex < 1 || formatIndex >= kPixelFormatRows) return E_INVALIDARG;
  row_ = kPixelFormatTable[formatIndex];
  if (row_.icm >= kBitmapFormatRows) return E_INVALIDARG;
  icmIndex_ = row_.icm;
  repack_ = row_.repack != 0;
  // For an older system the scRGB layouts are replaced by 16-bit RGB. The pixels then no longer
  // match what the ICM is given, so repacking is forced whatever the table says.
  if (olderSystem && IsScRgbIcm(icmIndex_)) {
    icmIndex_ = kBm16bRgb;
    repack_ = true;
  }
  ready_ = false;
  return S_OK;
}

// Sets up the memory the ICM reads or writes for one row. In read mode the pixels are also packed
// into it; in write mode the zeroed buffer is left for the ICM to fill, and Finish later unpacks
// it.
HRESULT BitmapRowFormat::Prepare(RowBuffer& row, DWORD width, bool readMode) {
  width_ = width;
  ready_ = false;
  if (!repack_) {
    // The ICM works directly in the caller's row, so this pointer holds only while the row's
    // storage is neither resized nor given away.
    icmData_ = row.data();
    icmLength_ = DWORD(row.size());
    ready_ = true;
    return S_OK;
  }
  const BitmapFormatRow& icm = kBitmapFormatTable[icmIndex_];
  const DWORD bytes = BytesPerSampleKind(icm.sampleKind);
  if (width > kMaxRepackWidth || bytes > 4 || bytes == 0 || icm.channels > 9) return E_INVALIDARG;
  uint64_t size = 0;
  if (__builtin_mul_overflow(uint64_t(width) * bytes, uint64_t(icm.channels), &size) || size > 0xFFFFFFFFull)
    return HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
  try {
    repackBuffer_.assign(size_t(size), 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  icmData_ = repackBuffer_.data();
  icmLength_ = DWORD(size);
  ready_ = true;
  if (!readMode) return S_OK;

  const DWORD pixelBytes = BytesPerSampleKind(row_.sampleKind);
  const size_t pixelStride = size_t(row_.channels) * pixelBytes;
  if (row.size() < pixelStride * width) return STRSAFE_E_INSUFFICIENT_BUFFER;
  // For example, with four 8-bit channels against three in the ICM layout, `take` is 3 and the
  // pixel stride 4, so pixel 2 is copied from byte 8 to byte 6.
  if (icm.sampleKind == row_.sampleKind) {
    // The first channels of every pixel; a trailing alpha or filler channel is left out.
    const size_t take = size_t(icm.channels) * bytes;
    if (take > pixelStride) return E_INVALIDARG;
    for (DWORD x = 0; x < width; ++x) std::memcpy(icmData_ + x * take, row.data() + x * pixelStride, take);
    return S_OK;
  }
  if (icmIndex_ == kBm16bRgb && (row_.icm == 34 || row_.icm == 35) && row_.sampleKind == 3) {
    for (DWORD x = 0; x < width; ++x)
      for (DWORD c = 0; c < icm.channels; ++c) {
        float v = Load<float>(row.data() + x * pixelStride + c * 4);
        // Maps -2.0 to 2.0 onto 0 to 65535: 0.0 gives 32767 and 1.0 gives 49151. The negated first
        // test sends NaN to 0 along with values at or below -2.0.
        uint16_t w = !(v > -2.0f) ? 0 : v >= 2.0f ? 65535 : uint16_t((v + 2.0f) * 65535.0f * 0.25f);
        Store<uint16_t>(icmData_ + (x * icm.channels + c) * 2, w);
      }
    return S_OK;
  }
  if (icmIndex_ == kBm16bRgb && (row_.icm == 36 || row_.icm == 37) && row_.sampleKind == 4) {
    for (DWORD x = 0; x < width; ++x)
      for (DWORD c = 0; c < icm.channels; ++c) {
        int16_t v = Load<int16_t>(row.data() + x * pixelStride + c * 2);
        uint16_t w = v >= 0 ? uint16_t(uint16_t(v) | 0x8000u) : uint16_t(~uint16_t(v));
        Store<uint16_t>(icmData_ + (x * icm.channels + c) * 2, w);
      }
    return S_OK;
  }
  return E_NOTIMPL;
}

// The reverse of Prepare, called once the ICM has written: unpacks the repack buffer into the row,
// using the width Prepare recorded. Without repacking the ICM's output is already in the row and
// nothing is left to do.
HRESULT BitmapRowFormat::Finish(RowBuffer& row) {
  if (!ready_) return E_PENDING;
  if (!repack_ || icmData_ == row.data()) return S_OK;
  const BitmapFormatRow& icm = kBitmapFormatTable[icmIndex_];
  const DWORD bytes = BytesPerSampleKind(icm.sampleKind);
  const DWORD pixelBytes = BytesPerSampleKind(row_.sampleKind);
  const size_t pixelStride = size_t(row_.channels) * pixelBytes;
  if (row.size() < pixelStride * width_) return STRSAFE_E_INSUFFICIENT_BUFFER;
  if (icm.sampleKind == row_.sampleKind) {
    const size_t take = size_t(icm.channels) * bytes;
    if (take > pixelStride) return E_INVALIDARG;
    // Each pixel gets just its first `take` bytes; a trailing channel keeps what the row held.
    for (DWORD x = 0; x < width_; ++x) std::memcpy(row.data() + x * pixelStride, icmData_ + x * take, take);
    return S_OK;
  }
  if (icmIndex_ == kBm16bRgb && (row_.icm == 34 || row_.icm == 35 || row_.icm == 36 || row_.icm == 37)) {
    // Formats with alpha keep their first sample of each pixel.
    const DWORD skip = (row_.icm == 35 || row_.icm == 37) ? 1 : 0;
    for (DWORD x = 0; x < width_; ++x)
      for (DWORD c = 0; c < icm.channels && c + skip < row_.channels; ++c) {
        uint16_t w = Load<uint16_t>(icmData_ + (x * icm.channels + c) * 2);
        BYTE* at = row.data() + x * pixelStride + (c + skip) * pixelBytes;
        // Undoes the float mapping of Prepare to within its rounding: 49151 comes back as just
        // under 1.0.
        if (row_.sampleKind == 3) Store<float>(at, w * 4.0f / 65535.0f - 2.0f);
        else Store<int16_t>(at, int16_t((w & 0x8000u) ? w - 32768 : ~w));
      }
    return S_OK;
  }
  return E_NOTIMPL;
}

// A failure to get the size is not reported here; SetRectangle and Prepare ask for it again and
// return the error.
BitmapRowCursor::BitmapRowCursor(const WicImage& image) : image_(image) {
  UINT w = 0, h = 0;
  if (SUCCEEDED(image_.GetSize(&w, &h))) rect_ = {0, 0, INT(w), INT(h)};
  current_ = {rect_.X, rect_.Y, rect_.Width, 1};
}

// Restricts the cursor to a part of the image, or to the whole of it for null, and goes back to
// the top row. A rectangle that is empty or reaches outside the image is refused and the old one
// kept.
HRESULT BitmapRowCursor::SetRectangle(const WICRect* rect) {
  UINT w = 0, h = 0;
  HRESULT hr = image_.GetSize(&w, &h);
  if (FAILED(hr)) return hr;
  if (!rect) {
    rect_ = {0, 0, INT(w), INT(h)};
  } else {
    // Negative positions are ruled out first because they would become huge when cast to unsigned.
    // The sums are made in 64 bits so that they cannot wrap round and pass the check.
    if (rect->X < 0 || rect->Y < 0 || rect->Width <= 0 || rect->Height <= 0 ||
        uint64_t(rect->X) + uint64_t(rect->Width) > w || uint64_t(rect->Y) + uint64_t(rect->Height) > h)
      return E_INVALIDARG;
    rect_ = *rect;
  }
  current_ = {rect_.X, rect_.Y, rect_.Width, 1};
  // A prepared cursor reads its next rows at the new width.
  if (stride_ != 0 && !RowStride(kPixelFormatTable[image_.Format()], DWORD(rect_.Width), &stride_))
    return HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
  return S_OK;
}

// Fetches the current row and passes it to the row format. A writing cursor reads its row too, so
// bytes the ICM does not write keep the bitmap's own values.
HRESULT BitmapRowCursor::ReadRow() {
  // The buffer keeps its size from row to row: CopyPixels overwrites every pixel byte, and the
  // padding past the last pixel stays as first zeroed. A row taken by the output is made anew.
  if (row_.size() != stride_) {
    try {
      row_.assign(stride_, 0);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT hr = image_.Bitmap()->CopyPixels(&current_, stride_, stride_, row_.data());
  if (FAILED(hr)) return hr;
  width_ = DWORD(current_.Width);
  return format_.Prepare(row_, width_, mode_ == kRead);
}

// Must succeed before GetRow or LockRows gives out data. It converts the image to its working
// format where the table names another one, returns to the top of the rectangle and loads the
// first row.
HRESULT BitmapRowCursor::Prepare(Mode mode) {
  mode_ = mode;
  prepared_ = false;
  const DWORD format = image_.Format();
  if (format < 1 || format >= kPixelFormatRows) return E_FAIL;
  const DWORD working = kPixelFormatTable[format].working;
  if (working != format) {
    bool converted = false;
    HRESULT hr = image_.ConvertTo(working, &converted);
    if (FAILED(hr) || !converted) return E_FAIL;
  }
  current_ = {rect_.X, rect_.Y, rect_.Width, 1};
  HRESULT hr = format_.Configure(image_.Format(), IsPreVistaSystem());
  if (FAILED(hr)) return hr;
  // With no row in the rectangle there is nothing for ReadRow to load.
  if (AtEnd()) return E_INVALIDARG;
  // The bitmap's size and pixel format are resolved once for all its rows.
  UINT w = 0, h = 0;
  WICPixelFormatGUID guid{};
  hr = image_.GetSize(&w, &h);
  if (SUCCEEDED(hr)) hr = image_.Bitmap()->GetPixelFormat(&guid);
  if (FAILED(hr)) return hr;
  const int row = FindPixelFormatRow(guid);
  if (row < 1) return E_FAIL;
  if (!RowStride(kPixelFormatTable[row], DWORD(current_.Width), &stride_)) return HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
  // Releases the old buffer so that ReadRow allocates a freshly zeroed one, even when the stride
  // has not changed.
  RowBuffer().swap(row_);
  hr = ReadRow();
  if (SUCCEEDED(hr)) prepared_ = true;
  return hr;
}

// The pointer given out belongs to the cursor: it refers to the row itself or to the repack
// buffer, and is good until the cursor moves on or its row is taken. The height is always 1, so
// the stride is simply the length of that row.
HRESULT BitmapRowCursor::GetRow(BYTE** data, BMFORMAT* format, DWORD* width, DWORD* height, DWORD* stride) {
  if (!data || !format || !width || !height || !stride) return E_POINTER;
  if (!prepared_) return E_PENDING;
  *data = format_.IcmData();
  *format = kBitmapFormatTable[format_.IcmIndex()].format;
  *width = width_;
  *height = 1;
  *stride = format_.IcmLength();
  return S_OK;
}

// Gives direct access to the rows from the current one to the end of the rectangle. S_FALSE means
// direct access is not possible and the caller should go row by row; a repacked format is such a
// case, since its pixels need the buffer in between. The data pointer is valid while the caller
// holds the lock.
HRESULT BitmapRowCursor::LockRows(ComRef<IWICBitmapLock>* lock, BYTE** data, BMFORMAT* format, DWORD* width,
                                  DWORD* rows, DWORD* stride) const {
  if (!prepared_ || AtEnd() || format_.Repacked()) return S_FALSE;
  ComRef<IWICBitmap> bitmap;
  if (!image_.Bitmap() || FAILED(ComRef<IWICBitmapSource>(image_.Bitmap()).As(bitmap, IID_IWICBitmap))) return S_FALSE;
  // With a rectangle at Y 10 of height 100 and the cursor at row 30, 80 rows are left.
  const WICRect rest{current_.X, current_.Y, current_.Width, rect_.Y + rect_.Height - current_.Y};
  ComRef<IWICBitmapLock> l;
  UINT size = 0, lockStride = 0;
  BYTE* p = nullptr;
  if (FAILED(bitmap->Lock(&rest, mode_ == kRead ? WICBitmapLockRead : WICBitmapLockWrite, l.Out())) ||
      FAILED(l->GetStride(&lockStride)) || FAILED(l->GetDataPointer(&size, &p)) || !p)
    return S_FALSE;
  // Every row's pixels within the locked memory (the last row may end short of a whole stride).
  const uint64_t rowBytes = uint64_t(width_) * format_.Row().channels * BytesPerSampleKind(format_.Row().sampleKind);
  // Ten rows of 398 pixel bytes at a stride of 400 need 9 * 400 + 398 = 3998 bytes, not 4000.
  if (lockStride < rowBytes || uint64_t(lockStride) * uint64_t(rest.Height - 1) + rowBytes > size) return S_FALSE;
  *lock = l;
  *data = p;
  *format = kBitmapFormatTable[format_.IcmIndex()].format;
  *width = width_;
  *rows = DWORD(rest.Height);
  *stride = lockStride;
  return S_OK;
}

// A failed read is thrown, not returned, so callers need a boundary such as the one in
// TranslateImageRows. Past the last row nothing is read.
void BitmapRowCursor::Next() {
  current_.Y += 1;
  if (AtEnd()) return;
  HRESULT hr = ReadRow();
  if (FAILED(hr)) ThrowXD(hr);
}

// Completes the destination row after the ICM has written it: carries alpha over from the source
// row when both formats have it, then lets the row format unpack. The source cursor must still be
// on the matching row.
HRESULT BitmapRowCursor::StoreRow(BitmapRowCursor& source) {
  if (mode_ != kWrite) return E_FAIL;
  const DWORD dst = Format(), src = source.Format();
  if (dst >= kPixelFormatRows || src >= kPixelFormatRows) return E_FAIL;
  const PixelFormatRow& d = kPixelFormatTable[dst];
  const PixelFormatRow& s = kPixelFormatTable[src];
  if (d.sampleKind < 1 || d.sampleKind > 4 || s.sampleKind < 1 || s.sampleKind > 4) return E_FAIL;
  if (RowHasAlpha(dst) && RowHasAlpha(src)) {
    const DWORD dBytes = BytesPerSampleKind(d.sampleKind), sBytes = BytesPerSampleKind(s.sampleKind);
    if (row_.size() < size_t(d.channels) * dBytes * width_ ||
        source.row_.size() < size_t(s.channels) * sBytes * width_)
      return STRSAFE_E_INSUFFICIENT_BUFFER;
    // Backwards from the last sample to the second: alpha samples from the source pixel, the
    // others widened in place from the row's leading samples, four a pixel.
    const size_t total = size_t(width_) * d.channels;
    size_t lead = size_t(width_) * 4;
    // Two pixels of five samples with alpha last: sample 9 is alpha, 8 to 5 take leading samples 7
    // to 4, sample 4 is alpha, and 3 to 0 are already in place. Going backwards, a leading sample
    // is read before its place is overwritten.
    for (size_t i = total - 1; i >= 1; --i) {
      const size_t pixel = i / d.channels, sample = i % d.channels;
      BYTE* to = row_.data() + i * dBytes;
      if (sample == d.alphaPosition) {
        const BYTE* from = source.row_.data() + (pixel * s.channels + s.alphaPosition) * sBytes;
        ConvertSample(s.sampleKind, from, d.sampleKind, to);
      } else if (lead > 0) {
        --lead;
        if (lead < total && lead != i) {
          BYTE tmp[4];
          std::memcpy(tmp, row_.data() + lead * dBytes, dBytes);
          // Source and target kind are the same, so this moves the sample without changing its
          // value.
          ConvertSample(d.sampleKind, tmp, d.sampleKind, to);
        }
      }
    }
  }
  return format_.Finish(row_);
}

namespace {

// Translates the rows left of both cursors in one call, straight from the source bitmap's memory
// into the output bitmap's, where that gives what the row loop gives: neither side repacked, no
// grey expansion, no alpha to carry, the same width, and the destination cursor over the output
// image's own bitmap with no rows collected (the encoder then writes the bitmap). S_FALSE when it
// does not apply or a bitmap cannot be locked; the row loop then runs. Locking takes both
// images whole into memory, so a large image goes through the row loop, a row at a time.
constexpr uint64_t kMaxInPlaceBytes = uint64_t(64) << 20;

// Measures the whole image, not the rectangle. At four 8-bit channels, 4096 by 4096 pixels come to
// exactly 64 MB and still pass.
bool SmallEnoughInPlace(const BitmapRowCursor& cursor) {
  UINT w = 0, h = 0;
  DWORD stride = 0;
  const DWORD format = cursor.Format();
  return format < kPixelFormatRows && SUCCEEDED(cursor.Image().GetSize(&w, &h)) &&
         RowStride(kPixelFormatTable[format], w, &stride) && uint64_t(stride) * h <= kMaxInPlaceBytes;
}

HRESULT TranslateInPlace(HTRANSFORM transform, BitmapRowCursor& source, BitmapRowCursor& destination,
                         WicImage& output) {
  // Carrying alpha is the work of StoreRow, which this path bypasses.
  if (RowHasAlpha(source.Format()) && RowHasAlpha(destination.Format())) return S_FALSE;
  if (!SmallEnoughInPlace(source) || !SmallEnoughInPlace(destination)) return S_FALSE;
  // Encode prefers collected rows to the bitmap, and pixels written to some other bitmap would not
  // reach the output.
  if (!output.Rows().empty() || destination.Image().Bitmap() != output.Bitmap()) return S_FALSE;
  ComRef<IWICBitmapLock> srcLock, dstLock;
  BYTE *srcData = nullptr, *dstData = nullptr;
  BMFORMAT srcFormat{}, dstFormat{};
  DWORD w = 0, srcRows = 0, srcStride = 0, dw = 0, dstRows = 0, dstStride = 0;
  // Nothing has been written when either lock fails, so the row loop can still start from the same
  // position. The locks already taken are released on return.
  if (source.LockRows(&srcLock, &srcData, &srcFormat, &w, &srcRows, &srcStride) != S_OK || srcFormat == BM_GRAY)
    return S_FALSE;
  if (destination.LockRows(&dstLock, &dstData, &dstFormat, &dw, &dstRows, &dstStride) != S_OK || dw != w)
    return S_FALSE;
  if (!TranslateBitmapBits(transform, srcData, srcFormat, w, std::min(srcRows, dstRows), srcStride, dstData, dstFormat,
                           dstStride, nullptr, 0)) {
    DWORD e = GetLastError();
    // An error code of 0 would turn into S_OK, so it is replaced by E_FAIL.
    return e ? HRESULT_FROM_WIN32(e) : E_FAIL;
  }
  source.SkipRows();
  destination.SkipRows();
  return S_OK;
}

}  // namespace

// Translates until the shorter of the two cursors runs out. A failure part-way is returned at
// once, and rows already given to the output stay there.
HRESULT TranslateImageRows(ColorConverter& converter, BitmapRowCursor& source, BitmapRowCursor& destination,
                           WicImage& output) {
  HTRANSFORM transform = nullptr;
  HRESULT hr = converter.GetTransform(&transform);
  if (FAILED(hr)) return hr;
  hr = TranslateInPlace(transform, source, destination, output);
  // Only S_FALSE leads on to the row loop; a translation that failed in place is reported, not
  // tried again.
  if (hr != S_FALSE) return hr;
  return XDBoundary([&]() -> HRESULT {
    RowBuffer grey;
    while (!source.AtEnd() && !destination.AtEnd()) {
      BYTE *srcData = nullptr, *dstData = nullptr;
      BMFORMAT srcFormat{}, dstFormat{};
      DWORD w = 0, h = 0, srcStride = 0, dw = 0, dh = 0, dstStride = 0;
      HRESULT r = source.GetRow(&srcData, &srcFormat, &w, &h, &srcStride);
      if (SUCCEEDED(r)) r = destination.GetRow(&dstData, &dstFormat, &dw, &dh, &dstStride);
      if (FAILED(r)) return r;
      if (srcFormat == BM_GRAY) {
        // Grey rows go to the ICM as triplets with R = G = B.
        grey.resize(size_t(w) * h * 3);
        // A grey sample of 200 becomes 200, 200, 200, so the channel order of the triplet format
        // makes no difference.
        for (size_t i = 0; i < size_t(w) * h; ++i) grey[i * 3] = grey[i * 3 + 1] = grey[i * 3 + 2] = srcData[i];
        srcData = grey.data();
        srcFormat = BM_BGRTRIPLETS;
        srcStride = w * 3;
      }
      if (!TranslateBitmapBits(transform, srcData, srcFormat, w, h, srcStride, dstData, dstFormat, dstStride, nullptr, 0)) {
        DWORD e = GetLastError();
        return e ? HRESULT_FROM_WIN32(e) : E_FAIL;
      }
      // This has to come before TakeRow, which gives the row buffer away, and before source.Next,
      // which replaces the source row the alpha is read from.
      r = destination.StoreRow(source);
      if (FAILED(r)) return r;
      r = output.AppendRow(destination.TakeRow());
      if (FAILED(r)) return r;
      source.Next();
      destination.Next();
    }
    return S_OK;
  });
}
