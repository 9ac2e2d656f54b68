// The output page's PrintTicket: the source page's ticket (or a new one) with the change flags'
// writers applied, written into a new ticket part of the output page.
#include <cstring>

#include "printticketchain.h"
#include "sheetcomposer.h"
#include "utf8text.h"
#include "xdexception.h"
#include "markupwriter.h"

// Media size and paper come from the output paper, not the page's own, and the binding from
// bindingForFilter. The portrait field repeats the orientation as 1 or 0, and it is this field
// that ApplyPageChangeFlags reads.
SheetDescriptor MakeSheetDescriptor(const LayoutSettings& settings) {
  SheetDescriptor d;
  d.paper = settings.paper.output;
  d.orientation = settings.orientation;
  d.bindingEdge = settings.bindingForFilter.edge;
  d.bindingKind = settings.bindingForFilter.kind;
  d.portrait = settings.orientation == kPortrait ? 1 : 0;
  d.mediaSize = MakeMediaSizeOption(settings.paper.output);
  d.inputTray = settings.inputTray;
  d.mediaType = settings.mediaType;
  d.outputTray = settings.outputTray;
  return d;
}

// Refuses values other than the two orientations before touching the ticket. The feature is built
// first and then put in place of one of the same name.
HRESULT WritePaperOrientation(CPrintTicketAccessor* a, LONG orientation) {
  if (!a) return E_POINTER;
  if (orientation != kLandscape && orientation != kPortrait) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IXMLDOMElement> feature, option;
    HRESULT hr = a->AddPrivateFeature(u"PageZVdmPaperOrientation", orientation == kPortrait ? u"Portrait" : u"Landscape",
                                      feature.Out(), option.Out());
    if (FAILED(hr)) return hr;
    return a->ReplaceFeature(a->DevmodePrefix().c_str(), u"PageZVdmPaperOrientation", feature.Get());
  });
}

// PageDuplex sits under the second private prefix and the duplex type under the devmode prefix.
// The accessor supplies both, since a ticket may bind its own prefixes to the namespaces.
HRESULT RemovePageDuplex(CPrintTicketAccessor* a) {
  if (!a) return E_POINTER;
  return XDBoundary([&]() -> HRESULT { return a->RemoveFeatures(a->SecondPrivatePrefix().c_str(), u"PageDuplex"); });
}

HRESULT RemoveDuplexType(CPrintTicketAccessor* a) {
  if (!a) return E_POINTER;
  return XDBoundary([&]() -> HRESULT { return a->RemoveFeatures(a->DevmodePrefix().c_str(), u"PageZVdmDuplexType"); });
}

// Edits only the document in memory and stops at the first writer that fails. The order of the
// blocks is the order in which the features end up in the ticket, so moving a block changes the
// output.
HRESULT ApplyPageChangeFlags(CPrintTicketAccessor* a, DWORD flags, const SheetDescriptor& d) {
  if (!a) return E_POINTER;
  HRESULT hr = S_OK;
  if (flags & kChangeOrientation) {
    hr = WritePageOrientation(a, d.portrait ? 1 : 0);
    // The orientation stands in the ticket twice, as the page feature and as the private paper
    // feature, and both must agree.
    if (SUCCEEDED(hr)) hr = WritePaperOrientation(a, d.portrait ? kPortrait : kLandscape);
    if (FAILED(hr)) return hr;
  }
  if (flags & kChangeMediaSize) {
    hr = WritePageMediaSize(a, &d.mediaSize);
    if (FAILED(hr)) return hr;
  }
  if (flags & kChangeMediaType) {
    hr = WritePageMediaType(a, d.mediaType);
    if (FAILED(hr)) return hr;
  }
  if (flags & kChangeInputBin) {
    hr = WriteInputBin(a, &d.inputTray);
    if (FAILED(hr)) return hr;
  }
  if (flags & kChangeOutputBin) {
    hr = WritePageOutputBin(a, d.outputTray);
    if (FAILED(hr)) return hr;
  }
  if (flags & kChangeBlankPage) {
    hr = WriteInsertPageType(a, 1);
    if (FAILED(hr)) return hr;
  }
  if (flags & kChangeOutputPaperSize) {
    hr = WriteOutputPaperSize(a, &d.paper);
    if (FAILED(hr)) return hr;
  }
  if (flags & kChangeOneSided) {
    hr = WritePageDuplex(a, 0);
    if (SUCCEEDED(hr)) hr = WriteDuplexType(a, 0);
    if (FAILED(hr)) return hr;
  }
  // Removal comes after the one-sided block, so with both flags set the duplex features just
  // written are taken out again.
  if (flags & kChangeRemoveDuplex) {
    hr = RemovePageDuplex(a);
    if (SUCCEEDED(hr)) hr = RemoveDuplexType(a);
  }
  return hr;
}

// The output pointer is cleared first, so a failure before the factory call leaves it null.
HRESULT LayoutPartContext::NewOutputPage(IFixedPage* sourcePage, double width, double height, IFixedPage** page) {
  if (!page) return E_POINTER;
  *page = nullptr;
  std::u16string name;
  HRESULT hr = m_namer.MakeXmlPartName(PartKindFixedPage, &name);
  if (FAILED(hr)) return hr;
  return XDBoundary([&]() -> HRESULT {
    if (sourcePage) {
      Bstr uri;
      // The new page goes into the source page's folder, so relative references in copied markup
      // still resolve: "/Documents/1/Pages/1.fpage" gives "/Documents/1/Pages/" plus the new name.
      // If the URI cannot be read, the name is used as it was made.
      if (SUCCEEDED(sourcePage->GetUri(uri.Out())) && uri.Get()) {
        std::u16string folder(uri.Get(), uri.Length());
        size_t slash = folder.rfind(u'/');
        if (slash != std::u16string::npos) name = folder.substr(0, slash + 1) + name;
      }
    }
    return m_factory.NewBlankFixedPage(width, height, name.c_str(), page);
  });
}

// Only the root element is serialised, behind a fixed declaration, so a declaration or comments
// ahead of the root in the loaded ticket are not carried over.
HRESULT CSheetComposer::WriteTicketToStream(IXMLDOMDocument2* ticket, IPrintWriteStream* stream) {
  if (!ticket || !stream) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IXMLDOMElement> root;
    Bstr xml;
    HRESULT hr = ticket->get_documentElement(root.Out());
    if (SUCCEEDED(hr) && !root) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = root->get_xml(xml.Out());
    if (FAILED(hr)) return hr;
    std::u16string text = kXmlDeclaration;
    if (xml.Get()) text.append(xml.Get(), xml.Length());
    return WriteUtf8Text(text.c_str(), stream);
  });
}

HRESULT CSheetComposer::AttachPageTicket(IXMLDOMDocument2* ticket, LPCWSTR partName, IFixedPage* outputPage,
                                         IXpsDocumentConsumer* writer) {
  if (!ticket || !outputPage || !writer) return E_POINTER;
  ComRef<IPartPrintTicket> part;
  ComRef<IPrintWriteStream> stream;
  HRESULT hr = writer->GetNewEmptyPart(partName, IID_IPartPrintTicket, part.OutVoid(), stream.Out());
  if (SUCCEEDED(hr) && (!part || !stream)) hr = E_FAIL;
  if (FAILED(hr)) return hr;
  hr = WriteTicketToStream(ticket, stream.Get());
  // Closed before the result is looked at, so the stream does not stay open after a failed write.
  // The page is given the part only once its content is complete.
  stream->Close();
  if (FAILED(hr)) return hr;
  return outputPage->SetPrintTicket(part.Get());
}

namespace {
HRESULT LoadTicket(IPartPrintTicket* part, ComRef<IXMLDOMDocument2>* ticket) {
  ComRef<IPrintReadStream> stream;
  HRESULT hr = part->GetStream(stream.Out());
  if (SUCCEEDED(hr) && !stream) hr = E_FAIL;
  // The stream may have been read before, so it is put back to its start before parsing.
  if (SUCCEEDED(hr)) hr = stream->Seek(0, STREAM_SEEK_SET, nullptr);
  if (SUCCEEDED(hr)) hr = CPrintTicketChain::LoadDocument(stream.Get(), ticket->Out());
  return hr;
}
}  // namespace

// Takes the source page's ticket, or a template when there is none, applies the flags to a copy in
// memory and attaches the result to the output page as a new part. Source and output may be the
// same page.
HRESULT CSheetComposer::WritePageTicket(IFixedPage* sourcePage, IFixedPage* outputPage, IXpsDocumentConsumer* writer,
                                        LayoutPartContext* context) {
  if (!sourcePage || !outputPage || !writer || !context) return E_POINTER;
  ComRef<IPartPrintTicket> part;
  HRESULT hr = sourcePage->GetPrintTicket(part.Out());
  // A missing ticket is an ordinary case and not an error; other failures end the call.
  if (hr == XPS_E_NOT_FOUND) part.Reset();
  else if (FAILED(hr)) return hr;
  // A ticket that does exist is carried on even with no flags set, because the output page may be
  // a different page that still lacks it.
  if (!part && m_flags == 0) return S_OK;
  std::u16string name;
  hr = context->Namer().MakeXmlPartName(PartKindPrintTicket, &name);
  if (FAILED(hr)) return hr;
  if (!part) {
    // The template ticket goes into a part of its own name: the rewritten ticket below is a
    // second part, and two parts never share a name.
    std::u16string templateName;
    hr = context->Namer().MakeXmlPartName(PartKindPrintTicket, &templateName);
    // The template is set on the output page and read back from there, so both cases continue with
    // a part that can be loaded.
    if (SUCCEEDED(hr)) hr = context->Factory().SetNewPrintTicket(templateName.c_str(), outputPage);
    if (SUCCEEDED(hr)) hr = outputPage->GetPrintTicket(part.Out());
    if (SUCCEEDED(hr) && !part) hr = E_FAIL;
    if (FAILED(hr)) return hr;
  }
  ComRef<IXMLDOMDocument2> ticket;
  hr = LoadTicket(part.Get(), &ticket);
  if (FAILED(hr)) return hr;
  hr = XDBoundary([&]() -> HRESULT {
    CPrintTicketAccessor accessor(ticket.Get());
    return ApplyPageChangeFlags(&accessor, m_flags, m_descriptor);
  });
  if (FAILED(hr)) return hr;
  return AttachPageTicket(ticket.Get(), name.c_str(), outputPage, writer);
}
