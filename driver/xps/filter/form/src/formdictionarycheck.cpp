/*
 * Runs a piece of XPS markup through the MSXML SAX reader and refuses it when an element lies
 * outside the XPS namespace or a checked attribute refers to a part that the given names do not
 * hold. CheckFormDictionary feeds the bytes in through MarkupStream, and the reader calls back
 * into Checker for each element. A failing HRESULT from a callback ends the parse, and the first
 * recorded reason goes back to the caller. For a form dictionary the four outermost levels must
 * also have a fixed shape.
 */
#include "formdictionarycheck.h"

#include <algorithm>
#include <vector>

#include "comref.h"
#include "formfile.h"
#include "markupwriter.h"
#include "msxml6.h"
#include "objbase.h"
#include "xdexception.h"

namespace {

constexpr std::u16string_view kXpsNamespace = u"http://schemas.microsoft.com/xps/2005/06";
constexpr std::u16string_view kKeyNamespace = u"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key";
constexpr std::u16string_view kColorConvertedBitmap = u"{ColorConvertedBitmap ";

// The result is a view into the caller's text, not a copy. Text of nothing but blanks comes back
// empty.
std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t' || text.front() == u'\r' || text.front() == u'\n'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r' || text.back() == u'\n'))
    text.remove_suffix(1);
  return text;
}

// The markup as the SAX reader reads it, from memory.
class MarkupStream final : public ComObject<ISequentialStream, IID_ISequentialStream> {
 public:
  // Only a view is kept, so the bytes must outlive the stream.
  explicit MarkupStream(std::string_view bytes) : m_bytes(bytes) {}
  STDMETHODIMP Read(void* buffer, ULONG count, ULONG* read) override {
    if (!buffer || !read) return E_POINTER;
    // Clamped to what is left: a request for 100 bytes with 30 remaining copies 30 and returns
    // S_FALSE, which marks the end. Later reads copy 0.
    size_t n = std::min<size_t>(count, m_bytes.size() - m_at);
    std::copy_n(m_bytes.data() + m_at, n, static_cast<char*>(buffer));
    m_at += n;
    *read = static_cast<ULONG>(n);
    return n < count ? S_FALSE : S_OK;
  }
  STDMETHODIMP Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }

 private:
  std::string_view m_bytes;
  size_t m_at = 0;
};

// Holds the state of a single parse: the size of m_children is the current depth, so an instance
// must not be reused for a second document.
class Checker final : public CSaxMarkupWriter {
 public:
  Checker(bool formDictionary, const FormArchiveNames& names) : m_form(formDictionary), m_names(names) {}

  STDMETHODIMP startElement(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName, const WCHAR*, int,
                            ISAXAttributes* attributes) override {
    return XDBoundary([&]() -> HRESULT {
      // SAX strings come with a length and need not end in a NUL, so the views are built from
      // both.
      std::u16string_view ns(uri, size_t(cchUri)), name(localName, size_t(cchLocalName));
      if (ns != kXpsNamespace) return Refuse(u"an element <" + std::u16string(name) + u"> of a namespace other than XPS's");
      // Taken before this element pushes its own entry: the root sees 0, its children 1. The
      // parent's count is raised first, so it already includes this element below.
      size_t depth = m_children.size();
      if (depth > 0) ++m_children.back();
      // Depths 0 to 3 are the fixed head. Below the Canvas the names and number of elements are
      // free, but the namespace and attribute checks still apply.
      if (m_form && depth <= 3) {
        // The head: ResourceDictionary > VisualBrush > VisualBrush.Visual > Canvas, one each.
        static constexpr std::u16string_view kHead[] = {u"ResourceDictionary", u"VisualBrush", u"VisualBrush.Visual", u"Canvas"};
        if (name != kHead[depth])
          return Refuse(u"<" + std::u16string(name) + u"> where the form dictionary holds <" + std::u16string(kHead[depth]) + u">");
        // The parent's count includes this element, so 2 means a second sibling.
        if (depth > 0 && m_children.back() > 1)
          return Refuse(u"more than one element under <" + std::u16string(kHead[depth - 1]) + u">");
      }
      int count = 0;
      if (attributes && FAILED(attributes->getLength(&count))) return E_FAIL;
      bool keyed = false;
      for (int i = 0; i < count; ++i) {
        const WCHAR *an = nullptr, *au = nullptr, *av = nullptr;
        int anl = 0, aul = 0, avl = 0;
        if (FAILED(attributes->getLocalName(i, &an, &anl)) || FAILED(attributes->getURI(i, &au, &aul)) ||
            FAILED(attributes->getValue(i, &av, &avl)))
          return E_FAIL;
        std::u16string_view attr(an, size_t(anl)), attrNs(au ? au : u"", size_t(aul)), value(av, size_t(avl));
        // The key is recognised by namespace and local name, whatever prefix the markup uses. Its
        // value must match exactly, as it is not trimmed.
        if (attrNs == kKeyNamespace && attr == u"Key") keyed = value == kFormBrushKey;
        HRESULT hr = CheckValue(name, attr, value);
        if (FAILED(hr)) return hr;
      }
      // Tested after the loop because the key may stand anywhere among the attributes.
      if (m_form && depth == 1 && !keyed) return Refuse(u"a VisualBrush whose key is not " + std::u16string(kFormBrushKey));
      // Opens this element's own child count; endElement removes it, which keeps the stack in step
      // with the nesting.
      m_children.push_back(0);
      return S_OK;
    });
  }
  STDMETHODIMP endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int) override {
    if (!m_children.empty()) m_children.pop_back();
    return S_OK;
  }
  STDMETHODIMP endDocument() override { return S_OK; }

  const std::u16string& Reason() const { return m_reason; }

 private:
  // Keeps the first reason only. The E_FAIL must travel back out of the callback, since that is
  // what stops the reader.
  HRESULT Refuse(std::u16string why) {
    if (m_reason.empty()) m_reason = std::move(why);
    return E_FAIL;
  }

  // A reference must be "/Resource/Form/NAME" with NAME listed in the manifest.
  HRESULT CheckReference(std::u16string_view attr, std::u16string_view reference) {
    std::u16string_view prefix(kFormReferencePrefix);
    reference = Trim(reference);
    // The prefix is compared with case, the rest without: "/Resource/Form/A.PNG" is looked up as
    // "a.png", so the set must hold folded names. The prefix test has to come first, because
    // substr would throw on a reference shorter than the prefix.
    if (reference.substr(0, prefix.size()) != prefix || !m_names.count(FoldFormArchiveName(reference.substr(prefix.size()))))
      return Refuse(std::u16string(attr) + u" \"" + std::u16string(reference) + u"\" names no part of the form");
    return S_OK;
  }

  // Looks only at attributes that can refer to a part; others pass unread. The attribute's
  // namespace plays no role here.
  HRESULT CheckValue(std::u16string_view element, std::u16string_view attr, std::u16string_view value) {
    if ((attr == u"Source" && element == u"ResourceDictionary") || attr == u"FontUri") return CheckReference(attr, value);
    if (attr == u"ImageSource") {
      std::u16string_view text = Trim(value);
      if (text.substr(0, kColorConvertedBitmap.size()) != kColorConvertedBitmap) return CheckReference(attr, text);
      // The text is trimmed and the matched prefix ends in a blank, so at least one more character
      // follows it. That keeps the length computed below from going under zero.
      if (text.back() != u'}') return Refuse(u"ImageSource \"" + std::u16string(text) + u"\" is no ColorConvertedBitmap reference");
      // "{ColorConvertedBitmap /Resource/Form/a.png /Resource/Form/b.icc}" leaves the two
      // references with a blank between them: the image first, then the profile. Both must be
      // listed.
      std::u16string_view rest = Trim(text.substr(kColorConvertedBitmap.size(), text.size() - kColorConvertedBitmap.size() - 1));
      size_t blank = rest.find(u' ');
      if (blank == std::u16string_view::npos) return Refuse(u"ImageSource \"" + std::u16string(text) + u"\" names no profile");
      HRESULT hr = CheckReference(attr, rest.substr(0, blank));
      return SUCCEEDED(hr) ? CheckReference(attr, rest.substr(blank + 1)) : hr;
    }
    if (attr == u"Fill" || attr == u"Stroke" || attr == u"Color") {
      std::u16string_view text = Trim(value);
      constexpr std::u16string_view kContext = u"ContextColor ";
      // A plain colour such as "#FF000000" names no part and passes.
      if (text.substr(0, kContext.size()) != kContext) return S_OK;
      std::u16string_view rest = Trim(text.substr(kContext.size()));
      // "ContextColor /Resource/Form/p.icc 1,0,0,0" checks "/Resource/Form/p.icc". With no blank,
      // find gives npos and the whole rest is checked.
      return CheckReference(attr, rest.substr(0, rest.find(u' ')));
    }
    return S_OK;
  }

  bool m_form;
  // A reference, so the caller's set must outlive the checker.
  const FormArchiveNames& m_names;
  std::vector<int> m_children;  // elements seen under each open element
  std::u16string m_reason;
};

}  // namespace

// Folds ASCII letters only and does not depend on the locale. Names put in a FormArchiveNames set
// must be folded the same way, or CheckReference will not find them.
std::u16string FoldFormArchiveName(std::u16string_view name) {
  std::u16string folded(name);
  for (auto& c : folded)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return folded;
}

// COM must be initialised on the calling thread. When the reader cannot be created or given its
// handler, that HRESULT is returned and the reason stays empty.
HRESULT CheckFormDictionary(std::string_view markup, bool formDictionary, const FormArchiveNames& names, std::u16string* reason) {
  if (!reason) return E_POINTER;
  reason->clear();
  return XDBoundary([&]() -> HRESULT {
    ComRef<ISAXXMLReader> reader;
    HRESULT hr = CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_INPROC_SERVER, IID_ISAXXMLReader, reader.OutVoid());
    if (FAILED(hr)) return hr;
    ComRef<Checker> checker(new Checker(formDictionary, names), false);
    hr = reader->putContentHandler(checker.Get());
    if (FAILED(hr)) return hr;
    ComRef<MarkupStream> stream(new MarkupStream(markup), false);
    // The variant borrows the stream: no reference is added for it, so it must not be passed to
    // VariantClear.
    VARIANT input;
    VariantInit(&input);
    input.vt = VT_UNKNOWN;
    input.punkVal = stream.Get();
    hr = reader->parse(input);
    // A failed parse gives E_FAIL whatever the reader returned. An empty Reason means that no
    // Refuse call ended it.
    if (SUCCEEDED(hr)) return S_OK;
    *reason = checker->Reason().empty() ? u"the markup is not well-formed" : checker->Reason();
    return E_FAIL;
  });
}
