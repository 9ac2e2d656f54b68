// The class objects of the layer's two creatable classes, found by the COM run-time through
// QxvXmlGetClassObject.
#include <libxml/parser.h>

#include "dom.h"

namespace qxvxml {
HRESULT NewSaxReader(REFIID riid, void** out);

namespace {

// One class serves both creatable classes: dom_, fixed at construction, decides whether
// CreateInstance makes a Document or hands the request to NewSaxReader.
class Factory final : public IClassFactory {
 public:
  explicit Factory(bool dom) : dom_(dom) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    return AnswerInterface(static_cast<IClassFactory*>(this), riid, out, {&IID_IClassFactory});
  }
  // The two factories are static objects of the library.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  // The count is a constant, so no number of Release calls destroys a factory.
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The outer object would not reach the new one, so aggregation is refused.
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!dom_) return NewSaxReader(riid, out);
    auto* doc = new (std::nothrow) Document();
    if (!doc) return E_OUTOFMEMORY;
    HRESULT hr = doc->QueryInterface(riid, out);
    // Gives up the creation reference: after a successful query the caller's pointer keeps the
    // document alive, after a failed one this frees it.
    doc->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  bool dom_;
};

Factory g_domFactory(true);
Factory g_saxFactory(false);

}  // namespace
}  // namespace qxvxml

extern "C" __attribute__((visibility("default"))) HRESULT QxvXmlGetClassObject(REFCLSID clsid, REFIID riid,
                                                                                LPVOID* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Sets up libxml2's global state before a factory is handed out; repeated calls do nothing more.
  xmlInitParser();
  // Here riid names an interface of the factory, not of the document it creates.
  if (IsEqualCLSID(clsid, CLSID_DOMDocument60)) return qxvxml::g_domFactory.QueryInterface(riid, out);
  if (IsEqualCLSID(clsid, CLSID_SAXXMLReader60)) return qxvxml::g_saxFactory.QueryInterface(riid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}
