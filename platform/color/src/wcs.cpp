// The Windows Color System names of the library.
#include "wcs.h"

#include <string>

#include "colorobjects.h"

namespace {
// Answers the Windows Color System entry points. The association, enumeration, default and
// translation calls look at none of their arguments and share one helper that sets
// ERROR_NOT_SUPPORTED and returns FALSE, so their output parameters stay untouched. The three
// calls that yield a profile handle end in OpenColorProfileW, which checks the profile data, sets
// the error and registers the handle; CloseColorProfile releases it.
BOOL NotOffered() {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
}  // namespace

BOOL WINAPI WcsAssociateColorProfileWithDevice(WCS_PROFILE_MANAGEMENT_SCOPE, PCWSTR, PCWSTR) { return NotOffered(); }
BOOL WINAPI WcsDisassociateColorProfileFromDevice(WCS_PROFILE_MANAGEMENT_SCOPE, PCWSTR, PCWSTR) { return NotOffered(); }
BOOL WINAPI WcsEnumColorProfilesSize(WCS_PROFILE_MANAGEMENT_SCOPE, PENUMTYPEW, PDWORD) { return NotOffered(); }
BOOL WINAPI WcsGetDefaultColorProfileSize(WCS_PROFILE_MANAGEMENT_SCOPE, PCWSTR, COLORPROFILETYPE, COLORPROFILESUBTYPE,
                                          DWORD, PDWORD) {
  return NotOffered();
}
BOOL WINAPI WcsGetDefaultColorProfile(WCS_PROFILE_MANAGEMENT_SCOPE, PCWSTR, COLORPROFILETYPE, COLORPROFILESUBTYPE,
                                      DWORD, DWORD, LPWSTR) {
  return NotOffered();
}
BOOL WINAPI WcsSetDefaultColorProfile(WCS_PROFILE_MANAGEMENT_SCOPE, PCWSTR, COLORPROFILETYPE, COLORPROFILESUBTYPE,
                                      DWORD, LPCWSTR) {
  return NotOffered();
}
BOOL WINAPI WcsSetDefaultRenderingIntent(WCS_PROFILE_MANAGEMENT_SCOPE, DWORD) { return NotOffered(); }
BOOL WINAPI WcsGetUsePerUserProfiles(LPCWSTR, DWORD, BOOL*) { return NotOffered(); }
BOOL WINAPI WcsSetUsePerUserProfiles(LPCWSTR, DWORD, BOOL) { return NotOffered(); }
BOOL WINAPI WcsTranslateColors(HTRANSFORM, DWORD, DWORD, COLORDATATYPE, DWORD, PVOID, DWORD, COLORDATATYPE, DWORD,
                               PVOID) {
  return NotOffered();
}
BOOL WINAPI WcsCheckColors(HTRANSFORM, DWORD, DWORD, COLORDATATYPE, DWORD, PVOID, PBYTE) { return NotOffered(); }

// The second and third profiles and the last argument are ignored.
HPROFILE WINAPI WcsOpenColorProfileW(PPROFILE deviceModel, PPROFILE, PPROFILE, DWORD access, DWORD share,
                                     DWORD creation, DWORD) {
  return OpenColorProfileW(deviceModel, access, share, creation);
}

HPROFILE WINAPI WcsOpenColorProfileA(PPROFILE deviceModel, PPROFILE, PPROFILE, DWORD access, DWORD share,
                                     DWORD creation, DWORD) {
  // Null and missing data are refused by OpenColorProfileW, and a memory buffer holds bytes rather
  // than text, so none of these needs widening.
  if (!deviceModel || deviceModel->dwType != PROFILE_FILENAME || !deviceModel->pProfileData)
    return OpenColorProfileW(deviceModel, access, share, creation);
  // A narrow file name: widened through the process code page.
  const auto* narrow = static_cast<const char*>(deviceModel->pProfileData);
  // cbDataSize bounds the scan, so the name may lack a terminator.
  std::string name(narrow, strnlen(narrow, deviceModel->cbDataSize));
  // An empty name gives zero here, hence an empty wide string of size 0, which OpenColorProfileW
  // refuses with ERROR_INVALID_PARAMETER.
  int n = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::u16string wide(static_cast<size_t>(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(), n);
  // The size is in bytes: the five characters of a.icc give 10, with no terminator counted.
  PROFILE p{PROFILE_FILENAME, wide.data(), static_cast<DWORD>(wide.size() * sizeof(char16_t))};
  return OpenColorProfileW(&p, access, share, creation);
}

HPROFILE WINAPI WcsCreateIccProfile(HPROFILE profile, DWORD) {
  qxvcolor::ProfileObject* p = qxvcolor::LookUpProfile(profile);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The memory-buffer branch copies the bytes, so the new handle stays valid after the given one
  // is closed.
  PROFILE copy{PROFILE_MEMBUFFER, p->bytes.data(), static_cast<DWORD>(p->bytes.size())};
  return OpenColorProfileW(&copy, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
}
