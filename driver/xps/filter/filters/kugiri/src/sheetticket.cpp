/*
 * Works out the print ticket values of a separator sheet and writes them to a ticket.
 * MakeSheetTicketValues fills the values and sets a mask bit for each one that applies, and
 * WriteSheetTicket writes just those whose bit is set. A setting without its bit is therefore left
 * in the ticket as it was.
 */
#include "pagesettings.h"
#include "separatorsheet.h"
#include "xdexception.h"

HRESULT MakeSheetTicketValues(CPrintTicketAccessor* pageTicket, const SeparatorPageSettings& settings, LONG collate,
                              LONG duplexKind, SeparatorSheetTicket* values) {
  if (!pageTicket || !values) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    PaperSizePair pair;
    LONG outputBin = 0;
    HRESULT hr = ReadPaperSizes(pageTicket, &pair);
    if (SUCCEEDED(hr)) hr = ReadPageOutputBin(pageTicket, &outputBin);
    if (FAILED(hr)) return hr;
    // Filled locally and moved out at the end, so a failed read leaves the caller's values
    // unchanged.
    SeparatorSheetTicket v;
    v.inputBin = MakeInputBinSelection(settings.tray.trayIndex, settings.tray.optionKind, settings.tray.deviceName.Get());
    v.mediaSize = MakeMediaSizeOptionFromPair(pair, 1);
    v.outputBin = outputBin;
    v.mask = kSheetInputBin | kSheetMediaSize | kSheetOutputBin;
    // Uncollated copies print the trailer once, after all of them.
    if (settings.type == kSeparatorCopyTrailer && collate == 0) {
      v.copies = 1;
      v.mask |= kSheetCopies;
    }
    v.insertType = 0;  // "SeparatorPage"
    v.orientation = 1;  // "Portrait"
    v.mask |= kSheetInsertType | kSheetOrientation;
    // A simplex job needs no duplex values. On other jobs the sheet is forced to one side.
    if (duplexKind != kDuplexKindSimplex) {
      v.pageDuplex = 0;  // "OneSided"
      v.duplexType = 0;  // "Simplex"
      v.mask |= kSheetPageDuplex | kSheetDuplexType;
    }
    *values = std::move(v);
    return S_OK;
  });
}

// The first failing write stops the rest, and what was written before it stays in the ticket.
HRESULT WriteSheetTicket(CPrintTicketAccessor* a, const SeparatorSheetTicket& v) {
  if (!a) return E_POINTER;
  HRESULT hr = S_OK;
  if (SUCCEEDED(hr) && (v.mask & kSheetPageDuplex)) hr = WritePageDuplex(a, v.pageDuplex);
  if (SUCCEEDED(hr) && (v.mask & kSheetDuplexType)) hr = WriteDuplexType(a, v.duplexType);
  if (SUCCEEDED(hr) && (v.mask & kSheetCopies)) hr = WritePageCopies(a, v.copies);
  if (SUCCEEDED(hr) && (v.mask & kSheetOrientation)) hr = WritePageOrientation(a, v.orientation);
  if (SUCCEEDED(hr) && (v.mask & kSheetInsertType)) hr = WriteInsertPageType(a, v.insertType);
  if (SUCCEEDED(hr) && (v.mask & kSheetInputBin)) hr = WriteInputBin(a, &v.inputBin);
  if (SUCCEEDED(hr) && (v.mask & kSheetOutputBin)) hr = WritePageOutputBin(a, v.outputBin);
  // MakeSheetTicketValues sets no media type bit, so its sheets keep the media type already in the
  // ticket.
  if (SUCCEEDED(hr) && (v.mask & kSheetMediaType)) hr = WritePageMediaType(a, v.mediaType);
  if (SUCCEEDED(hr) && (v.mask & kSheetMediaSize)) hr = WritePageMediaSize(a, &v.mediaSize);
  return hr;
}
