// The store exports other libraries bind by name: the registration of the built-in watermarks at
// printer initialisation and the form check of the document event.
#include "attach.h"
#include "exportdecl.h"
#include "featurerecord.h"
#include "formstore.h"
#include "messageboxes.h"
#include "watermarkstore.h"
#include "winnls.h"
#include "winspool.h"
#include "winuser.h"

// Opens the printer with full access, since RegisterDefaultWatermarks writes printer data through
// the handle. The result is that of ClosePrinter; the number of registered watermarks is not
// passed on.
QXVUIPRC_EXPORT BOOL Prc_RegDefWMarkW(LPCWSTR printerName) {
  if (!printerName) return FALSE;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &defaults)) return FALSE;
  RegisterDefaultWatermarks(printer);
  return ClosePrinter(printer);
}

// Converts the name from the ANSI code page and leaves the work to Prc_RegDefWMarkW.
QXVUIPRC_EXPORT BOOL Prc_RegDefWMarkA(LPCSTR printerName) {
  if (!printerName) return FALSE;
  WCHAR wide[MAX_PATH] = {};
  // A name that does not fit is refused rather than cut into another printer's name.
  if (!MultiByteToWideChar(CP_ACP, 0, printerName, -1, wide, MAX_PATH)) return FALSE;
  return Prc_RegDefWMarkW(wide);
}

namespace {

// Only an Overlay_Shared of exactly 1 leads to a check. Dialog type 1 then goes by bOverlay and
// type 2 by the switch; other types need none.
bool NeedsCheck(const FeatureRecord* record, const DocDMode* block) {
  if (!record || record->Overlay_Shared != 1) return false;
  return (record->Overlay_DlgType == 1 && block->bOverlay) ||
         (record->Overlay_DlgType == 2 && block->nOverlay_Switch_op == OVERLAY_HOST_PRINT);
}

bool FormsUsable(HANDLE printer, const DocDMode* block, const DevOption* devOption) {
  LONG first = block->nFormListPos, second = block->nFormListPos2p;
  // The second position counts only with bEnable2p set and a different form: positions 3 and 3 are
  // checked once, 3 and 5 both.
  bool both = block->bEnable2p && second != first;
  // Shared forms are turned down here by position, before a form file is looked at.
  if (!devOption->nOverlayShared) {
    if (IsSharedFormPosition(printer, first)) return false;
    if (both && IsSharedFormPosition(printer, second)) return false;
  }
  if (!CheckFormFileAt(block, devOption, printer, first)) return false;
  if (both && !CheckFormFileAt(block, devOption, printer, second)) return false;
  return true;
}

}  // namespace

int CheckFormFileFor(const FeatureRecord* record, HANDLE printer, const DocDMode* block, const DevOption* devOption) {
  // The null tests must come first, because NeedsCheck reads block without testing it. Nothing to
  // check counts as usable.
  if (!block || !devOption || !NeedsCheck(record, block)) return 1;
  return FormsUsable(printer, block, devOption) ? 1 : 0;
}

QXVUIPRC_EXPORT int CheckFormFile(HANDLE printer, const DocDMode* block, const DevOption* devOption) {
  if (CheckFormFileFor(GetFeatureRecord(), printer, block, devOption)) return 1;
  ShowTableMessageBox(GetActiveWindow(), 8, 442, 443, MB_ICONINFORMATION, 0, 0);
  return 0;
}
