// One ImageSource value converted into the printer's CMYK space: a plain image reference or a
// ColorConvertedBitmap that names the image and its source profile. The image's rows are
// decoded, translated through the worker's colour converter into 32bppCMYK (40bppCMYKAlpha when
// the decoded format has alpha) and encoded as HD Photo carrying the printer profile, one after
// the other, so that only a band of the image is held at a time.
#pragma once

#include <string>

#include "bitmaprowcursor.h"
#include "colorconverter.h"
#include "convertedpartcache.h"
#include "winsync.h"

inline constexpr const WCHAR* kHdPhotoContentType = u"image/vnd.ms-photo";
// An image part is decoded from memory; one larger than this is refused (ERROR_FILE_TOO_LARGE).
inline constexpr ULONGLONG kMaxImagePartSize = 256ull << 20;
// What converting one image may hold at once. The image is converted as its rows come: a row is
// decoded, translated and handed to the encoder, which encodes a band of rows at a time, so the
// conversion holds its encoded bytes twice (read and written) and a band of rows, never the
// image. What its header declares is weighed against this before a pixel is decoded; a larger
// image fails the job with its name (WINCODEC_ERR_VALUEOUTOFRANGE). An image whose format must
// be decoded whole (an interlaced PNG, BMP, GIF, HD Photo) is held to the imaging component's
// own budget for a bitmap, and fails with its name there.
inline constexpr ULONGLONG kMaxImageConversionBytes = 1ull << 30;
// The rows in flight: the encoder's band and the rows the cursors hold.
inline constexpr ULONGLONG kConversionBandRows = 16 + 4;
// The bytes the conversion of an image of that width, format (a row of kPixelFormatTable) and
// encoded size holds, by the reckoning above.
ULONGLONG ImageConversionBytes(UINT width, DWORD sourceFormat, DWORD destinationFormat, ULONGLONG encodedBytes);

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
  // Converts the image, encoding it into `encoded` as its rows are translated; *result is the
  // image to finish encoding (the output, or the source when it is kept as it is).
  HRESULT ConvertLocked(IStream* encoded, WicImage** result);
  HRESULT WriteEncoded(WicImage& image, IStream* encoded, IUnknown* newPart, IPrintWriteStream* stream);

  std::u16string imageUri_, profileUri_;
  ColorConverter* converter_;
  ComRef<IFixedPage> page_;
  PageUsage* usage_;
  CRITICAL_SECTION* lock_;
  WicImage source_, output_;
  bool keptUnconverted_ = false;
};
