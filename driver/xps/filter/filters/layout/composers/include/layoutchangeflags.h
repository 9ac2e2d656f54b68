// The change flags of the layout filter: one word per output page or ticket, each bit asking for
// one keyword of the ticket to be written anew (or removed) from the output page's descriptor.
#pragma once

#include "wintypes.h"

enum LayoutChangeFlags : DWORD {
  kChangeMediaSize = 0x2,         // PageMediaSize
  kChangeOrientation = 0x4,       // PageOrientation and PageZVdmPaperOrientation
  kChangeMediaType = 0x8,         // PageMediaType
  kChangeInputBin = 0x10,         // PageInputBin
  kChangeOutputBin = 0x20,        // PageOutputBin
  kChangeBlankPage = 0x40,        // PageFilterInsertPageType "BlankPage"
  kChangeOneSided = 0x80,         // PageDuplex "OneSided" and PageZVdmDuplexType "Simplex"
  kChangeOutputPaperSize = 0x400,  // PageZVdmOutputPaperSize
  kChangeRemoveDuplex = 0x8000,   // PageDuplex and PageZVdmDuplexType removed
  kChangeJobDuplex = 0x20000,     // JobDuplexAllDocumentsContiguously
  kChangeDocumentDuplex = 0x40000,  // DocumentDuplex
};
