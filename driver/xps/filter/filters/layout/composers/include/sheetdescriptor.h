// The ticket-relevant description of one output page of the layout filter, and the page-level
// ticket writers its change flags call.
#pragma once

#include "layoutchangeflags.h"
#include "layoutsettings.h"
#include "pagesettings.h"
#include "papersizeinfo.h"
#include "printticketaccessor.h"

struct SheetDescriptor {
  PaperSizeInfo paper;        // the output paper
  LONG orientation = kPortrait;
  LONG bindingEdge = 0;       // PageZVdmBindingForFilter edge, 0..4
  LONG bindingKind = 0;       // 0 plain, 1 long edge, 2 short edge
  LONG portrait = 1;          // 1 when the orientation is Portrait
  MediaSizeOption mediaSize;  // made from the paper
  InputBinSelection inputTray;
  LONG jobDuplex = 0;         // 0 OneSided, 1 TwoSidedShortEdge, 2 TwoSidedLongEdge
  LONG documentDuplex = 0;
  LONG mediaType = 0;         // index of PageZVdmMediaType
  LONG outputTray = 0;        // index of PageZVdmOutputTray
};

// From the settings' output paper, orientation, binding, input tray, media type and output tray.
SheetDescriptor MakeSheetDescriptor(const LayoutSettings& settings);

// PageZVdmPaperOrientation (Devmode namespace): 0 "Landscape", 1 "Portrait"; E_INVALIDARG
// outside.
HRESULT WritePaperOrientation(CPrintTicketAccessor* accessor, LONG orientation);
// Remove every PageDuplex of the second private namespace, every PageZVdmDuplexType.
HRESULT RemovePageDuplex(CPrintTicketAccessor* accessor);
HRESULT RemoveDuplexType(CPrintTicketAccessor* accessor);

// Applies the page-level writers the flags ask for, in the order 0x4, 0x2, 0x8, 0x10, 0x20,
// 0x40, 0x400, 0x80, 0x8000, with the descriptor's values; the first failure ends it.
HRESULT ApplyPageChangeFlags(CPrintTicketAccessor* accessor, DWORD flags, const SheetDescriptor& descriptor);
