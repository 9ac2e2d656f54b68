// XPath selection of the DOM: the document's evaluation context and the compiled expressions.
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

// The "prefix:local" of a query that is one child step ("prefix:local" or "./prefix:local", both
// NCNames); false for anything else.
bool PlainChildStep(std::u16string_view query, std::u16string_view& prefix, std::u16string_view& local) {
  if (query.starts_with(u"./")) query.remove_prefix(2);
  size_t colon = query.find(u':');
  if (colon == std::u16string_view::npos || colon == 0 || colon + 1 == query.size()) return false;
  auto nameChar = [](char16_t c, bool first) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_') return true;
    return !first && ((c >= u'0' && c <= u'9') || c == u'-' || c == u'.');
  };
  for (size_t i = 0; i < query.size(); ++i) {
    if (i == colon) continue;
    if (!nameChar(query[i], i == 0 || i == colon + 1)) return false;
  }
  prefix = query.substr(0, colon);
  local = query.substr(colon + 1);
  return true;
}

// The parts of a query that selects, from the whole document, the elements of one name whose
// name attribute has one value, written as the ticket code writes it:
// //prefix:local[@name = "value"]. False for anything else.
bool NamedDescendantsStep(std::u16string_view query, std::u16string_view& prefix, std::u16string_view& local,
                          std::u16string_view& value) {
  constexpr std::u16string_view kOpen = u"[@name = \"", kClose = u"\"]";
  if (!query.starts_with(u"//") || !query.ends_with(kClose)) return false;
  query.remove_prefix(2);
  const size_t open = query.find(kOpen);
  if (open == std::u16string_view::npos) return false;
  const std::u16string_view step = query.substr(0, open);
  if (step.starts_with(u".") || !PlainChildStep(step, prefix, local)) return false;
  const size_t start = open + kOpen.size();
  if (start > query.size() - kClose.size()) return false;
  value = query.substr(start, query.size() - kClose.size() - start);
  return value.find(u'"') == std::u16string_view::npos;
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

bool Document::SelectNamedDescendants(std::u16string_view query, std::vector<NodeRef>& found) {
  std::u16string_view prefix, local, value;
  if (!NamedDescendantsStep(query, prefix, local, value)) return false;
  const std::string* uri = BoundSelectionPrefix(prefix);
  if (!uri) return false;  // an unbound prefix: the evaluation reports it
  const std::string name = Utf16ToUtf8(local), wanted = Utf16ToUtf8(value);
  // "//" starts at the document node whatever the context node; the walk visits the elements in
  // document order, as the node set comes out of the evaluation.
  xmlNodePtr top = reinterpret_cast<xmlNodePtr>(doc_);
  xmlNodePtr n = top->children;
  while (n) {
    if (n->type == XML_ELEMENT_NODE) {
      if (n->ns && xmlStrEqual(n->name, X(name)) && xmlStrEqual(n->ns->href, X(*uri))) {
        for (xmlAttrPtr a = n->properties; a; a = a->next) {
          if (a->ns || !xmlStrEqual(a->name, BAD_CAST "name")) continue;
          if (NodeText(reinterpret_cast<xmlNodePtr>(a)).View() == wanted) {
            found.push_back(NodeRef{n, nullptr});
            break;
          }
        }
      }
      if (n->children) {
        n = n->children;
        continue;
      }
    }
    while (n && !n->next && n != top) n = n->parent;
    if (!n || n == top) break;
    n = n->next;
  }
  return true;
}

bool Document::SelectChildren(xmlNodePtr from, std::u16string_view query, std::vector<NodeRef>& found) {
  std::u16string_view prefix, local;
  if (!from || !PlainChildStep(query, prefix, local)) return false;
  const std::string* uri = BoundSelectionPrefix(prefix);
  if (!uri) return false;  // an unbound prefix: the evaluation reports it
  std::string name = Utf16ToUtf8(local);
  if (from->type != XML_ELEMENT_NODE && from->type != XML_DOCUMENT_NODE && from->type != XML_DOCUMENT_FRAG_NODE)
    return true;  // no children to select
  for (xmlNodePtr c = from->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && c->ns && xmlStrEqual(c->ns->href, X(*uri)) && xmlStrEqual(c->name, X(name)))
      found.push_back(NodeRef{c, nullptr});
  return true;
}

void Document::DropSelectionCache() {
  std::lock_guard<std::mutex> lock(selectLock_);
  if (selectContext_) xmlXPathFreeContext(selectContext_);
  selectContext_ = nullptr;
}

HRESULT Document::Select(xmlNodePtr from, std::u16string_view query, std::vector<NodeRef>& found) {
  std::lock_guard<std::mutex> lock(selectLock_);
  // One child step, the most common query, is answered from the children without evaluating it.
  if (SelectChildren(from, query, found)) return S_OK;
  // So is a search of the whole document for the elements of one name and name attribute.
  if (from && SelectNamedDescendants(query, found)) return S_OK;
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
