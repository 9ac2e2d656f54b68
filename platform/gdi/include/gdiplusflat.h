// The flat GDI+ functions the system calls: start-up and shut-down, a graphics object over a DC,
// fonts from a LOGFONT or a DC with their family metrics, string formats, string measuring, and
// images decoded from a stream with their pixel format.
#pragma once

#include "objidl.h"
#include "wingdi.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef float REAL;
typedef uint16_t UINT16;  // same types as the base family would give them
typedef uint32_t UINT32;

// Callers compare with Ok. FAILED() would take every one of these for success, since it looks for
// a negative HRESULT and InvalidParameter, for one, is 2.
typedef enum {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20
} GpStatus;

// A length needs its unit and the DPI to become pixels: 12 UnitPoint is 12/72 inch, so 16 pixels
// at 96 DPI, and 50 UnitDocument (1/300 inch each) is the same length.
typedef enum {
  UnitWorld = 0,
  UnitDisplay = 1,
  UnitPixel = 2,
  UnitPoint = 3,
  UnitInch = 4,
  UnitDocument = 5,
  UnitMillimeter = 6
} GpUnit;

// Bits that combine, so the functions take a style as INT: bold and underlined is 1 | 4 = 5.
// FontStyleRegular is 0 and can be tested by equality only, not with a mask.
typedef enum {
  FontStyleRegular = 0,
  FontStyleBold = 1,
  FontStyleItalic = 2,
  FontStyleBoldItalic = 3,
  FontStyleUnderline = 4,
  FontStyleStrikeout = 8
} GpFontStyle;

typedef enum {
  StringFormatFlagsDirectionRightToLeft = 0x00000001,
  StringFormatFlagsDirectionVertical = 0x00000002,
  StringFormatFlagsNoFitBlackBox = 0x00000004,
  StringFormatFlagsDisplayFormatControl = 0x00000020,
  StringFormatFlagsNoFontFallback = 0x00000400,
  StringFormatFlagsMeasureTrailingSpaces = 0x00000800,
  StringFormatFlagsNoWrap = 0x00001000,
  StringFormatFlagsLineLimit = 0x00002000,
  StringFormatFlagsNoClip = 0x00004000
} GpStringFormatFlags;

// Bits 0 to 7 number the format, bits 8 to 15 hold its bits per pixel, and the flags lie above.
// PixelFormat24bppRGB is 8 | 0x1800 | 0x20000 = 0x21808; (0x21808 >> 8) & 0xFF gives 24 back.
typedef INT PixelFormat;
#define PixelFormatIndexed 0x00010000
#define PixelFormatGDI 0x00020000
#define PixelFormatAlpha 0x00040000
#define PixelFormatPAlpha 0x00080000
#define PixelFormatExtended 0x00100000
#define PixelFormatCanonical 0x00200000
#define PixelFormatUndefined 0
#define PixelFormat1bppIndexed (1 | (1 << 8) | PixelFormatIndexed | PixelFormatGDI)
#define PixelFormat4bppIndexed (2 | (4 << 8) | PixelFormatIndexed | PixelFormatGDI)
#define PixelFormat8bppIndexed (3 | (8 << 8) | PixelFormatIndexed | PixelFormatGDI)
#define PixelFormat16bppGrayScale (4 | (16 << 8) | PixelFormatExtended)
#define PixelFormat16bppRGB555 (5 | (16 << 8) | PixelFormatGDI)
#define PixelFormat16bppRGB565 (6 | (16 << 8) | PixelFormatGDI)
#define PixelFormat24bppRGB (8 | (24 << 8) | PixelFormatGDI)
#define PixelFormat32bppRGB (9 | (32 << 8) | PixelFormatGDI)
#define PixelFormat32bppARGB (10 | (32 << 8) | PixelFormatAlpha | PixelFormatGDI | PixelFormatCanonical)
// PAlpha means the colours are already multiplied by alpha: half-transparent red is (128, 255, 0,
// 0) in ARGB order as plain ARGB, but (128, 128, 0, 0) here.
#define PixelFormat32bppPARGB (11 | (32 << 8) | PixelFormatAlpha | PixelFormatPAlpha | PixelFormatGDI)
#define PixelFormat48bppRGB (12 | (48 << 8) | PixelFormatExtended)
#define PixelFormat64bppARGB (13 | (64 << 8) | PixelFormatAlpha | PixelFormatCanonical | PixelFormatExtended)
#define PixelFormat64bppPARGB (14 | (64 << 8) | PixelFormatAlpha | PixelFormatPAlpha | PixelFormatExtended)
#define PixelFormat32bppCMYK (15 | (32 << 8))

// Holds a size, not a second corner: a RECT of 10, 20, 110, 50 becomes X 10, Y 20, Width 100,
// Height 30.
typedef struct {
  REAL X;
  REAL Y;
  REAL Width;
  REAL Height;
} GpRectF;

typedef struct GdiplusStartupInput {
  UINT32 GdiplusVersion;
  void* DebugEventCallback;
  BOOL SuppressBackgroundThread;
  BOOL SuppressExternalCodecs;
} GdiplusStartupInput;
typedef struct GdiplusStartupOutput {
  void* NotificationHook;
  void* NotificationUnhook;
} GdiplusStartupOutput;

// Declared without a body, so callers can hold only pointers to these and have to give them back
// through the matching Gdip delete or dispose function, before GdiplusShutdown.
typedef struct GpGraphics GpGraphics;
typedef struct GpFont GpFont;
typedef struct GpFontFamily GpFontFamily;
typedef struct GpStringFormat GpStringFormat;
typedef struct GpImage GpImage;

// Start-up is counted: every successful GdiplusStartup is matched by one GdiplusShutdown, and
// the other functions answer GdiplusNotInitialized outside a start-up.
GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

GpStatus GdipCreateFromHDC(HDC dc, GpGraphics** graphics);
GpStatus GdipDeleteGraphics(GpGraphics* graphics);
GpStatus GdipGetDpiX(GpGraphics* graphics, REAL* dpi);
GpStatus GdipGetDpiY(GpGraphics* graphics, REAL* dpi);
GpStatus GdipGetPageUnit(GpGraphics* graphics, GpUnit* unit);
GpStatus GdipSetPageUnit(GpGraphics* graphics, GpUnit unit);

GpStatus GdipStringFormatGetGenericTypographic(GpStringFormat** format);
GpStatus GdipStringFormatGetGenericDefault(GpStringFormat** format);
GpStatus GdipCreateStringFormat(INT flags, LANGID language, GpStringFormat** format);
GpStatus GdipCloneStringFormat(const GpStringFormat* format, GpStringFormat** clone);
GpStatus GdipDeleteStringFormat(GpStringFormat* format);
GpStatus GdipGetStringFormatFlags(const GpStringFormat* format, INT* flags);
// Takes the whole set of flags, so adding one means reading the old set first:
// StringFormatFlagsNoWrap plus StringFormatFlagsMeasureTrailingSpaces is 0x1000 | 0x0800 = 0x1800.
GpStatus GdipSetStringFormatFlags(GpStringFormat* format, INT flags);

GpStatus GdipCreateFontFromLogfontW(HDC dc, const LOGFONTW* logfont, GpFont** font);
GpStatus GdipCreateFontFromLogfontA(HDC dc, const LOGFONTA* logfont, GpFont** font);
GpStatus GdipCreateFontFromDC(HDC dc, GpFont** font);
GpStatus GdipDeleteFont(GpFont* font);
GpStatus GdipGetFontSize(GpFont* font, REAL* size);
// The size from GdipGetFontSize is a bare number in this unit; read both before comparing two
// fonts.
GpStatus GdipGetFontUnit(GpFont* font, GpUnit* unit);
GpStatus GdipGetFontStyle(GpFont* font, INT* style);
GpStatus GdipGetFontHeight(const GpFont* font, const GpGraphics* graphics, REAL* height);
GpStatus GdipGetFamily(GpFont* font, GpFontFamily** family);
GpStatus GdipDeleteFontFamily(GpFontFamily* family);
// The array bound is not checked by the compiler, as the parameter is a plain pointer: pass room
// for LF_FACESIZE characters.
GpStatus GdipGetFamilyName(const GpFontFamily* family, WCHAR name[LF_FACESIZE], LANGID language);
// This and the next three answer in the font's design units. Scale by size over em height: an
// ascent of 1854 with an em of 2048 at 16 pixels is 1854 * 16 / 2048, about 14.5 pixels.
GpStatus GdipGetEmHeight(const GpFontFamily* family, INT style, UINT16* emHeight);
GpStatus GdipGetCellAscent(const GpFontFamily* family, INT style, UINT16* ascent);
GpStatus GdipGetCellDescent(const GpFontFamily* family, INT style, UINT16* descent);
GpStatus GdipGetLineSpacing(const GpFontFamily* family, INT style, UINT16* spacing);

// In GDI+ a length of -1 means a string that ends in a null character, and the two counts at the
// end may be null when the caller needs only the box.
GpStatus GdipMeasureString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                           const GpRectF* layoutRect, const GpStringFormat* format, GpRectF* boundingBox,
                           INT* codepointsFitted, INT* linesFilled);

GpStatus GdipLoadImageFromStream(IStream* stream, GpImage** image);
GpStatus GdipLoadImageFromStreamICM(IStream* stream, GpImage** image);
GpStatus GdipDisposeImage(GpImage* image);
GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format);
GpStatus GdipGetImageWidth(GpImage* image, UINT* width);
GpStatus GdipGetImageHeight(GpImage* image, UINT* height);

#ifdef __cplusplus
}
#endif
