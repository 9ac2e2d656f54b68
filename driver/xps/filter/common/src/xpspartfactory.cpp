/*
 * Makes new fixed pages and print tickets through the writer's GetNewEmptyPart. A page comes from
 * a SAX rewrite of a source page, from a byte copy of its stream, or blank, and the WithTicket
 * forms also set a new ticket on it. The makers share one path: check the arguments, request the
 * part, write its markup, close its stream and only then hand it over, so a part whose writing
 * failed does not reach the caller.
 */
#include "xpspartfactory.h"

#include <cmath>
#include <vector>

#include "formatdouble.h"
#include "markupwriter.h"
#include "msxml6.h"
#include "objbase.h"
#include "printreadsequentialstream.h"
#include "qxv_namespaces.h"
#include "utf8text.h"
#include "xdexception.h"

namespace {
constexpr const char16_t* kXpsNamespace = u"http://schemas.microsoft.com/xps/2005/06";
constexpr ULONG kCopyChunk = 65536;

bool Empty(LPCWSTR name) { return !name || !*name; }

HRESULT NewSaxReader(ComRef<ISAXXMLReader>* reader) {
  return CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_INPROC_SERVER, IID_ISAXXMLReader, reader->OutVoid());
}

// The name a copy of the page is made under: a relative name is placed in the source page's
// folder, so that the relative references the copied markup holds keep naming the same parts.
HRESULT CopyName(IFixedPage* source, LPCWSTR partName, std::u16string* name) {
  *name = partName;
  // A leading slash marks an absolute name, which is used as it stands. Callers have already
  // refused null and empty names, so the first character can be read.
  if (partName[0] == u'/') return S_OK;
  Bstr uri;
  HRESULT hr = source->GetUri(uri.Out());
  if (FAILED(hr)) return hr;
  std::u16string folder(uri.Get() ? uri.Get() : u"", uri.Length());
  size_t slash = folder.rfind(u'/');
  // The slash stays with the folder: source /Documents/1/Pages/1.fpage and name new.fpage give
  // /Documents/1/Pages/new.fpage. A source name without a slash counts as lying in the root.
  folder = slash == std::u16string::npos ? u"/" : folder.substr(0, slash + 1);
  *name = folder + *name;
  return S_OK;
}

// The page's read stream, at its start.
HRESULT OpenFromStart(IFixedPage* page, ComRef<IPrintReadStream>* stream) {
  HRESULT hr = page->GetStream(stream->Out());
  // Success without a stream becomes a failure, so callers can use the stream without a test of
  // their own.
  if (SUCCEEDED(hr) && !*stream) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = (*stream)->Seek(0, STREAM_SEEK_SET, nullptr);
  return hr;
}

// A ticket of the root element alone: it carries the version and namespace declarations but no
// settings.
std::u16string EmptyTicket() {
  std::u16string t = kXmlDeclaration;
  t.append(u"<psf:PrintTicket xmlns:psf=\"");
  t.append(QXV_NS_PSF).append(u"\" xmlns:xsi=\"").append(QXV_NS_XSI).append(u"\" xmlns:xsd=\"").append(QXV_NS_XSD);
  t.append(u"\" version=\"1\" xmlns:psk=\"").append(QXV_NS_PSK).append(u"\" xmlns:zvdm=\"").append(QXV_NS_ZVDM);
  t.append(u"\" xmlns:zv=\"").append(QXV_NS_ZV).append(u"\"></psf:PrintTicket>");
  return t;
}
}  // namespace

// Attaches the source's own part objects to the new page; their content is not copied here. A
// failure ends the walk, and the parts set before it stay attached.
HRESULT CopyPageResources(IFixedPage* source, IFixedPage* newPage) {
  if (!source || !newPage) return E_POINTER;
  ComRef<IXpsPartIterator> it;
  HRESULT hr = source->GetXpsPartIterator(it.Out());
  if (FAILED(hr)) return hr;
  if (!it) return E_FAIL;
  for (it->Reset(); !it->IsDone(); it->Next()) {
    Bstr uri;
    ComRef<IUnknown> part;
    hr = it->Current(uri.Out(), part.Out());
    if (SUCCEEDED(hr)) hr = newPage->SetPagePart(part.Get());
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

CXpsPartFactory::CXpsPartFactory(IXpsDocumentConsumer* writer) {
  // A constructor has no HRESULT to return, so a null writer is reported by an exception.
  if (!writer) ThrowXD(E_POINTER);
  m_writer = ComRef<IXpsDocumentConsumer>(writer);
}

template <class Part>
HRESULT CXpsPartFactory::NewPart(LPCWSTR partName, REFIID riid, ComRef<Part>* part, ComRef<IPrintWriteStream>* stream) {
  if (!m_writer) return E_UNEXPECTED;
  HRESULT hr = m_writer->GetNewEmptyPart(partName, riid, part->OutVoid(), stream->Out());
  // A success code without a part or stream becomes E_FAIL, since the callers use both untested.
  if (SUCCEEDED(hr) && (!*part || !*stream)) hr = E_FAIL;
  return hr;
}

// Parses the source's markup with CFixedPageRewriter as content handler, which writes to the new
// part's stream. The source's resources are not attached here; CopyPageResources does that.
HRESULT CXpsPartFactory::CopyFixedPageAs(int orientation, IFixedPage* source, LPCWSTR partName, IFixedPage** page,
                                         bool applyOrientation) {
  if (!source || !page) return E_POINTER;
  *page = nullptr;
  if (Empty(partName)) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    ComRef<ISAXXMLReader> reader;
    // Reader, input stream and name are obtained before NewPart, so a failure in any of them
    // requests no part from the writer.
    HRESULT hr = NewSaxReader(&reader);
    if (FAILED(hr)) return hr;
    ComRef<IPrintReadStream> in;
    hr = OpenFromStart(source, &in);
    if (FAILED(hr)) return hr;
    std::u16string name;
    hr = CopyName(source, partName, &name);
    if (FAILED(hr)) return hr;
    ComRef<IFixedPage> created;
    ComRef<IPrintWriteStream> out;
    hr = NewPart(name.c_str(), IID_IFixedPage, &created, &out);
    if (FAILED(hr)) return hr;
    // The false argument makes the ComRef take over the reference that new created instead of
    // adding one. Without applyOrientation, PageKeep replaces the caller's orientation.
    ComRef<CFixedPageRewriter> rewriter(new CFixedPageRewriter(out.Get(), applyOrientation ? orientation : PageKeep), false);
    ComRef<CPrintReadSequentialStream> markup(new CPrintReadSequentialStream(in.Get()), false);
    hr = reader->putContentHandler(rewriter.Get());
    if (SUCCEEDED(hr)) {
      VARIANT input;
      VariantInit(&input);
      input.vt = VT_UNKNOWN;
      // The variant only borrows the pointer: markup keeps the object alive through parse, so
      // there is neither an AddRef nor a VariantClear.
      input.punkVal = static_cast<ISequentialStream*>(markup.Get());
      hr = reader->parse(input);
    }
    // Closed whether or not the parse succeeded. On failure the new page is released by its ComRef
    // and the caller's pointer stays null.
    out->Close();
    if (FAILED(hr)) return hr;
    *page = created.Detach();
    return S_OK;
  });
}

HRESULT CXpsPartFactory::CopyFixedPageOriented(int orientation, IFixedPage* source, LPCWSTR partName, IFixedPage** page) {
  return CopyFixedPageAs(orientation, source, partName, page, true);
}

HRESULT CXpsPartFactory::CopyFixedPage(IFixedPage* source, LPCWSTR partName, IFixedPage** page) {
  // PagePortrait has no effect here, because the false argument selects PageKeep.
  return CopyFixedPageAs(PagePortrait, source, partName, page, false);
}

HRESULT CXpsPartFactory::NewBlankFixedPage(double width, double height, LPCWSTR partName, IFixedPage** page) {
  if (!page) return E_POINTER;
  *page = nullptr;
  if (Empty(partName)) return E_INVALIDARG;
  // A page needs a real, positive size; anything else would give a package no reader opens.
  if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    ComRef<ISAXXMLReader> reader;
    HRESULT hr = NewSaxReader(&reader);
    if (FAILED(hr)) return hr;
    std::u16string markup = kXmlDeclaration;
    markup.append(u"<FixedPage xmlns=\"").append(kXpsNamespace).append(u"\" xml:lang=\"und\" Width=\"");
    markup.append(FormatDouble6(width)).append(u"\" Height=\"").append(FormatDouble6(height)).append(u"\"></FixedPage>");
    ComRef<IFixedPage> created;
    ComRef<IPrintWriteStream> out;
    // The name is used as given; there is no source page whose folder could complete a relative
    // one.
    hr = NewPart(partName, IID_IFixedPage, &created, &out);
    if (FAILED(hr)) return hr;
    hr = WriteUtf8Text(markup.c_str(), out.Get());
    out->Close();
    if (FAILED(hr)) return hr;
    *page = created.Detach();
    return S_OK;
  });
}

namespace {
// Runs a page-making step, then sets a new ticket on the page it made; a page whose ticket
// failed is not handed out.
template <class Make>
HRESULT WithTicket(CXpsPartFactory* factory, IFixedPage** page, LPCWSTR ticketPartName, Make make) {
  // With a null page the making step fails with E_POINTER, so *page is read only after a success.
  HRESULT hr = make();
  if (FAILED(hr)) return hr;
  hr = factory->SetNewPrintTicket(ticketPartName, *page);
  // Only the caller's reference is given up here; the page part has already been requested from
  // the writer under its name.
  if (FAILED(hr)) {
    (*page)->Release();
    *page = nullptr;
  }
  return hr;
}
}  // namespace

HRESULT CXpsPartFactory::NewBlankFixedPageWithTicket(double width, double height, LPCWSTR partName, IFixedPage** page,
                                                     LPCWSTR ticketPartName) {
  return WithTicket(this, page, ticketPartName, [&] { return NewBlankFixedPage(width, height, partName, page); });
}

HRESULT CXpsPartFactory::CopyFixedPageOrientedWithTicket(int orientation, IFixedPage* source, LPCWSTR partName, IFixedPage** page,
                                                         LPCWSTR ticketPartName) {
  return WithTicket(this, page, ticketPartName, [&] { return CopyFixedPageOriented(orientation, source, partName, page); });
}

HRESULT CXpsPartFactory::CopyFixedPageWithTicket(IFixedPage* source, LPCWSTR partName, IFixedPage** page, LPCWSTR ticketPartName) {
  return WithTicket(this, page, ticketPartName, [&] { return CopyFixedPage(source, partName, page); });
}

HRESULT CXpsPartFactory::AttachNewPrintTicket(IFixedPage* page, LPCWSTR ticketPartName) {
  return SetNewPrintTicket(ticketPartName, page);
}

// Copies the markup byte for byte, with no parsing or turning, and attaches the source's resources
// too, which the SAX copies leave to the caller.
HRESULT CXpsPartFactory::CopyPageStream(IFixedPage* source, LPCWSTR partName, IFixedPage** page) {
  if (!source || !page) return E_POINTER;
  *page = nullptr;
  if (Empty(partName)) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IPrintReadStream> in;
    HRESULT hr = OpenFromStart(source, &in);
    if (FAILED(hr)) return hr;
    std::u16string name;
    hr = CopyName(source, partName, &name);
    if (FAILED(hr)) return hr;
    ComRef<IFixedPage> created;
    ComRef<IPrintWriteStream> out;
    hr = NewPart(name.c_str(), IID_IFixedPage, &created, &out);
    if (FAILED(hr)) return hr;
    std::vector<BYTE> chunk(kCopyChunk);
    for (;;) {
      ULONG read = 0;
      BOOL eof = FALSE;
      // With full reads, 150000 bytes arrive as 65536, 65536 and 18928.
      hr = in->ReadBytes(chunk.data(), kCopyChunk, &read, &eof);
      if (FAILED(hr)) break;
      if (read) {
        ULONG written = 0;
        hr = out->WriteBytes(chunk.data(), read, &written);
        // A short write is not continued; the copy would miss bytes, so it counts as a failure.
        if (SUCCEEDED(hr) && written < read) hr = E_FAIL;
        if (FAILED(hr)) break;
      }
      // Tested after the write, because the last bytes can come together with eof. An empty read
      // ends the loop as well, so a stream that does not report eof cannot keep it running.
      if (eof || read == 0) break;
    }
    out->Close();
    // Resources follow only when the markup is complete and its stream closed.
    if (SUCCEEDED(hr)) hr = CopyPageResources(source, created.Get());
    if (FAILED(hr)) return hr;
    *page = created.Detach();
    return S_OK;
  });
}

HRESULT CXpsPartFactory::NewPrintTicketPart(LPCWSTR partName, IPartPrintTicket** ticket) {
  // With nowhere to put the ticket no part is made, and this counts as success whatever the name
  // is.
  if (!ticket) return S_OK;
  *ticket = nullptr;
  if (Empty(partName)) return E_INVALIDARG;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IPartPrintTicket> created;
    ComRef<IPrintWriteStream> out;
    HRESULT hr = NewPart(partName, IID_IPartPrintTicket, &created, &out);
    if (FAILED(hr)) return hr;
    hr = WriteUtf8Text(EmptyTicket().c_str(), out.Get());
    out->Close();
    if (FAILED(hr)) return hr;
    *ticket = created.Detach();
    return S_OK;
  });
}

HRESULT CXpsPartFactory::SetNewPrintTicket(LPCWSTR ticketPartName, IFixedPage* page) {
  if (!page) return E_POINTER;
  ComRef<IPartPrintTicket> ticket;
  HRESULT hr = NewPrintTicketPart(ticketPartName, ticket.Out());
  if (FAILED(hr)) return hr;
  return page->SetPrintTicket(ticket.Get());
}
