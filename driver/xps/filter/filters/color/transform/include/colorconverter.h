// The per-worker colour converter: the job's destination (printer) profile, the source profile
// of what is being converted, and the transform between them.
#pragma once

#include <string>

#include "comref.h"
#include "partconverter.h"
#include "profilehandle.h"
#include "transformcache.h"

// The system colour folder ("C:\...\color"), without a trailing separator.
HRESULT GetSystemColorFolder(std::u16string& folder);

class ColorConverter : public PartConverter {
 public:
  ColorConverter() = default;
  // A copy of an unopened converter: the destination name, the intent and the page; profiles and
  // transform are opened anew by the copy.
  ColorConverter(const ColorConverter& other);
  ColorConverter& operator=(const ColorConverter&) = delete;
  ~ColorConverter() override;

  void Configure(LPCWSTR destinationProfileName, int intentCode);
  void SetPage(IFixedPage* page);
  IFixedPage* Page() const { return page_.Get(); }

  HRESULT GetTransform(HTRANSFORM* transform);
  // One colour from the source profile to the destination, building the transform when needed;
  // repeated values come from the transform's colour cache unless `useCache` is false.
  HRESULT TranslateColor(const COLOR& in, COLORTYPE inType, COLOR* out, COLORTYPE outType, bool useCache = true);
  HRESULT OpenSourceSystemProfile(LPCWSTR fileName);
  HRESULT OpenSourceFromPackage(LPCWSTR uri);
  HRESULT OpenSourceFromMemory(LPCWSTR keyText, const BYTE* bytes, DWORD size);
  HRESULT GetDestinationProfilePath(BSTR* path);

  HRESULT WritePartContent(IUnknown* newPart, IPrintWriteStream* stream) override;
  HRESULT GetPartKey(BSTR* key) override;
  // "/<name>_out<ext>" at the package root. Characters of the name other than letters, digits,
  // "-", "_" and "." become "_": part names are split at blanks where markup names them.
  HRESULT GetNewPartName(BSTR* name) override;

  // The ICM rendering intent of an intent code: 0 absolute, 1 relative, 2 perceptual, else saturation.
  static DWORD IcmIntent(int intentCode);

  const ProfileHandle& Source() const { return source_; }
  const ProfileHandle& Destination() const { return destination_; }
  const TransformCache& Transform() const { return transform_; }
  // The current transform's cache of converted colour values (valid after GetTransform succeeded).
  ChannelValueCache& ChannelValues() { return transform_.ChannelValues(); }

 private:
  std::u16string destinationName_;
  bool destinationOpened_ = false;  // destination_ holds the profile destinationName_ names
  int intentCode_ = 0;
  ProfileHandle source_;
  ProfileHandle destination_;
  TransformCache transform_;
  // The profile openings the transform was last obtained for: while both still stand, the
  // transform does too (every colour of a page asks for it). 0 when none.
  uint64_t readySource_ = 0, readyDestination_ = 0;
  // The system colour folder, looked up once, and the system profile the source's current
  // opening holds (its generation; 0 when the source holds no system profile opened here).
  std::u16string systemFolder_;
  std::u16string systemSourceName_;
  uint64_t systemSourceGeneration_ = 0;
  ComRef<IFixedPage> page_;
};
