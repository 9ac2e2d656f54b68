// Shared pieces of the dialog-service tests: the test resource module, a page dialog built
// from its template, message-table entries and a model record.
#pragma once

#include <memory>
#include <string>

#include "dialogmodel.h"
#include "featurerecord.h"
#include "pagecontext.h"
#include "qxvui.h"
#include "windows.h"

HINSTANCE TestModule();
// Opens template 600 (or another) modelessly; the page record leads to `context` when given.
HWND OpenTestDialog(int templateId, PageContext* context = nullptr);
// Writes entry n of a message table (the tables are allocated on first use).
void SetMessageEntry(HGLOBAL (*table)(), int n, const std::u16string& text);
void ClearMessageTables();

// A zero-filled model record used by the services while the fixture lives.
struct ModelFixture {
  std::unique_ptr<FeatureRecord> record = std::make_unique<FeatureRecord>();
  ModelFixture();
  ~ModelFixture();
};

// A document sheet whose private block and UI state the test owns.
struct DocumentSheet {
  std::unique_ptr<SheetDataDocument> doc;
  std::unique_ptr<DocDMode> block;
  BYTE sheetParam[128] = {};
  PROPSHEETPAGEW page{};
  DocumentSheet();
  PageContext* context() { return &page; }
};
