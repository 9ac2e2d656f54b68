/*
 * Offers a job's ticket to the driver's UI plug-in through one DocumentEvent call and sorts the
 * answer into an outcome. The job identifier and the ticket go in as two named properties backed
 * by local buffers; the plug-in may hand back a collection of its own, which is freed here on
 * every return path. A returned ticket is copied out and must load as a PrintTicket before it
 * counts as rewritten.
 */
#include "documentevent.h"

#include <cstdio>
#include <vector>

#include "comref.h"
#include "docevent.h"
#include "qxvdrivercore.h"
#include "winmem.h"

namespace {

// Frees a collection the plug-in made: its entries' names and values, the entries, itself.
void FreeCollection(PrintPropertiesCollection* c) {
  if (!c) return;
  for (ULONG i = 0; c->propertiesCollection && i < c->numberOfProperties; ++i) {
    PrintNamedProperty& p = c->propertiesCollection[i];
    if (p.propertyName) GlobalFree(p.propertyName);
    // The union is read according to ePropertyType, so that an integer value is not taken for a
    // pointer and freed.
    if (p.propertyValue.ePropertyType == kPropertyTypeBuffer && p.propertyValue.value.propertyBlob.pBuf)
      GlobalFree(p.propertyValue.value.propertyBlob.pBuf);
    if (p.propertyValue.ePropertyType == kPropertyTypeString && p.propertyValue.value.propertyString)
      GlobalFree(p.propertyValue.value.propertyString);
  }
  if (c->propertiesCollection) GlobalFree(c->propertiesCollection);
  GlobalFree(c);
}

bool IsNamed(const PrintNamedProperty& p, const char16_t* name) {
  // Building a string_view from a null pointer is undefined, so the null test comes first.
  return p.propertyName && std::u16string_view(p.propertyName) == name;
}

}  // namespace

DocumentEventResult RunTicketDocumentEvent(IPrintOemUI2* ui, HANDLE printer, DWORD jobId, const std::string& ticket) {
  DocumentEventResult r;
  // The properties hold raw pointers into these locals, which therefore have to outlive the call.
  std::u16string jobName = u"JobIdentifier", ticketName = u"PrintTicket";
  std::vector<char> ticketBytes(ticket.begin(), ticket.end());
  PrintNamedProperty in[2] = {};
  in[0].propertyName = jobName.data();
  in[0].propertyValue.ePropertyType = kPropertyTypeInt32;
  in[0].propertyValue.value.propertyInt32 = static_cast<LONG>(jobId);
  in[1].propertyName = ticketName.data();
  in[1].propertyValue.ePropertyType = kPropertyTypeBuffer;
  in[1].propertyValue.value.propertyBlob.cbBuf = static_cast<DWORD>(ticketBytes.size());
  in[1].propertyValue.value.propertyBlob.pBuf = ticketBytes.data();
  PrintPropertiesCollection collection{2, in};
  PrintPropertiesCollection* out = nullptr;
  // A plug-in that succeeds but leaves the result alone ends up as kUnchanged.
  INT result = DOCUMENTEVENT_UNSUPPORTED;
  r.hr = ui->DocumentEvent(printer, kXpsDocumentEventDC, DOCUMENTEVENT_XPS_ADDFIXEDDOCUMENTSEQUENCEPRINTTICKETPRE,
                           sizeof collection, &collection, sizeof out, &out, &result);
  // Holds out by reference and runs at every return below, so a collection set by a failing call
  // is freed too.
  struct Freer {
    PrintPropertiesCollection*& c;
    ~Freer() { FreeCollection(c); }
  } freeOut{out};
  // E_NOTIMPL is itself a failure code, so it has to be told apart before the FAILED test.
  if (r.hr == E_NOTIMPL) {
    r.outcome = DocumentEventResult::kNotAvailable;
    return r;
  }
  if (FAILED(r.hr)) {
    char code[16];
    snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(r.hr));
    r.outcome = DocumentEventResult::kFailed;
    r.reason = std::string("the driver's document event failed [") + code + "]";
    return r;
  }
  if (result == DOCUMENTEVENT_FAILURE) {
    r.outcome = DocumentEventResult::kCancelled;
    return r;
  }
  const PrintNamedProperty* rewritten = nullptr;
  // If several entries carry the name, the last one wins.
  for (ULONG i = 0; out && out->propertiesCollection && i < out->numberOfProperties; ++i)
    if (IsNamed(out->propertiesCollection[i], u"PrintTicket")) rewritten = &out->propertiesCollection[i];
  if (result != DOCUMENTEVENT_SUCCESS || !rewritten) {
    r.outcome = DocumentEventResult::kUnchanged;
    return r;
  }
  const PrintPropertyValue& v = rewritten->propertyValue;
  if (v.ePropertyType != kPropertyTypeBuffer || !v.value.propertyBlob.pBuf || !v.value.propertyBlob.cbBuf) {
    r.outcome = DocumentEventResult::kFailed;
    r.reason = "the driver's document event gave back an empty ticket";
    return r;
  }
  const char* bytes = static_cast<const char*>(v.value.propertyBlob.pBuf);
  // A copy, because trailing NULs counted in cbBuf are dropped before parsing: 103 bytes ending in
  // three NULs leave 100.
  std::vector<char> text(bytes, bytes + v.value.propertyBlob.cbBuf);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  ComRef<IXMLDOMDocument2> check;
  std::string why;
  if (FAILED(QxvDriverCore::LoadTicket(text, check.Out(), &why))) {
    r.outcome = DocumentEventResult::kFailed;
    r.reason = "the driver's document event gave back no PrintTicket: " + why;
    return r;
  }
  r.outcome = DocumentEventResult::kRewritten;
  r.ticket.assign(text.begin(), text.end());
  return r;
}
