// The XPS path: event 7 reads the job's ticket, runs the job start, has the job ticket generator
// rewrite the ticket's job-command entries and hands the rewritten ticket back to the spooler.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "comref.h"
#include "docevent_steps.h"
#include "documentevents.h"
#include "objbase.h"
#include "winnls.h"
#include "winuser.h"
#include "wstr.h"

namespace {

// The thirteen events 1 to 13, named in this order when the filter is asked for; of these
// OnXpsDocumentEvent acts on 7 alone and answers the others with plain success.
const DWORD kXpsEvents[] = {7, 12, 1, 13, 2, 5, 8, 11, 3, 4, 9, 10, 6};
constexpr size_t kXpsEventCount = sizeof kXpsEvents / sizeof kXpsEvents[0];
// Room for 24 wide characters; "PrintTicket" with its terminator takes 12.
constexpr SIZE_T kPropertyNameBytes = 48;
constexpr char kClosingTag[] = ":PrintTicket>";
constexpr size_t kClosingSearchStart = 12;

// The filter answer at `out`; false when the caller's block is too small for its header.
bool AnswerFilter(PVOID out, ULONG cbOut, const DWORD* events, size_t count, bool tellNeeded) {
  constexpr size_t header = offsetof(DOCEVENT_FILTER, aDocEventCall);
  if (!out || cbOut < header) return false;
  auto* filter = static_cast<DOCEVENT_FILTER*>(out);
  // The smaller of the two limits counts, so a cElementsAllocated larger than the block cannot
  // carry the copy past cbOut. The 13 XPS events need 52 bytes after the header.
  const size_t room = (cbOut - header) / sizeof(DWORD);
  const size_t allocated = std::min<size_t>(filter->cElementsAllocated, room);
  if (allocated < count) {
    if (tellNeeded) filter->cElementsNeeded = (UINT)count;
    return true;
  }
  filter->cElementsReturned = (UINT)count;
  std::memcpy(filter->aDocEventCall, events, count * sizeof(DWORD));
  return true;
}

bool SameName(const WCHAR* name, const char16_t* wanted) { return name && wcscmp(name, wanted) == 0; }

// The DOM's markup after the rewrite, when it is still a PrintTicket document that parses.
bool RewrittenMarkup(IXMLDOMDocument2* dom, std::string* markup) {
  Bstr xml;
  if (FAILED(dom->get_xml(xml.Out())) || !xml.Get() || !xml.Get()[0]) return false;
  // The check parses into a DOM of its own, so the job's DOM keeps its state whatever the outcome.
  ComRef<IXMLDOMDocument2> check;
  if (FAILED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                              check.OutVoid())))
    return false;
  VARIANT_BOOL loaded = VARIANT_FALSE;
  // Markup that does not parse comes back as S_FALSE, which FAILED would let through, hence the
  // comparison with S_OK.
  if (check->loadXML(xml.Get(), &loaded) != S_OK || loaded != VARIANT_TRUE) return false;
  ComRef<IXMLDOMElement> root;
  Bstr name;
  // The base name leaves the namespace prefix out, so "psf:PrintTicket" matches whatever prefix
  // the ticket uses.
  if (check->get_documentElement(root.Out()) != S_OK || !root || FAILED(root->get_baseName(name.Out())) ||
      !SameName(name.Get(), u"PrintTicket"))
    return false;
  *markup = Utf16ToUtf8(xml.Get());
  return !markup->empty();
}

// Pairs CoInitializeEx with CoUninitialize. S_FALSE (the thread was initialised already) is a
// success too and has to be balanced; a failed call must not be.
struct ComApartment {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ~ComApartment() {
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

HRESULT OnStartTicket(HANDLE printer, HDC dc, PVOID in, PVOID out, INT* result) {
  // Must stay the first local: destruction runs in reverse order, so the DOM reference below is
  // released before the apartment is closed.
  ComApartment com;
  if (FAILED(com.hr)) return S_OK;
  ComRef<IXMLDOMDocument2> dom;
  if (FAILED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                              dom.OutVoid())) ||
      !dom)
    return E_FAIL;
  // Both the id and a loaded ticket are required, and an id of 0 counts as missing. This is the
  // one exit here that changes the caller's answer to DOCUMENTEVENT_FAILURE.
  DWORD jobId = 0;
  JobTicketText text;
  if (FAILED(LoadJobTicket(static_cast<const PrintPropertiesCollection*>(in), dom.Get(), 7, &jobId, &text)) ||
      jobId == 0) {
    *result = DOCUMENTEVENT_FAILURE;
    return E_FAIL;
  }
  JobInformation job;
  if (!ReadJobInformation(printer, jobId, &job) || !job.info()) return E_FAIL;
  DocDMode* block = GetJobPrivateBlock(printer, job.info()->pDevMode);
  if (!block) return E_FAIL;

  const PrintStartOperations& ops = PrintStartBindings();
  bool preview = false, previewOff = false, overlay = false;
  TicketOptionEquals(dom.Get(), u"JobZVdmPrintPreviewForFilter", u"ON", &preview);
  // Both entry points have to be bound before either is called; the preview is launched before the
  // job start runs.
  if (preview && ops.isPreviewInstalled && ops.launchPreview && ops.isPreviewInstalled())
    ops.launchPreview(printer, job.info());
  // previewOff is asked for only when the overlay option is ON and otherwise stays false, so
  // overlay creation needs both options to match.
  if (TicketOptionEquals(dom.Get(), u"JobZVdmOverlayCreate", u"ON", &overlay) && overlay)
    TicketOptionEquals(dom.Get(), u"JobZVdmPrintPreviewForFilter", u"OFF", &previewOff);

  PrintStartJob start(printer, dc, jobId, job.info(), block);
  start.overlayCreation = overlay && previewOff;
  start.preview = preview;
  start.ticket = dom.Get();
  PrintStartResult started;
  RunPrintStart(start, &started);
  // Without an identified job the ticket is not rewritten and `out` is left as it came.
  if (!started.identified) return S_OK;

  const WCHAR* documentName = started.documentName == kPopupConfirmed ? block->szJobDocumentName : job.info()->pDocument;
  InvokeWpfDocEvent(block, printer, dom.Get(), WpfDocEventFlags(started.authentication, started.securePrint), jobId,
                    documentName);
  // The lock from the job start is held across the rewrite of the DOM and let go before the result
  // is serialised.
  started.lock.reset();
  // A rewrite that no longer parses as a ticket is not handed on: the job keeps the ticket it had.
  std::string markup;
  if (!RewrittenMarkup(dom.Get(), &markup)) markup = text.markup;
  PrintPropertiesCollection* collection = nullptr;
  BuildTicketPropertyCollection(text.prolog, markup, &collection);
  // With `out` the caller receives the collection and its four GlobalAlloc blocks, or null when
  // the build failed. Without it they are freed from the inside out, because each pointer is read
  // from a block that is freed later.
  if (out) *static_cast<PrintPropertiesCollection**>(out) = collection;
  else if (collection) {
    // Nowhere to hand it: the blocks go back at once.
    GlobalFree(collection->propertiesCollection->propertyValue.value.propertyBlob.pBuf);
    GlobalFree(collection->propertiesCollection->propertyName);
    GlobalFree(collection->propertiesCollection);
    GlobalFree(collection);
  }
  return S_OK;
}

}  // namespace

// Walks the properties once, in whatever order they come. A later "PrintTicket" entry replaces an
// earlier one, and its load result is the one that counts.
HRESULT LoadJobTicket(const PrintPropertiesCollection* in, IXMLDOMDocument2* dom, INT event, DWORD* jobId,
                      JobTicketText* text) {
  if (!in || !dom || !jobId || !text || (in->numberOfProperties && !in->propertiesCollection)) return E_FAIL;
  bool sawJob = false, loaded = false;
  for (ULONG i = 0; i < in->numberOfProperties; ++i) {
    const PrintNamedProperty& p = in->propertiesCollection[i];
    if (SameName(p.propertyName, u"JobIdentifier")) {
      *jobId = (DWORD)p.propertyValue.value.propertyInt32;
      sawJob = true;
      continue;
    }
    // For an event other than 7 the job id is still stored, but no ticket is loaded and the result
    // is E_FAIL.
    if ((event & 0xFFFF) != 7 || !SameName(p.propertyName, u"PrintTicket")) continue;
    const DWORD size = p.propertyValue.value.propertyBlob.cbBuf;
    const char* bytes = static_cast<const char*>(p.propertyValue.value.propertyBlob.pBuf);
    if (!size || !bytes) continue;
    // Tested before the bytes are copied, so an oversized ticket costs no allocation.
    if (size > kMaxJobTicketBytes) break;
    const std::string all(bytes, size);
    const size_t start = all.find("<?");
    if (start == std::string::npos) break;
    // Searching from the end without the prefix finds the root's closing tag under any prefix. In
    // "</psf:PrintTicket>" the hit is the colon, and the 13 characters of kClosingTag lead to the
    // end of the markup.
    const size_t close = all.size() > kClosingSearchStart ? all.rfind(kClosingTag) : std::string::npos;
    if (close == std::string::npos || close < kClosingSearchStart) break;
    size_t end = close + std::strlen(kClosingTag);
    // One stray byte after the tag is kept, while two or more are cut off. If that byte is a NUL,
    // the cut at the first NUL below removes it again.
    if (all.size() - end < 2) end = all.size();  // the tag is (about) the last thing: take it all
    if (end <= start) break;
    std::string markup = all.substr(start, end - start);
    const size_t nul = markup.find('\0');
    if (nul != std::string::npos) markup.resize(nul);
    std::u16string wide = Utf8ToUtf16(markup);
    Bstr xml(wide.c_str(), (UINT)wide.size());
    // Has to be set before loadXML, since white space is kept or dropped while parsing.
    dom->put_preserveWhiteSpace(VARIANT_TRUE);
    VARIANT_BOOL ok = VARIANT_FALSE;
    loaded = xml.Get() && dom->loadXML(xml.Get(), &ok) == S_OK && ok == VARIANT_TRUE;
    if (loaded) {
      // With a three-byte mark in front, start is 3 and the prolog is those three bytes. Both
      // texts are stored only after a successful load.
      text->prolog = all.substr(0, start);
      text->markup = std::move(markup);
    }
  }
  return sawJob && loaded ? S_OK : E_FAIL;
}

HRESULT BuildTicketPropertyCollection(const std::string& prolog, const std::string& markup,
                                      PrintPropertiesCollection** collection) {
  if (!collection) return E_FAIL;
  *collection = nullptr;
  const size_t length = prolog.size() + markup.size();
  // The blob's size field is a DWORD, and the strict limit also leaves room for the terminator.
  if (length >= 0xFFFFFFFFu) return E_FAIL;
  // GPTR zero-fills, which supplies the NUL behind the text and clears the fields not set below.
  auto* text = static_cast<char*>(GlobalAlloc(GPTR, length + 1));
  auto* entry = static_cast<PrintNamedProperty*>(GlobalAlloc(GPTR, sizeof(PrintNamedProperty)));
  auto* name = static_cast<WCHAR*>(GlobalAlloc(GPTR, kPropertyNameBytes));
  auto* made = static_cast<PrintPropertiesCollection*>(GlobalAlloc(GPTR, sizeof(PrintPropertiesCollection)));
  if (!text || !entry || !name || !made) {
    // All four blocks or none: whatever was obtained is freed and *collection stays null.
    for (void* p : {static_cast<void*>(text), static_cast<void*>(entry), static_cast<void*>(name),
                    static_cast<void*>(made)})
      if (p) GlobalFree(p);
    return E_FAIL;
  }
  std::memcpy(text, prolog.data(), prolog.size());
  std::memcpy(text + prolog.size(), markup.data(), markup.size());
  lstrcpynW(name, u"PrintTicket", (int)(kPropertyNameBytes / sizeof(WCHAR)));
  entry->propertyName = name;
  entry->propertyValue.ePropertyType = kPropertyTypeBuffer;
  // The size leaves out the terminator and ends at the first NUL in the text.
  entry->propertyValue.value.propertyBlob.cbBuf = (DWORD)std::strlen(text);
  entry->propertyValue.value.propertyBlob.pBuf = text;
  made->numberOfProperties = 1;
  made->propertiesCollection = entry;
  *collection = made;
  return S_OK;
}

HRESULT OnXpsDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG, PVOID in, ULONG cbOut, PVOID out,
                           PINT result) {
  INT ignored = 0;
  // A null `result` is allowed; the answer then goes to a local and is dropped.
  INT& answer = result ? *result : ignored;
  answer = DOCUMENTEVENT_SUCCESS;
  // Only the low word carries the event number.
  switch (event & 0xFFFF) {
    case DOCUMENTEVENT_QUERYFILTER:
      AnswerFilter(out, cbOut, kXpsEvents, kXpsEventCount, true);
      return S_OK;
    case DOCUMENTEVENT_XPS_ADDFIXEDDOCUMENTSEQUENCEPRINTTICKETPRE:
      return OnStartTicket(printer, dc, in, out, &answer);
    default:
      return S_OK;
  }
}

HRESULT DispatchDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG cbIn, PVOID in, ULONG cbOut, PVOID out,
                              PINT result) {
  if (dc != kXpsDocumentEventDC) return OnGdiDocumentEvent(printer, dc, event, cbIn, in, cbOut, out, result);
  // kXpsDocumentEventDC only marks the path and cannot be drawn on, so the handlers get the
  // screen's context, borrowed for the length of the call.
  HDC screen = GetDC(nullptr);
  HRESULT hr = OnXpsDocumentEvent(printer, screen, event, cbIn, in, cbOut, out, result);
  if (screen) ReleaseDC(nullptr, screen);
  return hr;
}

bool AnswerDocEventFilter(PVOID out, ULONG cbOut, const DWORD* events, size_t count, bool tellNeeded) {
  return AnswerFilter(out, cbOut, events, count, tellNeeded);
}
