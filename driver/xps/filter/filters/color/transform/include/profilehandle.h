// One open colour profile and the key that names it: the identifying text (a path, a file name
// or a part URI) followed by the four open parameters in hexadecimal ("1130"), upper-cased. A
// profile is never reopened for the key it already has.
#pragma once

#include <cstdint>
#include <string>

#include "filterpipeline.h"
#include "icm.h"

// A profile part larger than this is refused before it is read.
inline constexpr ULONGLONG kMaxProfilePartSize = 64ull << 20;

class ProfileHandle {
 public:
  ProfileHandle() = default;
  ~ProfileHandle() { Close(); }
  ProfileHandle(const ProfileHandle&) = delete;
  ProfileHandle& operator=(const ProfileHandle&) = delete;

  HRESULT OpenByName(LPCWSTR name);
  HRESULT OpenFromMemory(LPCWSTR keyText, const BYTE* bytes, DWORD size);
  // The part must hold one whole ICC profile: its size is bounded (kMaxProfilePartSize) and must
  // equal the size the profile's header states (HRESULT_FROM_WIN32(ERROR_INVALID_PROFILE) else).
  // A part this handle already holds under its key is not read again.
  HRESULT OpenFromPackage(IFixedPage* page, LPCWSTR partUri);
  void Close();
  HRESULT GetHandle(HPROFILE* out) const;

  bool IsOpen() const { return handle_ != nullptr; }
  const std::u16string& Key() const { return key_; }
  bool KeyEquals(const std::u16string& key) const { return !key_.empty() && key_ == key; }
  // How many times a profile was actually opened (for diagnostics and tests).
  unsigned OpenCount() const { return opens_; }
  // A number no other opening of any profile in the process shares, 0 while closed: a transform
  // built from this opening knows it still stands by comparing one number instead of the key.
  uint64_t Generation() const { return generation_; }

  std::u16string MakeKey(LPCWSTR text) const;

 private:
  HRESULT Open(LPCWSTR keyText, PROFILE& profile);

  HPROFILE handle_ = nullptr;
  DWORD access_ = PROFILE_READ;
  DWORD share_ = FILE_SHARE_READ;
  DWORD creation_ = OPEN_EXISTING;
  DWORD wcsFlags_ = 0;
  std::u16string key_;
  mutable std::u16string numbers_;  // the four numbers of the key, formatted once
  unsigned opens_ = 0;
  uint64_t generation_ = 0;
};
