#include "xmlsecureparse.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "msxml6.h"

namespace qxvxml {
namespace {

constexpr const char* kEntityRefused = "entity declarations are not allowed";
constexpr const char* kDoctypeRefused = "document type declarations (DOCTYPE) are not allowed";

// The failure record of the parse running on this thread (parses may nest: a SAX handler may
// load a document, so each parse keeps and restores the one outside it).
thread_local ParseFailure* t_failure = nullptr;

ParseFailure* FailureOf(void*) { return t_failure; }

void Record(ParseFailure* f, HRESULT code, const std::string& reason, long line, long col) {
  if (!f || FAILED(f->code)) return;
  f->code = code;
  f->reason = reason;
  f->line = line;
  f->linepos = col;
}

void RefuseEntity(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
  auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  Record(FailureOf(ctx), XMLPARSE_E_DTD_PROHIBITED, kEntityRefused, xmlSAX2GetLineNumber(ctx),
         xmlSAX2GetColumnNumber(ctx));
  xmlStopParser(ctxt);
}

// Called for every DOCTYPE, before any of its declarations: the document is refused whole.
void RefuseDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  Record(FailureOf(ctx), XMLPARSE_E_DTD_PROHIBITED, kDoctypeRefused, xmlSAX2GetLineNumber(ctx),
         xmlSAX2GetColumnNumber(ctx));
  xmlStopParser(ctxt);
}

void RefuseUnparsedEntity(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*) {
  RefuseEntity(ctx, nullptr, 0, nullptr, nullptr, nullptr);
}

void NoExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

xmlParserInputPtr NoEntity(void*, const xmlChar*, const xmlChar*) { return nullptr; }

void RecordError(void* userData, xmlErrorPtr error) {
  if (!error || error->level < XML_ERR_ERROR) return;
  ParseFailure* f = FailureOf(userData);
  std::string reason = error->message ? error->message : "malformed document";
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
  Record(f, XMLPARSE_E_MALFORMED, reason, error->line, error->int2);
}

}  // namespace

void PostParseFailure(const ParseFailure& failure) {
  // "the markup is not well-formed (line 3, column 17: Opening and ending tag mismatch: ...)"
  std::string text = failure.code == XMLPARSE_E_DTD_PROHIBITED ? "the markup is refused"
                     : failure.code == XMLPARSE_E_EMPTY        ? "the markup is empty"
                                                               : "the markup is not well-formed";
  std::string detail;
  if (failure.line > 0) {
    detail = "line " + std::to_string(failure.line);
    if (failure.linepos > 0) detail += ", column " + std::to_string(failure.linepos);
  }
  if (!failure.reason.empty() && failure.code != XMLPARSE_E_EMPTY) detail += (detail.empty() ? "" : ": ") + failure.reason;
  if (!detail.empty()) text += " (" + detail + ")";
  ICreateErrorInfo* create = nullptr;
  if (FAILED(CreateErrorInfo(&create))) return;
  std::u16string wide;
  wide.reserve(text.size());
  // The parser's messages are ASCII; anything else is carried over byte by byte.
  for (unsigned char c : text) wide.push_back(static_cast<char16_t>(c));
  create->SetDescription(wide.data());
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
    SetErrorInfo(0, info);
    info->Release();
  }
  create->Release();
}

int SecureParseOptions() {
  // No DTD loading or attribute defaulting, no entity substitution, no network, no dictionary
  // (so nodes own their names and may move between operations freely), the default depth and
  // size limits of the parser.
  return XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
}

namespace {

// The bytes that can change the guard's state inside a tag: a quote opens a value, '=' counts an
// attribute, '>' ends the tag.
struct TagStops {
  bool stop[256] = {};
  constexpr TagStops() {
    stop[static_cast<unsigned char>('"')] = true;
    stop[static_cast<unsigned char>('\'')] = true;
    stop[static_cast<unsigned char>('=')] = true;
    stop[static_cast<unsigned char>('>')] = true;
  }
};
constexpr TagStops kTagStops;

const char* SkipTo(const char* p, const char* end, char c) {
  auto found = static_cast<const char*>(std::memchr(p, c, size_t(end - p)));
  return found ? found : end;
}

long CountLines(const char* p, const char* end) {
  long lines = 0;
  while ((p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) != nullptr) {
    ++lines;
    ++p;
  }
  return lines;
}

}  // namespace

// Runs of bytes that cannot change the state (text up to the next '<', a quoted value up to its
// closing quote, a comment up to the next '-' and so on) are skipped with memchr; every other
// byte goes through the state machine one at a time. Lines are only needed for a refusal, so
// they are counted over the chunk once instead of byte by byte.
bool AttributeCountGuard::Feed(const char* bytes, size_t size, ParseFailure& failure) {
  const char* p = bytes;
  const char* const end = bytes + size;
  while (p < end) {
    switch (state_) {
      case State::Text: p = SkipTo(p, end, '<'); break;
      case State::Quoted: p = SkipTo(p, end, quote_); break;
      case State::Declaration: p = SkipTo(p, end, '>'); break;
      // With nothing of the closing sequence seen, bytes other than its first one keep it so.
      case State::Comment: if (matched_ == 0) p = SkipTo(p, end, '-'); break;
      case State::CData: if (matched_ == 0) p = SkipTo(p, end, ']'); break;
      case State::Pi: if (matched_ == 0) p = SkipTo(p, end, '?'); break;
      case State::Tag:
        while (p < end && !kTagStops.stop[static_cast<unsigned char>(*p)]) ++p;
        break;
      default: break;
    }
    if (p == end) break;
    char c = *p++;
    if (c == 0) continue;
    switch (state_) {
      case State::Text:
        if (c == '<') state_ = State::Open;
        break;
      case State::Open:
        if (c == '!') {
          state_ = State::Bang;
          matched_ = 0;
        } else if (c == '?') {
          state_ = State::Pi;
          matched_ = 0;
        } else {
          // An end tag has no attributes; a start tag's name begins here.
          state_ = State::Tag;
          count_ = 0;
        }
        break;
      case State::Bang: {
        // "<!--" opens a comment, "<![CDATA[" a section; anything else is a declaration.
        bang_[matched_++] = c;
        std::string_view seen(bang_, size_t(matched_));
        if (seen == "--") {
          state_ = State::Comment;
          matched_ = 0;
        } else if (seen == "[CDATA[") {
          state_ = State::CData;
          matched_ = 0;
        } else if (std::string_view("--").substr(0, seen.size()) != seen &&
                   std::string_view("[CDATA[").substr(0, seen.size()) != seen) {
          state_ = c == '>' ? State::Text : State::Declaration;
        }
        break;
      }
      case State::Comment:  // ends at "-->"
        if (c == '-') ++matched_;
        else if (c == '>' && matched_ >= 2) state_ = State::Text;
        else matched_ = 0;
        break;
      case State::CData:  // ends at "]]>"
        if (c == ']') ++matched_;
        else if (c == '>' && matched_ >= 2) state_ = State::Text;
        else matched_ = 0;
        break;
      case State::Pi:  // ends at "?>"
        if (c == '>' && matched_) state_ = State::Text;
        matched_ = c == '?';
        break;
      case State::Declaration:
        if (c == '>') state_ = State::Text;
        break;
      case State::Tag:
        if (c == '"' || c == '\'') {
          quote_ = c;
          state_ = State::Quoted;
        } else if (c == '=') {
          if (++count_ > kMaxAttributesPerElement) {
            failure.code = XMLPARSE_E_MALFORMED;
            failure.reason = "an element carries more than " + std::to_string(kMaxAttributesPerElement) +
                             " attributes and namespace declarations";
            line_ += CountLines(bytes, p);
            failure.line = line_;
            return false;
          }
        } else if (c == '>') {
          state_ = State::Text;
        }
        break;
      case State::Quoted:
        if (c == quote_) state_ = State::Tag;
        break;
    }
  }
  line_ += CountLines(bytes, end);
  return true;
}

FailureScope::FailureScope(ParseFailure* failure) : outer_(t_failure) { t_failure = failure; }
FailureScope::~FailureScope() { t_failure = outer_; }

namespace {

// libxml2's tree builder appends each attribute of an element by walking the element's list of
// attributes from its start, so an element of n attributes costs n * n / 2 steps. From this many
// attributes on, the element is made by libxml2 with its namespaces and no attribute, and its
// attributes are appended here at the list's end, as libxml2 would make them, each namespace
// prefix looked up once.
constexpr int kManyAttributes = 32;

void StartElementLinear(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, int nbNamespaces,
                        const xmlChar** namespaces, int nbAttributes, int nbDefaulted, const xmlChar** attributes) {
  if (nbAttributes < kManyAttributes) {
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted, attributes);
    return;
  }
  auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  xmlNodePtr before = ctxt->node;
  xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, 0, 0, nullptr);
  xmlNodePtr node = ctxt->node;
  if (!node || node == before || node->type != XML_ELEMENT_NODE) return;
  xmlAttrPtr tail = node->properties;
  while (tail && tail->next) tail = tail->next;
  // Each prefix is looked up once: among the element's own declarations through a table made
  // once, else up the tree.
  std::unordered_map<std::string_view, xmlNsPtr> own, found;
  for (xmlNsPtr d = node->nsDef; d; d = d->next)
    if (d->prefix) own.emplace(reinterpret_cast<const char*>(d->prefix), d);
  auto lookup = [&](const xmlChar* p) {
    std::string_view key(reinterpret_cast<const char*>(p));
    auto mine = own.find(key);
    if (mine != own.end()) return mine->second;
    auto known = found.find(key);
    if (known != found.end()) return known->second;
    xmlNsPtr ns = xmlSearchNs(ctxt->myDoc, node, p);
    found.emplace(key, ns);
    return ns;
  };
  for (int i = 0; i < nbAttributes; ++i) {
    const xmlChar* name = attributes[5 * i];
    const xmlChar* attrPrefix = attributes[5 * i + 1];
    const xmlChar* attrUri = attributes[5 * i + 2];
    const xmlChar* value = attributes[5 * i + 3];
    const xmlChar* end = attributes[5 * i + 4];
    xmlChar* qualified = nullptr;
    if (attrPrefix && !attrUri) {
      // A prefix that names no namespace: the attribute keeps "prefix:name" as its name.
      qualified = xmlBuildQName(name, attrPrefix, nullptr, 0);
      name = qualified;
      attrPrefix = nullptr;
    }
    xmlNsPtr ns = attrPrefix ? lookup(attrPrefix) : nullptr;
    xmlAttrPtr attr = xmlNewNsProp(nullptr, ns, name, nullptr);
    if (qualified && qualified != attributes[5 * i]) xmlFree(qualified);
    if (!attr) {
      xmlStopParser(ctxt);
      return;
    }
    attr->parent = node;
    attr->doc = node->doc;
    // A value that held a reference was copied by the parser and ends in a NUL; any other still
    // ends at its closing quote.
    xmlNodePtr text = *end != 0 ? xmlNewDocTextLen(node->doc, value, int(end - value))
                                : xmlStringLenGetNodeList(node->doc, value, int(end - value));
    attr->children = text;
    for (xmlNodePtr t = text; t; t = t->next) {
      t->parent = reinterpret_cast<xmlNodePtr>(attr);
      t->doc = node->doc;
      if (!t->next) attr->last = t;
    }
    if (tail) {
      tail->next = attr;
      attr->prev = tail;
    } else {
      node->properties = attr;
    }
    tail = attr;
  }
}

}  // namespace

void SecureContext(xmlParserCtxtPtr ctxt) {
  ctxt->sax->internalSubset = RefuseDoctype;
  ctxt->sax->entityDecl = RefuseEntity;
  ctxt->sax->unparsedEntityDecl = RefuseUnparsedEntity;
  ctxt->sax->externalSubset = NoExternalSubset;
  ctxt->sax->resolveEntity = NoEntity;
  ctxt->sax->serror = RecordError;
  ctxt->sax->error = nullptr;
  ctxt->sax->warning = nullptr;
  ctxt->sax->fatalError = nullptr;
  ctxt->loadsubset = 0;
  ctxt->replaceEntities = 0;
  ctxt->validate = 0;
}

xmlDocPtr ParseDocument(const char* bytes, size_t size, bool forceUtf8, ParseFailure& failure) {
  failure = ParseFailure();
  if (size == 0) {
    failure.code = XMLPARSE_E_EMPTY;
    failure.reason = "the document is empty";
    return nullptr;
  }
  if (size > size_t(INT32_MAX)) {
    failure.code = XMLPARSE_E_MALFORMED;
    failure.reason = "the document is too large";
    return nullptr;
  }
  AttributeCountGuard guard;
  if (!guard.Feed(bytes, size, failure)) return nullptr;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) {
    failure.code = E_OUTOFMEMORY;
    return nullptr;
  }
  FailureScope scope(&failure);
  SecureContext(ctxt);
  ctxt->sax->startElementNs = StartElementLinear;
  int options = SecureParseOptions() | (forceUtf8 ? XML_PARSE_IGNORE_ENC : 0);
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes, int(size), nullptr, forceUtf8 ? "UTF-8" : nullptr, options);
  bool ok = doc && ctxt->wellFormed && SUCCEEDED(failure.code);
  if (!ok && SUCCEEDED(failure.code)) {
    failure.code = XMLPARSE_E_MALFORMED;
    failure.reason = "malformed document";
  }
  if (!ok) {
    failure.filepos = long(xmlByteConsumed(ctxt));
    if (doc) xmlFreeDoc(doc);
    doc = nullptr;
  }
  xmlFreeParserCtxt(ctxt);
  return doc;
}

}  // namespace qxvxml
