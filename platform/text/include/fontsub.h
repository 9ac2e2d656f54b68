// Font subsetting in the shape of CreateFontPackage: a TrueType/OpenType font (or one face of a
// collection) cut down to a list of glyphs or characters, glyph ids kept in place.
#pragma once

#include "wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void*(CALLBACK* CFP_ALLOCPROC)(size_t);
typedef void*(CALLBACK* CFP_REALLOCPROC)(void*, size_t);
typedef void(CALLBACK* CFP_FREEPROC)(void*);

#define TTFCFP_FLAGS_SUBSET 0x0001
#define TTFCFP_FLAGS_COMPRESS 0x0002
#define TTFCFP_FLAGS_TTC 0x0004
#define TTFCFP_FLAGS_GLYPHLIST 0x0008

#define TTFCFP_SUBSET 0
#define TTFCFP_SUBSET1 1
#define TTFCFP_DELTA 2

#define TTFCFP_UNICODE_PLATFORMID 0
#define TTFCFP_APPLE_PLATFORMID 1
#define TTFCFP_ISO_PLATFORMID 2
#define TTFCFP_MS_PLATFORMID 3
#define TTFCFP_STD_MAC_CHAR_SET 0
#define TTFCFP_SYMBOL_CHAR_SET 0
#define TTFCFP_UNICODE_CHAR_SET 1
#define TTFCFP_DONT_CARE 0xFFFF
#define TTFCFP_LANG_KEEP_ALL 0

#include "winerror.h"  // NO_ERROR
#define ERR_GENERIC 1000
#define ERR_READOUTOFBOUNDS 1001
#define ERR_WRITEOUTOFBOUNDS 1002
#define ERR_READCONTROL 1003
#define ERR_WRITECONTROL 1004
#define ERR_MEM 1005
#define ERR_FORMAT 1006
#define ERR_WOULD_GROW 1007
#define ERR_VERSION 1008
#define ERR_NO_GLYPHS 1009
#define ERR_INVALID_MERGE_FORMATS 1010
#define ERR_INVALID_MERGE_CHECKSUMS 1011
#define ERR_INVALID_MERGE_NUMGLYPHS 1012
#define ERR_INVALID_DELTA_FORMAT 1013
#define ERR_NOT_TTC 1014
#define ERR_INVALID_TTC_INDEX 1015
#define ERR_MISSING_CMAP 1030
#define ERR_MISSING_GLYF 1031
#define ERR_MISSING_HEAD 1032
#define ERR_MISSING_HHEA 1033
#define ERR_MISSING_HMTX 1034
#define ERR_MISSING_LOCA 1035
#define ERR_MISSING_MAXP 1036
#define ERR_MISSING_NAME 1037
#define ERR_MISSING_POST 1038
#define ERR_MISSING_OS2 1039
#define ERR_PARAMETER0 1100
#define ERR_PARAMETER1 1101
#define ERR_PARAMETER2 1102
#define ERR_PARAMETER3 1103
#define ERR_PARAMETER4 1104
#define ERR_PARAMETER5 1105
#define ERR_PARAMETER6 1106
#define ERR_PARAMETER7 1107
#define ERR_PARAMETER8 1108
#define ERR_PARAMETER9 1109
#define ERR_PARAMETER10 1110
#define ERR_PARAMETER11 1111
#define ERR_PARAMETER12 1112
#define ERR_PARAMETER13 1113
#define ERR_PARAMETER14 1114
#define ERR_PARAMETER15 1115
#define ERR_PARAMETER16 1116

// Returns NO_ERROR and the package in *package (allocated, or grown, with the caller's
// functions); an ERR_ code otherwise, with nothing allocated. Only the subset format
// TTFCFP_SUBSET is made; compression is not offered (ERR_PARAMETER5 for that flag).
// With TTFCFP_FLAGS_GLYPHLIST the keep list holds glyph ids, otherwise character codes; glyph 0
// is always kept, with the components of composite glyphs; the character map keeps the
// characters of the kept glyphs; the OpenType layout tables are left out.
unsigned long CreateFontPackage(const unsigned char* source, const unsigned long sourceSize, unsigned char** package,
                                unsigned long* packageSize, unsigned long* bytesWritten, const unsigned short flags,
                                const unsigned short ttcIndex, const unsigned short subsetFormat,
                                const unsigned short subsetLanguage, const unsigned short subsetPlatform,
                                const unsigned short subsetEncoding, const unsigned short* keepList,
                                const unsigned short keepCount, CFP_ALLOCPROC allocate, CFP_REALLOCPROC reallocate,
                                CFP_FREEPROC release, void* reserved);

#ifdef __cplusplus
}
#endif
