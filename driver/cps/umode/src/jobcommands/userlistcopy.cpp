// The job's copy of the user's inter-sheet list: read once at the start of the job commands and
// kept on the per-device state, where the per-page writers find it.
#include <cstring>

#include "docdmode_layout.h"
#include "intersheetlists.h"
#include "rndmodule.h"
#include "userkey.h"
#include "winmem.h"

namespace {

constexpr LONG kFirstList = 1;
constexpr LONG kLastList = 10;

}  // namespace

int CopyUserInterSheetList(PDEVOBJ devobj) {
  if (!devobj || !devobj->pdevOEM || !devobj->pOEMDM) return 0;
  auto* pdev = static_cast<OemPdev*>(devobj->pdevOEM);
  const auto* doc = static_cast<const DocDMode*>(devobj->pOEMDM);
  // Only the ten stored lists exist; another number would create a stray key for nothing.
  LONG number = doc->CoverMFP_nPerPageList;
  if (number < kFirstList || number > kLastList) return 0;
  WCHAR driverName[261] = {}, printerName[261] = {};
  if (!GetPrinterDriverName(devobj->hPrinter, driverName, 261) ||
      !GetPrinterNameOfHandle(devobj->hPrinter, printerName, 261))
    return 0;
  PerPageEntryList* list =
      LoadUserInterSheetList(Render().vendorName, printerName, driverName, static_cast<int>(number), TRUE);
  if (!list) return 0;
  // One block: the header, then every entry, with the header's entry pointer moved to the copy.
  const SIZE_T bytes = sizeof(PerPageEntryList) + static_cast<SIZE_T>(list->nCount) * sizeof(PerPageEntry);
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes));
  if (!block) {
    FreePerPageEntryList(list);
    return 0;
  }
  auto* copy = reinterpret_cast<PerPageEntryList*>(block);
  std::memcpy(copy, list, sizeof(PerPageEntryList));
  auto* entries = reinterpret_cast<PerPageEntry*>(block + sizeof(PerPageEntryList));
  if (list->nCount) std::memcpy(entries, list->pEntries, static_cast<size_t>(list->nCount) * sizeof(PerPageEntry));
  copy->pEntries = list->nCount ? entries : nullptr;
  FreePerPageEntryList(list);
  FreeUserInterSheetListCopy(pdev);
  pdev->perPageList = copy;
  return 1;
}

void FreeUserInterSheetListCopy(OemPdev* pdev) {
  if (!pdev || !pdev->perPageList) return;
  GlobalFree(pdev->perPageList);
  pdev->perPageList = nullptr;
}

void LoadJobUserState(PDEVOBJ devobj) {
  if (!devobj || !devobj->pdevOEM) return;
  // The caller zero-fills the state before each call, so whatever the pointer holds is not ours.
  static_cast<OemPdev*>(devobj->pdevOEM)->perPageList = nullptr;
  CopyUserInterSheetList(devobj);
  LoadJobPersonalInfo(devobj);
}
