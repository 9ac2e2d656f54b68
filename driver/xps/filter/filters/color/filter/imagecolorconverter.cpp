/*
 * Turns one image reference into an HD Photo part in the printer's CMYK space. The constructor
 * splits the attribute value into an image name and an optional profile name, from which the part
 * key and the new part's name are built. WritePartContent then runs two stages: ConvertLocked,
 * under the image lock, decodes and translates rows into a memory stream, and WriteEncoded
 * finishes that stream and copies it to the new part. The source and output images are members
 * that outlive the first stage, because the second encodes whichever of them was chosen.
 */
#include "imagecolorconverter.h"

#include <vector>

#include "failuredetail.h"
#include "objbase.h"
#include "pagepartaccess.h"
#include "partreference.h"
#include "shlwapi.h"
#include "wincodec.h"
#include "wstr.h"
#include "xdexception.h"

namespace {

constexpr std::u16string_view kColorConvertedBitmap = u"{ColorConvertedBitmap ";

// Reports a failure by throwing, because its caller, the constructor, has no return value to carry
// an HRESULT.
std::u16string Resolve(const std::u16string& base, const std::u16string& reference) {
  std::u16string absolute;
  HRESULT hr = ResolvePartUri(base, reference, &absolute);
  if (FAILED(hr)) ThrowXD(hr);
  return absolute;
}

// Holds the image lock for a scope.
class LockHolder {
 public:
  explicit LockHolder(CRITICAL_SECTION* cs) : cs_(cs) { EnterCriticalSection(cs_); }
  ~LockHolder() { LeaveCriticalSection(cs_); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  CRITICAL_SECTION* cs_;
};

std::u16string Number(ULONGLONG n) { return Utf8ToUtf16(std::to_string(n)); }

// The part's bytes in a stream on memory, read in 64 KB chunks; a part larger than the host holds
// in memory is refused.
HRESULT ReadWholePart(IPrintReadStream* part, IStream** out, ULONGLONG* size) {
  ComRef<IStream> memory;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, memory.Out());
  if (FAILED(hr)) return hr;
  std::vector<BYTE> buffer;
  try {
    buffer.resize(0x10000);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  ULONGLONG total = 0;
  for (;;) {
    ULONG got = 0;
    BOOL eof = FALSE;
    hr = part->ReadBytes(buffer.data(), ULONG(buffer.size()), &got, &eof);
    if (FAILED(hr)) return hr;
    if (got == 0) break;
    total += got;
    // Checked before the chunk is written, so the memory stream never grows past the limit; a part
    // of exactly that size still passes.
    if (total > kMaxImagePartSize) return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    ULONG written = 0;
    hr = memory->Write(buffer.data(), got, &written);
    if (FAILED(hr)) return hr;
    if (written != got) return E_OUTOFMEMORY;
    if (eof) break;
  }
  LARGE_INTEGER zero{};
  hr = memory->Seek(zero, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  *out = memory.Detach();
  *size = total;
  return S_OK;
}

ULONGLONG BytesPerPixel(DWORD format) {
  // The format indexes the table, so a value past its last row must not reach the lookup; it is
  // counted as 16 bytes a pixel.
  if (format >= kPixelFormatRows) return 16;
  const PixelFormatRow& row = kPixelFormatTable[format];
  return ULONGLONG(row.channels) * BytesPerSampleKind(row.sampleKind);
}

}  // namespace

ULONGLONG ImageConversionBytes(UINT width, DWORD sourceFormat, DWORD destinationFormat, ULONGLONG encodedBytes) {
  // Widened before multiplying, so that a large width cannot overflow 32 bits. The height plays no
  // part, as only a band of rows is held. With a width of 1000, 3 source and 4 destination bytes a
  // pixel and 500000 encoded bytes, the result is 1000 * 20 * 7 + 2 * 500000 = 1140000.
  const ULONGLONG band = ULONGLONG(width) * kConversionBandRows;
  return band * (BytesPerPixel(sourceFormat) + BytesPerPixel(destinationFormat)) + 2 * encodedBytes;
}

CImageColorConverter::CImageColorConverter(const std::u16string& value, const std::u16string& baseUri,
                                           ColorConverter* converter, IFixedPage* page, PageUsage* usage,
                                           CRITICAL_SECTION* imageLock)
    : converter_(converter), page_(page), usage_(usage), lock_(imageLock) {
  if (!converter || !page || !usage || !imageLock) ThrowXD(E_POINTER);
  std::u16string text = TrimBlanks(value);
  if (text.empty()) ThrowXD(E_INVALIDARG);
  // Without the marker the whole value is the image's name and profileUri_ stays empty. A marker
  // anywhere but at the start is refused below.
  if (text.find(kColorConvertedBitmap) == std::u16string::npos) {
    imageUri_ = Resolve(baseUri, text);
    return;
  }
  // "{ColorConvertedBitmap IMAGE PROFILE}"
  if (text.compare(0, kColorConvertedBitmap.size(), kColorConvertedBitmap) != 0 || text.back() != u'}')
    ThrowXD(E_INVALIDARG);
  // "{ColorConvertedBitmap a.png b.icc}" has 34 characters: the prefix takes 22 and the closing
  // brace 1, which leaves the 11 of "a.png b.icc". The length cannot drop below zero, because the
  // prefix ends in a blank and the text in a brace, so the two never share a character.
  std::u16string rest = TrimBlanks(std::u16string_view(text).substr(kColorConvertedBitmap.size(),
                                                              text.size() - kColorConvertedBitmap.size() - 1));
  size_t blank = rest.find(u' ');
  if (blank == std::u16string::npos) ThrowXD(E_INVALIDARG);  // no image before the profile
  imageUri_ = Resolve(baseUri, rest.substr(0, blank));
  profileUri_ = Resolve(baseUri, TrimBlanks(std::u16string_view(rest).substr(blank + 1)));
}

HRESULT CImageColorConverter::GetPartKey(BSTR* key) {
  if (!key) return E_POINTER;
  if (imageUri_.empty()) return E_PENDING;
  // For a plain reference profileUri_ is empty, so the key is the image's name alone.
  std::u16string k = imageUri_ + profileUri_;
  *key = SysAllocStringLen(k.data(), UINT(k.size()));
  return *key ? S_OK : E_OUTOFMEMORY;
}

HRESULT CImageColorConverter::GetNewPartName(BSTR* name) {
  if (!name) return E_POINTER;
  if (imageUri_.empty()) return E_PENDING;
  std::u16string stem = imageUri_;
  // The extension of the file part only (a folder may hold a dot).
  const size_t slash = stem.rfind(u'/');
  const size_t dot = stem.rfind(u'.');
  // "/a/photo.png" becomes "/a/photo_out.wdp", while "/v1.2/photo" keeps its folder's dot and
  // becomes "/v1.2/photo_out.wdp". "/a/photo.jpg" would ask for the same name as the first, so the
  // result is a wish and not a unique name.
  if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) stem.erase(dot);
  stem += u"_out.wdp";
  *name = SysAllocStringLen(stem.data(), UINT(stem.size()));
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT CImageColorConverter::SelectSourceProfile(BitmapRowCursor& source) {
  IWICColorContext* context = source_.ColorContext();
  WICColorContextType type = WICColorContextUninitialized;
  // A context that holds no profile, such as an Exif colour space, falls through to the named or
  // the system profile.
  if (context && SUCCEEDED(context->GetType(&type)) && type == WICColorContextProfile) {
    UINT size = 0;
    HRESULT hr = context->GetProfileBytes(0, nullptr, &size);
    if (FAILED(hr)) return hr;
    if (size == 0) return E_FAIL;
    std::vector<BYTE> bytes;
    try {
      bytes.resize(size);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    hr = context->GetProfileBytes(size, bytes.data(), &size);
    if (FAILED(hr)) return hr;
    return converter_->OpenSourceFromMemory(imageUri_.c_str(), bytes.data(), size);
  }
  if (!profileUri_.empty()) return converter_->OpenSourceFromPackage(profileUri_.c_str());
  LPCWSTR system = SystemProfileForFormat(source.Format());
  if (!system) return HRESULT_FROM_WIN32(ERROR_PROFILE_NOT_FOUND);
  return converter_->OpenSourceSystemProfile(system);
}

// S_OK has three outcomes: *result is the translated output, or it is the source to be re-encoded,
// or keptUnconverted_ is set and *result is left untouched. The lock covers the work up to the
// last translated row but not WriteEncoded, which runs after this returns.
HRESULT CImageColorConverter::ConvertLocked(IStream* encoded, WicImage** result) {
  LockHolder hold(lock_);
  ComRef<IPrintReadStream> read;
  HRESULT hr = OpenPagePartStream(page_.Get(), imageUri_, IID_IPartImage, read.Out());
  if (FAILED(hr)) return hr;
  // The decoders seek back and forth; a part read from the package is inflated again from its
  // start at every seek back, so the image is read once into memory and decoded from there.
  ComRef<IStream> input;
  ULONGLONG encodedBytes = 0;
  hr = ReadWholePart(read.Get(), input.Out(), &encodedBytes);
  if (hr == HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE))
    return PostFailure(hr, imageUri_, u"the image part is larger than " + Number(kMaxImagePartSize >> 20) + u" MiB");
  if (FAILED(hr)) return hr;
  hr = source_.Load(input.Get());
  UINT width = 0, height = 0;
  double dpiX = 0, dpiY = 0;
  if (SUCCEEDED(hr)) hr = source_.GetSize(&width, &height);
  if (SUCCEEDED(hr)) hr = source_.GetResolution(&dpiX, &dpiY);
  if (FAILED(hr)) return hr;
  // What the header declares is weighed before any pixel is decoded.
  const DWORD destination = source_.HasAlpha() ? kPf40bppCMYKAlpha : kPf32bppCMYK;
  const ULONGLONG needed = ImageConversionBytes(width, source_.Format(), destination, encodedBytes);
  if (needed > kMaxImageConversionBytes)
    return PostFailure(WINCODEC_ERR_VALUEOUTOFRANGE, imageUri_,
                       u"the image of " + Number(width) + u" x " + Number(height) + u" pixels needs " + Number(needed >> 20) +
                           u" MiB to be converted, above the budget of " + Number(kMaxImageConversionBytes >> 20) + u" MiB");
  // An image that states no resolution is taken at the usual 96 dpi.
  if (!(dpiX > 0)) dpiX = 96;
  // The negated comparison catches a NaN as well as zero and negative values, and each axis is
  // replaced on its own.
  if (!(dpiY > 0)) dpiY = 96;
  hr = output_.Create(destination, width, height, dpiX, dpiY);
  if (FAILED(hr)) return hr;
  BitmapRowCursor src(source_), dst(output_);
  hr = src.Prepare(BitmapRowCursor::kRead);
  if (SUCCEEDED(hr)) hr = dst.Prepare(BitmapRowCursor::kWrite);
  if (FAILED(hr)) return hr;
  // Done before BeginEncode, so when no profile is found `encoded` is still empty and can take the
  // source image in WriteEncoded.
  hr = SelectSourceProfile(src);
  if (hr == HRESULT_FROM_WIN32(ERROR_PROFILE_NOT_FOUND)) {
    // No profile for the image's format (n channels): it is re-encoded as it is.
    *result = &source_;
    return S_OK;
  }
  if (FAILED(hr)) return hr;
  // The output carries the printer profile; its frame is begun so that each translated row is
  // encoded as it comes.
  Bstr path;
  hr = converter_->GetDestinationProfilePath(path.Out());
  if (SUCCEEDED(hr)) hr = output_.SetColorContextFromFile(path.Get());
  if (SUCCEEDED(hr)) hr = output_.BeginEncode(GUID_ContainerFormatWmp, encoded);
  if (FAILED(hr)) return hr;
  hr = TranslateImageRows(*converter_, src, dst, output_);
  // Both codes count as an image the profiles cannot translate, so ConvertLocked itself succeeds
  // and the flag carries the outcome.
  if (hr == E_INVALIDARG || hr == kImageKeptUnconverted) {
    keptUnconverted_ = true;  // what was encoded is dropped with the stream
    return S_OK;
  }
  if (FAILED(hr)) return hr;
  *result = &output_;
  return S_OK;
}

HRESULT CImageColorConverter::WriteEncoded(WicImage& image, IStream* encoded, IUnknown* newPart, IPrintWriteStream* stream) {
  HRESULT hr = image.Encode(GUID_ContainerFormatWmp, encoded);
  if (FAILED(hr)) return hr;
  LARGE_INTEGER zero{};
  hr = encoded->Seek(zero, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  std::vector<BYTE> buffer;
  try {
    buffer.resize(0x10000);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (;;) {
    ULONG got = 0;
    hr = encoded->Read(buffer.data(), ULONG(buffer.size()), &got);
    if (FAILED(hr)) return hr;
    if (got == 0) break;
    ULONG written = 0;
    hr = stream->WriteBytes(buffer.data(), got, &written);
    if (FAILED(hr)) return hr;
    if (written != got) return E_FAIL;
  }
  ComRef<IPartImage> part;
  if (FAILED(newPart->QueryInterface(IID_IPartImage, part.OutVoid())) || !part) return E_NOINTERFACE;
  Bstr type(kHdPhotoContentType);
  return part->SetImageContent(type.Get());
}

HRESULT CImageColorConverter::WritePartContent(IUnknown* newPart, IPrintWriteStream* stream) {
  if (!newPart || !stream) return E_POINTER;
  HRESULT result = XDBoundary([&]() -> HRESULT {
    keptUnconverted_ = false;
    WicImage* result = nullptr;
    ComRef<IStream> encoded;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, encoded.Out());
    if (SUCCEEDED(hr)) hr = ConvertLocked(encoded.Get(), &result);
    if (FAILED(hr)) return hr;
    // Must be tested before result is dereferenced: in this case ConvertLocked returned S_OK but
    // left the pointer null.
    if (keptUnconverted_) return kImageKeptUnconverted;
    // The page's usage is changed only after this succeeds, so a failed write does not mark the
    // source profile as removed.
    hr = WriteEncoded(*result, encoded.Get(), newPart, stream);
    if (FAILED(hr)) return hr;
    // The new image carries the printer profile: the page no longer needs the source profile.
    if (result == &output_ && !profileUri_.empty()) usage_->Remove(profileUri_);
    return S_OK;
  });
  // A failure concerns the image: its reason (a decoder's, the budget's) names it.
  if (FAILED(result)) NameFailedPart(imageUri_);
  return result;
}
