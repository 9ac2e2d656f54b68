/*
 * Forwards constraint checks to procedures reached through DDProc(), so callers get plain typed
 * functions. Each wrapper fetches its pointer, casts it to the matching signature and passes its
 * arguments on. A missing procedure yields a fixed answer instead of a call: 0 from the stop,
 * maximum and tray checks, 1 from the staple and punch checks.
 */
#include "ddprocchecks.h"

#include "ddprocbind.h"

namespace {
using CheckStopEntryPaperFn = LONG (*)(SHORT, SHORT, LONG, LONG, LONG*, BYTE, BYTE);
using CheckStopPBCoverTrayFn = LONG (*)(void*, PerPageEntryList*, BYTE, LONG, LONG, LONG*, LONG*, LONG*, LONG*,
                                        LONG*, LONG*, LONG, LONG*);
using GetMaxCheckValueFn = LONG (*)(const void*, const void*);
using CheckPPSTrayFn = LONG (*)(LONG);
using AvailableStapleFn = LONG (*)(void*, LONG, DWORD, DWORD);
using AvailablePunchFn = LONG (*)(void*, LONG, DWORD, DWORD, LONG, const void*);
using ChangeMessageStapleFn = LONG (*)(void*, LONG, DWORD, DWORD, LONG);
using ChangeMessagePunchFn = LONG (*)(void*, LONG, DWORD, DWORD);

// The cast is unchecked: an alias that differs from the real procedure in its parameters or their
// order still compiles and passes wrong arguments, so change an alias and its wrapper together.
template <typename Fn>
Fn Entry(FARPROC proc) {
  return reinterpret_cast<Fn>(proc);
}
}  // namespace

LONG DDCheckStopEntryPaper(SHORT entryPaperValue, SHORT tray, LONG control, LONG mode, LONG* messageOut,
                           BYTE perfectBinding, BYTE afterFeedDirection) {
  auto fn = Entry<CheckStopEntryPaperFn>(DDProc().DDProc_CheckStopEntryPaper);
  return fn ? fn(entryPaperValue, tray, control, mode, messageOut, perfectBinding, afterFeedDirection) : 0;
}

// Takes mode before control, the reverse of DDCheckStopEntryPaper; both are LONG, so a swap would
// compile. Without the procedure the output pointers are not written, so a caller that reads their
// targets after a 0 must set them first.
LONG DDCheckStopPBCoverTray(void* pageContext, PerPageEntryList* list, BYTE coverTray, LONG mode, LONG control,
                            LONG* out1, LONG* out2, LONG* out3, LONG* out4, LONG* out5, LONG* out6,
                            LONG maxCheckValue, LONG* newCoverTray) {
  auto fn = Entry<CheckStopPBCoverTrayFn>(DDProc().DDProc_CheckStopPBCoverTray);
  return fn ? fn(pageContext, list, coverTray, mode, control, out1, out2, out3, out4, out5, out6, maxCheckValue,
                 newCoverTray)
            : 0;
}

// A 0 can mean a missing procedure as well as a computed result of 0.
LONG DDGetMaxCheckValue(const void* deviceOptionTable, const void* optionValues) {
  auto fn = Entry<GetMaxCheckValueFn>(DDProc().DDProc_lGetMaxCheckValue);
  return fn ? fn(deviceOptionTable, optionValues) : 0;
}

LONG DDCheckPPSSettingChangeCBTray(LONG tray) {
  auto fn = Entry<CheckPPSTrayFn>(DDProc().DDProc_CheckPPSSettingChangeCBTray);
  return fn ? fn(tray) : 0;
}

LONG DDChkAvailableStaple(void* pageContext, LONG control, DWORD word1, DWORD word2) {
  auto fn = Entry<AvailableStapleFn>(DDProc().DDProc_Chk_AvailableStaple);
  return fn ? fn(pageContext, control, word1, word2) : 1;
}

LONG DDChkAvailablePunch(void* pageContext, LONG edge, DWORD word1, DWORD word2, LONG control,
                         const void* deviceOptionTable) {
  auto fn = Entry<AvailablePunchFn>(DDProc().DDProc_Chk_AvailablePunch);
  return fn ? fn(pageContext, edge, word1, word2, control, deviceOptionTable) : 1;
}

LONG DDChkChangeMessageStaple(void* pageContext, LONG control, DWORD word1, DWORD word2, LONG listRow) {
  auto fn = Entry<ChangeMessageStapleFn>(DDProc().DDProc_Chk_ChangeMessage_Staple);
  return fn ? fn(pageContext, control, word1, word2, listRow) : 1;
}

LONG DDChkChangeMessagePunch(void* pageContext, LONG control, DWORD word1, DWORD word2) {
  auto fn = Entry<ChangeMessagePunchFn>(DDProc().DDProc_Chk_ChangeMessage_Punch);
  return fn ? fn(pageContext, control, word1, word2) : 1;
}
