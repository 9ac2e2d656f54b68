// The drawing hooks: each hands the call to the core function saved in the per-device state,
// unless a private escape suppressed drawing; the page, document and escape hooks keep the
// counts, the document name and the escape handle.
#include "drawhooks.h"

#include <cstring>

#include "bindingrules.h"
#include "featurerecord.h"
#include "privatedevmode.h"
#include "winsync.h"

// Passes drawing, font, colour and document calls on to the core functions held in the per-device
// state, which is reached from the surface or from the device handle. EnableRenderingState has to
// fill that state before any hook can forward. OEMStartDoc then records the job and its N-up kind,
// OEMStartPage uses that kind to count faces and sheets, and OEMEndDoc saves the totals and resets
// the page counts for the next document. Drawing calls also obey the suppression flag that
// OEMEscape sets. The name list is sized by kCoreHookSlots, so a name and its slot must be added
// together.
const char* const kCoreHookNames[kCoreHookSlots] = {
    "DrvRealizeBrush",     "DrvCopyBits",           "DrvBitBlt",          "DrvStretchBlt",
    "DrvStretchBltROP",    "DrvPlgBlt",             "DrvTransparentBlt",  "DrvAlphaBlend",
    "DrvGradientFill",     "DrvTextOut",            "DrvStrokePath",      "DrvFillPath",
    "DrvStrokeAndFillPath", "DrvStartPage",         "DrvSendPage",        "DrvEscape",
    "DrvStartDoc",         "DrvEndDoc",             "DrvQueryFont",       "DrvQueryFontTree",
    "DrvQueryFontData",    "DrvQueryAdvanceWidths", "DrvFontManagement",  "DrvGetGlyphMode",
    "DrvIcmCreateColorTransform", "DrvIcmDeleteColorTransform", "DrvQueryDeviceSupport"};

namespace {

// The size includes the terminator, which is why 199 characters remain for the name.
constexpr size_t kDocumentNameChars = 200;
// Zeroed memory would read as a null handle, so this value is stored explicitly; OEMEndDoc treats
// both as nothing to close.
const HANDLE kNoHandle = reinterpret_cast<HANDLE>(-1);

// The lookups below accept null at each step, so a surface without a device ends as a null state
// and the hook returns its failure value.
PDEVOBJ DevOf(SURFOBJ* surface) { return surface ? static_cast<PDEVOBJ>(surface->dhpdev) : nullptr; }
OemPdev* PdevOf(PDEVOBJ devobj) { return devobj ? static_cast<OemPdev*>(devobj->pdevOEM) : nullptr; }
OemPdev* PdevOf(SURFOBJ* surface) { return PdevOf(DevOf(surface)); }

template <typename F>
F Core(OemPdev* pdev, CoreHookSlot slot) {
  // Nothing checks that F fits the slot: a mismatched pair compiles and then calls the core with
  // the wrong signature. An empty slot yields null, which the macros turn into the failure value.
  return pdev ? reinterpret_cast<F>(pdev->hooks[slot]) : nullptr;
}

bool Suppressed(OemPdev* pdev) { return pdev && pdev->suppressDrawing; }

// A drawing call: TRUE without drawing while suppressed, else the core's answer (FALSE without a
// saved core function).
#define DRAWING_HOOK(slot, type, surface, ...)                   \
  OemPdev* pdev = PdevOf(surface);                               \
  if (Suppressed(pdev)) return TRUE;                             \
  type core = Core<type>(pdev, slot);                            \
  return core ? core(__VA_ARGS__) : FALSE;

// Unlike DRAWING_HOOK this does not look at suppressDrawing, so page, document, font and colour
// calls still reach the core while drawing is suppressed. It declares core and returns, so it must
// be the last statement of a function.
#define FORWARD(slot, type, pdev, fail, ...) \
  type core = Core<type>(pdev, slot);        \
  return core ? core(__VA_ARGS__) : fail;

const DocDMode* DocOf(PDEVOBJ devobj) { return devobj ? static_cast<const DocDMode*>(devobj->pOEMDM) : nullptr; }

// Whether the end of the document closes the escape handle: the overlay creation of the model's
// first dialog kind, or an overlay switch of the second that writes a form.
bool OverlayClosesHandle(const DocDMode* doc) {
  // Without a model record or a document the answer is false, which leaves a stored handle open.
  const FeatureRecord* record = Render().record;
  if (!record || !doc) return false;
  if (record->Overlay_DlgType == 1) return doc->bCreateForm != 0;
  if (record->Overlay_DlgType == 2)
    return doc->nOverlay_Switch_op == OVERLAY_HOST_CREATE || doc->nOverlay_Switch_op == OVERLAY_HOST_CREATE_SHARE;
  return false;
}

}  // namespace

void EnableRenderingState(OemPdev* pdev, void* const core[kCoreHookSlots]) {
  if (!pdev) return;
  // Clearing comes first because it also wipes the hook table, the counts and the suppression
  // flag. Called on a state already in use, it would lose the page counts and any stored escape
  // handle.
  std::memset(pdev, 0, sizeof(OemPdev));
  // A null core array is allowed and leaves all slots empty, so the forwarding hooks then report
  // failure.
  for (int i = 0; i < kCoreHookSlots; ++i) pdev->hooks[i] = core ? core[i] : nullptr;
  pdev->escapeHandle = kNoHandle;
}

extern "C" {

// Answers TRUE without asking the core, so the saved brush function is not called from here.
BOOL OEMRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) { return TRUE; }

BOOL OEMCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect, POINTL* point) {
  // The surface is named twice: first to find the per-device state, then as the core's first
  // argument. The destination serves for the lookup because the source may be a bitmap that does
  // not belong to this device.
  DRAWING_HOOK(kDrvCopyBits, PFN_DrvCopyBits, dst, dst, src, clip, xlate, rect, point)
}

BOOL OEMBitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect, POINTL* srcPoint,
               POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop) {
  DRAWING_HOOK(kDrvBitBlt, PFN_DrvBitBlt, trg, trg, src, mask, clip, xlate, rect, srcPoint, maskPoint, brush,
               brushOrigin, rop)
}

BOOL OEMStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* ca,
                   POINTL* origin, RECTL* dstRect, RECTL* srcRect, POINTL* maskPoint, ULONG mode) {
  DRAWING_HOOK(kDrvStretchBlt, PFN_DrvStretchBlt, dst, dst, src, mask, clip, xlate, ca, origin, dstRect, srcRect,
               maskPoint, mode)
}

BOOL OEMStretchBltROP(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* ca,
                      POINTL* origin, RECTL* dstRect, RECTL* srcRect, POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush,
                      ROP4 rop) {
  DRAWING_HOOK(kDrvStretchBltROP, PFN_DrvStretchBltROP, dst, dst, src, mask, clip, xlate, ca, origin, dstRect,
               srcRect, maskPoint, mode, brush, rop)
}

BOOL OEMPlgBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* ca,
               POINTL* origin, POINTFIX* points, RECTL* rect, POINTL* maskPoint, ULONG mode) {
  DRAWING_HOOK(kDrvPlgBlt, PFN_DrvPlgBlt, trg, trg, src, mask, clip, xlate, ca, origin, points, rect, maskPoint, mode)
}

BOOL OEMTransparentBlt(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, RECTL* srcRect,
                       ULONG colour, ULONG reserved) {
  DRAWING_HOOK(kDrvTransparentBlt, PFN_DrvTransparentBlt, dst, dst, src, clip, xlate, dstRect, srcRect, colour,
               reserved)
}

BOOL OEMAlphaBlend(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, RECTL* srcRect,
                   BLENDOBJ* blend) {
  DRAWING_HOOK(kDrvAlphaBlend, PFN_DrvAlphaBlend, dst, dst, src, clip, xlate, dstRect, srcRect, blend)
}

BOOL OEMGradientFill(SURFOBJ* surface, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices, ULONG count, void* mesh,
                     ULONG meshCount, RECTL* bounds, POINTL* dither, ULONG mode) {
  DRAWING_HOOK(kDrvGradientFill, PFN_DrvGradientFill, surface, surface, clip, xlate, vertices, count, mesh, meshCount,
               bounds, dither, mode)
}

BOOL OEMTextOut(SURFOBJ* surface, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                BRUSHOBJ* fore, BRUSHOBJ* back, POINTL* origin, MIX mix) {
  DRAWING_HOOK(kDrvTextOut, PFN_DrvTextOut, surface, surface, str, font, clip, extra, opaque, fore, back, origin, mix)
}

BOOL OEMStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush, POINTL* origin,
                   LINEATTRS* line, MIX mix) {
  DRAWING_HOOK(kDrvStrokePath, PFN_DrvStrokePath, surface, surface, path, clip, xform, brush, origin, line, mix)
}

BOOL OEMFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* origin, MIX mix,
                 FLONG options) {
  DRAWING_HOOK(kDrvFillPath, PFN_DrvFillPath, surface, surface, path, clip, brush, origin, mix, options)
}

BOOL OEMStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* stroke,
                          LINEATTRS* line, BRUSHOBJ* fill, POINTL* origin, MIX mix, FLONG options) {
  DRAWING_HOOK(kDrvStrokeAndFillPath, PFN_DrvStrokeAndFillPath, surface, surface, path, clip, xform, stroke, line,
               fill, origin, mix, options)
}

BOOL OEMStartPage(SURFOBJ* surface) {
  PDEVOBJ devobj = DevOf(surface);
  OemPdev* pdev = PdevOf(devobj);
  if (pdev) {
    ++pdev->documentPages;
    ++pdev->pageCounter;
    ++pdev->pageTotal;
    // The counter is raised before this test, so 1 means the first page since the document began;
    // OEMEndDoc sets it back to 0.
    if (pdev->pageCounter == 1 && devobj->pPublicDM) pdev->firstPageOrientation = devobj->pPublicDM->dmOrientation;
    // The kind is the one fixed at the start of the document, 0 when N-up is off. The helper's
    // answer must not be 0, since the next line divides by it.
    const LONG perSheet = GetNupPagesPerSheet(pdev->nupKind);
    // With four pages per sheet, pages 1, 5 and 9 open a new face, because 0, 4 and 8 divide
    // evenly by 4.
    const bool newFace = (pdev->pageCounter - 1) % perSheet == 0;
    const DocDMode* doc = DocOf(devobj);
    if (doc && doc->nDuplex == DUPLEX_ONE_SIDED) {
      // One-sided output has only fronts, so the flag stays 1 and each new face is also a new
      // sheet.
      pdev->frontBackFlag = 1;
      if (newFace) {
        ++pdev->faceCount;
        ++pdev->sheetCount;
      }
    } else if (newFace) {
      ++pdev->faceCount;
      // The flag flips with each face and a sheet is counted only when it turns to front. Starting
      // from 0 with four pages per face, page 1 gives front and sheet 1, page 5 gives back on the
      // same sheet, and page 9 gives front and sheet 2. A missing document setting takes this path
      // too.
      pdev->frontBackFlag = !pdev->frontBackFlag;
      if (pdev->frontBackFlag) ++pdev->sheetCount;
    }
  }
  // The counts are updated before the core runs, so they already include this page during the call
  // and stay raised if the core fails.
  FORWARD(kDrvStartPage, PFN_DrvStartPage, pdev, FALSE, surface)
}

BOOL OEMSendPage(SURFOBJ* surface) {
  OemPdev* pdev = PdevOf(surface);
  FORWARD(kDrvSendPage, PFN_DrvSendPage, pdev, FALSE, surface)
}

BOOL OEMStartDoc(SURFOBJ* surface, LPWSTR name, DWORD jobId) {
  PDEVOBJ devobj = DevOf(surface);
  OemPdev* pdev = PdevOf(devobj);
  // A second start before the end of the document keeps the first job's number, name and N-up
  // kind, but is still forwarded.
  if (pdev && !pdev->documentStarted) {
    pdev->documentStarted = 1;
    pdev->jobId = (LONG)jobId;
    // At most 199 characters, cut at the first line feed; a missing name is "null".
    WCHAR stored[kDocumentNameChars] = {};
    const WCHAR* source = name ? name : u"null";
    size_t n = 0;
    while (n < kDocumentNameChars - 1 && source[n] && source[n] != u'\n') ++n;
    // The buffer was zeroed and n is at most 199, so the copy stays terminated. Copying the whole
    // buffer afterwards also wipes what a longer earlier name left behind.
    std::memcpy(stored, source, n * sizeof(WCHAR));
    std::memcpy(pdev->documentName, stored, sizeof stored);
    const DocDMode* doc = DocOf(devobj);
    // Stored once so that all pages of the document are counted with the same layout.
    pdev->nupKind = doc && doc->bNup ? doc->nNup : 0;
  }
  FORWARD(kDrvStartDoc, PFN_DrvStartDoc, pdev, FALSE, surface, name, jobId)
}

BOOL OEMEndDoc(SURFOBJ* surface, FLONG flags) {
  PDEVOBJ devobj = DevOf(surface);
  OemPdev* pdev = PdevOf(devobj);
  BOOL result = FALSE;
  if (pdev) {
    // The totals are saved before they are cleared; swapping the two steps would record 0 pages.
    pdev->lastDocumentPages = pdev->documentPages;
    pdev->lastPageTotal = pdev->pageTotal;
    pdev->documentPages = 0;
    pdev->pageTotal = 0;
    pdev->documentStarted = 0;
    pdev->pageCounter = 0;
    // The core runs after the counts are reset but before the handle is closed, so the handle is
    // still open during this call.
    if (auto core = Core<PFN_DrvEndDoc>(pdev, kDrvEndDoc)) result = core(surface, flags);
    // Only the handle the escape stored is closed, and only once.
    if (pdev->escapeHandle && pdev->escapeHandle != kNoHandle && OverlayClosesHandle(DocOf(devobj))) {
      CloseHandle(pdev->escapeHandle);
      // Forgetting the value matters because the system may reuse a closed handle's number, and a
      // later end of document would then close something else.
      pdev->escapeHandle = kNoHandle;
    }
  }
  return result;
}

IFIMETRICS* OEMQueryFont(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG_PTR* id) {
  // Font and colour hooks receive the device handle directly; it is the same PDEVOBJ that DevOf
  // takes from a surface.
  OemPdev* pdev = PdevOf(static_cast<PDEVOBJ>(dhpdev));
  FORWARD(kDrvQueryFont, PFN_DrvQueryFont, pdev, nullptr, dhpdev, file, face, id)
}

void* OEMQueryFontTree(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id) {
  OemPdev* pdev = PdevOf(static_cast<PDEVOBJ>(dhpdev));
  FORWARD(kDrvQueryFontTree, PFN_DrvQueryFontTree, pdev, nullptr, dhpdev, file, face, mode, id)
}

LONG OEMQueryFontData(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data, void* buffer,
                      ULONG size) {
  OemPdev* pdev = PdevOf(static_cast<PDEVOBJ>(dhpdev));
  // Failure is -1 here because this call answers a size, for which 0 can be a proper result.
  FORWARD(kDrvQueryFontData, PFN_DrvQueryFontData, pdev, -1, dhpdev, font, mode, glyph, data, buffer, size)
}

BOOL OEMQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, void* widths, ULONG count) {
  OemPdev* pdev = PdevOf(static_cast<PDEVOBJ>(dhpdev));
  FORWARD(kDrvQueryAdvanceWidths, PFN_DrvQueryAdvanceWidths, pdev, FALSE, dhpdev, font, mode, glyphs, widths, count)
}

ULONG OEMFontManagement(SURFOBJ* surface, FONTOBJ* font, ULONG mode, ULONG inSize, void* in, ULONG outSize,
                        void* out) {
  OemPdev* pdev = PdevOf(surface);
  FORWARD(kDrvFontManagement, PFN_DrvFontManagement, pdev, 0, surface, font, mode, inSize, in, outSize, out)
}

ULONG OEMGetGlyphMode(DHPDEV dhpdev, FONTOBJ* font) {
  OemPdev* pdev = PdevOf(static_cast<PDEVOBJ>(dhpdev));
  FORWARD(kDrvGetGlyphMode, PFN_DrvGetGlyphMode, pdev, 0, dhpdev, font)
}

HANDLE OEMIcmCreateColorTransform(DHPDEV dhpdev, tagLOGCOLORSPACEW* space, void* source, ULONG sourceSize, void* dest,
                                  ULONG destSize, void* target, ULONG targetSize, DWORD reserved) {
  OemPdev* pdev = PdevOf(static_cast<PDEVOBJ>(dhpdev));
  // The result is a handle, so null stands for failure, as in the two font hooks that return
  // pointers.
  FORWARD(kDrvIcmCreateColorTransform, PFN_DrvIcmCreateColorTransform, pdev, nullptr, dhpdev, space, source,
          sourceSize, dest, destSize, target, targetSize, reserved)
}

BOOL OEMIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE transform) {
  OemPdev* pdev = PdevOf(static_cast<PDEVOBJ>(dhpdev));
  FORWARD(kDrvIcmDeleteColorTransform, PFN_DrvIcmDeleteColorTransform, pdev, FALSE, dhpdev, transform)
}

BOOL OEMQueryDeviceSupport(SURFOBJ* surface, XLATEOBJ* xlate, XFORMOBJ* xform, ULONG type, ULONG inSize, void* in,
                           ULONG outSize, void* out) {
  OemPdev* pdev = PdevOf(surface);
  FORWARD(kDrvQueryDeviceSupport, PFN_DrvQueryDeviceSupport, pdev, FALSE, surface, xlate, xform, type, inSize, in,
          outSize, out)
}

}  // extern "C"
