/*
 * Puts a poster or booklet setting in the sheet's private block back to the built-in default when
 * it cannot be printed. Both resets share one test, which asks the printer and, after NT 4.0, the
 * core's option items. They edit the block in place and return 1 only when they replaced a
 * setting.
 */
#include "layoutresets.h"

#include <vector>

#include "osversionclass.h"
#include "pagecontext.h"
#include "sheetcorerecords.h"
#include "winspool.h"

namespace {

constexpr ULONG_PTR kLayoutItemName = 419;

const sheetcore::CUIPParam* CommonParam(const SheetDataDocument* sheet) {
  return sheet ? reinterpret_cast<const sheetcore::CUIPParam*>(sheet->pOemCUIPParam) : nullptr;
}
const sheetcore::UIPSParam* SheetParam(const SheetDataDocument* sheet) {
  return sheet ? reinterpret_cast<const sheetcore::UIPSParam*>(sheet->pOemUIPSParam) : nullptr;
}

// The printer takes raw data only, or the core's item 419 forbids the layout (the item is not
// consulted on NT 4.0 and older).
bool CannotPrintLayout(const SheetDataDocument* sheet) {
  // Without a sheet parameter the printer counts as not raw-only.
  const sheetcore::UIPSParam* param = SheetParam(sheet);
  const int raw = param ? IsPrinterRawOnly(param->hPrinter) : 0;
  const int allowed = GetOSVersionClass() <= 0 ? 1 : IsCoreOptItem419NotOne(sheet);
  return raw == 1 || allowed == 0;
}

bool IsPosterLayout(LONG nup) { return nup == 7 || nup == 8 || nup == 9; }
bool IsBooklet(LONG duplex) { return duplex == 3 || duplex == 4; }

}  // namespace

int IsCoreOptItem419NotOne(const SheetDataDocument* sheet) {
  const sheetcore::CUIPParam* common = CommonParam(sheet);
  if (!common || !common->pDrvOptItems) return 1;
  for (DWORD i = 0; i < common->cDrvOptItems; ++i) {
    const sheetcore::OptItem& item = common->pDrvOptItems[i];
    // pName may hold a resource id instead of a string pointer, so it is compared as a number and
    // never read as text. The first match decides.
    if (reinterpret_cast<ULONG_PTR>(item.pName) == kLayoutItemName) return item.Sel == 1 ? 0 : 1;
  }
  return 1;
}

int ResetPosterIfUnavailable(SheetDataDocument* sheet, const FeatureRecord* record) {
  DocDMode* dm = GetSheetParamOEMDM(sheet);
  if (!dm || !IsPosterLayout(dm->nNup)) return 0;
  // A missing record counts as a model without posters, so nNup 9 is reset then without asking the
  // printer.
  if (record && record->Poster != 0 && !CannotPrintLayout(sheet)) return 0;
  dm->nNup = DefaultDocDMode().nNup;
  return 1;
}

int ResetBookletIfUnavailable(SheetDataDocument* sheet, const FeatureRecord* record) {
  DocDMode* dm = GetSheetParamOEMDM(sheet);
  // Unlike posters, a missing record or a switch at 0 leaves the booklet alone.
  if (!record || record->BookletPrint == 0 || !dm) return 0;
  if (!IsBooklet(dm->nDuplex) || !CannotPrintLayout(sheet)) return 0;
  dm->nDuplex = DefaultDocDMode().nDuplex;
  const sheetcore::CUIPParam* common = CommonParam(sheet);
  // Tests the value just assigned; with any other default the public dmDuplex stays as it was.
  if (dm->nDuplex == DUPLEX_ONE_SIDED && common && common->pPublicDM) common->pPublicDM->dmDuplex = DMDUP_SIMPLEX;
  return 1;
}
