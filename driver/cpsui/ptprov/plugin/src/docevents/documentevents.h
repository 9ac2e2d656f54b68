// The plug-in's document events: the driver core hands every event of a job here. Events of the
// XPS print path (device context kXpsDocumentEventDC) rewrite the job's PrintTicket at event 7;
// the GDI path acts when the DC is made (event 1) and when the document has started (event 13).
// Both name the events they want at event 14.
#pragma once

#include <string>

#include "docevent.h"
#include "msxml6.h"
#include "windows.h"

HRESULT DispatchDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG cbIn, PVOID in, ULONG cbOut, PVOID out,
                              PINT result);
// `dc` is a real device context here (the screen's for the XPS path).
HRESULT OnXpsDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG cbIn, PVOID in, ULONG cbOut, PVOID out,
                           PINT result);
HRESULT OnGdiDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG cbIn, PVOID in, ULONG cbOut, PVOID out,
                           PINT result);

// The ticket of event 7 as the spooler gave it: the bytes before its first "<?" (as a rule a
// byte-order mark), kept to be put back in front of the rewritten ticket, and the markup itself.
struct JobTicketText {
  std::string prolog;
  std::string markup;  // from "<?" to the end of the closing ":PrintTicket>" tag
};

// The largest ticket event 7 takes (16 MiB); a larger one counts as not loadable.
constexpr size_t kMaxJobTicketBytes = size_t(16) << 20;

// The events wanted, into the caller's DOCEVENT_FILTER: all of them, or nothing (with the count
// needed when `tellNeeded`) when fewer are allocated; false when the block is shorter than its header.
bool AnswerDocEventFilter(PVOID out, ULONG cbOut, const DWORD* events, size_t count, bool tellNeeded);

// Reads the job id and, at event 7, the ticket from the event's property collection into the
// DOM; S_OK only when both were there and the ticket loaded.
HRESULT LoadJobTicket(const PrintPropertiesCollection* in, IXMLDOMDocument2* dom, INT event, DWORD* jobId,
                      JobTicketText* text);
// A new collection with the one entry "PrintTicket" (type 10): the prolog, then `markup` in
// UTF-8, NUL-terminated, every block from GlobalAlloc. E_FAIL when a block cannot be had.
HRESULT BuildTicketPropertyCollection(const std::string& prolog, const std::string& markup,
                                      PrintPropertiesCollection** collection);
