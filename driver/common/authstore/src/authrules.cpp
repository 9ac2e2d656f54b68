/*
 * Answers yes/no questions about a print job from the model's feature record, the selected device
 * options and the job's private block. User authentication and account track are decided by a
 * model switch first and an option text second. The secure-print check goes further and deciphers
 * a copy of the stored password, which it wipes before answering.
 */
#include "authrules.h"

#include <cstring>
#include <vector>

#include "deviceoptions.h"
#include "featurerecord.h"
#include "privatedevmode.h"
#include "uicipher.h"

BOOL IsUserAuthEnabled(const FeatureRecord* record, const DevOption* dev, const DeviceOptionRow* table) {
  if (!record || !record->UserAuthentication) return FALSE;
  LPCSTR value = SelectedDeviceOptionValue(table, dev, "DevUserAuthentication");
  if (!value || std::strcmp(value, "DevUserAuthentic_Dis") == 0) return FALSE;
  // With InterimAuthenticSetting at zero, "DevUserAuthentic_InterSV" gives FALSE; other values
  // that get this far give TRUE.
  return !(std::strcmp(value, "DevUserAuthentic_InterSV") == 0 && !record->InterimAuthenticSetting);
}

BOOL IsAccountTrackEnabled(const FeatureRecord* record, const DevOption* dev, const DeviceOptionRow* table) {
  if (!record || !record->AccountTrackSetting) return FALSE;
  LPCSTR value = SelectedDeviceOptionValue(table, dev, "DevAccountTrack");
  return value && std::strcmp(value, "DevAccountTrack_Dis") != 0;
}

namespace {

// Whether the stored secure-print password deciphers to an empty text (a damaged field counts
// as empty: the user is asked again).
bool StoredPasswordEmpty(HANDLE printer, const DocDMode& block) {
  const int field = (int)sizeof block.bySecPassword;
  const int length = block.nSecPasswordLen;
  if (length <= 0 || length > field) return true;
  // Deciphering runs in a copy, so the block keeps its cipher.
  std::vector<char> bytes((size_t)field + 1, 0);
  std::memcpy(bytes.data(), block.bySecPassword, (size_t)length);
  const bool empty = DecryptUiText(printer, bytes.data(), length, field) <= 0 || bytes[0] == 0;
  WipeSecret(bytes.data(), bytes.size());
  return empty;
}

}  // namespace

BOOL IsSecurePrintEntryMissing(HANDLE printer, const FeatureRecord* record, const DevOption* dev,
                               const DeviceOptionRow* table, const DocDMode* block) {
  if (!record || !dev || !block || !record->PopupUserSettingDlg || dev->nPopupUserSettingDlg != 0) return FALSE;
  if (block->nOutputMethod != OUTPUT_SECURE_PRINT && !IsSecurePrintForced(record, dev, table, printer)) return FALSE;
  // Only a SecurePrintId of 1 makes an empty identifier count; otherwise the password alone
  // decides.
  if (record->SecurePrintId == 1 && block->szSecurePrintId[0] == 0) return TRUE;
  return StoredPasswordEmpty(printer, *block) ? TRUE : FALSE;
}
