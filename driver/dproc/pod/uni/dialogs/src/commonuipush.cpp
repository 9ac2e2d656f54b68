// After a constraint run the driver core's own items (form, orientation, media, source, copies,
// duplex, colour matching, fonts, quality) and the public device mode follow the private
// settings, so that the core's pages and the job's public fields show what the run decided.
#include "commonuipush.h"

#include "bindingrules.h"
#include "coreoptitems.h"
#include "dialogmodel.h"
#include "duplexrules.h"
#include "publicmerge.h"
#include "sheetpaperlist.h"
#include "winnls.h"
#include "winuser.h"

namespace {

// The core's published item identifiers.
constexpr BYTE kPubOrientation = 1;
constexpr BYTE kPubCopiesCollate = 3;
constexpr BYTE kPubDefaultSource = 4;
constexpr BYTE kPubPrintQuality = 5;
constexpr BYTE kPubDuplex = 7;
constexpr BYTE kPubTrueTypeOption = 8;
constexpr BYTE kPubFormName = 9;
constexpr BYTE kPubIcmMethod = 10;
constexpr BYTE kPubIcmIntent = 11;
constexpr BYTE kPubMediaType = 12;
constexpr BYTE kPubNup = 16;

// The core's one-page N-up parameter and the plug-in's N-up item of Windows NT 4.0, by their
// string ids.
constexpr UINT kOnePageNupString = 64865;
constexpr UINT kNt4NupItemString = 464;
constexpr LONG kLastCoreNupCode = 5;  // 16 pages per sheet: the core's list ends there

// The core's duplex parameters, by their string ids.
constexpr UINT kNoDuplexString = 9015;
constexpr UINT kLongEdgeString = 9016;
constexpr UINT kShortEdgeString = 9017;

constexpr DWORD kDmDuplex = 0x1000;
constexpr LONG kUserPaperCode = 256;

template <typename Row>
LPCWSTR NameOfCode(const Row* rows, LONG code) {
  for (LONG i = 0; rows && rows[i].head.key[0]; ++i)
    if (rows[i].head.value == code) return rows[i].name;
  return nullptr;
}

LPCWSTR SheetPaperName(const PageContext* context, LONG code) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui || !ui->pPaperSizeList) return nullptr;
  for (LONG i = 0; i < ui->nPaperSizeCount; ++i)
    if (ui->pPaperSizeList->entries[i].code == code) return ui->pPaperSizeList->entries[i].name;
  return nullptr;
}

// The core's duplex choice for the layout: DMDUP_SIMPLEX, DMDUP_VERTICAL (long edge) or
// DMDUP_HORIZONTAL (short edge); 0 leaves the item as it is.
short DuplexChoice(const FeatureRecord* record, const DocDMode* doc) {
  const LONG orientation = doc->nOrientation;
  if (doc->nDuplex == DUPLEX_ONE_SIDED) return DMDUP_SIMPLEX;
  if ((record && record->BookletPrint != 1 && IsDuplexBookletKind(doc->nDuplex)) ||
      (record && record->AdhesiveBind && doc->bMusenToji) || IsDuplexLongEdgeBinding(record, orientation, doc) ||
      IsBookletLongEdgeBinding(record, orientation, doc))
    return DMDUP_VERTICAL;
  if (IsDuplexShortEdgeBinding(record, orientation, doc) || IsBookletShortEdgeBinding(record, orientation, doc))
    return DMDUP_HORIZONTAL;
  return 0;
}

// The core's duplex parameters carry these string ids as their names.
short SelectDuplex(const PageContext* context, const FeatureRecord* record, const DocDMode* doc) {
  const short choice = DuplexChoice(record, doc);
  const UINT id = choice == DMDUP_SIMPLEX ? kNoDuplexString
                  : choice == DMDUP_VERTICAL ? kLongEdgeString
                  : choice == DMDUP_HORIZONTAL ? kShortEdgeString
                                               : 0;
  if (id) SelectCoreOptItemParam(context, kPubDuplex, MAKEINTRESOURCEW(id));
  return choice;
}

BOOL ExcelJobsControlled(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  return IsExcelProcess() && ui && ui->nExcelJobCtrl == 1;
}

}  // namespace

void PushPaperSettingsToCommonUi(HWND dialog, const PageContext* context) {
  (void)dialog;
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  const FeatureRecord* record = DialogRecord();
  DEVMODEW* publicDm = reinterpret_cast<DEVMODEW*>(GetPublicDevMode(context));

  // 1. The form: the custom size is the core's last form.
  if (doc->nPaperSize == kUserPaperCode) {
    SelectCoreOptItemLastParam(context, kPubFormName);
  } else if (LPCWSTR name = SheetPaperName(context, doc->nPaperSize)) {
    SelectCoreOptItemParam(context, kPubFormName, name);
  }
  if (publicDm) publicDm->dmPaperSize = doc->nPaperSize;

  // 2. Orientation.
  SelectCoreOptItemParam(context, kPubOrientation, doc->nOrientation == SHEET_PORTRAIT ? u"Portrait" : u"Landscape");
  if (publicDm) publicDm->dmOrientation = doc->nOrientation;

  // 3. and 4. Media type and paper source by their display names.
  if (LPCWSTR name = record ? NameOfCode(record->MediaTypeList, doc->nMediaType) : nullptr) {
    SelectCoreOptItemParam(context, kPubMediaType, name);
    if (publicDm) publicDm->dmMediaType = static_cast<DWORD>(doc->nMediaType);
  }
  if (LPCWSTR name = record ? NameOfCode(record->InTrayList, doc->nDefaultSource) : nullptr)
    SelectCoreOptItemParam(context, kPubDefaultSource, name);
  if (publicDm) publicDm->dmDefaultSource = doc->nDefaultSource;

  // 5. Copies and collation.
  SetCoreOptItemSel(context, kPubCopiesCollate, doc->nCopies);
  SetCoreOptItemExtChecked(context, kPubCopiesCollate, doc->bCollate != 0);

  // 6. and 7. N-up: off is the core's one-page parameter; the N-up codes 1 to 5 (2 to 16 pages)
  // are the core's further parameters in order, the poster layouts have none.
  if (!doc->bNup) {
    SelectCoreOptItemParam(context, kPubNup, MAKEINTRESOURCEW(kOnePageNupString));
  } else if (const NupOptionRow* rows = GetNupOptionTable(context, FALSE)) {
    for (const NupOptionRow* row = rows; row->key[0]; ++row) {
      if (row->code != doc->nNup) continue;
      if (row->name[0]) SelectCoreOptItemParam(context, kPubNup, row->name);
      else if (row->code <= kLastCoreNupCode) SetCoreOptItemSel(context, kPubNup, row->code);
      break;
    }
  }
  if (GetOSVersionClass() == 0) {
    const LONG nt4 = doc->bNup && doc->nNup >= NUP_2_IN_1 && doc->nNup <= kLastCoreNupCode ? doc->nNup : 0;
    SetCoreOptItemSelByName(context, MAKEINTRESOURCEW(kNt4NupItemString), nt4);
  }

  // 8. and 9. Duplex, left alone for the spreadsheet host with its job control on.
  const BOOL excelJobs = ExcelJobsControlled(context);
  if (!excelJobs) SelectDuplex(context, record, doc);
  if (publicDm && (publicDm->dmFields & kDmDuplex) && record)
    UpdateCmnDuplexFromDoc(record, publicDm, doc, excelJobs, &BuiltinDocDMode());

  // 10. to 13. Colour matching, fonts and quality.
  SetCoreOptItemSel(context, kPubIcmMethod, 0);
  SetCoreOptItemSel(context, kPubIcmIntent, doc->ColorICM_nIntent - 1);
  SetCoreOptItemSel(context, kPubTrueTypeOption, doc->nTTFont ? 1 : 0);
  SetCoreOptItemSel(context, kPubPrintQuality, doc->byResolution);
}

void PushDuplexToCommonUi(const PageContext* context) {
  const DocDMode* doc = GetDocDMode(context);
  if (!doc || ExcelJobsControlled(context)) return;
  const short choice = SelectDuplex(context, DialogRecord(), doc);
  DEVMODEW* publicDm = reinterpret_cast<DEVMODEW*>(GetPublicDevMode(context));
  if (publicDm && choice) publicDm->dmDuplex = choice;
}
