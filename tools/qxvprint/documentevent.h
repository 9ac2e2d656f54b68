// The document event of a job on the XPS path: the driver's UI plug-in gets the job's ticket at
// the document sequence's ticket event and may hand back a rewritten ticket.
#pragma once

#include <string>

#include "prcomoem.h"

struct DocumentEventResult {
  enum Outcome {
    kRewritten,     // `ticket` is the plug-in's rewritten ticket
    kUnchanged,     // the plug-in answered without a ticket: the job keeps its own
    kNotAvailable,  // the plug-in has no document events (E_NOTIMPL): the job keeps its ticket
    kCancelled,     // the plug-in refused the job (DOCUMENTEVENT_FAILURE)
    kFailed,        // the call failed (hr), or what came back is no ticket (reason)
  } outcome = kUnchanged;
  HRESULT hr = S_OK;
  std::string ticket;
  std::string reason;
};

// Calls IPrintOemUI2::DocumentEvent with event 7 (the fixed document sequence's ticket, before it
// is added) on the XPS device context, with the job's identifier and ticket as named properties.
// Every block of the collection the plug-in returns is freed with GlobalFree.
DocumentEventResult RunTicketDocumentEvent(IPrintOemUI2* ui, HANDLE printer, DWORD jobId, const std::string& ticket);
