// The one parser set-up of the layer: no network, no DTD loading, no external entities, and a
// refusal of any document that carries a document type declaration (DOCTYPE), with or without
// an internal subset, so no entity is ever declared, expanded or fetched. The DOM, the SAX
// reader and the XPS package layer parse through it.
#pragma once

#include <libxml/parser.h>

#include <string>

#include "oleauto.h"

namespace qxvxml {

struct ParseFailure {
  HRESULT code = S_OK;
  std::string reason;
  std::string srcText;
  long line = 0;
  long linepos = 0;
  long filepos = 0;
};

// The libxml2 options every parse uses.
int SecureParseOptions();

// The most attributes and namespace declarations one element may carry. The parser compares
// each with all before it on the element (a cost that grows with their square), so a document
// whose element has more is refused before the parser sees it.
inline constexpr size_t kMaxAttributesPerElement = 16384;

// Scans markup as it comes, chunk by chunk, and finds the first element that carries more than
// kMaxAttributesPerElement attributes and declarations. Comments, CDATA sections, processing
// instructions and quoted values are skipped; NUL bytes (of UTF-16 text) are ignored.
class AttributeCountGuard {
 public:
  // False, with the failure filled in, once an element is over the bound.
  bool Feed(const char* bytes, size_t size, ParseFailure& failure);

 private:
  enum class State { Text, Open, Bang, Comment, CData, Pi, Declaration, Tag, Quoted };
  State state_ = State::Text;
  char quote_ = 0;
  int matched_ = 0;  // how much of an opening or closing sequence has been seen
  char bang_[8] = {};
  size_t count_ = 0;
  long line_ = 1;
};

// Makes a failure record the one that the parses of this thread report into, for its lifetime.
class FailureScope {
 public:
  explicit FailureScope(ParseFailure* failure);
  ~FailureScope();
  FailureScope(const FailureScope&) = delete;
  FailureScope& operator=(const FailureScope&) = delete;

 private:
  ParseFailure* outer_;
};

// Hooks a parser context so that a document type declaration stops the parse with
// XMLPARSE_E_DTD_PROHIBITED, no external subset or entity is resolved, and every error is
// recorded into the current failure record (the first one wins) instead of being printed.
void SecureContext(xmlParserCtxtPtr ctxt);

// Makes a failed parse the calling thread's error object (SetErrorInfo): its description says
// where and why ("line 3, column 17: ..."), so that whoever reports the failure can name it.
void PostParseFailure(const ParseFailure& failure);

// Parses UTF-8 (or self-described) bytes into a document; null with the failure filled in.
xmlDocPtr ParseDocument(const char* bytes, size_t size, bool forceUtf8, ParseFailure& failure);

}  // namespace qxvxml
