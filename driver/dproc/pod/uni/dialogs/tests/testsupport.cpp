/*
 * Gives the tests a module handle whose resources come from a byte array in the test program, and
 * opens dialogs from its templates. An opened dialog keeps the given page record in DWL_USER.
 * ModelFixture puts a model record in place for as long as it lives, and DocumentSheet links page,
 * document and private block.
 */
#include "testsupport.h"

#include <cstring>

#include "sheetcorerecords.h"
#include "messagetables.h"

extern "C" const unsigned char QxvResourceData[];
extern "C" const unsigned long long QxvResourceSize;

HINSTANCE TestModule() {
  // The static's initialiser runs once, so the resources are registered a single time, before the
  // first caller gets the handle.
  static HINSTANCE m = [] {
    HINSTANCE h = reinterpret_cast<HINSTANCE>(0x7e5d0000);
    qxvui::RegisterModuleResources(h, QxvResourceData, static_cast<size_t>(QxvResourceSize));
    return h;
  }();
  return m;
}

HWND OpenTestDialog(int templateId, PageContext* context) {
  return CreateDialogParamW(
      TestModule(), MAKEINTRESOURCEW(templateId), nullptr,
      [](HWND d, UINT m, WPARAM, LPARAM l) -> INT_PTR {
        if (m == WM_INITDIALOG) {
          if (l) SetWindowLongPtrW(d, DWL_USER, l);
          return TRUE;
        }
        return FALSE;
      },
      reinterpret_cast<LPARAM>(context));
}

void SetMessageEntry(HGLOBAL (*table)(), int n, const std::u16string& text) {
  if (!table()) AllocateMessageTables();
  LPWSTR t = static_cast<LPWSTR>(GlobalLock(table()));
  // The whole entry is cleared first, and at most MESSAGE_TABLE_STRIDE - 1 characters are copied,
  // so a shorter or cut text still ends in a zero.
  std::memset(t + n * MESSAGE_TABLE_STRIDE, 0, MESSAGE_TABLE_STRIDE * sizeof(WCHAR));
  std::memcpy(t + n * MESSAGE_TABLE_STRIDE, text.data(),
              std::min<size_t>(text.size(), MESSAGE_TABLE_STRIDE - 1) * sizeof(WCHAR));
  GlobalUnlock(table());
}

void ClearMessageTables() {
  FreeMessageTables();
  AllocateMessageTables();
}

ModelFixture::ModelFixture() {
  std::memset(record.get(), 0, sizeof(FeatureRecord));
  UseDialogModel(record.get(), TestModule(), TestModule());
}

ModelFixture::~ModelFixture() { UseDialogModel(nullptr, nullptr, nullptr); }

DocumentSheet::DocumentSheet() : doc(std::make_unique<SheetDataDocument>()), block(std::make_unique<DocDMode>()) {
  std::memset(doc.get(), 0, sizeof *doc);
  std::memset(block.get(), 0, sizeof *block);
  doc->bBuilt = 1;
  doc->bKind = kSheetKindDocument;
  auto* param = reinterpret_cast<sheetcore::UIPSParam*>(sheetParam);
  static_assert(sizeof(sheetcore::UIPSParam) <= sizeof(sheetParam));
  param->pOEMDM = block.get();
  // This pointer leads into the fixture's own sheetParam array, so a DocumentSheet must stay where
  // it was built.
  doc->pOemUIPSParam = reinterpret_cast<_OEMUIPSPARAM*>(param);
  page.lParam = reinterpret_cast<LPARAM>(doc.get());
}
