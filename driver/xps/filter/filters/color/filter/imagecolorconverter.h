// One ImageSource value converted into the printer's CMYK space: a plain image reference or a
// ColorConvertedBitmap that names the image and its source profile. The image is decoded, its
// rows translated through the worker's colour converter into 32bppCMYK (40bppCMYKAlpha when
// the decoded format has alpha) and encoded as HD Photo carrying the printer profile.
#pragma once

#include <string>

#include "bitmaprowcursor.h"
#include "colorconverter.h"
#include "convertedpartcache.h"
#include "winsync.h"

inline constexpr const WCHAR* kHdPhotoContentType = u"image/vnd.ms-photo";
// An image part is decoded from memory; one larger than this is refused (ERROR_FILE_TOO_LARGE).
inline constexpr ULONGLONG kMaxImagePartSize = 256ull << 20;
// What converting one image may hold at once: its decoded pixels, the new bitmap, the translated
// rows and the encoder's copy of them, and its encoded bytes twice. The size its header declares
// is weighed against this before a pixel is decoded; a larger image fails the job with its name
// (WINCODEC_ERR_VALUEOUTOFRANGE).
inline constexpr ULONGLONG kMaxImageConversionBytes = 1ull << 30;
// The bytes the conversion of an image of that size, format (a row of kPixelFormatTable) and
// encoded size holds, by the reckoning above.
ULONGLONG ImageConversionBytes(UINT width, UINT height, DWORD sourceFormat, DWORD destinationFormat, ULONGLONG encodedBytes);

class CImageColorConverter final : public PartConverter {
 public:
  // value: the attribute's value; baseUri: the part that holds it, against which its references
  // are resolved. Null converter, page, usage or lock: E_POINTER; an empty value or one that
  // names no part: E_INVALIDARG (thrown as CXDException).
  CImageColorConverter(const std::u16string& value, const std::u16string& baseUri, ColorConverter* converter,
                       IFixedPage* page, PageUsage* usage, CRITICAL_SECTION* imageLock);

  // Answers kImageKeptUnconverted when the profiles at hand cannot translate the image.
  HRESULT WritePartContent(IUnknown* newPart, IPrintWriteStream* stream) override;
  // The image's name followed by the source profile's: one image with two profiles converts twice.
  HRESULT GetPartKey(BSTR* key) override;
  // The image's name with "_out.wdp" in place of its extension.
  HRESULT GetNewPartName(BSTR* name) override;
  // Opens the converter's source profile for the image: its embedded profile, else the named
  // one, else the system profile of its working format; ERROR_PROFILE_NOT_FOUND for a format
  // without one (opening nothing).
  HRESULT SelectSourceProfile(BitmapRowCursor& source);

  const std::u16string& ImageUri() const { return imageUri_; }
  const std::u16string& ProfileUri() const { return profileUri_; }

 private:
  HRESULT ConvertLocked(WicImage** result);
  HRESULT WriteEncoded(WicImage& image, IUnknown* newPart, IPrintWriteStream* stream);

  std::u16string imageUri_, profileUri_;
  ColorConverter* converter_;
  ComRef<IFixedPage> page_;
  PageUsage* usage_;
  CRITICAL_SECTION* lock_;
  WicImage source_, output_;
  bool keptUnconverted_ = false;
};
