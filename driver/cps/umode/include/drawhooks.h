// The drawing hooks of the rendering plug-in: each hooked core function saved in the per-device
// state, drawing suppressed on request, pages, faces and sheets counted, the document name and
// job id kept, and the private escapes (copies of the blocks, the escape handle, the settings
// exports of the user-interface library).
#pragma once

#include <string>
#include <vector>

#include "prcomoem.h"
#include "rndmodule.h"
#include "winddi.h"
#include "windows.h"

// The slots of the saved core functions in OemPdev::hooks.
enum CoreHookSlot {
  kDrvRealizeBrush, kDrvCopyBits, kDrvBitBlt, kDrvStretchBlt, kDrvStretchBltROP, kDrvPlgBlt, kDrvTransparentBlt,
  kDrvAlphaBlend, kDrvGradientFill, kDrvTextOut, kDrvStrokePath, kDrvFillPath, kDrvStrokeAndFillPath, kDrvStartPage,
  kDrvSendPage, kDrvEscape, kDrvStartDoc, kDrvEndDoc, kDrvQueryFont, kDrvQueryFontTree, kDrvQueryFontData,
  kDrvQueryAdvanceWidths, kDrvFontManagement, kDrvGetGlyphMode, kDrvIcmCreateColorTransform,
  kDrvIcmDeleteColorTransform, kDrvQueryDeviceSupport, kCoreHookSlots
};
static_assert(kCoreHookSlots == OEMPDEV_HOOK_SLOTS);
// "DrvRealizeBrush" ... in slot order.
extern const char* const kCoreHookNames[kCoreHookSlots];

// The plug-in's enable step, which the core's host runs: a zero-filled per-device state with the
// core's functions in slot order and no escape handle.
void EnableRenderingState(OemPdev* pdev, void* const core[kCoreHookSlots]);

// A core whose every function records its name and answers TRUE (the escape: 1); for the host
// tool and the tests.
void* const* RecordingCoreTable();
std::vector<std::string>& RecordedCoreCalls();

// The private escapes.
#define ESCAPE_COPY_DOCDMODE 0x10002
#define ESCAPE_COPY_OEMPDEV 0x10003
#define ESCAPE_SET_HANDLE 0x40001
#define ESCAPE_SUPPRESS 0x40002
#define ESCAPE_SUPPRESS_2 0x40030
#define ESCAPE_IS_SUPPRESSED 0x40003
#define ESCAPE_IS_SUPPRESSED_2 0x40031
#define ESCAPE_SETTING_EXPORT 10000
#define ESCAPE_SETTING_IMPORT 10001
#define ESCAPE_PERSONAL_INFO_IMPORT 10002
#define ESCAPE_DEFAULT_SETTING 10003
#define ESCAPE_ERROR_MESSAGE 10004
#define ESCAPE_PATH_BYTES 4096

// Loads the library of that name from the folder of `module`, serves QUERYESCSUPPORT and the
// escapes 10000 to 10004 through its exports, and frees it again. 0 when it does not load, an
// export is missing or a size condition is not met.
ULONG CallSprinstByEscape(HMODULE module, LPCWSTR libraryName, ULONG escape, ULONG inSize, const void* in,
                          ULONG outSize, void* out);

// The hooks are exports of the deliverable.
#define QXVPSRND_HOOK __attribute__((visibility("default")))

extern "C" {
QXVPSRND_HOOK BOOL OEMRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);
QXVPSRND_HOOK BOOL OEMCopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
QXVPSRND_HOOK BOOL OEMBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*, ROP4);
QXVPSRND_HOOK BOOL OEMStretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*,
                   POINTL*, ULONG);
QXVPSRND_HOOK BOOL OEMStretchBltROP(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*,
                      POINTL*, ULONG, BRUSHOBJ*, ROP4);
QXVPSRND_HOOK BOOL OEMPlgBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, POINTFIX*, RECTL*,
               POINTL*, ULONG);
QXVPSRND_HOOK BOOL OEMTransparentBlt(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG);
QXVPSRND_HOOK BOOL OEMAlphaBlend(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*);
QXVPSRND_HOOK BOOL OEMGradientFill(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, void*, ULONG, RECTL*, POINTL*, ULONG);
QXVPSRND_HOOK BOOL OEMTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX);
QXVPSRND_HOOK BOOL OEMStrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
QXVPSRND_HOOK BOOL OEMFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
QXVPSRND_HOOK BOOL OEMStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX,
                          FLONG);
QXVPSRND_HOOK BOOL OEMStartPage(SURFOBJ*);
QXVPSRND_HOOK BOOL OEMSendPage(SURFOBJ*);
QXVPSRND_HOOK ULONG OEMEscape(SURFOBJ*, ULONG, ULONG, void*, ULONG, void*);
QXVPSRND_HOOK BOOL OEMStartDoc(SURFOBJ*, LPWSTR, DWORD);
QXVPSRND_HOOK BOOL OEMEndDoc(SURFOBJ*, FLONG);
QXVPSRND_HOOK IFIMETRICS* OEMQueryFont(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*);
QXVPSRND_HOOK void* OEMQueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*);
QXVPSRND_HOOK LONG OEMQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, void*, ULONG);
QXVPSRND_HOOK BOOL OEMQueryAdvanceWidths(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, void*, ULONG);
QXVPSRND_HOOK ULONG OEMFontManagement(SURFOBJ*, FONTOBJ*, ULONG, ULONG, void*, ULONG, void*);
QXVPSRND_HOOK ULONG OEMGetGlyphMode(DHPDEV, FONTOBJ*);
QXVPSRND_HOOK HANDLE OEMIcmCreateColorTransform(DHPDEV, tagLOGCOLORSPACEW*, void*, ULONG, void*, ULONG, void*, ULONG, DWORD);
QXVPSRND_HOOK BOOL OEMIcmDeleteColorTransform(DHPDEV, HANDLE);
QXVPSRND_HOOK BOOL OEMQueryDeviceSupport(SURFOBJ*, XLATEOBJ*, XFORMOBJ*, ULONG, ULONG, void*, ULONG, void*);
}
