// Test support: a document sheet whose private block and UI state the test owns, as the page
// context of the pages and pop-ups leads to them, and the dialog model's record for its life.
#pragma once

#include <cstring>
#include <memory>

#include "dialogmodel.h"
#include "pagecontext.h"
#include "sheetcorerecords.h"

struct DocSheet {
  std::unique_ptr<SheetDataDocument> data = std::make_unique<SheetDataDocument>();
  std::unique_ptr<DocDMode> block = std::make_unique<DocDMode>();
  sheetcore::UIPSParam param{};
  PROPSHEETPAGEW page{};
  DocSheet() {
    std::memset(data.get(), 0, sizeof *data);
    std::memset(block.get(), 0, sizeof *block);
    data->bBuilt = 1;
    data->bKind = kSheetKindDocument;
    param.pOEMDM = block.get();
    data->pOemUIPSParam = reinterpret_cast<_OEMUIPSPARAM*>(&param);
    page.lParam = reinterpret_cast<LPARAM>(data.get());
  }
  PageContext* context() { return &page; }
  SheetUiState& ui() { return data->uiState.state; }
  DocDMode& doc() { return *block; }
};

// A zero-filled model record the dialog services use while it lives.
struct DialogModelRecord {
  std::unique_ptr<FeatureRecord> record = std::make_unique<FeatureRecord>();
  DialogModelRecord() {
    std::memset(record.get(), 0, sizeof *record);
    UseDialogModel(record.get(), nullptr, nullptr);
  }
  ~DialogModelRecord() { UseDialogModel(nullptr, nullptr, nullptr); }
};
