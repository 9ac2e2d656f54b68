// A document sheet whose private block, device options and UI state the test owns, as the
// property sheet hands it to a page: the page record leads to the sheet's data.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "pagecontext.h"
#include "privatedevmode.h"
#include "sheetcorerecords.h"

struct TestSheet {
  std::unique_ptr<SheetDataDocument> doc = std::make_unique<SheetDataDocument>();
  std::unique_ptr<DocDMode> block = std::make_unique<DocDMode>();
  sheetcore::UIPSParam param{};
  PROPSHEETPAGEW page{};
  std::vector<ProfileRef> resident[kSheetResidentProfileLists];

  TestSheet() {
    std::memset(doc.get(), 0, sizeof *doc);
    *block = BuiltinDocDMode();
    doc->bBuilt = 1;
    doc->bKind = kSheetKindDocument;
    param.pOEMDM = block.get();
    doc->pOemUIPSParam = reinterpret_cast<_OEMUIPSPARAM*>(&param);
    doc->devOption = BuiltinDevOption();
    page.lParam = reinterpret_cast<LPARAM>(doc.get());
  }
  PageContext* context() { return &page; }
  SheetUiState& ui() { return doc->uiState.state; }
  void ReadOnly() { param.dwFlags |= 0x20 | 0x1; }  // DM_NOPERMISSION, DPS_NOPERMISSION
  // A printer-resident profile list (0 RGB source, 1 simulation, 2 destination).
  void SetResident(int list, std::vector<ProfileRef> entries) {
    resident[list] = std::move(entries);
    ui().residentProfiles[list].pEntries = reinterpret_cast<BYTE*>(resident[list].data());
    ui().residentProfiles[list].nCount = static_cast<int32_t>(resident[list].size());
  }
};

inline ProfileRef Resident(const char16_t* download, const char16_t* profile, uint32_t location) {
  ProfileRef r{};
  for (int i = 0; download[i] && i < 40; ++i) r.szDownloadName[i] = download[i];
  for (int i = 0; profile[i] && i < 40; ++i) r.szProfileName[i] = profile[i];
  r.dwSrcType = location;
  r._unassigned168[0] = 0x5A;  // carried along with the entry
  return r;
}
