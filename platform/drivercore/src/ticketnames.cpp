/*
 * Resolves prefixes by walking from a node up through its ancestors' declarations, and rewrites a
 * whole ticket so that its namespaces are declared on the root alone. NeedsCanonicalForm reads
 * just the root's attributes to tell whether that rewrite is needed. CanonicalizeTicket then walks
 * the tree with Write, which builds new markup as text while a shared PrefixTable hands out
 * prefixes; the declarations are put in after the walk, and the text is loaded back into the same
 * document. Names are resolved against the old tree, so it must stay untouched until the markup is
 * complete.
 */
#include "ticketnames.h"

#include <cstdio>
#include <map>

#include "comref.h"
#include "wstr.h"

namespace coreticket {

namespace {

constexpr char16_t kPsf[] = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
constexpr char16_t kPsk[] = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
constexpr char16_t kXsi[] = u"http://www.w3.org/2001/XMLSchema-instance";
constexpr char16_t kXsd[] = u"http://www.w3.org/2001/XMLSchema";
constexpr char16_t kXml[] = u"http://www.w3.org/XML/1998/namespace";

std::u16string BstrText(BSTR b) { return b ? std::u16string(b) : std::u16string(); }

// `found` tells an empty attribute from a missing one, which matters for xmlns="". A missing
// attribute is reported with a success code other than S_OK, hence the exact comparison.
std::u16string AttributeOf(IXMLDOMElement* element, const std::u16string& name, bool* found) {
  VARIANT v;
  VariantInit(&v);
  Bstr n(name.c_str());
  *found = element->getAttribute(n, &v) == S_OK && v.vt == VT_BSTR;
  std::u16string text = *found ? BstrText(v.bstrVal) : std::u16string();
  VariantClear(&v);
  return text;
}

// The colon is part of the test, so an ordinary attribute such as "xmlnsfoo" is not taken for a
// declaration.
bool IsDeclaration(const std::u16string& name) {
  return name == u"xmlns" || name.compare(0, 6, u"xmlns:") == 0;
}

// The prefixes of the canonical form, handed out by namespace as the walk meets them.
class PrefixTable {
 public:
  // The standard namespaces are entered first, so one that also appears in `known` keeps its fixed
  // prefix and uses up no number. With known = {A, printschemakeywords, B}, A gets ns0000 and B
  // gets ns0001.
  explicit PrefixTable(const std::vector<std::u16string>& known) {
    prefixes_[kPsf] = "psf";
    prefixes_[kPsk] = "psk";
    prefixes_[kXsi] = "xsi";
    prefixes_[kXsd] = "xsd";
    for (const std::u16string& uri : known)
      if (!prefixes_.count(uri)) prefixes_[uri] = Numbered();
    // Repeats from `known` may stand in this list; Declarations drops them when it writes.
    order_ = {kPsf, kPsk, kXsi, kXsd};
    order_.insert(order_.end(), known.begin(), known.end());
  }
  // A namespace met for the first time gets the next number and joins the declarations, so
  // Declarations gives the full set only after the last call of this.
  std::string For(const std::u16string& uri) {
    auto it = prefixes_.find(uri);
    if (it != prefixes_.end()) return it->second;
    order_.push_back(uri);
    return prefixes_[uri] = Numbered();
  }
  std::string Declarations() const {
    std::string out;
    // Declaring one prefix twice on the root would make the markup ill-formed, so each namespace
    // is written once.
    std::map<std::u16string, bool> done;
    for (const std::u16string& uri : order_) {
      if (done[uri]) continue;
      done[uri] = true;
      out += " xmlns:" + prefixes_.at(uri) + "=\"" + Escaped(uri, true) + "\"";
    }
    return out;
  }

 private:
  std::string Numbered() {
    char name[16];
    // Four digits are a minimum: 0 gives ns0000 and 10000 gives ns10000. The buffer has room for
    // the largest 32-bit number.
    snprintf(name, sizeof(name), "ns%04u", next_++);
    return name;
  }
  std::map<std::u16string, std::string> prefixes_;
  std::vector<std::u16string> order_;
  unsigned next_ = 0;
};

// A qualified name given as text, rewritten with the canonical prefix of its namespace; as it
// was when its prefix is not declared.
std::string CanonicalQName(IXMLDOMNode* at, const std::u16string& qname, PrefixTable& prefixes) {
  // With k bound to the keywords' namespace, "k:PageMediaSize" becomes "psk:PageMediaSize". An
  // unprefixed name with no default namespace resolves to an empty uri and is also left as it was.
  std::u16string uri, local;
  if (!ResolveQName(at, qname, &uri, &local) || uri.empty()) return Escaped(qname, true);
  return prefixes.For(uri) + ":" + Escaped(local, true);
}

std::string NodeName(IXMLDOMNode* node, PrefixTable& prefixes) {
  Bstr uri, base;
  node->get_namespaceURI(uri.Out());
  node->get_baseName(base.Out());
  std::u16string u = BstrText(uri.Get()), b = BstrText(base.Get());
  // No default namespace is declared in the canonical form, so an unprefixed name stays in no
  // namespace, as most attributes are.
  if (u.empty()) return Escaped(b, true);
  // The xml prefix is bound by the XML standard itself, so it bypasses the table and gets no
  // declaration.
  if (u == kXml) return "xml:" + Escaped(b, true);
  return prefixes.For(u) + ":" + Escaped(b, true);
}

// Attributes whose value is a qualified name: the name of the framework's elements and xsi:type.
bool HoldsQName(const std::u16string& elementUri, const std::u16string& attrUri, const std::u16string& attrName) {
  return (attrUri.empty() && attrName == u"name" && elementUri == kPsf) || (attrUri == kXsi && attrName == u"type");
}

// Appends the markup of one node and, by recursion, of its children. `root` is true for the
// outermost element only and leaves a \x01 in its start tag where the declarations will go.
void Write(IXMLDOMNode* node, PrefixTable& prefixes, std::string* out, bool root) {
  DOMNodeType type = NODE_INVALID;
  node->get_nodeType(&type);
  // A CDATA section comes out as ordinary escaped text with the same characters.
  if (type == NODE_TEXT || type == NODE_CDATA_SECTION) {
    Bstr text;
    node->get_text(text.Out());
    *out += Escaped(BstrText(text.Get()), false);
    return;
  }
  if (type != NODE_ELEMENT) return;  // comments and instructions carry nothing the driver reads
  ComRef<IXMLDOMElement> element;
  node->QueryInterface(IID_IXMLDOMElement, element.OutVoid());
  Bstr elementUri;
  node->get_namespaceURI(elementUri.Out());
  std::string name = NodeName(node, prefixes);
  std::string attributes;
  bool qnameValue = false;
  ComRef<IXMLDOMNamedNodeMap> map;
  if (SUCCEEDED(node->get_attributes(map.Out())) && map) {
    LONG count = 0;
    map->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
      ComRef<IXMLDOMNode> a;
      if (map->get_item(i, a.Out()) != S_OK || !a) continue;
      Bstr qualified, uri, base, value;
      a->get_nodeName(qualified.Out());
      // The old declarations are dropped because the names no longer use their prefixes; the
      // root's new ones replace them.
      if (IsDeclaration(BstrText(qualified.Get()))) continue;
      a->get_namespaceURI(uri.Out());
      a->get_baseName(base.Out());
      a->get_text(value.Out());
      std::u16string v = BstrText(value.Get());
      // The value is resolved at the element, not at the attribute node, because the search for
      // declarations climbs through elements only.
      bool qvalue = HoldsQName(BstrText(elementUri.Get()), BstrText(uri.Get()), BstrText(base.Get()));
      attributes += " " + NodeName(a.Get(), prefixes) + "=\"" +
                    (qvalue ? CanonicalQName(node, v, prefixes) : Escaped(v, true)) + "\"";
      if (BstrText(uri.Get()) == kXsi && BstrText(base.Get()) == u"type") {
        std::u16string typeUri, typeLocal;
        // The type is compared by namespace, so any prefix bound to XML Schema will do. When it is
        // QName, the element's text is itself a qualified name and its prefix must be rewritten
        // too.
        qnameValue = ResolveQName(node, v, &typeUri, &typeLocal) && typeUri == kXsd && typeLocal == u"QName";
      }
    }
  }
  std::string body;
  if (qnameValue) {
    Bstr text;
    node->get_text(text.Out());
    body = CanonicalQName(node, BstrText(text.Get()), prefixes);
  } else {
    ComRef<IXMLDOMNode> child;
    node->get_firstChild(child.Out());
    while (child) {
      Write(child.Get(), prefixes, &body, false);
      ComRef<IXMLDOMNode> next;
      child->get_nextSibling(next.Out());
      child = next;
    }
  }
  // The root's declarations are known only once the whole tree has been walked.
  *out += "<" + name + (root ? std::string("\x01") : std::string()) + attributes + ">" + body + "</" + name + ">";
}

}  // namespace

std::string Escaped(const std::u16string& text, bool attribute) {
  std::string out;
  // Working on UTF-8 bytes is sound here: the bytes of a multi-byte character are all above 0x7F
  // and cannot match a markup character.
  for (char c : Utf16ToUtf8(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += attribute ? "&quot;" : "\""; break;
      default: out += c;
    }
  }
  return out;
}

// The nearest declaration wins. An inner xmlns="" is found with an empty value and ends the
// search, so it hides an outer default namespace as XML requires.
std::u16string NamespaceOfPrefix(IXMLDOMNode* node, const std::u16string& prefix) {
  if (prefix == u"xml") return kXml;
  std::u16string declaration = prefix.empty() ? std::u16string(u"xmlns") : u"xmlns:" + prefix;
  ComRef<IXMLDOMNode> at(node);
  for (int depth = 0; at && depth < 100000; ++depth) {
    DOMNodeType type = NODE_INVALID;
    at->get_nodeType(&type);
    // Above the root element stands the document node, which ends the climb.
    if (type != NODE_ELEMENT) break;
    ComRef<IXMLDOMElement> element;
    if (SUCCEEDED(at->QueryInterface(IID_IXMLDOMElement, element.OutVoid()))) {
      bool found = false;
      std::u16string uri = AttributeOf(element.Get(), declaration, &found);
      if (found) return uri;
    }
    ComRef<IXMLDOMNode> parent;
    if (FAILED(at->get_parentNode(parent.Out()))) break;
    at = parent;
  }
  return {};
}

// "k:PageMediaSize" splits into prefix "k" and local part "PageMediaSize"; a name without a colon
// is all local part. Both outputs are written even when the result is false.
bool ResolveQName(IXMLDOMNode* node, const std::u16string& qname, std::u16string* uri, std::u16string* local) {
  size_t colon = qname.find(u':');
  std::u16string prefix = colon == std::u16string::npos ? std::u16string() : qname.substr(0, colon);
  *local = colon == std::u16string::npos ? qname : qname.substr(colon + 1);
  *uri = NamespaceOfPrefix(node, prefix);
  // An empty namespace is an answer for an unprefixed name, but for a prefixed one it means the
  // prefix is undeclared.
  return !uri->empty() || prefix.empty();
}

bool NeedsCanonicalForm(IXMLDOMDocument2* ticket, const std::vector<std::u16string>& known) {
  ComRef<IXMLDOMElement> root;
  if (FAILED(ticket->get_documentElement(root.Out())) || !root) return false;
  ComRef<IXMLDOMNamedNodeMap> map;
  if (FAILED(root->get_attributes(map.Out())) || !map) return false;
  LONG count = 0;
  map->get_length(&count);
  // Counts the prefixes bound to each namespace on the root: xmlns:a and xmlns:b with the same URI
  // bring its count to 2 and ask for the rewrite.
  std::map<std::u16string, int> prefixesOf;
  for (LONG i = 0; i < count; ++i) {
    ComRef<IXMLDOMNode> a;
    if (map->get_item(i, a.Out()) != S_OK || !a) continue;
    Bstr name, value;
    a->get_nodeName(name.Out());
    std::u16string n = BstrText(name.Get());
    if (!IsDeclaration(n)) continue;
    if (n == u"xmlns") return true;  // a default namespace the plug-in cannot name
    a->get_text(value.Out());
    std::u16string uri = BstrText(value.Get());
    if (++prefixesOf[uri] > 1) return true;
    // The plug-in's expressions bind the standard prefixes to their own namespaces.
    std::u16string prefix = n.substr(6);
    if ((prefix == u"psf" && uri != kPsf) || (prefix == u"psk" && uri != kPsk) || (prefix == u"xsi" && uri != kXsi) ||
        (prefix == u"xsd" && uri != kXsd))
      return true;
  }
  Bstr rootUri;
  root->get_namespaceURI(rootUri.Out());
  // The prefix need not be psf, as long as the framework's namespace is declared on the root under
  // one.
  if (BstrText(rootUri.Get()) != kPsf || !prefixesOf.count(kPsf)) return true;
  // The keywords' namespace and the plug-in's own ones are looked for on the root only: when the
  // root does not declare one, a ticket that uses it declares it further down. (The root alone
  // is read, so that a ticket the core wrote costs no walk of its own.)
  if (!prefixesOf.count(kPsk)) return true;
  for (const std::u16string& uri : known)
    if (!prefixesOf.count(uri)) return true;
  return false;
}

HRESULT CanonicalizeTicket(IXMLDOMDocument2* ticket, const std::vector<std::u16string>& known) {
  if (!ticket) return E_POINTER;
  ComRef<IXMLDOMElement> root;
  HRESULT hr = ticket->get_documentElement(root.Out());
  if (FAILED(hr) || !root) return FAILED(hr) ? hr : E_FAIL;
  // The numbering starts afresh with each call, so the same `known` list gives its namespaces the
  // same prefixes in each ticket.
  PrefixTable prefixes(known);
  std::string xml;
  Write(root.Get(), prefixes, &xml, true);
  // XML 1.0 does not allow the character \x01 in a document, and the root's mark stands ahead of
  // all content, so the first one found is the mark.
  size_t mark = xml.find('\x01');
  if (mark != std::string::npos) xml.replace(mark, 1, prefixes.Declarations());
  VARIANT_BOOL ok = VARIANT_FALSE;
  Bstr text(Utf8ToUtf16(xml).c_str());
  // This replaces the tree that `root` and the walk refer to, so no name may be resolved after it.
  hr = ticket->loadXML(text, &ok);
  return FAILED(hr) ? hr : ok ? S_OK : E_FAIL;
}

}  // namespace coreticket
