// CPipelineFilter and CXpsFilterBase: the framework's implementation of the pipeline's filter
// interface and the part loop. A filter that overrides nothing passes every part on unchanged;
// filters change the job by overriding the part handlers.
#pragma once

#include <vector>

#include "comref.h"
#include "filterpipeline.h"
#include "fontpartcache.h"
#include "msxml6.h"
#include "printticketchain.h"
#include "unknownimpl.h"

class CPipelineFilter : public CUnknownImpl<IPrintPipelineFilter> {
 public:
  CPipelineFilter();
  ~CPipelineFilter() override;

  STDMETHODIMP InitializeFilter(IInterFilterCommunicator* communicator, IPrintPipelinePropertyBag* propertyBag,
                                IPrintPipelineManagerControl* managerControl) override;
  STDMETHODIMP ShutdownOperation() override;

  // FilterFinished on the manager control, at most once per filter object.
  void NotifyFilterFinished();
  // RequestShutdown on the manager control, when one is known, with the calling thread's error
  // object (failuredetail.h), which it takes: what the failure concerns and why.
  void RequestShutdown(HRESULT hr);

 protected:
  ComRef<IInterFilterCommunicator> m_communicator;
  ComRef<IPrintPipelineManagerControl> m_managerControl;
  ComRef<IPrintPipelinePropertyBag> m_propertyBag;
  CPrintTicketChain m_ticketChain;
  volatile LONG m_finished = 0;
  volatile LONG m_shutdown = 0;
};

class CXpsFilterBase : public CPipelineFilter {
 public:
  CXpsFilterBase() = default;
  ~CXpsFilterBase() override;

  STDMETHODIMP StartOperation() override;

  // Part handlers (the defaults pass each part on).
  virtual HRESULT OnFixedDocument(IFixedDocument* document);
  virtual HRESULT OnFixedDocumentSequence(IFixedDocumentSequence* sequence);
  virtual HRESULT OnXpsDocument(IXpsDocument* document);
  virtual HRESULT OnFixedPage(IFixedPage* page);
  virtual HRESULT OnEndOfParts();
  virtual HRESULT ConnectReaderWriter();
  // Writes a ticket document into a new PrintTicket part of that name and sets it on the part.
  virtual HRESULT SetPagePrintTicket(IXMLDOMDocument2* ticket, LPCWSTR partName, IFixedPage* page);
  virtual HRESULT SetDocumentPrintTicket(IXMLDOMDocument2* ticket, LPCWSTR partName, IFixedDocument* document);
  virtual HRESULT SetDocumentPrintTicket(IXMLDOMDocument2* ticket, LPCWSTR partName, IFixedDocumentSequence* sequence);
  // Deletes the spooler job under the job user's token: S_FALSE when it was deleted, S_OK when
  // it was not; a missing printer handle or job id is returned.
  virtual HRESULT CancelJob();
  // Empties the string list, then sends the page.
  virtual HRESULT SendPage(IFixedPage* page, std::vector<Bstr>* strings, void* reserved);

  // True on Windows 6.x and later without a service pack (where the job is deleted on failure).
  static bool IsNt6WithoutServicePack();

 protected:
  // The part loop between connecting and the error policy: takes the parts from the reader and
  // hands each to its handler, then OnEndOfParts. A filter that must hold parts back (or see
  // them in another order) replaces it.
  virtual HRESULT RunPartLoop();
  // One part to its handler (others are passed on); a CXDException becomes its HRESULT. A
  // failure's error object names the part when its handler left none that does.
  HRESULT DispatchPart(IUnknown* part);
  // Set once the filter has finished (a shutdown was asked for).
  bool IsFinished() { return InterlockedCompareExchange(&m_finished, 0, 0) != 0; }
  HRESULT LoadPerUserPrintTicket();
  // After a failure: deletes the job where the system does (S_FALSE), otherwise asks the
  // pipeline to shut down with the failure and returns it.
  HRESULT EndJobAfterFailure(HRESULT failure);
  template <class Part>
  HRESULT WriteTicketPart(IXMLDOMDocument2* ticket, LPCWSTR partName, Part* target);

  ComRef<IXpsDocumentProvider> m_reader;
  ComRef<IXpsDocumentConsumer> m_writer;
  CFontPartCache m_fontPartCache;
};
