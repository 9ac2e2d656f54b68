// The authentication store (first outline: every read fails until the store lands).
#include "authstore.h"
#include "controlinfo.h"
#include "interimui.h"
#include "personalinfoini.h"

BOOL ReadInterimUi(HANDLE, LPCWSTR, InterimUiRecord*) { return FALSE; }
BOOL LoadPersonalInfo(HANDLE, LPCWSTR, DocDMode*, BOOL, int, void*, const FeatureRecord*, const DevOption*,
                      const DeviceOptionRow*) {
  return FALSE;
}
