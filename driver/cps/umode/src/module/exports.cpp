// The exports of QXVPSRND. Each holds the library's lock over the process-wide state and keeps
// every exception inside: a caller never receives one.
#include <algorithm>

#include "capabilities.h"
#include "docevent.h"
#include "drawhooks.h"
#include "jobcmdfailures.h"
#include "jobcommands.h"
#include "rndmodule.h"
#include "wstr.h"

#define QXVPSRND_EXPORT extern "C" __attribute__((visibility("default")))

QXVPSRND_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason & 0xFFFF) {
    case DLL_PROCESS_ATTACH: RenderAttach(instance); break;
    case DLL_PROCESS_DETACH: RenderDetach(); break;
    default: break;
  }
  return TRUE;
}

QXVPSRND_EXPORT void DeletePrintTicket(IXMLDOMDocument2* ticket) {
  RenderLock lock;
  DeletePrintTicketEntries(ticket);
}

QXVPSRND_EXPORT int OutputPJL_StartCommand(PDEVOBJ devobj, DWORD formatterArg, IUnknown* ticket) {
  RenderLock lock;
  return OutputPJLStartCommand(devobj, formatterArg, ticket);
}

QXVPSRND_EXPORT void DeleteCapabilities(IXMLDOMDocument2* capabilities) {
  RenderLock lock;
  DeleteCapabilitiesEntries(capabilities);
}

QXVPSRND_EXPORT HRESULT OutputPC_StartCommand(IXMLDOMDocument2* capabilities, HANDLE printer) {
  RenderLock lock;
  try {
    return OutputPCStartCommand(capabilities, printer);
  } catch (...) {
    return E_FAIL;
  }
}

QXVPSRND_EXPORT ULONG OutputPJL_WPFDocEvent(IUnknown* ticket, PDEVOBJ devobj, DWORD flags) {
  RenderLock lock;
  return OutputPJLWPFDocEvent(ticket, devobj, flags);
}

// What the library's last call of OutputPJL_StartCommand or OutputPJL_WPFDocEvent left out, for
// its caller to report: S_OK when nothing, else the failure's code, with one line per failure
// ("SecPassword: ...") in `text` (UTF-16, cut to `chars` and terminated; may be null).
QXVPSRND_EXPORT HRESULT GetJobCommandError(LPWSTR text, DWORD chars) {
  RenderLock lock;
  try {
    if (text && chars > 0) {
      std::u16string wide = Utf8ToUtf16(JobCommandFailureText());
      size_t n = wide.size() < chars - 1 ? wide.size() : chars - 1;
      std::copy(wide.begin(), wide.begin() + (long)n, text);
      text[n] = 0;
    }
    return JobCommandStatus();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

QXVPSRND_EXPORT int SetChildInfo() { return 0; }

// The drawing hooks live in the library's archive; naming one of each file here links them in.
__attribute__((used)) static const void* const kDrawingHookFiles[] = {reinterpret_cast<const void*>(&OEMTextOut),
                                                                     reinterpret_cast<const void*>(&OEMEscape)};
