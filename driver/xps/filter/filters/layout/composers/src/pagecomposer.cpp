// The base's page content (a source page as a canvas of a sheet), the single-page composer and
// the blank sheet.
#include "pagemarkuprewriter.h"
#include "sheetcomposer.h"
#include "xdexception.h"

namespace {
// Rewinding matters because a page's stream can have been read before, for instance to find its
// size. A successful call that yields no stream is turned into E_FAIL, so callers need to check
// only the result.
HRESULT OpenFromStart(IFixedPage* page, ComRef<IPrintReadStream>* stream) {
  HRESULT hr = page->GetStream(stream->Out());
  if (SUCCEEDED(hr) && !*stream) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = (*stream)->Seek(0, STREAM_SEEK_SET, nullptr);
  return hr;
}
}  // namespace

// Resources are attached only after the markup has been written whole; a failed rewrite returns
// with none copied.
HRESULT CSheetComposer::WritePageContent(IPrintWriteStream* stream, IFixedPage* outputPage, LayoutPartContext*, bool) {
  if (!stream || !outputPage) return E_POINTER;
  HRESULT hr = RewriteSourceMarkup(stream);
  if (SUCCEEDED(hr)) hr = AttachSourceResources(outputPage);
  return hr;
}

HRESULT CSheetComposer::RewriteSourceMarkup(IPrintWriteStream* stream) {
  if (!stream) return E_POINTER;
  if (!m_sourcePage) return E_UNEXPECTED;
  ComRef<IPrintReadStream> in;
  HRESULT hr = OpenFromStart(m_sourcePage.Get(), &in);
  if (SUCCEEDED(hr)) hr = RewritePageAsCanvas(this, in.Get(), stream);
  return hr;
}

HRESULT CSheetComposer::AttachSourceResources(IFixedPage* outputPage) {
  if (!outputPage) return E_POINTER;
  if (!m_sourcePage) return E_UNEXPECTED;
  return CopyPageResources(m_sourcePage.Get(), outputPage);
}

// The zero size and empty region given to the base are placeholders that the getters overwrite at
// once. Placement done on the other composer up to this point is carried over through its clip and
// transform.
CPageComposer::CPageComposer(CSheetComposer& other) : CSheetComposer(0, 0, LayoutRect{}, other.GetSourcePage()) {
  other.GetPageSize(&m_width, &m_height);
  other.GetRegion(&m_region);
  LayoutRect clip;
  other.GetClipBounds(&clip);
  SetClip(clip, true);
  other.GetTransform(&m_transform);
}

// Reads and rewrites the same page object: the source page's markup is replaced and that page is
// sent on, so no new output page is made and its resources need no copying.
HRESULT CPageComposer::WriteSheet(IXpsDocumentConsumer* writer, LayoutPartContext* context) {
  if (!writer || !context) return E_POINTER;
  if (!m_sourcePage) return E_UNEXPECTED;
  ComRef<IPrintReadStream> in;
  HRESULT hr = OpenFromStart(m_sourcePage.Get(), &in);
  ComRef<IPrintWriteStream> out;
  if (SUCCEEDED(hr)) hr = m_sourcePage->GetWriteStream(out.Out());
  if (SUCCEEDED(hr) && !out) hr = E_FAIL;
  if (FAILED(hr)) return hr;
  hr = RewritePageAsFixedPage(this, in.Get(), out.Get());
  // Only a whole rewrite replaces the page's markup.
  if (FAILED(hr)) return hr;
  // The markup must be finished before the page is sent on.
  out->Close();
  hr = WriteOwnPageTicket(m_sourcePage.Get(), writer, context);
  if (FAILED(hr)) return hr;
  return writer->SendFixedPage(m_sourcePage.Get());
}

// There is no source page here, so NewOutputPage gets null in its place and only the sheet's size
// describes the page. The ticket is written before the page is sent, as for the other sheets.
HRESULT CBlankSheet::WriteSheet(IXpsDocumentConsumer* writer, LayoutPartContext* context) {
  if (!writer || !context) return E_POINTER;
  ComRef<IFixedPage> page;
  HRESULT hr = context->NewOutputPage(nullptr, m_width, m_height, page.Out());
  if (FAILED(hr)) return hr;
  SetOutputPage(page.Get());
  hr = WriteOwnPageTicket(page.Get(), writer, context);
  if (FAILED(hr)) return hr;
  return writer->SendFixedPage(page.Get());
}
