/*
 * Opens a colour profile from a file name, from memory or from a package part, and holds it until
 * another key is asked for or Close is called. Every route ends in Open, which builds a key from
 * the caller's text and the access numbers and keeps the present handle when that key is already
 * open. A new opening gets a fresh generation number, and that number and the key let a transform
 * tell whether its profiles have changed. GetHandle answers E_PENDING until an opening has
 * succeeded.
 */
#include "profilehandle.h"

#include <atomic>
#include <vector>

#include "comref.h"
#include "heapstring.h"
#include "wcsfunctiontable.h"

std::u16string ProfileHandle::MakeKey(LPCWSTR text) const {
  // The four numbers never change: they are formatted once (every colour of a page asks).
  if (numbers_.empty()) {
    HeapStringW numbers;
    numbers.Format(u"%x%x%x%x", access_, share_, creation_, wcsFlags_);
    numbers_ = numbers.Get() ? numbers.Get() : u"";
  }
  std::u16string key = text ? text : u"";
  key += numbers_;
  // Upper case makes names that differ only in case share one key, so "a.icc" and "A.ICC" count as
  // the same profile.
  CharUpperBuffW(key.data(), DWORD(key.size()));
  return key;
}

HRESULT ProfileHandle::Open(LPCWSTR keyText, PROFILE& profile) {
  std::u16string key = MakeKey(keyText);
  // Only the key is compared, not the profile data: one key text has to stand for the same content
  // while the handle is open.
  if (handle_ && key_ == key) return S_OK;
  // The old profile goes first, so a failed opening leaves an empty key, generation 0 and no
  // handle.
  Close();
  HPROFILE h = IsPreVistaSystem()
                   ? ::OpenColorProfileW(&profile, access_, share_, creation_)
                   : WcsFunctionTable::Instance().OpenColorProfileW(&profile, access_, share_, creation_, wcsFlags_);
  if (!h) {
    DWORD e = GetLastError();
    return e ? HRESULT_FROM_WIN32(e) : E_FAIL;
  }
  // Shared by all handles and counted from 1: no two openings get the same number, and 0 is left
  // to mean closed.
  static std::atomic<uint64_t> lastGeneration{0};
  handle_ = h;
  key_ = std::move(key);
  generation_ = ++lastGeneration;
  ++opens_;
  return S_OK;
}

HRESULT ProfileHandle::OpenByName(LPCWSTR name) {
  if (!name) return E_POINTER;
  std::u16string n = name;
  PROFILE p{PROFILE_FILENAME, n.data(), DWORD(n.size() * sizeof(WCHAR))};
  return Open(name, p);
}

HRESULT ProfileHandle::OpenFromMemory(LPCWSTR keyText, const BYTE* bytes, DWORD size) {
  if (!keyText || !bytes) return E_POINTER;
  PROFILE p{PROFILE_MEMBUFFER, const_cast<BYTE*>(bytes), size};
  return Open(keyText, p);
}

HRESULT ProfileHandle::OpenFromPackage(IFixedPage* page, LPCWSTR partUri) {
  if (!page || !partUri) return E_POINTER;
  ComRef<IUnknown> part;
  HRESULT hr = page->GetPagePart(partUri, part.Out());
  if (FAILED(hr)) return hr;
  if (!part) return E_FAIL;
  ComRef<IPartColorProfile> profile;
  hr = part.As(profile, IID_IPartColorProfile);
  if (FAILED(hr)) return hr;
  // The part this handle already holds (a page names it for every colour): not read again.
  if (handle_ && KeyEquals(MakeKey(partUri))) return S_OK;
  ComRef<IPrintReadStream> stream;
  hr = profile->GetStream(stream.Out());
  if (FAILED(hr)) return hr;
  if (!stream) return E_FAIL;
  ULONGLONG size = 0;
  hr = stream->Seek(0, STREAM_SEEK_END, &size);
  if (FAILED(hr)) return hr;
  // An ICC profile is at least its 128-byte header; a part of any size a stream reports is not
  // held in memory on trust.
  if (size < 128 || size > kMaxProfilePartSize) return HRESULT_FROM_WIN32(ERROR_INVALID_PROFILE);
  std::vector<BYTE> bytes;
  try {
    bytes.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  hr = stream->Seek(0, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  size_t got = 0;
  // Read in pieces of at most 1 MiB. An early end leaves got short, which the test after the loop
  // turns into a failure.
  while (got < bytes.size()) {
    ULONG n = 0;
    BOOL eof = FALSE;
    hr = stream->ReadBytes(bytes.data() + got, ULONG(std::min<size_t>(bytes.size() - got, 1u << 20)), &n, &eof);
    if (FAILED(hr)) return hr;
    got += n;
    if (n == 0 || eof) break;
  }
  if (got < bytes.size()) return E_FAIL;
  // The header starts with the profile's size, high byte first: 00 00 02 0C gives 524. A part with
  // bytes missing or left over is refused.
  const DWORD declared = DWORD(bytes[0]) << 24 | DWORD(bytes[1]) << 16 | DWORD(bytes[2]) << 8 | bytes[3];
  if (declared != size) return HRESULT_FROM_WIN32(ERROR_INVALID_PROFILE);
  return OpenFromMemory(partUri, bytes.data(), DWORD(size));
}

void ProfileHandle::Close() {
  key_.clear();
  generation_ = 0;
  if (handle_) CloseColorProfile(handle_);
  handle_ = nullptr;
}

HRESULT ProfileHandle::GetHandle(HPROFILE* out) const {
  if (!out) return E_POINTER;
  if (!handle_) return E_PENDING;
  *out = handle_;
  return S_OK;
}
