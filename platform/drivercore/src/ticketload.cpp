// PrintTickets from outside the driver: a bounded size checked before any parsing, the parser's
// own reason with line and column when the text is not XML, and a root element that must be a
// Print Schema ticket.
#include <string>
#include <vector>

#include "comref.h"
#include "qxvdrivercore.h"
#include "wstr.h"

namespace {

constexpr char16_t kFrameworkNs[] = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";

// The reason is optional: a caller that passes null gets only the HRESULT, so the checks below can
// report without testing the pointer.
void Say(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
}

// The length comes from the BSTR itself, not from a terminator, and a null BSTR, as a missing name
// or namespace gives, becomes an empty string.
std::string Narrow(BSTR text) { return text ? Utf16ToUtf8(std::u16string_view(text, SysStringLen(text))) : std::string(); }

std::string TooLarge(unsigned long long size) {
  return "the ticket is " + std::to_string(size) + " bytes, above the bound of " + std::to_string(kMaxTicketSize) +
         " bytes; it was not parsed";
}

// The parse error of a failed load as "reason (line L, column C)".
std::string ParseProblem(IXMLDOMDocument2* doc) {
  // Must be asked of the same document whose load just failed, since the parser keeps its last
  // error there.
  ComRef<IXMLDOMParseError> error;
  if (FAILED(doc->get_parseError(error.Out())) || !error) return "not well-formed XML";
  BSTR text = nullptr;
  error->get_reason(&text);
  std::string reason = Narrow(text);
  SysFreeString(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ' || reason.back() == '\r')) reason.pop_back();
  // Tested after the trimming, so a reason of nothing but spaces and line breaks also gets the
  // general text.
  if (reason.empty()) reason = "not well-formed XML";
  LONG line = 0, column = 0;
  error->get_line(&line);
  error->get_linepos(&column);
  if (line > 0) reason += " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
  return reason;
}

}  // namespace

// Judges the root by local name and namespace, never by prefix: psf:PrintTicket and k:PrintTicket
// both pass when their prefix is bound to the framework namespace. The document is only read and
// stays the caller's.
HRESULT QxvDriverCore::CheckTicketRoot(IXMLDOMDocument2* ticket, std::string* reason) {
  if (!ticket) return E_POINTER;
  ComRef<IXMLDOMElement> root;
  if (FAILED(ticket->get_documentElement(root.Out())) || !root) {
    Say(reason, "the document has no root element");
    return E_PRINTTICKET_FORMAT;
  }
  BSTR base = nullptr, uri = nullptr;
  root->get_baseName(&base);
  root->get_namespaceURI(&uri);
  std::string name = Narrow(base), ns = Narrow(uri);
  // The view points into the BSTR, so the comparison has to come before the strings are freed. A
  // root in no namespace may have a null uri, which is tested first.
  bool ok = name == "PrintTicket" && uri && std::u16string_view(uri, SysStringLen(uri)) == kFrameworkNs;
  SysFreeString(base);
  SysFreeString(uri);
  if (ok) return S_OK;
  Say(reason, "the root element is {" + ns + "}" + name + ", not a Print Schema PrintTicket");
  return E_PRINTTICKET_FORMAT;
}

HRESULT QxvDriverCore::LoadDocument(const std::vector<char>& xml, IXMLDOMDocument2** out, std::string* reason) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // A ticket of exactly kMaxTicketSize bytes still passes; a larger one is refused before its text
  // is copied into a stream.
  if (xml.size() > kMaxTicketSize) {
    Say(reason, TooLarge(xml.size()));
    return E_PRINTTICKET_FORMAT;
  }
  ComRef<IStream> stream;
  // TRUE makes the stream own its memory block, which goes with the last reference to the stream.
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.Out());
  if (FAILED(hr)) return hr;
  hr = stream->Write(xml.data(), (ULONG)xml.size(), nullptr);
  if (FAILED(hr)) return hr;
  // Writing leaves the position behind the last byte; without the rewind the parser would start
  // there and find no text.
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return LoadDocument(stream.Get(), out, reason);
}

// Reads from the stream's current position and sets no bound of its own: the overload above and
// LoadTicket compare the size before they call it.
HRESULT QxvDriverCore::LoadDocument(IStream* stream, IXMLDOMDocument2** out, std::string* reason) {
  if (!stream || !out) return E_POINTER;
  *out = nullptr;
  ComRef<IXMLDOMDocument2> doc;
  HRESULT hr = NewDocument(doc.Out());
  if (FAILED(hr)) return hr;
  // The variant borrows the caller's stream without adding a reference, so it must not be cleared,
  // which would release one that was never taken.
  VARIANT source;
  source.vt = VT_UNKNOWN;
  source.punkVal = stream;
  VARIANT_BOOL ok = VARIANT_FALSE;
  hr = doc->load(source, &ok);
  // Text that is not well-formed can come back as a success code with ok false, so both are
  // tested.
  if (FAILED(hr) || !ok) {
    Say(reason, ParseProblem(doc.Get()));
    return E_PRINTTICKET_FORMAT;
  }
  *out = doc.Detach();
  return S_OK;
}

// The ticket loads as any document, then its root must be a Print Schema ticket.
HRESULT QxvDriverCore::LoadTicket(const std::vector<char>& xml, IXMLDOMDocument2** out, std::string* reason) {
  if (!out) return E_POINTER;
  ComRef<IXMLDOMDocument2> doc;
  HRESULT hr = LoadDocument(xml, doc.Out(), reason);
  // The document stays with the local reference until its root has passed, so one with another
  // root is released here and not handed out.
  if (SUCCEEDED(hr)) hr = CheckTicketRoot(doc.Get(), reason);
  if (SUCCEEDED(hr)) *out = doc.Detach();
  return hr;
}

HRESULT QxvDriverCore::LoadTicket(IStream* stream, IXMLDOMDocument2** out, std::string* reason) {
  if (!stream || !out) return E_POINTER;
  *out = nullptr;
  // The size is known before a byte is parsed: from the current position to the end.
  LARGE_INTEGER zero{};
  // With the position at 100 and the end at 5000, the ticket counts as 4900 bytes.
  ULARGE_INTEGER here{}, end{};
  if (SUCCEEDED(stream->Seek(zero, STREAM_SEEK_CUR, &here)) && SUCCEEDED(stream->Seek(zero, STREAM_SEEK_END, &end))) {
    LARGE_INTEGER back{};
    back.QuadPart = (LONGLONG)here.QuadPart;
    stream->Seek(back, STREAM_SEEK_SET, nullptr);
    // The first comparison keeps the unsigned difference from wrapping to a huge size when the
    // position lies beyond the end.
    if (end.QuadPart > here.QuadPart && end.QuadPart - here.QuadPart > kMaxTicketSize) {
      Say(reason, TooLarge(end.QuadPart - here.QuadPart));
      return E_PRINTTICKET_FORMAT;
    }
  }
  ComRef<IXMLDOMDocument2> doc;
  HRESULT hr = LoadDocument(stream, doc.Out(), reason);
  if (SUCCEEDED(hr)) hr = CheckTicketRoot(doc.Get(), reason);
  if (SUCCEEDED(hr)) *out = doc.Detach();
  return hr;
}
