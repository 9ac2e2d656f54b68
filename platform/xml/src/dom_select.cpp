// XPath selection of the DOM: the document's evaluation context and the compiled expressions.
#include <algorithm>
#include <unordered_map>

#include "dom.h"
#include "wstr.h"
#include "xmltext.h"

namespace qxvxml {
namespace {

void SilentSelectionError(void*, xmlErrorPtr) {}

// The compiled expressions of one thread, by query text. A compiled expression holds no
// document, no dictionary and no namespace binding (prefixes are looked up in the evaluation
// context when it runs), so one serves every document. Evaluation writes into the expression
// (libxml2 caches the functions it looked up there), hence one cache per thread rather than one
// shared by all.
class CompiledSelections {
 public:
  ~CompiledSelections() {
    Clear();
    t_gone = true;
  }
  xmlXPathCompExprPtr Find(std::u16string_view query) const {
    auto known = map_.find(query);
    return known == map_.end() ? nullptr : known->second;
  }
  void Keep(std::u16string_view query, xmlXPathCompExprPtr expression) {
    if (map_.size() >= kKept) Clear();
    map_.emplace(std::u16string(query), expression);
  }
  // Set once the thread's cache is destroyed: a selection made later in the thread's end (by a
  // destructor that runs after it) compiles its expression for itself.
  static thread_local bool t_gone;

 private:
  static constexpr size_t kKept = 512;
  struct QueryHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view q) const { return std::hash<std::u16string_view>()(q); }
  };
  void Clear() {
    for (auto& entry : map_) xmlXPathFreeCompExpr(entry.second);
    map_.clear();
  }
  std::unordered_map<std::u16string, xmlXPathCompExprPtr, QueryHash, std::equal_to<>> map_;
};

thread_local bool CompiledSelections::t_gone = false;

thread_local CompiledSelections t_compiled;

bool NameChar(char16_t c, bool first) {
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_') return true;
  return !first && ((c >= u'0' && c <= u'9') || c == u'-' || c == u'.');
}

// Reads "prefix:local" (both NCNames) from the front of the text; false when it does not start so.
bool TakeQualifiedName(std::u16string_view& text, std::u16string_view& prefix, std::u16string_view& local) {
  size_t i = 0;
  while (i < text.size() && NameChar(text[i], i == 0)) ++i;
  if (i == 0 || i == text.size() || text[i] != u':') return false;
  const size_t colon = i++;
  const size_t localStart = i;
  while (i < text.size() && NameChar(text[i], i == localStart)) ++i;
  if (i == localStart) return false;
  prefix = text.substr(0, colon);
  local = text.substr(localStart, i - localStart);
  text.remove_prefix(i);
  return true;
}

// A query of location steps as the ticket code writes them: each step a prefixed element name,
// optionally with one predicate on its name attribute written exactly [@name = "value"], the
// steps joined by "/" (children) or "//" (descendants), the whole starting at the document
// ("//", "/") or at the context node ("./", ".//", or a name). False for anything else; such
// queries are evaluated by libxml2.
struct SimpleStep {
  bool descendant = false;  // "//" before it, else "/"
  std::u16string_view prefix, local, value;
  bool hasValue = false;
};
struct SimplePath {
  bool fromDocument = false;
  std::vector<SimpleStep> steps;
};

bool ParseSimplePath(std::u16string_view query, SimplePath& path) {
  constexpr std::u16string_view kOpen = u"[@name = \"", kClose = u"\"]";
  path.steps.clear();
  bool descendant = false;
  if (query.starts_with(u"//")) {
    path.fromDocument = true, descendant = true, query.remove_prefix(2);
  } else if (query.starts_with(u".//")) {
    path.fromDocument = false, descendant = true, query.remove_prefix(3);
  } else if (query.starts_with(u"./")) {
    path.fromDocument = false, query.remove_prefix(2);
  } else if (query.starts_with(u"/")) {
    path.fromDocument = true, query.remove_prefix(1);
  } else {
    path.fromDocument = false;
  }
  for (;;) {
    SimpleStep step;
    step.descendant = descendant;
    if (!TakeQualifiedName(query, step.prefix, step.local)) return false;
    if (query.starts_with(kOpen)) {
      query.remove_prefix(kOpen.size());
      const size_t close = query.find(kClose);
      if (close == std::u16string_view::npos) return false;
      step.value = query.substr(0, close);
      if (step.value.find(u'"') != std::u16string_view::npos) return false;
      step.hasValue = true;
      query.remove_prefix(close + kClose.size());
    }
    path.steps.push_back(step);
    if (query.empty()) return true;
    if (query.starts_with(u"//")) {
      descendant = true, query.remove_prefix(2);
    } else if (query.starts_with(u"/")) {
      descendant = false, query.remove_prefix(1);
    } else {
      return false;
    }
  }
}

}  // namespace

const std::string* Document::BoundSelectionPrefix(std::u16string_view prefix) const {
  // The binding the evaluation context would use: the last one registered for the prefix.
  for (auto it = selNs_.rbegin(); it != selNs_.rend(); ++it)
    if (!it->first.empty() && it->first.size() == prefix.size() &&
        std::equal(prefix.begin(), prefix.end(), it->first.begin()))
      return &it->second;
  return nullptr;
}

namespace {

// The element's name attribute (the one in no namespace), or null.
xmlNodePtr NameAttribute(xmlNodePtr e) {
  for (xmlAttrPtr a = e->properties; a; a = a->next)
    if (!a->ns && xmlStrEqual(a->name, BAD_CAST "name")) return reinterpret_cast<xmlNodePtr>(a);
  return nullptr;
}

// The value of an attribute where the tree holds it (valid while the tree does not change):
// false when it is not held in one piece.
bool ValueInPlace(xmlNodePtr attribute, std::string_view& value) {
  xmlNodePtr only = attribute->children;
  value = std::string_view();
  if (!only) return true;
  if (only->next || (only->type != XML_TEXT_NODE && only->type != XML_CDATA_SECTION_NODE)) return false;
  if (only->content) value = C(only->content);
  return true;
}

// One step's test in the tree's own terms.
struct StepMatch {
  std::string local, uri, value;
  bool hasValue = false;
  mutable const xmlChar* knownHref = nullptr;
  bool Matches(xmlNodePtr n) const { return NameMatches(n) && ValueMatches(n); }
  bool NameMatches(xmlNodePtr n) const {
    // The first letter of the name turns away nearly every other element without a call.
    if (n->type != XML_ELEMENT_NODE || !n->ns || !n->name || n->name[0] != xmlChar(local[0]) ||
        !xmlStrEqual(n->name, X(local)))
      return false;
    // The elements of a document share a few namespace records: a URI text found equal once is
    // known by its address after that.
    if (n->ns->href != knownHref) {
      if (!xmlStrEqual(n->ns->href, X(uri))) return false;
      knownHref = n->ns->href;
    }
    return true;
  }
  // The predicate on the name attribute, for an element of the step's name.
  bool ValueMatches(xmlNodePtr n) const {
    if (!hasValue) return true;
    xmlNodePtr name = NameAttribute(n);
    return name && NodeText(name).View() == value;
  }
};

bool HasChildren(xmlNodePtr n) {
  return n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE || n->type == XML_DOCUMENT_FRAG_NODE;
}

// The elements below top (top itself left out) that match, in document order.
template <class Match>
void MatchDescendants(xmlNodePtr top, const Match& matches, std::vector<xmlNodePtr>& out) {
  xmlNodePtr n = top->children;
  while (n) {
    if (n->type == XML_ELEMENT_NODE) {
      if (matches(n)) out.push_back(n);
      if (n->children) {
        n = n->children;
        continue;
      }
    }
    while (n && !n->next && n != top) n = n->parent;
    if (!n || n == top) break;
    n = n->next;
  }
}

bool Inside(xmlNodePtr n, xmlNodePtr top) {
  for (xmlNodePtr p = n->parent; p; p = p->parent)
    if (p == top) return true;
  return false;
}

void SortInDocumentOrder(std::vector<xmlNodePtr>& nodes) {
  std::stable_sort(nodes.begin(), nodes.end(), [](xmlNodePtr a, xmlNodePtr b) { return xmlXPathCmpNodes(a, b) > 0; });
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
}

// The branches of a union ("A | B | C"), split at the bars outside literals and predicates,
// without the blanks around them. False when a branch is empty or a literal or bracket is left
// open: such a query is evaluated by libxml2.
bool SplitUnion(std::u16string_view query, std::vector<std::u16string_view>& branches) {
  branches.clear();
  auto trimmed = [](std::u16string_view t) {
    while (!t.empty() && t.front() == u' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == u' ') t.remove_suffix(1);
    return t;
  };
  char16_t quote = 0;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < query.size(); ++i) {
    const char16_t c = query[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'[' || c == u'(') {
      ++depth;
    } else if (c == u']' || c == u')') {
      if (--depth < 0) return false;
    } else if (c == u'|' && depth == 0) {
      branches.push_back(trimmed(query.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (quote || depth != 0) return false;
  branches.push_back(trimmed(query.substr(start)));
  for (std::u16string_view b : branches)
    if (b.empty()) return false;
  return true;
}

}  // namespace

bool Document::SelectSimplePath(xmlNodePtr from, std::u16string_view query, std::vector<NodeRef>& found, bool kept) {
  // A union of such paths ("A | B", as the ticket code asks for an option either way it may be
  // written) is answered branch by branch; every branch must be a simple path.
  std::vector<std::u16string_view> branches;
  if (!SplitUnion(query, branches)) return false;
  std::vector<SimplePath> paths(branches.size());
  std::vector<std::vector<StepMatch>> matchesOf(branches.size());
  for (size_t b = 0; b < branches.size(); ++b) {
    SimplePath& path = paths[b];
    if (!ParseSimplePath(branches[b], path)) return false;
    std::vector<StepMatch>& matches = matchesOf[b];
    matches.resize(path.steps.size());
    for (size_t i = 0; i < path.steps.size(); ++i) {
      const SimpleStep& step = path.steps[i];
      const std::string* uri = BoundSelectionPrefix(step.prefix);
      if (!uri) return false;  // an unbound prefix: the evaluation reports it
      matches[i].local = Utf16ToUtf8(step.local);
      matches[i].uri = *uri;
      matches[i].hasValue = step.hasValue;
      if (step.hasValue) matches[i].value = Utf16ToUtf8(step.value);
    }
  }
  // "/" and "//" start at the document node whatever the context node.
  const xmlNodePtr top = reinterpret_cast<xmlNodePtr>(doc_);
  std::vector<xmlNodePtr> all;
  for (size_t b = 0; b < branches.size(); ++b) {
    const SimplePath& path = paths[b];
    const std::vector<StepMatch>& matches = matchesOf[b];
    std::vector<xmlNodePtr> current{path.fromDocument ? top : from}, next;
    for (size_t i = 0; i < path.steps.size() && !current.empty(); ++i) {
      next.clear();
      xmlNodePtr covered = nullptr;  // the last node whose descendants were gathered
      for (xmlNodePtr n : current) {
        if (!HasChildren(n)) continue;
        if (path.steps[i].descendant) {
          // A node inside one already searched adds nothing new.
          if (covered && Inside(n, covered)) continue;
          const StepMatch& match = matches[i];
          // From the document node: the elements of the name (and value) kept for the tree. The
          // subtrees of inner elements are small, their walk cheaper than a filter of the lists.
          if (kept && n == top) {
            ElementsNamed(match.uri, match.local, match.hasValue ? &match.value : nullptr, next);
          } else {
            MatchDescendants(n, [&match](xmlNodePtr e) { return match.Matches(e); }, next);
          }
          covered = n;
        } else {
          for (xmlNodePtr c = n->children; c; c = c->next)
            if (matches[i].Matches(c)) next.push_back(c);
        }
      }
      // Nested context nodes can put children of an inner node before later children of an outer
      // one: the node set is in document order, each node once.
      if (current.size() > 1 && next.size() > 1) SortInDocumentOrder(next);
      current.swap(next);
    }
    if (all.empty()) all.swap(current);
    else all.insert(all.end(), current.begin(), current.end());
  }
  // The union's nodes too are in document order, each once.
  if (branches.size() > 1 && all.size() > 1) SortInDocumentOrder(all);
  found.reserve(found.size() + all.size());
  for (xmlNodePtr n : all) found.push_back(NodeRef{n, nullptr});
  return true;
}

size_t Document::ElementNameHash::operator()(const ElementNameView& k) const {
  return std::hash<std::string_view>()(k.local) * 31 + std::hash<std::string_view>()(k.uri);
}

bool Document::StillSinceLastSelection() {
  const uint64_t now = changes_.load(std::memory_order_relaxed);
  const bool still = now == selectedAt_;
  selectedAt_ = now;
  return still;
}

void Document::ElementsNamed(std::string_view uri, std::string_view local, const std::string* value,
                             std::vector<xmlNodePtr>& out) {
  const uint64_t now = changes_.load(std::memory_order_relaxed);
  if (now != elementsNamedAt_) {
    elementsNamed_.clear();
    elementsNamedAt_ = now;
  }
  auto known = elementsNamed_.find(ElementNameView{uri, local});
  if (known == elementsNamed_.end()) {
    known = elementsNamed_.emplace(ElementName{std::string(uri), std::string(local)}, NamedElements()).first;
    StepMatch name;
    name.uri = uri;
    name.local = local;
    MatchDescendants(reinterpret_cast<xmlNodePtr>(doc_), [&name](xmlNodePtr e) { return name.NameMatches(e); },
                     known->second.all);
  }
  NamedElements& named = known->second;
  if (!value) {
    out.insert(out.end(), named.all.begin(), named.all.end());
    return;
  }
  if (!named.valued) {
    std::vector<std::pair<std::string_view, xmlNodePtr>> pairs;
    pairs.reserve(named.all.size());
    std::string_view v;
    for (xmlNodePtr e : named.all) {
      xmlNodePtr name = NameAttribute(e);
      if (!name) continue;
      if (!ValueInPlace(name, v)) {
        named.valuesInPlace = false;
        break;
      }
      pairs.emplace_back(v, e);
    }
    // Stable: the elements of one value stay in document order.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (!named.valuesInPlace) pairs.clear();
    named.values.reserve(pairs.size());
    named.byValue.reserve(pairs.size());
    for (const auto& [text, e] : pairs) {
      named.values.push_back(text);
      named.byValue.push_back(e);
    }
    named.valued = true;
  }
  if (!named.valuesInPlace) {
    StepMatch test;
    test.value = *value;
    test.hasValue = true;
    for (xmlNodePtr e : named.all)
      if (test.ValueMatches(e)) out.push_back(e);
    return;
  }
  auto [from, to] = std::equal_range(named.values.begin(), named.values.end(), std::string_view(*value));
  const auto first = named.byValue.begin() + (from - named.values.begin());
  out.insert(out.end(), first, first + (to - from));
}

void Document::DropSelectionCache() {
  std::lock_guard<std::mutex> lock(selectLock_);
  if (selectContext_) xmlXPathFreeContext(selectContext_);
  selectContext_ = nullptr;
}

HRESULT Document::Select(xmlNodePtr from, std::u16string_view query, std::vector<NodeRef>& found) {
  std::lock_guard<std::mutex> lock(selectLock_);
  // The queries of plain element steps, nearly all the ticket code asks, are answered from the
  // tree without evaluating them.
  const bool kept = StillSinceLastSelection();
  if (from && SelectSimplePath(from, query, found, kept)) return S_OK;
  if (!selectContext_) {
    selectContext_ = xmlXPathNewContext(doc_);
    if (!selectContext_) return E_OUTOFMEMORY;
    selectContext_->error = SilentSelectionError;
    for (const auto& [prefix, uri] : selNs_)
      if (!prefix.empty()) xmlXPathRegisterNs(selectContext_, BAD_CAST prefix.c_str(), BAD_CAST uri.c_str());
  }
  const bool cached = !CompiledSelections::t_gone;
  xmlXPathCompExprPtr expression = cached ? t_compiled.Find(query) : nullptr, unkept = nullptr;
  if (!expression) {
    std::string text = Utf16ToUtf8(query);
    expression = xmlXPathCtxtCompile(selectContext_, X(text));
    if (!expression) return XPATH_E_INVALID;
    if (cached)
      t_compiled.Keep(query, expression);
    else
      unkept = expression;
  }
  selectContext_->node = from;
  selectContext_->contextSize = -1;
  selectContext_->proximityPosition = -1;
  xmlXPathObjectPtr result = xmlXPathCompiledEval(expression, selectContext_);
  HRESULT hr = S_OK;
  if (!result || result->type != XPATH_NODESET) {
    hr = XPATH_E_INVALID;
  } else if (result->nodesetval) {
    found.reserve(found.size() + size_t(result->nodesetval->nodeNr));
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
      xmlNodePtr n = result->nodesetval->nodeTab[i];
      // Namespace nodes of the namespace axis are copies that die with the result.
      if (n && n->type != XML_NAMESPACE_DECL) found.push_back(NodeRef{n, nullptr});
    }
  }
  if (result) xmlXPathFreeObject(result);
  if (unkept) xmlXPathFreeCompExpr(unkept);
  selectContext_->node = nullptr;
  return hr;
}

}  // namespace qxvxml
