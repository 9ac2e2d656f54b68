/*
 * Converts colours from a source profile to a named destination profile, and supplies that
 * destination profile as a package part. A caller configures the destination and opens a source
 * from the system folder, the package or memory; GetTransform then opens the destination if needed
 * and obtains the transform. The generation numbers of the two profile handles tell whether the
 * last transform still fits. The part methods work from the destination name and need no source.
 */
#include "colorconverter.h"

#include <vector>

#include "windows.h"

HRESULT GetSystemColorFolder(std::u16string& folder) {
  DWORD size = 0;
  GetColorDirectoryW(nullptr, nullptr, &size);
  if (size == 0) return E_FAIL;
  // The size is in bytes, so it is divided down to characters; the extra one keeps the text
  // terminated.
  std::u16string buffer(size / sizeof(WCHAR) + 1, u'\0');
  if (!GetColorDirectoryW(nullptr, buffer.data(), &size)) return HRESULT_FROM_WIN32(GetLastError());
  folder.assign(buffer.c_str());
  return S_OK;
}

// Only the settings and the page are copied. The copy opens its own profiles and obtains its own
// transform, so no handle is closed twice.
ColorConverter::ColorConverter(const ColorConverter& other)
    : PartConverter(), destinationName_(other.destinationName_), intentCode_(other.intentCode_), page_(other.page_) {}

ColorConverter::~ColorConverter() {
  source_.Close();
  destination_.Close();
  transform_.Reset();
}

void ColorConverter::Configure(LPCWSTR destinationProfileName, int intentCode) {
  destinationName_ = destinationProfileName ? destinationProfileName : u"";
  // The old destination may still be open, so this flag, not IsOpen, makes GetTransform open the
  // new name.
  destinationOpened_ = false;
  intentCode_ = intentCode;
  readySource_ = readyDestination_ = 0;
}

void ColorConverter::SetPage(IFixedPage* page) { page_ = ComRef<IFixedPage>(page); }

// The codes differ from the ICM constants and cannot be passed straight on: code 0 is absolute
// colorimetric, which ICM numbers 3. Codes other than 0, 1 and 2, negative ones included, give
// saturation.
DWORD ColorConverter::IcmIntent(int intentCode) {
  switch (intentCode) {
    case 0: return INTENT_ABSOLUTE_COLORIMETRIC;
    case 1: return INTENT_RELATIVE_COLORIMETRIC;
    case 2: return INTENT_PERCEPTUAL;
    default: return INTENT_SATURATION;
  }
}

HRESULT ColorConverter::GetTransform(HTRANSFORM* transform) {
  if (!transform) return E_POINTER;
  if (readySource_ != 0 && readySource_ == source_.Generation() && readyDestination_ == destination_.Generation())
    return transform_.GetHandle(transform);
  // Forget the old pair before any step that can fail; it is set again only once a handle has been
  // obtained. Zero means not ready.
  readySource_ = readyDestination_ = 0;
  if (!destinationOpened_ || !destination_.IsOpen()) {
    HRESULT hr = destination_.OpenByName(destinationName_.c_str());
    if (FAILED(hr)) return hr;
    destinationOpened_ = true;
  }
  // The destination is opened first, so its errors are reported ahead of a source that has not
  // been opened yet.
  if (!source_.IsOpen()) return E_PENDING;
  ProfileHandle* list[2] = {&source_, &destination_};
  HRESULT hr = transform_.Get(list, 2, IcmIntent(intentCode_), BEST_MODE);
  if (SUCCEEDED(hr)) hr = transform_.GetHandle(transform);
  if (FAILED(hr)) return hr;
  readySource_ = source_.Generation();
  readyDestination_ = destination_.Generation();
  return S_OK;
}

HRESULT ColorConverter::TranslateColor(const COLOR& in, COLORTYPE inType, COLOR* out, COLORTYPE outType,
                                       bool useCache) {
  HTRANSFORM transform = nullptr;
  HRESULT hr = GetTransform(&transform);
  if (FAILED(hr)) return hr;
  return transform_.TranslateColor(in, inType, out, outType, useCache);
}

HRESULT ColorConverter::OpenSourceSystemProfile(LPCWSTR fileName) {
  if (!fileName) return E_POINTER;
  // The profile this opening of the source was made for: nothing to look up (every colour of a
  // page names its system profile).
  if (systemSourceGeneration_ != 0 && systemSourceGeneration_ == source_.Generation() && systemSourceName_ == fileName)
    return S_OK;
  // The folder is looked up once and kept; a failed look-up leaves it empty, so the next call asks
  // again.
  if (systemFolder_.empty()) {
    HRESULT hr = GetSystemColorFolder(systemFolder_);
    if (FAILED(hr)) {
      systemFolder_.clear();
      return hr;
    }
  }
  HRESULT hr = source_.OpenByName((systemFolder_ + u"\\" + fileName).c_str());
  if (FAILED(hr)) {
    // With no generation recorded, a retry with the same name cannot take the early return above.
    systemSourceGeneration_ = 0;
    return hr;
  }
  systemSourceName_ = fileName;
  systemSourceGeneration_ = source_.Generation();
  return S_OK;
}

HRESULT ColorConverter::OpenSourceFromPackage(LPCWSTR uri) {
  if (!uri) return E_POINTER;
  return source_.OpenFromPackage(page_.Get(), uri);
}

HRESULT ColorConverter::OpenSourceFromMemory(LPCWSTR keyText, const BYTE* bytes, DWORD size) {
  if (!keyText || !bytes) return E_POINTER;
  return source_.OpenFromMemory(keyText, bytes, size);
}

HRESULT ColorConverter::GetDestinationProfilePath(BSTR* path) {
  if (!path) return E_POINTER;
  std::u16string folder;
  HRESULT hr = GetSystemColorFolder(folder);
  if (FAILED(hr)) return hr;
  std::u16string full = folder + u"\\" + destinationName_;
  *path = SysAllocStringLen(full.data(), UINT(full.size()));
  return *path ? S_OK : E_OUTOFMEMORY;
}

// Copies the destination profile file to the stream in blocks of 64 KB. The new part is only
// checked for null.
HRESULT ColorConverter::WritePartContent(IUnknown* newPart, IPrintWriteStream* stream) {
  if (!newPart || !stream) return E_POINTER;
  Bstr path;
  HRESULT hr = GetDestinationProfilePath(path.Out());
  if (FAILED(hr)) return hr;
  HANDLE file = CreateFileW(path.Get(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  std::vector<BYTE> buffer;
  try {
    buffer.resize(0x10000);
  } catch (const std::bad_alloc&) {
    // The handle has no owner that would close it, so this early exit must do so itself.
    CloseHandle(file);
    return E_OUTOFMEMORY;
  }
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer.data(), DWORD(buffer.size()), &read, nullptr)) {
      hr = HRESULT_FROM_WIN32(GetLastError());
      break;
    }
    if (read == 0) break;
    ULONG written = 0;
    hr = stream->WriteBytes(buffer.data(), read, &written);
    if (FAILED(hr)) break;
    // A short write counts as failure, as the rest of the block is not sent again.
    if (written != read) {
      hr = E_FAIL;
      break;
    }
  }
  CloseHandle(file);
  return hr;
}

HRESULT ColorConverter::GetPartKey(BSTR* key) {
  if (!key) return E_POINTER;
  // The key passed in must be null or a valid BSTR, because its old value is freed here.
  SysFreeString(*key);
  *key = SysAllocStringLen(destinationName_.data(), UINT(destinationName_.size()));
  return *key ? S_OK : E_OUTOFMEMORY;
}

namespace {
std::u16string SafePartText(std::u16string s) {
  for (char16_t& c : s) {
    bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
              c == u'_' || c == u'.';
    if (!ok) c = u'_';
  }
  return s;
}
}  // namespace

// Builds the name from the destination profile: "a b.icc" gives "/a_b_out.icc", and a name without
// an extension just ends in "_out".
HRESULT ColorConverter::GetNewPartName(BSTR* name) {
  if (!name) return E_POINTER;
  const std::u16string& profile = destinationName_;
  std::u16string extension = PathFindExtensionW(profile.c_str());
  std::u16string base = profile;
  if (!extension.empty()) {
    size_t at = base.find(extension);  // the first occurrence, as the name is built
    if (at != std::u16string::npos) base.erase(at, extension.size());
  }
  std::u16string result = u"/" + SafePartText(base) + u"_out" + SafePartText(extension);
  *name = SysAllocStringLen(result.data(), UINT(result.size()));
  return *name ? S_OK : E_OUTOFMEMORY;
}
