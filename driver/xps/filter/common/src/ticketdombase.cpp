/*
 * Finds the prefixes a print ticket document uses for its namespaces and adds declarations for the
 * two private ones when they have none. The constructor does all of this through m_schema, which
 * must exist first because it prepares the document for the lookups. Afterwards PrefixOfKind
 * serves the stored prefixes, and AddNamespaceDeclaration can put further declarations on the root
 * element.
 */
#include <cstdio>

#include "printticketaccessor.h"
#include "qxv_namespaces.h"
#include "xdexception.h"

namespace {

const std::u16string kEmpty;

bool Declares(const std::vector<std::pair<Bstr, Bstr>>& list, const std::u16string& name) {
  for (const auto& [n, v] : list)
    if (n.Get() && name == n.Get()) return true;
  return false;
}

std::u16string Text(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }

}  // namespace

// Tries xmlns:ns0000, xmlns:ns0001 and so on in hexadecimal up to xmlns:nsFFFE, and returns the
// first name found in neither list nor among the reserved ones. The result includes "xmlns:"; it
// is empty if every candidate is taken.
std::u16string FreeNamespaceName(const std::vector<std::pair<Bstr, Bstr>>& first,
                                 const std::vector<std::pair<Bstr, Bstr>>* second,
                                 const std::vector<std::u16string>& reserved) {
  for (unsigned i = 0; i <= 65534; ++i) {
    char narrow[16];
    snprintf(narrow, sizeof narrow, "xmlns:ns%.4X", i);
    std::u16string name(narrow, narrow + strlen(narrow));
    if (Declares(first, name) || (second && Declares(*second, name))) continue;
    bool taken = false;
    for (const auto& r : reserved) taken = taken || r == name;
    if (!taken) return name;
  }
  return {};
}

CTicketDomBase::CTicketDomBase(const WCHAR* rootName, IXMLDOMDocument2* document)
    : m_document(document),
      m_schema(rootName, document ? document : throw CXDException(E_UNEXPECTED)),
      m_rootName(rootName ? rootName : u"") {
  // The schema document has set the selection language and namespaces (with the document's own
  // framework prefix) and found the public prefixes.
  struct Wanted {
    const WCHAR* uri;
    std::u16string* prefix;
  };
  const Wanted order[] = {{QXV_NS_PSF, &m_framework}, {QXV_NS_ZVDM, &m_devmode}, {QXV_NS_XSI, &m_xsi},
                          {QXV_NS_XSD, &m_xsd},       {QXV_NS_ZV, &m_secondPrivate}, {QXV_NS_PSK, &m_keywords}};
  for (const Wanted& w : order) {
    Bstr found;
    HRESULT hr = FindPrefixForUri(w.uri, found.Out());
    if (FAILED(hr)) {
      // The framework as default namespace: the schema document has declared "psf" for it.
      if (w.prefix == &m_framework) {
        Bstr p;
        if (SUCCEEDED(m_schema.GetPrefix(kPrefixFramework, p.Out())) && !p.Empty()) {
          m_framework = Text(p.Get());
          continue;
        }
      }
      ThrowXD(hr);
    }
    *w.prefix = Text(found.Get());
  }
  // Only the private namespaces are declared on demand; another prefix that was found empty stays
  // empty.
  if (m_secondPrivate.empty()) m_secondPrivate = DeclarePrivate(QXV_NS_ZV, u"zv");
  if (m_devmode.empty()) m_devmode = DeclarePrivate(QXV_NS_ZVDM, u"zvdm");
  m_fallback = u"ns0000:";
}

CTicketDomBase::~CTicketDomBase() = default;

std::u16string CTicketDomBase::DeclarePrivate(const WCHAR* uri, const WCHAR* wanted) {
  ComRef<IXMLDOMElement> root;
  std::vector<std::pair<Bstr, Bstr>> declared;
  if (m_document->get_documentElement(root.Out()) == S_OK && root) ReadElementAttributes(root.Get(), declared);
  std::u16string name = std::u16string(u"xmlns:") + wanted;
  // The wanted name is already in use on the root, so a generated one takes its place rather than
  // a second attribute of the same name.
  if (Declares(declared, name)) name = FreeNamespaceName(declared);
  if (name.empty()) ThrowXD(E_FAIL);
  // Drops the six characters of "xmlns:"; the colon is added on return, so "xmlns:zvdm" is
  // declared as "zvdm" and handed back as "zvdm:".
  std::u16string prefix = name.substr(6);
  HRESULT hr = AddNamespaceDeclaration(prefix.c_str(), uri);
  if (FAILED(hr)) ThrowXD(hr);
  return prefix + u":";
}

// Returns a reference, so an unknown kind gets the file-level empty string instead of a temporary.
const std::u16string& CTicketDomBase::PrefixOfKind(int kind) const {
  switch (kind) {
    case kNsFramework: return m_framework;
    case kNsKeywords: return m_keywords;
    case kNsDevmode: return m_devmode;
    case kNsSecondPrivate: return m_secondPrivate;
    default: return kEmpty;
  }
}

HRESULT CTicketDomBase::FindPrefixForUri(const WCHAR* uri, BSTR* prefix) {
  return m_schema.FindNamespacePrefix(uri, prefix);
}

HRESULT CTicketDomBase::AddNamespaceDeclaration(const WCHAR* prefix, const WCHAR* uri) {
  if (!prefix || !*prefix || !uri) return E_INVALIDARG;
  ComRef<IXMLDOMElement> root;
  HRESULT hr = m_document->get_documentElement(root.Out());
  // MSXML answers S_FALSE for a document without a root element, which must become a failure here.
  if (hr != S_OK || !root) return FAILED(hr) ? hr : E_FAIL;
  std::u16string name = std::u16string(u"xmlns:") + prefix;
  return m_schema.AddAttribute(root.Get(), name.c_str(), nullptr, uri);
}
