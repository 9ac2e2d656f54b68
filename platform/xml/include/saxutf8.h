// A faster content-handler interface of the SAX reader, beside the UTF-16 one: a handler that
// also answers IID_ISaxUtf8ContentHandler is given its elements and text as UTF-8 views into
// the parser's own buffers, with no conversion and no copy. The views are valid during the call
// only. Document start and end, the locator, prefix mappings and processing instructions still
// come through ISAXContentHandler, which this interface extends.
//
// Attributes come in document order, namespace declarations first ("xmlns", "xmlns:p") as long
// as the namespace-prefixes feature is on; a value has its character and entity references
// decoded, as with getValue.
#pragma once

#include <string_view>

#include "msxml6.h"

struct SaxUtf8Name {
  std::string_view uri;
  std::string_view localName;
  std::string_view qName;
};

struct SaxUtf8Attribute {
  std::string_view uri;
  std::string_view localName;
  std::string_view qName;
  std::string_view value;
};

QXV_DEFINE_GUID(IID_ISaxUtf8ContentHandler, 0x3f6b2d1e, 0x8c4a, 0x4e57, 0x9b, 0x21, 0x6a, 0x0d, 0x5e, 0x47, 0xc3, 0x19);

interface ISaxUtf8ContentHandler : public ISAXContentHandler {
  STDMETHOD(startElementUtf8)(const SaxUtf8Name& element, const SaxUtf8Attribute* attributes, int count) PURE;
  STDMETHOD(endElementUtf8)(const SaxUtf8Name& element) PURE;
  // Character data, ignorable whitespace and CDATA sections alike.
  STDMETHOD(charactersUtf8)(std::string_view text) PURE;
 protected:
  ~ISaxUtf8ContentHandler() = default;
};

// The document's own text of the tag being reported, for a handler that copies markup through
// as it stands instead of writing it again. The reader's locator (the one given to
// putDocumentLocator) answers IID_ISaxSourceText; the reader keeps the bytes it has fed to the
// parser from the last element event on once a handler has asked for it.
QXV_DEFINE_GUID(IID_ISaxSourceText, 0x5d0e8a43, 0x27c1, 0x4b9e, 0xa6, 0x3f, 0x1c, 0x72, 0xd9, 0x05, 0xe8, 0x4b);

interface ISaxSourceText : public IUnknown {
  // During startElementUtf8: the start tag from its "<" up to the ">" or "/>" that closes it
  // (neither included; white space before them kept). During endElementUtf8: the end tag whole
  // ("</name>"), or empty for an element closed by "/>". The view is valid during the event only.
  // S_FALSE, with an empty view, when the source cannot be given as it stands: outside an
  // element event, or for a document whose bytes the parser converts (not UTF-8 in its source).
  STDMETHOD(CurrentTag)(std::string_view* tag) PURE;
 protected:
  ~ISaxSourceText() = default;
};
