// A device library that objects to everything it is asked, copied as QXVDDPRC beside an anchor
// library: the checks that the shipped device library always lets pass fire with it.
#include <cstdint>

#define STANDIN extern "C" __attribute__((visibility("default")))

using LONG32 = int32_t;

STANDIN LONG32 DDProc_CheckStopEntryPaper(int16_t, int16_t, LONG32, LONG32 mode, LONG32* message, uint8_t, uint8_t) {
  if (message) *message = 600 + mode;
  return 1;
}

STANDIN LONG32 DDProc_CheckStopPBCoverTray(void*, void*, uint8_t, LONG32, LONG32, LONG32* m1, LONG32* m2, LONG32* m3,
                                           LONG32* m4, LONG32* m5, LONG32* m6, LONG32, LONG32* newTray) {
  const LONG32 values[6] = {701, 702, 0, 0, 705, 0};
  LONG32* outs[6] = {m1, m2, m3, m4, m5, m6};
  for (int i = 0; i < 6; ++i)
    if (outs[i] && values[i] > 0) *outs[i] = values[i];
  if (newTray) *newTray = 14;
  return 1;
}

STANDIN LONG32 DDProc_lGetMaxCheckValue(const void*, const void*) { return 99; }
STANDIN LONG32 DDProc_CheckPPSSettingChangeCBTray(LONG32) { return 1; }
STANDIN LONG32 DDProc_Chk_AvailableStaple(void*, LONG32, uint32_t, uint32_t) { return 0; }
STANDIN LONG32 DDProc_Chk_AvailablePunch(void*, LONG32, uint32_t, uint32_t, LONG32, const void*) { return 0; }
STANDIN LONG32 DDProc_Chk_ChangeMessage_Staple(void*, LONG32, uint32_t, uint32_t, LONG32) { return 0; }
STANDIN LONG32 DDProc_Chk_ChangeMessage_Punch(void*, LONG32, uint32_t, uint32_t) { return 0; }
