// New FixedPage and PrintTicket parts for filters that add pages or tickets to the job: blank
// pages and empty tickets from fixed templates, copies of a page's FixedPage element (possibly
// turned), byte copies of a page with its resources.
#pragma once

#include "comref.h"
#include "filterpipeline.h"
#include "markupwriter.h"  // PageOrientation

// Attaches every resource part of the source page to the new page; the parts are shared, not
// copied. null argument: E_POINTER; the first failure ends the walk.
HRESULT CopyPageResources(IFixedPage* source, IFixedPage* newPage);

// Every operation: empty part name E_INVALIDARG, null source or out pointer E_POINTER. A copy
// that fails hands out no page. A copy given a relative name is made in the source page's
// folder.
class CXpsPartFactory {
 public:
  // A null writer throws CXDException (E_POINTER).
  explicit CXpsPartFactory(IXpsDocumentConsumer* writer);
  virtual ~CXpsPartFactory() = default;

  // The source page's FixedPage element and attributes without content, turned to the
  // orientation (0 landscape, 1 portrait, 2 keep) when applyOrientation is set.
  virtual HRESULT CopyFixedPageAs(int orientation, IFixedPage* source, LPCWSTR partName, IFixedPage** page,
                                  bool applyOrientation);
  virtual HRESULT CopyFixedPageOriented(int orientation, IFixedPage* source, LPCWSTR partName, IFixedPage** page);
  virtual HRESULT CopyFixedPage(IFixedPage* source, LPCWSTR partName, IFixedPage** page);
  // An empty page of the given size in XPS units (1/96 inch).
  virtual HRESULT NewBlankFixedPage(double width, double height, LPCWSTR partName, IFixedPage** page);
  virtual HRESULT NewBlankFixedPageWithTicket(double width, double height, LPCWSTR partName, IFixedPage** page,
                                              LPCWSTR ticketPartName);
  virtual HRESULT CopyFixedPageOrientedWithTicket(int orientation, IFixedPage* source, LPCWSTR partName, IFixedPage** page,
                                                  LPCWSTR ticketPartName);
  virtual HRESULT CopyFixedPageWithTicket(IFixedPage* source, LPCWSTR partName, IFixedPage** page, LPCWSTR ticketPartName);
  virtual HRESULT AttachNewPrintTicket(IFixedPage* page, LPCWSTR ticketPartName);
  // The source page's bytes, then its resources attached to the new page.
  virtual HRESULT CopyPageStream(IFixedPage* source, LPCWSTR partName, IFixedPage** page);
  // An empty ticket. A null out pointer answers S_OK and creates nothing.
  virtual HRESULT NewPrintTicketPart(LPCWSTR partName, IPartPrintTicket** ticket);
  // A new empty ticket set on the page.
  virtual HRESULT SetNewPrintTicket(LPCWSTR ticketPartName, IFixedPage* page);

 protected:
  // A new part of the kind and its write stream.
  template <class Part>
  HRESULT NewPart(LPCWSTR partName, REFIID riid, ComRef<Part>* part, ComRef<IPrintWriteStream>* stream);

  ComRef<IXpsDocumentConsumer> m_writer;
};
