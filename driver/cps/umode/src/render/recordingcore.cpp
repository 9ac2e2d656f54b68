// A core that records every call by name: what the hooks hand on, for the host tool and the tests.
#include "drawhooks.h"

namespace {

// Builds a table of function pointers that log their slot's name and report success without doing
// any work. A call through a pointer of RecordingCoreTable lands in the Record instance for that
// slot, which appends to the one process-wide list. RecordedCoreCalls returns that same list by
// reference, so names stay in call order until its user clears them.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

template <int Slot, typename R, typename... A>
R Record(A...) {
  Calls().push_back(kCoreHookNames[Slot]);
  // 1 is non-zero whatever the slot's result type, so a caller testing for failure goes on.
  return (R)1;
}

// The argument is an empty function pointer, there only so that R and A are deduced from its type.
template <int Slot, typename R, typename... A>
void* Entry(R (*)(A...)) {
  R (*fn)(A...) = &Record<Slot, R, A...>;
  return reinterpret_cast<void*>(fn);
}

}  // namespace

std::vector<std::string>& RecordedCoreCalls() { return Calls(); }

void* const* RecordingCoreTable() {
  // The position comes from this list but the logged name from the slot number, so entries must
  // stand in slot order.
  static void* const table[kCoreHookSlots] = {
      Entry<kDrvRealizeBrush>(PFN_DrvRealizeBrush{}),
      Entry<kDrvCopyBits>(PFN_DrvCopyBits{}),
      Entry<kDrvBitBlt>(PFN_DrvBitBlt{}),
      Entry<kDrvStretchBlt>(PFN_DrvStretchBlt{}),
      Entry<kDrvStretchBltROP>(PFN_DrvStretchBltROP{}),
      Entry<kDrvPlgBlt>(PFN_DrvPlgBlt{}),
      Entry<kDrvTransparentBlt>(PFN_DrvTransparentBlt{}),
      Entry<kDrvAlphaBlend>(PFN_DrvAlphaBlend{}),
      Entry<kDrvGradientFill>(PFN_DrvGradientFill{}),
      Entry<kDrvTextOut>(PFN_DrvTextOut{}),
      Entry<kDrvStrokePath>(PFN_DrvStrokePath{}),
      Entry<kDrvFillPath>(PFN_DrvFillPath{}),
      Entry<kDrvStrokeAndFillPath>(PFN_DrvStrokeAndFillPath{}),
      Entry<kDrvStartPage>(PFN_DrvStartPage{}),
      Entry<kDrvSendPage>(PFN_DrvSendPage{}),
      Entry<kDrvEscape>(PFN_DrvEscape{}),
      Entry<kDrvStartDoc>(PFN_DrvStartDoc{}),
      Entry<kDrvEndDoc>(PFN_DrvEndDoc{}),
      Entry<kDrvQueryFont>(PFN_DrvQueryFont{}),
      Entry<kDrvQueryFontTree>(PFN_DrvQueryFontTree{}),
      Entry<kDrvQueryFontData>(PFN_DrvQueryFontData{}),
      Entry<kDrvQueryAdvanceWidths>(PFN_DrvQueryAdvanceWidths{}),
      Entry<kDrvFontManagement>(PFN_DrvFontManagement{}),
      Entry<kDrvGetGlyphMode>(PFN_DrvGetGlyphMode{}),
      Entry<kDrvIcmCreateColorTransform>(PFN_DrvIcmCreateColorTransform{}),
      Entry<kDrvIcmDeleteColorTransform>(PFN_DrvIcmDeleteColorTransform{}),
      Entry<kDrvQueryDeviceSupport>(PFN_DrvQueryDeviceSupport{}),
  };
  return table;
}
