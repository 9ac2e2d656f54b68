// The checks of the device-dependent library that the constraint run asks, called through the
// entry points bound at attach. A missing library or entry answers "no objection": the stop
// checks 0 (nothing to stop, nothing written), the availability and change-message checks 1.
#pragma once

#include "perpage.h"
#include "windows.h"

LONG DDCheckStopEntryPaper(SHORT entryPaperValue, SHORT tray, LONG control, LONG mode, LONG* messageOut,
                           BYTE perfectBinding, BYTE afterFeedDirection);
LONG DDCheckStopPBCoverTray(void* pageContext, PerPageEntryList* list, BYTE coverTray, LONG mode, LONG control,
                            LONG* out1, LONG* out2, LONG* out3, LONG* out4, LONG* out5, LONG* out6,
                            LONG maxCheckValue, LONG* newCoverTray);
LONG DDGetMaxCheckValue(const void* deviceOptionTable, const void* optionValues);
LONG DDCheckPPSSettingChangeCBTray(LONG tray);
LONG DDChkAvailableStaple(void* pageContext, LONG control, DWORD word1, DWORD word2);
LONG DDChkAvailablePunch(void* pageContext, LONG edge, DWORD word1, DWORD word2, LONG control,
                         const void* deviceOptionTable);
LONG DDChkChangeMessageStaple(void* pageContext, LONG control, DWORD word1, DWORD word2, LONG listRow);
LONG DDChkChangeMessagePunch(void* pageContext, LONG control, DWORD word1, DWORD word2);
