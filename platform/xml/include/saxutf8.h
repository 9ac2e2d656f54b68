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
