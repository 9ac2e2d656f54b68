// Test support of the stores: a document sheet on a test printer whose private block and UI
// state the test owns, its user data freed with it.
#pragma once

#include <cstring>
#include <memory>

#include "pagecontext.h"
#include "sheetcorerecords.h"
#include "sheetuserdata.h"

// A document sheet on the test printer whose private block and UI state the test owns.
struct Sheet {
  std::unique_ptr<SheetDataDocument> doc = std::make_unique<SheetDataDocument>();
  std::unique_ptr<DocDMode> block = std::make_unique<DocDMode>();
  sheetcore::UIPSParam param{};
  PROPSHEETPAGEW page{};
  explicit Sheet(HANDLE printer) {
    std::memset(doc.get(), 0, sizeof *doc);
    std::memset(block.get(), 0, sizeof *block);
    doc->bBuilt = 1;
    doc->bKind = kSheetKindDocument;
    param.hPrinter = printer;
    param.pOEMDM = block.get();
    doc->pOemUIPSParam = reinterpret_cast<_OEMUIPSPARAM*>(&param);
    page.lParam = reinterpret_cast<LPARAM>(doc.get());
  }
  ~Sheet() { FreeSheetUserData(&page); }
  PageContext* context() { return &page; }
  SheetUiState& ui() { return doc->uiState.state; }
};
