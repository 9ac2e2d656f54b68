// The drawing interface between the printer-driver core and a rendering plug-in: the objects the
// core hands to a drawing call, as far as a plug-in reads them (the others are opaque), and the
// core functions a plug-in hooks.
#pragma once

#include "windows.h"
#include "wingdi.h"
#include "winspool.h"  // RECTL, SIZEL

// These handles are all plain void pointers, so the compiler will not catch one passed in place of
// another; the parameter order in the typedefs below is the only guide.
typedef void* DHPDEV;
typedef void* DHSURF;
typedef void* HSURF;
typedef void* HDEV;
typedef ULONG MIX;
typedef ULONG ROP4;
// prcomoem.h declares FLONG too. C++ accepts a repeated typedef only while both name the same
// type, so the two must change together.
typedef ULONG FLONG;
typedef ULONG HGLYPH;

typedef struct _POINTL {
  LONG x, y;
} POINTL;
// Laid out like POINTL but a separate type, because GDI counts these in sixteenths of a device
// pixel: a value of 24 means 1.5 pixels. Casting between the two would scale a position by 16.
typedef struct _POINTFIX {
  LONG x, y;
} POINTFIX;

// The surface of a drawing call; dhpdev is the plug-in's device object (DEVOBJ).
typedef struct _SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  // Untyped here, so a plug-in has to cast it to PDEVOBJ before it can reach pdevOEM or the
  // DEVMODEs.
  DHPDEV dhpdev;
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  void* pvBits;
  void* pvScan0;
  // Signed byte step from one scan line to the next. Row y starts at pvScan0 + y * lDelta, so a
  // bottom-up bitmap has a negative step: with -400, row 2 lies 800 bytes before pvScan0. Keep the
  // arithmetic signed.
  LONG lDelta;
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
} SURFOBJ;

// Objects a plug-in only passes on.
struct CLIPOBJ;
// Left incomplete on purpose of use: code can hold and forward pointers to these types, but
// reading a member or taking sizeof does not compile.
struct XLATEOBJ;
struct BRUSHOBJ;
struct STROBJ;
struct FONTOBJ;
struct PATHOBJ;
struct XFORMOBJ;
struct LINEATTRS;
struct COLORADJUSTMENT;
struct BLENDOBJ;
struct TRIVERTEX;
struct GLYPHDATA;
struct IFIMETRICS;
struct tagLOGCOLORSPACEW;

// The core functions, in the order a plug-in saves them.
typedef BOOL (*PFN_DrvRealizeBrush)(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);
typedef BOOL (*PFN_DrvCopyBits)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
// The surfaces run target, source, mask, and the two points after the target rectangle are the
// source and mask origins. The last point is the brush origin. Swapping points of the same type
// compiles without a warning.
typedef BOOL (*PFN_DrvBitBlt)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                              POINTL*, ROP4);
typedef BOOL (*PFN_DrvStretchBlt)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                                  RECTL*, POINTL*, ULONG);
typedef BOOL (*PFN_DrvStretchBltROP)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                     RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, ROP4);
// The target is given by POINTFIX corners of a parallelogram instead of a rectangle, so it can be
// rotated or sheared.
typedef BOOL (*PFN_DrvPlgBlt)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, POINTFIX*,
                              RECTL*, POINTL*, ULONG);
typedef BOOL (*PFN_DrvTransparentBlt)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG);
typedef BOOL (*PFN_DrvAlphaBlend)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*);
typedef BOOL (*PFN_DrvGradientFill)(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, void*, ULONG, RECTL*, POINTL*,
                                    ULONG);
typedef BOOL (*PFN_DrvTextOut)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                               MIX);
typedef BOOL (*PFN_DrvStrokePath)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
typedef BOOL (*PFN_DrvFillPath)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
typedef BOOL (*PFN_DrvStrokeAndFillPath)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                         POINTL*, MIX, FLONG);
typedef BOOL (*PFN_DrvStartPage)(SURFOBJ*);
typedef BOOL (*PFN_DrvSendPage)(SURFOBJ*);
// After the surface come the escape number, the input size and buffer, then the output size and
// buffer.
typedef ULONG (*PFN_DrvEscape)(SURFOBJ*, ULONG, ULONG, void*, ULONG, void*);
typedef BOOL (*PFN_DrvStartDoc)(SURFOBJ*, LPWSTR, DWORD);
typedef BOOL (*PFN_DrvEndDoc)(SURFOBJ*, FLONG);
// The font queries take the DHPDEV itself, since they can be asked when no surface is being drawn
// on.
typedef IFIMETRICS* (*PFN_DrvQueryFont)(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*);
typedef void* (*PFN_DrvQueryFontTree)(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*);
typedef LONG (*PFN_DrvQueryFontData)(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, void*, ULONG);
typedef BOOL (*PFN_DrvQueryAdvanceWidths)(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, void*, ULONG);
typedef ULONG (*PFN_DrvFontManagement)(SURFOBJ*, FONTOBJ*, ULONG, ULONG, void*, ULONG, void*);
typedef ULONG (*PFN_DrvGetGlyphMode)(DHPDEV, FONTOBJ*);
typedef HANDLE (*PFN_DrvIcmCreateColorTransform)(DHPDEV, tagLOGCOLORSPACEW*, void*, ULONG, void*, ULONG, void*, ULONG,
                                                 DWORD);
typedef BOOL (*PFN_DrvIcmDeleteColorTransform)(DHPDEV, HANDLE);
typedef BOOL (*PFN_DrvQueryDeviceSupport)(SURFOBJ*, XLATEOBJ*, XFORMOBJ*, ULONG, ULONG, void*, ULONG, void*);

#define QUERYESCSUPPORT 8
