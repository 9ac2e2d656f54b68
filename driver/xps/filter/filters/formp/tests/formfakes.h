// Stand-ins of the pipeline for the form-print tests: a consumer that makes parts of every
// resource kind and keeps what is written to them, and a page that keeps its markup, its new
// markup and the parts attached to it.
#pragma once

#include <string>
#include <vector>

#include "fakeparts.h"
#include "filterpipeline.h"

namespace formfakes {

using fakeparts::Object;

// Consumer.GetNewEmptyPart makes one of these for each request, whatever the kind, and sets uri
// and kind. The bytes reach content through the write stream handed out with the part, and
// imageType or fontOptions change when the matching setter is called. A fontOptions of -1 means
// SetFontOptions was never called.
struct MadePart final : Object<IPartFont, IID_IPartBase, IID_IPartFont, IID_IPartImage, IID_IPartColorProfile,
                               IID_IPartResourceDictionary> {
  std::u16string uri;
  GUID kind{};
  std::string content;
  std::u16string imageType;
  int fontOptions = -1;
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(uri.c_str())) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream**) override { return E_NOTIMPL; }
  STDMETHODIMP GetFontProperties(BSTR*, XpsFontRestriction*) override { return E_NOTIMPL; }
  STDMETHODIMP SetFontContent(BSTR) override { return S_OK; }
  STDMETHODIMP SetFontOptions(XpsFontOptions o) override {
    fontOptions = o;
    return S_OK;
  }
};

// IPartImage's own methods on the same object.
struct MadeImage final : Object<IPartImage, IID_IPartBase, IID_IPartImage> {
  // Holds the record that Consumer keeps, so the content type set through the image is still
  // readable there after the image object is gone. It must be set before any call, since GetUri
  // and SetImageContent go straight through it.
  ComRef<MadePart> part;
  STDMETHODIMP GetUri(BSTR* u) override { return part->GetUri(u); }
  STDMETHODIMP GetStream(IPrintReadStream**) override { return E_NOTIMPL; }
  STDMETHODIMP GetImageProperties(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP SetImageContent(BSTR type) override {
    part->imageType = type;
    return S_OK;
  }
};

struct Consumer final : Object<IXpsDocumentConsumer, IID_IXpsDocumentConsumer> {
  std::vector<ComRef<MadePart>> parts;
  std::vector<ComRef<fakeparts::WriteStream>> streams;
  STDMETHODIMP SendXpsUnknown(IUnknown*) override { return S_OK; }
  STDMETHODIMP SendXpsDocument(IXpsDocument*) override { return S_OK; }
  STDMETHODIMP SendFixedDocumentSequence(IFixedDocumentSequence*) override { return S_OK; }
  STDMETHODIMP SendFixedDocument(IFixedDocument*) override { return S_OK; }
  STDMETHODIMP SendFixedPage(IFixedPage*) override { return S_OK; }
  STDMETHODIMP CloseSender() override { return S_OK; }
  // Keeps one reference to the part and one to its stream, and gives the caller its own. For an
  // image the caller gets a new MadeImage in front of the record, and parts holds the record
  // itself.
  STDMETHODIMP GetNewEmptyPart(LPCWSTR uri, REFIID riid, void** part, IPrintWriteStream** stream) override {
    ComRef<MadePart> p(new MadePart(), false);
    p->uri = uri;
    p->kind = riid;
    ComRef<fakeparts::WriteStream> s(new fakeparts::WriteStream(), false);
    // The stream points into the part's own string. The part is a separate heap object held by
    // parts, so this address stays good when the vectors grow.
    s->target = &p->content;
    parts.push_back(p);
    streams.push_back(s);
    if (IsEqualIID(riid, IID_IPartImage)) {
      auto* image = new MadeImage();
      image->part = p;
      *part = static_cast<IPartImage*>(image);
    } else {
      p->AddRef();
      *part = static_cast<IPartFont*>(p.Get());
    }
    s->AddRef();
    *stream = s.Get();
    return S_OK;
  }
  // Compares the exact spelling and returns the first match, so a second part made under the same
  // URI stays hidden. The pointer is borrowed from parts and null when nothing matches.
  const MadePart* Find(const std::u16string& uri) const {
    for (const auto& p : parts)
      if (p->uri == uri) return p.Get();
    return nullptr;
  }
};

struct Page final : Object<IFixedPage, IID_IPartBase, IID_IFixedPage> {
  std::vector<std::u16string> attached;
  std::string markup;          // what the page holds; replaced when a write stream is closed
  size_t failWritesFrom = SIZE_MAX;  // for the write stream: WriteBytes calls from this one fail
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(u"/Documents/1/Pages/1.fpage")) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream** s) override {
    if (markup.empty()) return E_NOTIMPL;
    auto* r = new fakeparts::ReadStream();
    r->data = markup;
    *s = r;
    return S_OK;
  }
  STDMETHODIMP GetPrintTicket(IPartPrintTicket**) override { return XPS_E_NOT_FOUND; }
  STDMETHODIMP GetPagePart(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  // The new markup goes into the page when the stream is closed.
  struct Replacing final : Object<IPrintWriteStream, IID_IPrintWriteStream> {
    // A plain pointer without a reference, so the page must outlive its open streams.
    Page* page = nullptr;
    std::string bytes;
    size_t calls = 0, failFrom = SIZE_MAX;
    STDMETHODIMP WriteBytes(const void* b, ULONG n, ULONG* written) override {
      // Counts from zero and per stream: with failFrom 2 the calls numbered 0 and 1 succeed, and
      // the third and later ones fail without adding bytes.
      if (calls++ >= failFrom) return E_FAIL;
      bytes.append(static_cast<const char*>(b), n);
      *written = n;
      return S_OK;
    }
    // Replaces the whole markup with what was gathered, even after a failed write; until this call
    // the page keeps its old markup.
    STDMETHODIMP_(void) Close() override { page->markup = bytes; }
  };
  STDMETHODIMP GetWriteStream(IPrintWriteStream** s) override {
    auto* w = new Replacing();
    w->page = this;
    // Taken when the stream is opened, so a later change of failWritesFrom reaches new streams
    // only.
    w->failFrom = failWritesFrom;
    *s = w;
    return S_OK;
  }
  STDMETHODIMP SetPrintTicket(IPartPrintTicket*) override { return S_OK; }
  // Keeps the URI and not the part. Duplicates are not filtered: a part attached twice is listed
  // twice.
  STDMETHODIMP SetPagePart(IUnknown* part) override {
    ComRef<IPartBase> base;
    if (FAILED(part->QueryInterface(IID_IPartBase, base.OutVoid()))) return E_NOINTERFACE;
    Bstr uri;
    base->GetUri(uri.Out());
    attached.emplace_back(uri.Get());
    return S_OK;
  }
  STDMETHODIMP DeleteResource(LPCWSTR uri) override {
    for (auto it = attached.begin(); it != attached.end(); ++it)
      if (*it == uri) {
        // Removes one entry and returns at once, because erasing invalidates the iterator.
        attached.erase(it);
        return S_OK;
      }
    return XPS_E_NOT_FOUND;
  }
  STDMETHODIMP GetXpsPartIterator(IXpsPartIterator**) override { return E_NOTIMPL; }
};

}  // namespace formfakes
