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

// Parses UTF-8 (or self-described) bytes into a document; null with the failure filled in.
xmlDocPtr ParseDocument(const char* bytes, size_t size, bool forceUtf8, ParseFailure& failure);

}  // namespace qxvxml
