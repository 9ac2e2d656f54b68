// Automatic apply of imported settings: the paper settings reach the driver core's items, the
// sheet is told the page changed, hidden at the screen's corner and closed through its OK path.
//
// The flag travels inside the DEVMODE, which any application or stored document supplies, so it
// is honoured only for the block the settings import stored: the import records that block's
// checksum under the user's key for the printer, and the sheet acts only when the two agree
// (once: the record is removed). Any other block loses the flag before the other hooks run, so
// its sheet opens as usual, the authentication prompt included.
#include "autoapply.h"

#include "commonuipush.h"
#include "dlgutils.h"
#include "prsht.h"
#include "sprinst.h"
#include "storekey.h"
#include "userkey.h"
#include "winreg.h"
#include "winuser.h"

namespace {

// Whether the import recorded this very block for the sheet's user and printer; the record is
// used up when it matches.
bool TakeImportMarker(const PageContext* context, const DocDMode* doc) {
  HANDLE printer = GetSheetPrinterHandle(context);
  if (!printer || printer == INVALID_HANDLE_VALUE) return false;
  WCHAR printerName[MAX_PATH] = {}, driverName[MAX_PATH] = {};
  GetPrinterNameOfHandle(printer, printerName, MAX_PATH);
  GetPrinterDriverName(printer, driverName, MAX_PATH);
  HKEY key = OpenStoreKey(CompanyNameText(), driverName, printerName, nullptr, TRUE);
  if (!key) return false;
  DWORD marker = 0;
  const bool match = ReadStoreDword(key, kAutoApplyChecksumValue, &marker) && marker == ComputeDModeChecksum(doc);
  if (match) RegDeleteValueW(key, kAutoApplyChecksumValue);
  RegCloseKey(key);
  return match;
}

}  // namespace

void AutoApplyOnInit(const PageContext* context, HWND window) {
  if (GetSheetKind(context) != kSheetKindDocument) return;
  DocDMode* doc = GetDocDMode(context);
  if (!doc || !doc->bAutoApply) return;
  if (!TakeImportMarker(context, doc)) {
    doc->bAutoApply = 0;
    UpdateDModeChecksum(doc);
    return;
  }
  PushPaperSettingsToCommonUi(window, context);
  HWND sheet = GetParent(window);
  SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
  MoveWindow(sheet, 0, 0, 1, 1, TRUE);
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
}

LRESULT PageHookAutoApply(HWND window, UINT message, WPARAM, const PageContext* context) {
  if (message == WM_INITDIALOG) AutoApplyOnInit(context, window);
  return 0;
}
