// Prefixes, reopening and removal of the job-command entries of a ticket.
#include "ticketaccess.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "comref.h"
#include "jobcmdfailures.h"
#include "qxv_namespaces.h"
#include "rndmodule.h"
#include "templateexpand.h"
#include "wstr.h"

namespace {

const std::u16string* UriOf(const RootDeclarations& root, const std::u16string& prefix) {
  for (const auto& p : root.prefixes)
    if (p.first == prefix) return &p.second;
  return nullptr;
}

const std::u16string* PrefixOf(const RootDeclarations& root, const char16_t* uri) {
  for (const auto& p : root.prefixes)
    if (p.second == uri && !p.first.empty()) return &p.first;
  return nullptr;
}

bool IsNameChar(char c) { return c && c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '/' && c != '>' && c != '='; }

// Parses the attributes of a start tag (text between the name and ">"), keeping xmlns ones.
void ParseDeclarations(const std::string& tag, size_t from, RootDeclarations* root) {
  size_t i = from;
  while (i < tag.size()) {
    while (i < tag.size() && !IsNameChar(tag[i])) ++i;
    size_t nameStart = i;
    while (i < tag.size() && IsNameChar(tag[i])) ++i;
    std::string name = tag.substr(nameStart, i - nameStart);
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\r' || tag[i] == '\n' || tag[i] == '=')) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
    char quote = tag[i++];
    size_t valueStart = i;
    while (i < tag.size() && tag[i] != quote) ++i;
    std::string value = tag.substr(valueStart, i - valueStart);
    ++i;
    if (name == "xmlns") root->prefixes.emplace_back(u"", Utf8ToUtf16(value));
    else if (name.rfind("xmlns:", 0) == 0) root->prefixes.emplace_back(Utf8ToUtf16(name.substr(6)), Utf8ToUtf16(value));
  }
}

// Finds the root start tag of markup: [start, end) where end is just past its ">"; false when
// there is no element.
bool FindRootTag(const std::string& m, size_t* start, size_t* end) {
  size_t i = 0;
  while ((i = m.find('<', i)) != std::string::npos) {
    if (m.compare(i, 4, "<!--") == 0) {
      size_t e = m.find("-->", i + 4);
      if (e == std::string::npos) return false;
      i = e + 3;
      continue;
    }
    if (m.compare(i, 2, "<?") == 0) {
      size_t e = m.find("?>", i + 2);
      if (e == std::string::npos) return false;
      i = e + 2;
      continue;
    }
    if (m.compare(i, 2, "<!") == 0) {
      size_t e = m.find('>', i + 2);
      if (e == std::string::npos) return false;
      i = e + 1;
      continue;
    }
    // An element: its tag ends at the first ">" outside quotes.
    char quote = 0;
    for (size_t j = i + 1; j < m.size(); ++j) {
      if (quote) {
        if (m[j] == quote) quote = 0;
      } else if (m[j] == '"' || m[j] == '\'') {
        quote = m[j];
      } else if (m[j] == '>') {
        *start = i;
        *end = j + 1;
        return true;
      }
    }
    return false;
  }
  return false;
}

void SetPrefixesFrom(const RootDeclarations& root) {
  struct Known {
    int kind;
    const char16_t* uri;
  };
  static const Known kKnown[] = {{kNsMspsk, QXV_NS_PSK}, {kNsMspsf, QXV_NS_PSF}, {kNsW3xsi, QXV_NS_XSI},
                                 {kNsW3xs, QXV_NS_XSD},  {kNsZvpsd, QXV_NS_ZVDM}};
  for (const Known& k : kKnown) {
    const std::u16string* p = PrefixOf(root, k.uri);
    SetNamespacePrefix(k.kind, p ? *p + u":" : std::u16string());
  }
  bool declare = false;
  SetNamespacePrefix(kNsZvpse, ChoosePrivateKeywordPrefix(root, &declare) + u":");
}

}  // namespace

std::u16string ChoosePrivateKeywordPrefix(const RootDeclarations& root, bool* declare) {
  if (const std::u16string* own = PrefixOf(root, QXV_NS_ZV)) {
    if (declare) *declare = false;
    return *own;
  }
  if (declare) *declare = true;
  if (!UriOf(root, u"zv")) return u"zv";
  for (unsigned n = 0; n <= 0xFFFF; ++n) {
    char name[8];
    std::snprintf(name, sizeof(name), "ns%.4X", n);
    std::u16string candidate = Utf8ToUtf16(name);
    if (!UriOf(root, candidate)) return candidate;
  }
  return u"zv";
}

void ResolveNamespacePrefixes(CPrintSchemaDocument& document, IXMLDOMDocument2* dom) {
  (void)document;
  RootDeclarations root;
  ComRef<IXMLDOMElement> element;
  if (dom && SUCCEEDED(dom->get_documentElement(element.Out())) && element) {
    ComRef<IXMLDOMNamedNodeMap> attributes;
    if (SUCCEEDED(element->get_attributes(attributes.Out())) && attributes) {
      LONG count = 0;
      attributes->get_length(&count);
      for (LONG i = 0; i < count; ++i) {
        ComRef<IXMLDOMNode> attr;
        if (FAILED(attributes->get_item(i, attr.Out())) || !attr) continue;
        Bstr name, value;
        attr->get_nodeName(name.Out());
        attr->get_text(value.Out());
        std::u16string n(name.Get() ? name.Get() : u"");
        std::u16string v(value.Get() ? value.Get() : u"");
        if (n == u"xmlns") root.prefixes.emplace_back(u"", v);
        else if (n.rfind(u"xmlns:", 0) == 0) root.prefixes.emplace_back(n.substr(6), v);
      }
    }
  }
  SetPrefixesFrom(root);
}

bool ReopenMarkup(const std::string& markup, std::string* reopened, std::string* closingTag,
                  const char* rootLocalName) {
  size_t start = 0, end = 0;
  if (!FindRootTag(markup, &start, &end)) return false;
  std::string tag = markup.substr(start, end - start);
  size_t nameEnd = 1;
  while (nameEnd < tag.size() && IsNameChar(tag[nameEnd])) ++nameEnd;
  std::string qname = tag.substr(1, nameEnd - 1);
  size_t colon = qname.find(':');
  std::string local = colon == std::string::npos ? qname : qname.substr(colon + 1);
  if (local != rootLocalName) return false;
  RootDeclarations root;
  root.rootPrefix = colon == std::string::npos ? u"" : Utf8ToUtf16(qname.substr(0, colon + 1));
  ParseDeclarations(tag, nameEnd, &root);

  bool selfClosing = tag.size() >= 2 && tag[tag.size() - 2] == '/';
  std::string body;
  if (selfClosing) {
    tag.erase(tag.size() - 2, 1);
  } else {
    std::string closing = "</" + qname;
    size_t at = markup.rfind(closing);
    if (at == std::string::npos || at < end) return false;  // a root that is never closed
    body = markup.substr(end, at - end);
  }
  bool declare = false;
  std::u16string prefix = ChoosePrivateKeywordPrefix(root, &declare);
  if (declare) {
    tag.insert(tag.size() - 1, " xmlns:" + Utf16ToUtf8(prefix) + "=\"" QXV_NS_ZV_A "\"");
  }
  SetPrefixesFrom(root);
  SetNamespacePrefix(kNsZvpse, prefix + u":");
  *reopened = markup.substr(0, start) + tag + body;
  *closingTag = "</" + qname + ">";
  return true;
}

bool ReadStreamText(IStream* stream, size_t limit, std::string* text) {
  text->clear();
  if (!stream) return false;
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  std::vector<char> chunk(64 * 1024);
  for (;;) {
    ULONG read = 0;
    HRESULT hr = stream->Read(chunk.data(), (ULONG)chunk.size(), &read);
    if (FAILED(hr)) return false;
    text->append(chunk.data(), read);
    // One byte more than the limit tells a text that is too large from one that just fits.
    if (text->size() > limit) return false;
    if (read == 0 || hr == S_FALSE) return true;
  }
}

namespace {

// Reads a stream from its start: done, larger than `limit`, or not readable.
ReopenRefusal ReadBoundedMarkup(IStream* stream, size_t limit, std::string* text) {
  if (ReadStreamText(stream, limit, text)) return kReopenDone;
  return text->size() > limit ? kReopenTooLarge : kReopenUnreadable;
}

}  // namespace

ReopenResult ReopenTicketForAppend(IUnknown* ticket, IStream* out) {
  ReopenResult result;
  if (!ticket || !out) return result;
  ComRef<IStream> source;
  if (FAILED(ticket->QueryInterface(IID_IStream, source.OutVoid())) || !source) return result;
  std::string markup;
  result.refusal = ReadBoundedMarkup(source.Get(), TICKET_MARKUP_LIMIT, &markup);
  if (result.refusal != kReopenDone) return result;
  source.Reset();
  std::string reopened, closing;
  if (!ReopenMarkup(markup, &reopened, &closing)) {
    result.refusal = kReopenNoTicket;
    return result;
  }
  LARGE_INTEGER zero{};
  out->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG written = 0;
  if (FAILED(out->Write(reopened.data(), (ULONG)reopened.size(), &written)) || written != reopened.size()) {
    result.refusal = kReopenUnreadable;
    return result;
  }
  result.reopened = true;
  result.refusal = kReopenDone;
  result.closingTag = closing;
  result.original = std::move(markup);
  return result;
}

bool TicketWithinMarkupLimit(IUnknown* ticket) {
  if (!ticket) return false;
  ComRef<IStream> source;
  if (FAILED(ticket->QueryInterface(IID_IStream, source.OutVoid())) || !source) return false;
  std::string markup;
  return ReadBoundedMarkup(source.Get(), TICKET_MARKUP_LIMIT, &markup) == kReopenDone;
}

void ReportReopenRefusal(ReopenRefusal refusal) {
  switch (refusal) {
    case kReopenDone: return;
    case kReopenTooLarge:
      AddJobCommandFailure(kTicketRefused, kTicketTooLargeStatus, "ticket",
                           "its markup is larger than 1 MiB: its job commands are left as they were");
      return;
    case kReopenUnreadable:
      AddJobCommandFailure(kTicketRefused, E_FAIL, "ticket", "its markup cannot be read: no job command is written");
      return;
    case kReopenNoTicket:
      AddJobCommandFailure(kTicketRefused, E_FAIL, "ticket", "its markup is no PrintTicket: no job command is written");
      return;
  }
}

void RestoreTicketMarkup(IStream* out, const ReopenResult& reopened) {
  if (!out || !reopened.reopened) return;
  LARGE_INTEGER zero{};
  out->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULARGE_INTEGER size{};
  size.QuadPart = reopened.original.size();
  out->SetSize(size);
  out->Write(reopened.original.data(), (ULONG)reopened.original.size(), nullptr);
}

namespace {

// An element kind is a name of ASCII letters only; E_INVALIDARG for any other.
HRESULT CheckKind(const std::u16string& kind) {
  for (char16_t c : kind)
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return E_INVALIDARG;
  return S_OK;
}

// One element of a kind as the document had it when first asked for: the node, its name
// attribute (when it has one) and whether it had one.
struct KindElement {
  ComRef<IXMLDOMNode> node;
  std::u16string name;
  bool named = false;
};

// The elements of one kind in document order and, for each named one, its place in `elements`
// sorted by name: the names that begin with a text are one range of `byName`.
struct KindIndex {
  HRESULT hr = S_OK;
  std::vector<KindElement> elements;
  std::vector<size_t> byName;
};

// True while the node is still in the document: its chain of parents ends at the document node.
// A node removed, or inside a removed element, ends at an element without parent.
bool InDocument(IXMLDOMNode* node) {
  ComRef<IXMLDOMNode> at(node);
  for (;;) {
    DOMNodeType type = NODE_INVALID;
    if (FAILED(at->get_nodeType(&type))) return false;
    if (type == NODE_DOCUMENT) return true;
    ComRef<IXMLDOMNode> parent;
    if (FAILED(at->get_parentNode(parent.Out())) || !parent) return false;
    at = std::move(parent);
  }
}

// Removal of many entries from one document: what each removal would look up afresh (the
// namespace prefixes, the elements of a kind and their names) is read once and reused, so the
// document is searched once per kind rather than once per entry. The elements removed, and the
// order they go in, are the ones a search per entry would give.
class EntryRemover {
 public:
  EntryRemover(CPrintSchemaDocument& document, IXMLDOMDocument2* dom) : document_(document), dom_(dom) {}

  // `exact`: only the elements whose name is the prefixed local name itself, not those it begins.
  HRESULT Remove(const WCHAR* uri, const std::u16string& localName, const std::u16string& kind, bool exact = false) {
    if (!uri || !*uri) return E_INVALIDARG;
    if (!dom_ || localName.empty() || kind.empty()) return E_INVALIDARG;
    // Copies: the second look-up may add to the list that holds the first.
    const Lookup prefix = PrefixOf(uri);
    if (prefix.hr != S_OK) return FAILED(prefix.hr) ? prefix.hr : E_FAIL;
    const Lookup framework = PrefixOf(QXV_NS_PSF);
    if (framework.hr != S_OK) return FAILED(framework.hr) ? framework.hr : E_FAIL;
    HRESULT hr = CheckKind(kind);
    if (FAILED(hr)) return hr;
    const std::u16string wanted = prefix.prefix + localName;
    const KindIndex& index = ElementsOf(u"//" + framework.prefix + kind);
    if (FAILED(index.hr)) return index.hr;
    auto from = std::lower_bound(index.byName.begin(), index.byName.end(), wanted,
                                 [&](size_t i, const std::u16string& w) { return index.elements[i].name < w; });
    std::vector<size_t> doomed;
    for (auto it = from; it != index.byName.end(); ++it) {
      const std::u16string& name = index.elements[*it].name;
      if (name.compare(0, wanted.size(), wanted) != 0) break;
      if (exact && name.size() != wanted.size()) continue;
      if (InDocument(index.elements[*it].node.Get())) doomed.push_back(*it);
    }
    if (doomed.empty()) return S_OK;
    std::sort(doomed.begin(), doomed.end());
    // A removal may change what the root declares (when the root itself goes): the prefixes are
    // looked up again for the next entry.
    prefixes_.clear();
    for (size_t i : doomed) {
      hr = document_.RemoveNode(index.elements[i].node.Get());
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  // False when Remove would find nothing for this URI before reading the document's elements:
  // the document gives no prefix for the URI or for the framework. What the entry's name is
  // then does not matter, so the caller need not build it.
  bool MayRemove(const WCHAR* uri) {
    if (!uri || !*uri || !dom_) return false;
    if (PrefixOf(uri).hr != S_OK) return false;
    return PrefixOf(QXV_NS_PSF).hr == S_OK;
  }

 private:
  struct Lookup {
    std::u16string uri;
    HRESULT hr = S_OK;
    std::u16string prefix;
  };

  const Lookup& PrefixOf(const WCHAR* uri) {
    for (const Lookup& l : prefixes_)
      if (l.uri == uri) return l;
    Lookup l;
    l.uri = uri;
    Bstr prefix;
    l.hr = document_.FindNamespacePrefix(uri, prefix.Out());
    if (l.hr == S_OK && prefix.Get()) l.prefix = prefix.Get();
    prefixes_.push_back(std::move(l));
    return prefixes_.back();
  }

  const KindIndex& ElementsOf(const std::u16string& path) {
    for (const auto& k : kinds_)
      if (k.first == path) return *k.second;
    kinds_.emplace_back(path, std::make_unique<KindIndex>());
    KindIndex& index = *kinds_.back().second;
    Bstr xpath(path.c_str());
    ComRef<IXMLDOMNodeList> list;
    HRESULT hr = dom_->selectNodes(xpath.Get(), list.Out());
    if (FAILED(hr) || !list) {
      index.hr = FAILED(hr) ? hr : E_FAIL;
      return index;
    }
    for (;;) {
      KindElement element;
      hr = list->nextNode(element.node.Out());
      if (hr != S_OK || !element.node) break;
      Bstr name;
      if (document_.GetAttributeText(element.node.Get(), u"name", name.Out()) == S_OK && name.Get()) {
        element.named = true;
        element.name = name.Get();
      }
      index.elements.push_back(std::move(element));
    }
    for (size_t i = 0; i < index.elements.size(); ++i)
      if (index.elements[i].named) index.byName.push_back(i);
    std::stable_sort(index.byName.begin(), index.byName.end(),
                     [&](size_t a, size_t b) { return index.elements[a].name < index.elements[b].name; });
    return index;
  }

  CPrintSchemaDocument& document_;
  IXMLDOMDocument2* dom_;
  std::vector<Lookup> prefixes_;
  std::vector<std::pair<std::u16string, std::unique_ptr<KindIndex>>> kinds_;
};

}  // namespace

HRESULT DeleteElementsByName(CPrintSchemaDocument& document, IXMLDOMDocument2* dom, const WCHAR* uri,
                             const std::u16string& localName, const std::u16string& kind) {
  EntryRemover remover(document, dom);
  return remover.Remove(uri, localName, kind);
}

namespace {

// The parts of an entry's text that removal reads: the element kind, the name's prefix and its
// local name (the second, fourth and fifth words between the separators).
struct EntryName {
  std::string kind, prefix, local;
};

// Reads the words of an entry from `next` (the next character, or -1 at the end) until the
// fifth has ended; true when there were five.
template <class Next>
bool ReadEntryWords(Next next, EntryName* out) {
  static const struct Separators {
    bool is[256] = {};
    Separators() {
      is[0] = true;
      for (const char* c = "< :'\\\"%}"; *c; ++c) is[(unsigned char)*c] = true;
    }
  } separators;
  int word = 0;
  int c = next();
  while (word < 5) {
    while (c >= 0 && separators.is[c]) c = next();
    if (c < 0) break;
    std::string* kept = word == 1 ? &out->kind : word == 3 ? &out->prefix : word == 4 ? &out->local : nullptr;
    if (kept) kept->clear();
    for (; c >= 0 && !separators.is[c]; c = next())
      if (kept) kept->push_back((char)c);
    ++word;
  }
  return word >= 5;
}

bool ParseEntryName(const std::string& entryText, EntryName* out) {
  size_t i = 0;
  return ReadEntryWords([&]() -> int { return i < entryText.size() ? (unsigned char)entryText[i++] : -1; }, out);
}

// The words of an entry row's text after its placeholders are replaced, read from the body as
// the removal's buffer of 1024 bytes holds it (at most 1023 characters, up to the first NUL).
// Over a head of the text (`whole` false) the answer is known only when the fifth word ends
// inside it: `known` says so.
bool ParseEntryBody(const std::string& text, bool whole, EntryName* out, bool* known) {
  TemplateBodyReader reader(text.data(), text.size(), whole);
  int taken = 0;
  const bool parsed = ReadEntryWords(
      [&]() -> int {
        char c = 0;
        if (taken >= 1023 || !reader.Next(&c) || c == 0) return -1;
        ++taken;
        return (unsigned char)c;
      },
      out);
  *known = !reader.Truncated();
  return parsed;
}

// The entry of a row's text; its head is read first, the whole text only when the head does not
// hold the fifth word's end.
bool ParseEntryRow(const char* source, EntryName* out) {
  // The templates name their entry within the first tens of characters.
  constexpr size_t kHead = 80;
  const size_t length = std::strlen(source);
  const size_t cut = NamespacePlaceholderCut(source, length, kHead);
  bool known = false;
  if (cut < length) {
    EntryName head;
    const bool parsed = ParseEntryBody(ReplaceNamespacePlaceholdersUtf8(source, cut), false, &head, &known);
    if (known) {
      *out = std::move(head);
      return parsed;
    }
  }
  return ParseEntryBody(ReplaceNamespacePlaceholdersUtf8(source, length), true, out, &known);
}

// The private keyword prefix this document gave, without its colon.
std::string OwnPrivatePrefix() {
  std::string own = Utf16ToUtf8(GetNamespacePrefix(kNsZvpse));
  if (!own.empty() && own.back() == ':') own.pop_back();
  return own;
}

// The URI of an entry's prefix: the private keyword namespace for "zv..." or the prefix this
// document gave it (`own`), the public keywords otherwise.
const WCHAR* EntryUri(const std::string& prefix, const std::string& own) {
  return prefix.rfind("zv", 0) == 0 || prefix == own ? QXV_NS_ZV : QXV_NS_PSK;
}

// One entry in the form removal takes: its URI and its kind and local name in wide text.
struct WideEntry {
  const WCHAR* uri;
  std::u16string kind, local;
  std::string narrowLocal;
  WideEntry(const EntryName& entry, const WCHAR* entryUri)
      : uri(entryUri), kind(Utf8ToUtf16(entry.kind)), local(Utf8ToUtf16(entry.local)), narrowLocal(entry.local) {}
};

// Removes the elements of the entry's name as it stands (number -1) or with the number appended
// in decimal.
HRESULT RemoveNamedEntries(EntryRemover& remover, const WideEntry& entry, LONG number) {
  if (number < 0) return remover.Remove(entry.uri, entry.local, entry.kind);
  return remover.Remove(entry.uri, Utf8ToUtf16(entry.narrowLocal + std::to_string((unsigned long)number)), entry.kind);
}

}  // namespace

HRESULT DeleteNamedEntries(const std::string& entryText, LONG number, CPrintSchemaDocument& document,
                           IXMLDOMDocument2* dom) {
  EntryName entry;
  if (!ParseEntryName(entryText, &entry)) return E_INVALIDARG;
  EntryRemover remover(document, dom);
  return RemoveNamedEntries(remover, WideEntry(entry, EntryUri(entry.prefix, OwnPrivatePrefix())), number);
}

LONG GroupCopyCount(const JobCommandGroup& group, LONG perPageLines) {
  if (std::strcmp(group.name, "Embeded_2") == 0) return perPageLines > 0 ? perPageLines : 20;
  if (!group.rows) return -1;
  for (const JobCommandRow* r = group.rows; r->key[0]; ++r) {
    if (std::strncmp(r->key, "PC_01", 5) == 0) break;
    if (std::strncmp(r->key, "MAX", 3) == 0) return ParseDecimalDigits(r->text);
  }
  return -1;
}

void DeletePrivateEntries(CPrintSchemaDocument& document, IXMLDOMDocument2* dom, const JobCommandTable* table,
                          LONG perPageLines) {
  ResolveNamespacePrefixes(document, dom);
  if (!table) return;
  EntryRemover remover(document, dom);
  const std::string own = OwnPrivatePrefix();
  for (const JobCommandGroup& group : table->groups) {
    if (!group.name[0]) break;
    if (!group.rows) continue;
    LONG count = GroupCopyCount(group, perPageLines);
    const JobCommandRow* featureRow = nullptr;
    for (const JobCommandRow* r = group.rows; r->key[0]; ++r)
      if (std::strncmp(r->key, "FeatureName", 11) == 0) {
        featureRow = r;
        break;
      }
    if (!featureRow) continue;
    std::vector<std::string> keys;
    std::string list = featureRow->text ? featureRow->text : "";
    size_t s = 0;
    while (s <= list.size()) {
      size_t c = list.find(',', s);
      std::string k = list.substr(s, c == std::string::npos ? std::string::npos : c - s);
      if (!k.empty()) keys.push_back(k);
      if (c == std::string::npos) break;
      s = c + 1;
    }
    size_t cursor = 0;
    for (const JobCommandRow* r = group.rows; r->key[0] && cursor < keys.size(); ++r) {
      if (std::strncmp(r->key, keys[cursor].c_str(), keys[cursor].size()) != 0) continue;
      EntryName entry;
      // An entry whose URI or framework the document does not declare removes nothing, under
      // any number: its wide names are not built.
      const WCHAR* uri = nullptr;
      if (ParseEntryRow(r->text ? r->text : "", &entry) && remover.MayRemove(uri = EntryUri(entry.prefix, own))) {
        const WideEntry wide(entry, uri);
        if (count < 0) {
          RemoveNamedEntries(remover, wide, -1);
        } else {
          for (LONG n = 0; n <= count; ++n) RemoveNamedEntries(remover, wide, n);
          // A group with numbered copies also writes entries without a number (its capability
          // entries): they go too, or each completion would add them once more.
          remover.Remove(wide.uri, wide.local, wide.kind, true);
        }
      }
      ++cursor;
    }
  }
}
