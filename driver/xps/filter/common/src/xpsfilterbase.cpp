/*
 * Runs a filter in the XPS print pipeline: StartOperation connects the reader and writer, loads
 * the user's print ticket and moves parts from one to the other until none is left. DispatchPart
 * picks a handler by the part's interface; documents and sequences feed their tickets into
 * m_ticketChain before they are sent on. m_finished is shared with ShutdownOperation: it keeps the
 * finish report single and turns a failure after a shutdown into success. InitializeFilter has to
 * succeed first, as it supplies the communicator and property bag.
 */
#include "xpsfilterbase.h"

#include "failuredetail.h"
#include "filterentry.h"
#include "markupwriter.h"
#include "objbase.h"
#include "utf8text.h"
#include "winsync.h"
#include "xdexception.h"

// --- CPipelineFilter ------------------------------------------------------------------------

CPipelineFilter::CPipelineFilter() : CUnknownImpl<IPrintPipelineFilter>(IID_IPrintPipelineFilter) { FilterObjectCreated(); }

CPipelineFilter::~CPipelineFilter() { FilterObjectDestroyed(); }

STDMETHODIMP CPipelineFilter::InitializeFilter(IInterFilterCommunicator* communicator, IPrintPipelinePropertyBag* propertyBag,
                                               IPrintPipelineManagerControl* managerControl) {
  if (!communicator || !propertyBag || !managerControl) {
    RequestShutdown(E_POINTER);
    return E_POINTER;
  }
  m_communicator = ComRef<IInterFilterCommunicator>(communicator);
  m_propertyBag = ComRef<IPrintPipelinePropertyBag>(propertyBag);
  m_managerControl = ComRef<IPrintPipelineManagerControl>(managerControl);
  return S_OK;
}

// Does not wait for the part loop, which tests IsFinished only after each part it fetches.
STDMETHODIMP CPipelineFilter::ShutdownOperation() {
  InterlockedExchange(&m_shutdown, 1);
  NotifyFilterFinished();
  return S_OK;
}

void CPipelineFilter::NotifyFilterFinished() {
  // Without a manager the flag stays unset, so a call after InitializeFilter can still report.
  if (!m_managerControl) return;
  // Testing and setting the flag is one step, so two threads never both report.
  if (InterlockedCompareExchange(&m_finished, 1, 0) == 0) m_managerControl->FilterFinished();
}

void CPipelineFilter::RequestShutdown(HRESULT hr) {
  // The failure's error object, as the failing call left it on this thread (the part loop
  // names the part it was handling), says what went wrong.
  ComRef<IErrorInfo> info;
  // GetErrorInfo takes the error object off the thread, so it can be read only once. S_FALSE means
  // there was none, and the request then carries just hr.
  if (GetErrorInfo(0, info.Out()) != S_OK) info.Reset();
  if (m_managerControl) m_managerControl->RequestShutdown(hr, info.Get());
}

// --- CXpsFilterBase -------------------------------------------------------------------------

CXpsFilterBase::~CXpsFilterBase() {
  // The cache, writer and reader are let go before the finish report. The report does nothing if
  // StartOperation has already made it.
  m_fontPartCache.Clear();
  m_writer.Reset();
  m_reader.Reset();
  NotifyFilterFinished();
}

HRESULT CXpsFilterBase::ConnectReaderWriter() {
  m_reader.Reset();
  m_writer.Reset();
  if (!m_communicator) return E_UNEXPECTED;
  HRESULT hr = m_communicator->RequestReader(m_reader.OutVoid());
  if (SUCCEEDED(hr)) hr = m_communicator->RequestWriter(m_writer.OutVoid());
  // A reader without a writer is dropped as well, so both are null after a failure.
  if (FAILED(hr)) {
    m_reader.Reset();
    m_writer.Reset();
    return hr;
  }
  ComRef<IXpsDocumentProvider> provider;
  ComRef<IXpsDocumentConsumer> consumer;
  // The queries only test what the pipeline handed over; the references they yield end with this
  // method.
  bool ok = m_reader && m_writer && SUCCEEDED(m_reader->QueryInterface(IID_IXpsDocumentProvider, provider.OutVoid())) &&
            SUCCEEDED(m_writer->QueryInterface(IID_IXpsDocumentConsumer, consumer.OutVoid()));
  if (ok) return S_OK;
  // Not the pipeline's reader and writer: keep neither (the caller ends the job).
  m_reader.Reset();
  m_writer.Reset();
  return E_FAIL;
}

HRESULT CXpsFilterBase::LoadPerUserPrintTicket() {
  if (!m_propertyBag) return E_UNEXPECTED;
  VARIANT ticket, printer;
  // Both variants are initialised before the first call that can fail, because the single way out
  // clears both.
  VariantInit(&ticket);
  VariantInit(&printer);
  HRESULT hr = m_propertyBag->GetProperty(XPS_PROPERTY_PER_USER_PRINT_TICKET, &ticket);
  if (SUCCEEDED(hr)) hr = m_propertyBag->GetProperty(XPS_PROPERTY_PRINTER_NAME, &printer);
  // The ticket has to arrive as an object and the printer name as a string; other types are
  // refused before the variant's fields are used.
  if (SUCCEEDED(hr) && (ticket.vt != VT_UNKNOWN || !ticket.punkVal)) hr = E_INVALIDARG;
  if (SUCCEEDED(hr) && printer.vt != VT_BSTR) hr = E_INVALIDARG;
  if (SUCCEEDED(hr)) {
    ComRef<IPrintReadStreamFactory> factory;
    ComRef<IPrintReadStream> stream;
    hr = ticket.punkVal->QueryInterface(IID_IPrintReadStreamFactory, factory.OutVoid());
    if (SUCCEEDED(hr)) hr = factory->GetStream(stream.Out());
    if (SUCCEEDED(hr)) hr = m_ticketChain.Initialize(stream.Get(), printer.bstrVal);
  }
  // Clearing releases the ticket object and frees the printer name, so it has to follow
  // Initialize, which is given that name.
  VariantClear(&ticket);
  VariantClear(&printer);
  return hr;
}

STDMETHODIMP CXpsFilterBase::StartOperation() {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE, from a thread already initialised, counts as started, since it needs its
  // CoUninitialize too. On failure nothing is connected and only the finish report remains.
  bool comStarted = SUCCEEDED(hr);
  if (comStarted) {
    hr = XDBoundary([&] { return ConnectReaderWriter(); });
    if (SUCCEEDED(hr)) hr = XDBoundary([&] { return LoadPerUserPrintTicket(); });
    if (SUCCEEDED(hr)) {
      hr = RunPartLoop();
      // The error policy.
      if (FAILED(hr)) {
        // Exchanging 0 for 0 changes nothing; it is an atomic read of the flag.
        if (InterlockedCompareExchange(&m_finished, 0, 0)) {
          hr = S_OK;  // a shutdown was requested
        } else if (hr == XPS_E_PRINT_CANCELLED) {
          // After a cancel the remaining parts are fetched and dropped until the reader fails or
          // has none, and only then is the shutdown requested. hr stays XPS_E_PRINT_CANCELLED.
          for (;;) {
            ComRef<IUnknown> rest;
            if (FAILED(m_reader->GetXpsPart(rest.Out())) || !rest) break;
          }
          RequestShutdown(XPS_E_PRINT_CANCELLED);
        } else {
          hr = EndJobAfterFailure(hr);
        }
      }
    } else if (!InterlockedCompareExchange(&m_finished, 0, 0)) {
      // A filter that cannot connect or read the job's ticket ends the job as a failed part
      // would: without the shutdown request the filters after it would wait for parts that
      // never come.
      hr = EndJobAfterFailure(hr);
    } else {
      hr = S_OK;
    }
    // Reached after success and failure alike, while COM is still initialised on this thread.
    if (m_writer) m_writer->CloseSender();
    CoUninitialize();
  }
  NotifyFilterFinished();
  return hr;
}

HRESULT CXpsFilterBase::DispatchPart(IUnknown* part) {
  if (!part) return E_POINTER;
  ComRef<IXpsDocument> xps;
  ComRef<IFixedDocumentSequence> sequence;
  ComRef<IFixedDocument> document;
  ComRef<IFixedPage> page;
  // Clears what an earlier part left behind, so that the error object RequestShutdown picks up
  // belongs to this part.
  ClearPostedFailure();
  HRESULT hr = XDBoundary([&]() -> HRESULT {
    // The first interface the part answers decides the handler. A part that answers none of the
    // four goes to the writer unchanged.
    if (SUCCEEDED(part->QueryInterface(IID_IXpsDocument, xps.OutVoid()))) return OnXpsDocument(xps.Get());
    if (SUCCEEDED(part->QueryInterface(IID_IFixedDocumentSequence, sequence.OutVoid()))) return OnFixedDocumentSequence(sequence.Get());
    if (SUCCEEDED(part->QueryInterface(IID_IFixedDocument, document.OutVoid()))) return OnFixedDocument(document.Get());
    if (SUCCEEDED(part->QueryInterface(IID_IFixedPage, page.OutVoid()))) return OnFixedPage(page.Get());
    return m_writer->SendXpsUnknown(part);
  });
  if (FAILED(hr)) NameFailedPart(part);
  return hr;
}

HRESULT CXpsFilterBase::RunPartLoop() {
  for (;;) {
    ComRef<IUnknown> part;
    HRESULT hr = m_reader->GetXpsPart(part.Out());
    if (FAILED(hr)) return hr;
    // A null part is the regular end. If the filter is finished, the part just fetched is dropped
    // without dispatch, but OnEndOfParts still runs.
    if (!part || IsFinished()) return XDBoundary([&] { return OnEndOfParts(); });
    hr = DispatchPart(part.Get());
    if (FAILED(hr)) return hr;
  }
}

HRESULT CXpsFilterBase::OnFixedDocument(IFixedDocument* document) {
  if (!document) return E_POINTER;
  // The ticket comes first: if it cannot be taken in, the document is not sent and the error ends
  // the part loop.
  HRESULT hr = m_ticketChain.SetDocumentTicket(document);
  if (FAILED(hr)) return hr;
  return m_writer->SendFixedDocument(document);
}

HRESULT CXpsFilterBase::OnFixedDocumentSequence(IFixedDocumentSequence* sequence) {
  if (!sequence) return E_POINTER;
  HRESULT hr = m_ticketChain.SetJobTicket(sequence);
  if (FAILED(hr)) return hr;
  return m_writer->SendFixedDocumentSequence(sequence);
}

HRESULT CXpsFilterBase::OnXpsDocument(IXpsDocument* document) {
  if (!document) return E_POINTER;
  return m_writer->SendXpsDocument(document);
}

HRESULT CXpsFilterBase::OnFixedPage(IFixedPage* page) {
  if (!page) return E_POINTER;
  return m_writer->SendFixedPage(page);
}

HRESULT CXpsFilterBase::OnEndOfParts() { return S_OK; }

// Shared by the three setters below, which differ only in the target's type. It makes the ticket
// part, writes the root element's XML into it, closes the stream and attaches the part to the
// target.
template <class Part>
HRESULT CXpsFilterBase::WriteTicketPart(IXMLDOMDocument2* ticket, LPCWSTR partName, Part* target) {
  if (!ticket || !target) return E_POINTER;
  if (!partName || !*partName) return E_INVALIDARG;
  if (!m_writer) return E_UNEXPECTED;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IPartPrintTicket> part;
    ComRef<IPrintWriteStream> stream;
    HRESULT hr = m_writer->GetNewEmptyPart(partName, IID_IPartPrintTicket, part.OutVoid(), stream.Out());
    if (FAILED(hr)) return hr;
    ComRef<IXMLDOMElement> root;
    Bstr xml;
    hr = ticket->get_documentElement(root.Out());
    // MSXML answers S_FALSE, a success code, with a null root when the document is empty.
    if (SUCCEEDED(hr) && !root) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = root->get_xml(xml.Out());
    if (SUCCEEDED(hr)) {
      // Only the root's XML is taken, because the declaration is put in front here; the whole
      // document's XML could bring a second one.
      std::u16string text = kXmlDeclaration;
      if (xml.Get()) text.append(xml.Get(), xml.Length());
      hr = WriteUtf8Text(text.c_str(), stream.Get());
    }
    // Closed on failure as well, and before the part is attached.
    stream->Close();
    if (FAILED(hr)) return hr;
    return target->SetPrintTicket(part.Get());
  });
}

HRESULT CXpsFilterBase::SetPagePrintTicket(IXMLDOMDocument2* ticket, LPCWSTR partName, IFixedPage* page) {
  return WriteTicketPart(ticket, partName, page);
}
HRESULT CXpsFilterBase::SetDocumentPrintTicket(IXMLDOMDocument2* ticket, LPCWSTR partName, IFixedDocument* document) {
  return WriteTicketPart(ticket, partName, document);
}
HRESULT CXpsFilterBase::SetDocumentPrintTicket(IXMLDOMDocument2* ticket, LPCWSTR partName, IFixedDocumentSequence* sequence) {
  return WriteTicketPart(ticket, partName, sequence);
}

HRESULT CXpsFilterBase::SendPage(IFixedPage* page, std::vector<Bstr>* strings, void*) {
  // The caller's list is emptied even when the page is null; this method adds no strings of its
  // own.
  if (strings) strings->clear();
  if (!page) return E_POINTER;
  return m_writer->SendFixedPage(page);
}
