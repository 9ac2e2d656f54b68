// The Windows Color System entry points of "mscms.dll". Callers bind them by name at run time
// (GetProcAddress); the profile opening functions open ICC profiles as OpenColorProfileW does,
// and WcsCreateIccProfile of an ICC profile answers a new handle to the same profile. The
// default-profile, association, per-user and WCS translation functions are not offered here:
// they answer FALSE (or null) with ERROR_NOT_SUPPORTED.
#pragma once

#include "icm.h"

typedef enum { WCS_PROFILE_MANAGEMENT_SCOPE_SYSTEM_WIDE, WCS_PROFILE_MANAGEMENT_SCOPE_CURRENT_USER } WCS_PROFILE_MANAGEMENT_SCOPE;
typedef enum { CPT_ICC, CPT_DMP, CPT_CAMP, CPT_GMMP } COLORPROFILETYPE;
typedef enum { CPST_PERCEPTUAL = INTENT_PERCEPTUAL, CPST_RELATIVE_COLORIMETRIC = INTENT_RELATIVE_COLORIMETRIC,
               CPST_SATURATION = INTENT_SATURATION, CPST_ABSOLUTE_COLORIMETRIC = INTENT_ABSOLUTE_COLORIMETRIC,
               CPST_NONE, CPST_RGB_WORKING_SPACE, CPST_CUSTOM_WORKING_SPACE } COLORPROFILESUBTYPE;
typedef enum { COLOR_BYTE = 1, COLOR_WORD, COLOR_FLOAT, COLOR_S2DOT13FIXED } COLORDATATYPE;
typedef struct tagENUMTYPEW* PENUMTYPEW;

#ifdef __cplusplus
extern "C" {
#endif

BOOL WINAPI WcsAssociateColorProfileWithDevice(WCS_PROFILE_MANAGEMENT_SCOPE scope, PCWSTR profileName,
                                               PCWSTR deviceName);
BOOL WINAPI WcsDisassociateColorProfileFromDevice(WCS_PROFILE_MANAGEMENT_SCOPE scope, PCWSTR profileName,
                                                  PCWSTR deviceName);
BOOL WINAPI WcsEnumColorProfilesSize(WCS_PROFILE_MANAGEMENT_SCOPE scope, PENUMTYPEW enumRecord, PDWORD size);
BOOL WINAPI WcsGetDefaultColorProfileSize(WCS_PROFILE_MANAGEMENT_SCOPE scope, PCWSTR deviceName,
                                          COLORPROFILETYPE type, COLORPROFILESUBTYPE subType, DWORD profileId,
                                          PDWORD size);
BOOL WINAPI WcsGetDefaultColorProfile(WCS_PROFILE_MANAGEMENT_SCOPE scope, PCWSTR deviceName, COLORPROFILETYPE type,
                                      COLORPROFILESUBTYPE subType, DWORD profileId, DWORD size, LPWSTR name);
BOOL WINAPI WcsSetDefaultColorProfile(WCS_PROFILE_MANAGEMENT_SCOPE scope, PCWSTR deviceName, COLORPROFILETYPE type,
                                      COLORPROFILESUBTYPE subType, DWORD profileId, LPCWSTR name);
BOOL WINAPI WcsSetDefaultRenderingIntent(WCS_PROFILE_MANAGEMENT_SCOPE scope, DWORD intent);
BOOL WINAPI WcsGetUsePerUserProfiles(LPCWSTR deviceName, DWORD deviceClass, BOOL* use);
BOOL WINAPI WcsSetUsePerUserProfiles(LPCWSTR deviceName, DWORD deviceClass, BOOL use);
BOOL WINAPI WcsTranslateColors(HTRANSFORM transform, DWORD colors, DWORD inputChannels, COLORDATATYPE inputType,
                               DWORD inputSize, PVOID input, DWORD outputChannels, COLORDATATYPE outputType,
                               DWORD outputSize, PVOID output);
BOOL WINAPI WcsCheckColors(HTRANSFORM transform, DWORD colors, DWORD inputChannels, COLORDATATYPE inputType,
                           DWORD inputSize, PVOID input, PBYTE result);
// The device-model profile is opened; a colour-appearance or gamut-map profile, when given, is
// not used (ICC profiles carry neither).
HPROFILE WINAPI WcsOpenColorProfileA(PPROFILE deviceModel, PPROFILE appearance, PPROFILE gamutMap, DWORD access,
                                     DWORD share, DWORD creation, DWORD flags);
HPROFILE WINAPI WcsOpenColorProfileW(PPROFILE deviceModel, PPROFILE appearance, PPROFILE gamutMap, DWORD access,
                                     DWORD share, DWORD creation, DWORD flags);
HPROFILE WINAPI WcsCreateIccProfile(HPROFILE profile, DWORD options);

#ifdef __cplusplus
}
#endif
