// The exports of QXVPSRND. Each holds the library's lock over the process-wide state and keeps
// every exception inside: a caller never receives one.
#include <new>

#include "comref.h"
#include "devicemodel.h"
#include "pcdocument.h"
#include "ptdocument.h"
#include "rndmodule.h"
#include "ticketaccess.h"
#include "xdexception.h"

#define QXVPSRND_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

template <class Document>
void DeleteEntriesOf(IXMLDOMDocument2* dom) {
  if (!dom) return;
  RenderLock lock;
  try {
    Document document(dom);
    CDeviceModel model((RenderModuleFolder() + u"QXVDDPRC.QDT").c_str());
    LONG lines = 0;
    if (FAILED(model.GetPerPageListEditLines(&lines))) lines = 0;
    DeletePrivateEntries(document, dom, Render().templates.start, lines);
  } catch (const CXDException&) {
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

QXVPSRND_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason & 0xFFFF) {
    case DLL_PROCESS_ATTACH: RenderAttach(instance); break;
    case DLL_PROCESS_DETACH: RenderDetach(); break;
    default: break;
  }
  return TRUE;
}

QXVPSRND_EXPORT void DeletePrintTicket(IXMLDOMDocument2* ticket) { DeleteEntriesOf<CPTDocument>(ticket); }

QXVPSRND_EXPORT void DeleteCapabilities(IXMLDOMDocument2* capabilities) {
  DeleteEntriesOf<CPCDocument>(capabilities);
}

QXVPSRND_EXPORT int SetChildInfo() { return 0; }
