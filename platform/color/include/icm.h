// Colour management: ICC profiles, colour transforms, single-colour and bitmap translation,
// and the colour folder. The family answers for the system library "mscms.dll" (the Windows
// Color System names bound by name at run time live there too, see wcs.h).
#pragma once

#include "windows.h"

typedef void* HPROFILE;
typedef HPROFILE* PHPROFILE;
typedef void* HTRANSFORM;

// What a PROFILE names: a file (pProfileData: the wide file name, cbDataSize: its size in bytes)
// or bytes in memory (copied when the profile is opened).
#define PROFILE_FILENAME 1
#define PROFILE_MEMBUFFER 2

#define PROFILE_READ 1
#define PROFILE_READWRITE 2

typedef struct tagPROFILE {
  DWORD dwType;
  PVOID pProfileData;
  DWORD cbDataSize;
} PROFILE, *PPROFILE, *LPPROFILE;

// Rendering intents.
#define INTENT_PERCEPTUAL 0
#define INTENT_RELATIVE_COLORIMETRIC 1
#define INTENT_SATURATION 2
#define INTENT_ABSOLUTE_COLORIMETRIC 3

// Transform flags: the quality mode in the low bits.
#define PROOF_MODE 0x00000001
#define NORMAL_MODE 0x00000002
#define BEST_MODE 0x00000003
#define ENABLE_GAMUT_CHECKING 0x00010000
#define USE_RELATIVE_COLORIMETRIC 0x00020000
#define FAST_TRANSLATE 0x00040000

#define INDEX_DONT_CARE 0

// One colour of TranslateColors: word channels for up to four channels, bytes for five to eight.
typedef union tagCOLOR {
  struct { WORD gray; } gray;
  struct { WORD red, green, blue; } rgb;
  struct { WORD X, Y, Z; } XYZ;
  struct { WORD Y, x, y; } Yxy;
  struct { WORD L, a, b; } Lab;
  struct { WORD ch1, ch2, ch3; } gen3ch;
  struct { DWORD dwIndex; } named;
  struct { BYTE channel[8]; } hifi;
  struct { WORD cyan, magenta, yellow, black; } cmyk;
  struct { DWORD reserved1; PVOID reserved2; } reserved;
} COLOR, *PCOLOR, *LPCOLOR;

// Fixed underlying types: a caller may pass any 32-bit value, which is refused, not undefined.
enum COLORTYPE : DWORD {
  COLOR_GRAY = 1,
  COLOR_RGB,
  COLOR_XYZ,
  COLOR_Yxy,
  COLOR_Lab,
  COLOR_3_CHANNEL,
  COLOR_CMYK,
  COLOR_5_CHANNEL,
  COLOR_6_CHANNEL,
  COLOR_7_CHANNEL,
  COLOR_8_CHANNEL,
  COLOR_NAMED,
};
typedef COLORTYPE *PCOLORTYPE, *LPCOLORTYPE;

// Bitmap layouts of TranslateBitmapBits. The channel names read from the most significant end of
// a pixel, so BM_RGBTRIPLETS lies in memory as blue, green, red and BM_KYMCQUADS as cyan,
// magenta, yellow, black. The 10-bit and 16-bit families, the n-channel and the scRGB layouts
// keep their channels in the named order from the first byte on; scARGB carries its alpha last.
enum BMFORMAT : DWORD {
  BM_x555RGB = 0x0000,
  BM_x555XYZ = 0x0101,
  BM_x555Yxy = 0x0102,
  BM_x555Lab = 0x0103,
  BM_x555G3CH = 0x0104,
  BM_RGBTRIPLETS = 0x0002,
  BM_BGRTRIPLETS = 0x0004,
  BM_XYZTRIPLETS = 0x0201,
  BM_YxyTRIPLETS = 0x0202,
  BM_LabTRIPLETS = 0x0203,
  BM_G3CHTRIPLETS = 0x0204,
  BM_5CHANNEL = 0x0205,
  BM_6CHANNEL = 0x0206,
  BM_7CHANNEL = 0x0207,
  BM_8CHANNEL = 0x0208,
  BM_GRAY = 0x0209,
  BM_xRGBQUADS = 0x0008,
  BM_xBGRQUADS = 0x0010,
  BM_xG3CHQUADS = 0x0304,
  BM_KYMCQUADS = 0x0305,
  BM_CMYKQUADS = 0x0020,
  BM_10b_RGB = 0x0009,
  BM_10b_XYZ = 0x0401,
  BM_10b_Yxy = 0x0402,
  BM_10b_Lab = 0x0403,
  BM_10b_G3CH = 0x0404,
  BM_NAMED_INDEX = 0x0405,
  BM_16b_RGB = 0x000A,
  BM_16b_XYZ = 0x0501,
  BM_16b_Yxy = 0x0502,
  BM_16b_Lab = 0x0503,
  BM_16b_G3CH = 0x0504,
  BM_16b_GRAY = 0x0505,
  BM_565RGB = 0x0001,
  BM_32b_scRGB = 0x0601,
  BM_32b_scARGB = 0x0602,
  BM_S2DOT13FIXED_scRGB = 0x0603,
  BM_S2DOT13FIXED_scARGB = 0x0604,
};
typedef BMFORMAT *PBMFORMAT, *LPBMFORMAT;

typedef BOOL(WINAPI* PBMCALLBACKFN)(ULONG, ULONG, LPARAM);

// Colour-management errors (Win32 error codes).
#ifndef ERROR_CANCELLED
#define ERROR_CANCELLED 1223L
#endif
#ifndef ERROR_INVALID_PROFILE
#define ERROR_INVALID_PROFILE 2011L
#define ERROR_TAG_NOT_FOUND 2012L
#define ERROR_PROFILE_NOT_FOUND 2016L
#define ERROR_INVALID_COLORSPACE 2017L
#define ERROR_INVALID_TRANSFORM 2020L
#define ERROR_COLORSPACE_MISMATCH 2021L
#define ERROR_INVALID_COLORINDEX 2022L
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A file name without a folder is looked up in the colour folder; any other name is a path
// (Windows or host). Memory profiles are copied, so the caller may free its bytes at once.
// Fails with ERROR_PROFILE_NOT_FOUND (no such file), ERROR_INVALID_PROFILE (not an ICC profile),
// ERROR_INVALID_PARAMETER.
HPROFILE WINAPI OpenColorProfileW(PPROFILE profile, DWORD desiredAccess, DWORD shareMode, DWORD creationMode);
BOOL WINAPI CloseColorProfile(HPROFILE profile);
// The colour folder ("C:\Windows\System32\spool\drivers\color"); *size is in bytes. A null buffer
// or a short one answers FALSE with ERROR_INSUFFICIENT_BUFFER and the size needed. The folder is
// made when missing and given the system profiles it lacks.
BOOL WINAPI GetColorDirectoryW(PCWSTR machineName, PWSTR buffer, PDWORD size);

// A transform over the chain of profiles (one intent for all, or one per profile). The profiles
// may be closed afterwards. Fails with ERROR_INVALID_PARAMETER, ERROR_INVALID_HANDLE or
// ERROR_INVALID_TRANSFORM (the profiles do not chain).
HTRANSFORM WINAPI CreateMultiProfileTransform(PHPROFILE profiles, DWORD profileCount, PDWORD intents,
                                              DWORD intentCount, DWORD flags, DWORD cmmIndex);
BOOL WINAPI DeleteColorTransform(HTRANSFORM transform);
// A colour type that does not suit the first (input) or last (output) profile's colour space is
// ERROR_COLORSPACE_MISMATCH; COLOR_NAMED is ERROR_NOT_SUPPORTED.
BOOL WINAPI TranslateColors(HTRANSFORM transform, PCOLOR input, DWORD count, COLORTYPE inputType, PCOLOR output,
                            COLORTYPE outputType);
// Stride 0 means the row's bytes rounded up to a multiple of 4. The callback, when given, is
// called after every row with (rows done, rows in all); FALSE from it stops the translation
// (ERROR_CANCELLED).
BOOL WINAPI TranslateBitmapBits(HTRANSFORM transform, PVOID inputBits, BMFORMAT inputFormat, DWORD width,
                                DWORD height, DWORD inputStride, PVOID outputBits, BMFORMAT outputFormat,
                                DWORD outputStride, PBMCALLBACKFN callback, LPARAM callbackData);

#ifdef __cplusplus
}
#endif
