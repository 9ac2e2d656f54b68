// Small helpers over libxml2 for the package layer's own markup (content types, relationships,
// sequence and document parts): the secure parse and attribute access.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

namespace xpspkg {

struct XmlDocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

// Parses with the XML layer's secure set-up (no network, no DTD, a DOCTYPE refuses the part);
// throws PackageError with the part name, the parser's reason, line and column.
XmlDocPtr ParsePartXml(std::string_view partName, const void* data, size_t size);

// The attribute value of an element without namespace, or nothing.
bool GetAttribute(const xmlNode* node, const char* name, std::string& out);

// True when the element has this local name and namespace URI.
bool IsElement(const xmlNode* node, const char* localName, std::string_view ns);

// Escapes text for an attribute value in double quotes.
std::string XmlAttrEscape(std::string_view text);

}  // namespace xpspkg
