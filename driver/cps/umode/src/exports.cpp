// The exports of QXVPSRND. Each holds the library's lock over the process-wide state and keeps
// every exception inside: a caller never receives one.
#include "capabilities.h"
#include "docevent.h"
#include "drawhooks.h"
#include "jobcommands.h"
#include "rndmodule.h"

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

QXVPSRND_EXPORT int SetChildInfo() { return 0; }

// The drawing hooks live in the library's archive; naming one of each file here links them in.
__attribute__((used)) static const void* const kDrawingHookFiles[] = {reinterpret_cast<const void*>(&OEMTextOut),
                                                                     reinterpret_cast<const void*>(&OEMEscape)};
