// The e-mail address dialog (159) of the Initialize page: the address the notification goes to
// (the Other page's address). Unlike the Other page it takes double-byte characters.
#include <cstring>

#include "ansitextcut.h"
#include "devicesheetdialogs.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "messageboxes.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "winnls.h"
#include "winuser.h"

namespace {

constexpr int kAddressBytes = 128;  // in the ANSI code page
constexpr int kAddressChars = 129;  // the field: 128 characters and the terminator

const DWORD kHelp[] = {IDC_EmailAddress_GROUP, 1330, IDC_EmailAddress_PARTNER, 1330, IDC_EmailAddress, 1330,
                       IDC_HINT_IMAGE, DWORD(-1), IDC_HINT_TEXT, DWORD(-1), 1069, DWORD(-1), IDC_DEFAULT, 9510,
                       0, 0};
// Ended by 0. Enable walks this list, and the descriptor hands the same one to the shared pop-up
// code.
const int kLocked[] = {IDC_EmailAddress_PARTNER, IDC_EmailAddress, IDC_DEFAULT, 0};

HWND g_tooltip = nullptr;

void Fill(HWND dialog, PageContext* context) {
  if (const DocDMode* doc = GetDocDMode(context)) SetDlgItemTextW(dialog, IDC_EmailAddress, doc->szEmailAddress);
}

// Switches controls off but not on again: a sheet whose settings may be changed leaves them as
// they are.
void Enable(HWND dialog, PageContext* context) {
  if (!CanChangeDocSettings(context))
    for (const int* id = kLocked; *id; ++id) EnableDlgItemIfShown(dialog, *id, FALSE);
}

BOOL Command(HWND dialog, PageContext*, WPARAM wParam, LPARAM) {
  if (LOWORD(wParam) == IDC_EmailAddress && HIWORD(wParam) == EN_UPDATE) {
    // The limit counts bytes, not characters: 128 single-byte characters fill it, but so do 64
    // double-byte ones.
    CutEditTextToAnsiBytes(dialog, IDC_EmailAddress, kAddressBytes);
    return TRUE;
  }
  return FALSE;
}

BOOL Store(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return TRUE;
  // Zeroed so that the copy of all 129 characters leaves nothing of a longer earlier address.
  WCHAR text[kAddressChars] = {};
  GetDlgItemTextW(dialog, IDC_EmailAddress, text, kAddressChars);
  std::memcpy(doc->szEmailAddress, text, sizeof text);
  int message = 0, append = 0;
  // An empty address is refused here just when notification is on; otherwise IsDialogEmailAddress
  // lets it pass.
  if (doc->bEmailNotify && !text[0]) {
    message = 3;
    append = 110;
  } else if (!IsDialogEmailAddress(text)) {
    message = 221;
  }
  if (!message) return TRUE;
  ShowTableMessageBox(dialog, 1, message, append, MB_ICONWARNING, 0, 0);
  // FALSE reports the refusal, and the focus returns to the address so that it can be corrected.
  SetDlgItemFocus(dialog, IDC_EmailAddress);
  return FALSE;
}

void Defaults(HWND dialog, PageContext* context, const DocDMode* defaults) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // Changes the block alone, not the edit control. At most 128 characters are copied, and
  // lstrcpynW ends them with a zero.
  lstrcpynW(doc->szEmailAddress, defaults->szEmailAddress, kAddressChars);
  SetDlgItemFocus(dialog, IDC_DEFAULT);
}

// The initialisers go by position, so the callbacks must keep the order in which PopupDescriptor
// declares them.
const PopupDescriptor kEmailAddress = {
    IDD_EMAIL_ADDRESS_SETTING, g_Disp_Dlg_EmailAddressSetting, kHelp, 13170, kLocked, &g_tooltip, FALSE,
    nullptr, nullptr, nullptr, 0, nullptr, Fill, Enable, Command, Store, Defaults,
};

}  // namespace

BOOL IsDialogEmailAddress(LPCWSTR text) {
  // Empty text counts as valid; Store decides separately whether an address is required. Otherwise
  // "a@b" passes, while "ab", "a@b@c" and "@b" fail.
  if (!text || !text[0]) return TRUE;
  char bytes[kAddressChars * 4] = {};
  // The returned length includes the terminator, hence the minus one. A failed conversion returns
  // 0, gives -1 here and is refused below.
  const int length = WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr) - 1;
  if (length <= 0) return FALSE;
  int ats = 0;
  for (int i = 0; i < length; ++i) {
    const BYTE b = static_cast<BYTE>(bytes[i]);
    // A trail byte can have the value of an at-sign: in code page 932 the ideographic space is
    // 0x81 0x40. Counting it would refuse a valid address.
    if (IsDBCSLeadByte(b)) {
      ++i;  // the trail byte is no at-sign
      continue;
    }
    if (b == '@') ++ats;
  }
  return ats == 1 && bytes[0] != '@' && bytes[length - 1] != '@';
}

INT_PTR CALLBACK EmailAddressSettingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProcedure(kEmailAddress, dialog, message, wParam, lParam);
}

namespace {
struct RegisterEmailAddress {
  // Runs during static initialisation, so the procedure can be found by this name without a call
  // from elsewhere.
  RegisterEmailAddress() { RegisterDialogProcedure("EmailAddressSettingDlgProc", EmailAddressSettingDialogProc); }
} g_registerEmailAddress;
}  // namespace
