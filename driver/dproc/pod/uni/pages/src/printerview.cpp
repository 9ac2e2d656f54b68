// The printer-view request: which paper source, output bin, insert trays and folding the
// printer picture shows for the document's settings.
#include "printerview.h"

#include <cstring>

#include "optionrows.h"

namespace {

// The two codes of each output-bin flag, in the request's order.
constexpr int16_t kOutputBins[13][2] = {{258, 259}, {260, 271}, {261, 272}, {262, 274}, {263, 276},
                                        {264, 273}, {265, 275}, {266, 277}, {267, 278}, {268, 279},
                                        {269, 280}, {270, 281}, {282, 282}};

// Sets the flag of a folding mode in the request. The request is packed: its flags are written
// as members, never through a pointer, which would not know they may stand unaligned.
void MarkFolding(PrinterViewRequest* r, int mode) {
  if (mode >= 3 && mode <= 6) r->foldingMode3To6[mode - 3] = 1;
  else if (mode == 15) r->foldingMode15_13_14[0] = 1;
  else if (mode == 13 || mode == 14) r->foldingMode15_13_14[mode - 12] = 1;
  else if (mode == 1 || mode == 2) r->foldingMode1_2[mode - 1] = 1;
  else if (mode >= 7 && mode <= 12) r->foldingMode7To12[mode - 7] = 1;
}

void MarkInsertTray(PrinterViewRequest* r, BOOL on, int tray) {
  if (on && tray >= 1001 && tray <= 1005) r->insertTray[tray - 1001] = 1;
}

// A field's value, or the override the page holds for it while its change awaits the
// constraint check (the slot's value read at the field's own width).
template <typename T>
LONG Shown(const SheetUiState* ui, PrinterViewOverride slot, T field) {
  if (!ui || !ui->view.printerViewOverrides[slot].bSet) return static_cast<LONG>(field);
  T value{};
  std::memcpy(&value, ui->view.printerViewOverrides[slot].value, sizeof value < 4 ? sizeof value : 4);
  return static_cast<LONG>(value);
}

}  // namespace

void SetPrinterViewOverride(const PageContext* context, PrinterViewOverride slot, BOOL set, LONG value) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui || slot < 0 || slot >= PRINTER_VIEW_OVERRIDE_COUNT) return;
  PrinterViewOverrideSlot& s = ui->view.printerViewOverrides[slot];
  std::memset(&s, 0, sizeof s);
  if (!set) return;
  s.bSet = 1;
  std::memcpy(s.value, &value, sizeof s.value);  // little-endian: the field reads its own width
}

void BuildPrinterViewRequest(const PageContext* context, const FeatureRecord* record, const DeviceOptionRow* options,
                             BOOL documentSettings, PrinterViewRequest* request) {
  if (!request) return;
  std::memset(request, 0, sizeof *request);
  request->bDocumentSettings = documentSettings ? 1 : 0;
  request->pDeviceOptions = options;
  request->pDevOption = GetDevOption(context);
  const DocDMode* doc = documentSettings ? GetDocDMode(context) : nullptr;
  if (!doc) return;
  const SheetUiState* ui = GetSheetUiState(context);
  const LONG source = Shown(ui, PRINTER_VIEW_OVERRIDE_SOURCE, doc->nDefaultSource);
  if (record && record->InTrayList)
    for (const OptionRowS256* row = record->InTrayList; row->head.key[0]; ++row)
      if (row->head.value == source) {
        std::memcpy(request->szPaperSourceKey, row->head.key, sizeof request->szPaperSourceKey);
        request->szPaperSourceKey[31] = 0;
        break;
      }
  const LONG bin = Shown(ui, PRINTER_VIEW_OVERRIDE_OUT_BIN, doc->nOutBin);
  for (int i = 0; i < 13; ++i)
    if (bin == kOutputBins[i][0] || bin == kOutputBins[i][1]) request->outputBin[i] = 1;
  request->bCenterStapleFold = Shown(ui, PRINTER_VIEW_OVERRIDE_CENTER_STAPLE_FOLD, doc->bCenterStapleFold) ? 1 : 0;
  MarkInsertTray(request, Shown(ui, PRINTER_VIEW_OVERRIDE_FRONT_COVER, doc->CoverMFP_bPIFCover),
                 Shown(ui, PRINTER_VIEW_OVERRIDE_FRONT_COVER_TRAY, doc->CoverMFP_nPIFCoverTray));
  MarkInsertTray(request, Shown(ui, PRINTER_VIEW_OVERRIDE_BACK_COVER, doc->CoverMFP_bPIBCover),
                 Shown(ui, PRINTER_VIEW_OVERRIDE_BACK_COVER_TRAY, doc->CoverMFP_nPIBCoverTray));
  request->bTrim = doc->bTrim ? 1 : 0;
  const LONG folding = Shown(ui, PRINTER_VIEW_OVERRIDE_FOLDING_ON, doc->bFolding);
  request->bFolding = folding ? 1 : 0;
  if (folding) MarkFolding(request, Shown(ui, PRINTER_VIEW_OVERRIDE_FOLDING_MODE, doc->nFoldingMode));
}
