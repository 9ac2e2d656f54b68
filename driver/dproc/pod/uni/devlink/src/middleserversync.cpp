// Keeps the middle-server input screen of a printer current: the device's setting record is
// read again only when the cached one is missing or older than the capability's revision, and
// the counters the pages watch ("UpdateCount", "ResetFlag") say when the input screen was
// rebuilt.
#include <cstdlib>
#include <cstring>

#include "authstore.h"
#include "controlinfo.h"
#include "devicesession.h"
#include "interimui.h"

namespace {
constexpr DWORD kUpdateCountLimit = 0x7FFFFFFF;
}

BOOL SyncMiddleServerSetting(DeviceSession* s, VxlkComRecord* record, HANDLE printer) {
  DeviceSessionContext c = CurrentSessionContext();
  DWORD updateFlag = 1;
  if (!ReadMiddleServerUpdateFlag(printer, c.company, &updateFlag)) updateFlag = 1;
  const BOOL obtained = GetAuthCapabilityCached(record, s);
  bool current = false;
  if (obtained && c.record && c.record->InterimAuthenticSetting && updateFlag != 0 &&
      VXLK_GetAuthType(s) == kAuthMiddleServer) {
    auto* setting = static_cast<MsSettingRecord*>(std::calloc(1, sizeof(MsSettingRecord)));
    if (!setting) return obtained;  // out of memory: the rest is skipped
    const DWORD revision = s->capability.middleServerRevision;
    DWORD renewal = 0;
    if (LoadControlInfo(printer, c.company, setting) && GetRenewalFlag(printer, c.company, &renewal) &&
        renewal == revision) {
      current = true;
    } else if (OpenDeviceAccess(s) && GetMiddleServerSettingRecord(s, setting)) {
      DWORD oldRenewal = 0, reset = 0, count = 0;
      const BOOL hadRenewal = GetRenewalFlag(printer, c.company, &oldRenewal);
      if (!GetResetFlag(printer, c.company, &reset)) reset = 0;
      const BOOL hadCount = ReadMiddleServerUpdateCount(printer, c.company, &count);
      SaveControlInfo(printer, c.company, revision, setting);
      SetRenewalFlag(printer, c.company, revision);
      bool rebuild = false;
      if (!hadCount || !hadRenewal || oldRenewal != revision) {
        DWORD next = hadCount ? count + 1 : 1;
        if (hadCount && count >= kUpdateCountLimit - 1) next = 1;
        WriteMiddleServerUpdateCount(printer, c.company, next);
        rebuild = true;
      } else if (reset == 0) {
        rebuild = true;
      }
      if (rebuild) {
        DeleteInterimUi(printer, c.company);
        DeleteInterimUiTmp(printer, c.company);
        RebuildInterimUi(printer, c.company, setting);
        SetResetFlag(printer, c.company, 1);
      }
      current = true;
    }
    std::free(setting);
  }
  if (updateFlag == 2 && !current) DeleteControlInfo(printer, c.company);
  return obtained;
}
