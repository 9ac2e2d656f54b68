// The hooks of QXVUIPRC's constraint engine and feature-item table that this device family
// answers with a constant. None of them writes through its arguments.
#include "ddprocexport.h"
#include "windows.h"

namespace {
// The inner checks of the two stop checks: no device condition stops the setting, so they
// produce no out-value and the caller's values stay as they are.
LONG InnerStopCheck() { return 0; }
}  // namespace

QXVDDPRC_EXPORT void DrawLogoVersionTab(LPVOID, LPVOID, LPVOID, LPVOID) {}

QXVDDPRC_EXPORT LPVOID DDProc_FeatureNameValuePtr(LPVOID, LPVOID, LPVOID, LPVOID) { return nullptr; }
QXVDDPRC_EXPORT LPVOID DDProc_FeatureNameItemTable(LPVOID) { return nullptr; }
QXVDDPRC_EXPORT LONG DDProc_CheckPPSSettingChangeCBTray(LPVOID) { return 0; }

QXVDDPRC_EXPORT LONG DDProc_CheckStopEntryPaper(LPVOID, LPVOID, LPVOID, LPVOID, LONG* out, LPVOID, LPVOID) {
  LONG found = InnerStopCheck();
  if (found > 0 && out) *out = found;
  return 0;
}

QXVDDPRC_EXPORT LONG DDProc_CheckStopPBCoverTray(LPVOID, LPVOID, LPVOID, LPVOID, LPVOID, LONG* out1, LONG* out2,
                                                 LONG* out3, LONG* out4, LONG* out5, LONG* out6, LPVOID, LPVOID) {
  LONG found = InnerStopCheck();
  if (found > 0) {
    for (LONG* out : {out1, out2, out3, out4, out5, out6}) {
      if (out) *out = found;
    }
  }
  return 0;
}

QXVDDPRC_EXPORT LONG DDProc_Chk_AvailablePunch(LPVOID, LPVOID, LPVOID, LPVOID, LPVOID, LPVOID) { return 1; }
QXVDDPRC_EXPORT LONG DDProc_Chk_AvailableStaple(LPVOID, LPVOID, LPVOID, LPVOID) { return 1; }
QXVDDPRC_EXPORT LONG DDProc_Chk_ChangeMessage_Punch(LPVOID, LPVOID, LPVOID, LPVOID) { return 1; }
QXVDDPRC_EXPORT LONG DDProc_Chk_ChangeMessage_Staple(LPVOID, LPVOID, LPVOID, LPVOID, LPVOID) { return 1; }
QXVDDPRC_EXPORT LONG DDProc_lGetMaxCheckValue(LPVOID, LPVOID) { return 0; }
QXVDDPRC_EXPORT LONG SetChildInfo() { return 0; }
