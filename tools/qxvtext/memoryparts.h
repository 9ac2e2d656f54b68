// The parts a page of the tool's own is made of, held in memory as a filter's writer would
// hold them until the package is written: the page markup and its font parts.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "comunknown.h"
#include "filterpipeline.h"

namespace qxvtext {

// A reference-counted object of one interface that answers IUnknown and the listed ids.
template <class Interface, const GUID&... answered>
using Object = ComObject<Interface, answered...>;

// A new part's content as written; Close fixes it.
struct Content {
  std::string name;
  std::string bytes;
  bool closed = false;
  bool obfuscate = false;
};

struct WriteStream final : Object<IPrintWriteStream, IID_IPrintWriteStream> {
  explicit WriteStream(std::shared_ptr<Content> c) : content(std::move(c)) {}
  STDMETHODIMP WriteBytes(const void* buffer, ULONG count, ULONG* written) override {
    if (!buffer && count) return E_POINTER;
    if (content->closed) return E_UNEXPECTED;
    content->bytes.append(static_cast<const char*>(buffer), count);
    if (written) *written = count;
    return S_OK;
  }
  STDMETHODIMP_(void) Close() override { content->closed = true; }
  std::shared_ptr<Content> content;
};

struct FontPart final : Object<IPartFont, IID_IPartBase, IID_IPartFont> {
  explicit FontPart(std::shared_ptr<Content> c) : content(std::move(c)) {}
  STDMETHODIMP GetUri(BSTR* uri) override;
  STDMETHODIMP GetStream(IPrintReadStream**) override { return E_NOTIMPL; }
  STDMETHODIMP GetFontProperties(BSTR*, XpsFontRestriction*) override { return E_NOTIMPL; }
  STDMETHODIMP SetFontContent(BSTR) override { return S_OK; }
  STDMETHODIMP SetFontOptions(XpsFontOptions options) override;
  std::shared_ptr<Content> content;
};

// The page: its resources are the font parts attached to it.
struct Page final : Object<IFixedPage, IID_IPartBase, IID_IFixedPage> {
  STDMETHODIMP GetUri(BSTR* uri) override;
  STDMETHODIMP GetStream(IPrintReadStream**) override { return E_NOTIMPL; }
  STDMETHODIMP GetPrintTicket(IPartPrintTicket**) override { return E_NOTIMPL; }
  STDMETHODIMP GetPagePart(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetWriteStream(IPrintWriteStream**) override { return E_NOTIMPL; }
  STDMETHODIMP SetPrintTicket(IPartPrintTicket*) override { return E_NOTIMPL; }
  STDMETHODIMP SetPagePart(IUnknown* part) override;
  STDMETHODIMP DeleteResource(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetXpsPartIterator(IXpsPartIterator**) override { return E_NOTIMPL; }
  std::string name = "/Documents/1/Pages/1.fpage";
  std::vector<std::shared_ptr<Content>> fonts;
};

// Makes the new font parts and keeps them.
struct Writer final : Object<IXpsDocumentConsumer, IID_IXpsDocumentConsumer> {
  STDMETHODIMP SendXpsUnknown(IUnknown*) override { return S_OK; }
  STDMETHODIMP SendXpsDocument(IXpsDocument*) override { return S_OK; }
  STDMETHODIMP SendFixedDocumentSequence(IFixedDocumentSequence*) override { return S_OK; }
  STDMETHODIMP SendFixedDocument(IFixedDocument*) override { return S_OK; }
  STDMETHODIMP SendFixedPage(IFixedPage*) override { return S_OK; }
  STDMETHODIMP CloseSender() override { return S_OK; }
  STDMETHODIMP GetNewEmptyPart(LPCWSTR uri, REFIID riid, void** part, IPrintWriteStream** stream) override;
  std::vector<std::shared_ptr<Content>> parts;
};

}  // namespace qxvtext
