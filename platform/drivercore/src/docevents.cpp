// The core's document events: handed on to the plug-in's user-interface object.
#include "docevent.h"
#include "qxvdrivercore.h"

HRESULT QxvDriverCore::DocumentEvent(HDC dc, INT event, ULONG cbIn, PVOID in, ULONG cbOut, PVOID out,
                                     INT* result) {
  INT answer = DOCUMENTEVENT_UNSUPPORTED;
  HRESULT hr = E_NOTIMPL;
  if (ui_) hr = ui_->DocumentEvent(printer_, dc, event, cbIn, in, cbOut, out, &answer);
  if (result) *result = answer;
  return hr;
}
