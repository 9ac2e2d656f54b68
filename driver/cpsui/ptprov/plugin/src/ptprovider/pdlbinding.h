// CPdlCommandBinding: hands a ticket or a capabilities document to the job ticket generator for
// one call. The generator is looked for in the "3" folder of the printer-driver directory,
// loaded, called through two of its exports and freed again; nothing of it stays loaded.
#pragma once

#include "prcomoem.h"
#include "privatedevmode.h"

class CDriverContext;

class CPdlCommandBinding {
 public:
  virtual ~CPdlCommandBinding() = default;
  // The job-command entries into the ticket; the selected watermark of the private block is
  // brought in line with the printer's watermark store first, generator or not, so that the job
  // commands carry the watermark the ticket's keywords name.
  // `context`, when given, is a driver context already bound to the same printer; the watermark
  // refresh then reads the printer key and vendor name from it instead of building its own.
  HRESULT WriteJobTicket(ULONG cbDevmode, PDEVMODEW devMode, ULONG cbDrvPrivateSize, PVOID privateBlock,
                         IXMLDOMDocument2* ticket, HANDLE printer, CDriverContext* context = nullptr);
  HRESULT WriteCapabilities(IXMLDOMDocument2* ticket, IXMLDOMDocument2* capabilities, HANDLE printer);
};

// The generator's path: the printer-driver directory, "\3\" and "QXVPSRND.dll"; false when the
// directory query reports nothing.
bool JobTicketGeneratorPath(WCHAR* path, DWORD capacity);
// The watermark refresh of WriteJobTicket on its own, over the core's device object.
void RefreshSelectedWatermark(const DEVOBJ* devObj, CDriverContext* context = nullptr);
