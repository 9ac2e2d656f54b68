/*
 * Wraps libxml2 for the package layer: ParsePartXml turns bytes into an owned document or a
 * PackageError, GetAttribute and IsElement read the tree, and XmlAttrEscape prepares text for
 * writing.
 */
#include "xmlread.h"

#include "msxml6.h"
#include "xmlsecureparse.h"
#include "xpspackage.h"

namespace xpspkg {

// Every part's markup goes through the XML layer's one secure set-up: no network, no DTD, no
// entity of any kind (a DOCTYPE refuses the part).
XmlDocPtr ParsePartXml(std::string_view partName, const void* data, size_t size) {
  qxvxml::ParseFailure failure;
  xmlDoc* doc = qxvxml::ParseDocument(static_cast<const char*>(data), size, false, failure);
  if (doc) return XmlDocPtr(doc);
  std::string where;
  // The position is added when the parser gives one; a failure without a line leaves it out.
  if (failure.line > 0) where = ", line " + std::to_string(failure.line) + " column " + std::to_string(failure.linepos);
  std::string reason = failure.reason.empty() ? "not well-formed" : failure.reason;
  if (failure.code == XMLPARSE_E_DTD_PROHIBITED)
    throw PackageError(std::string(partName), "markup refused: " + reason + where);
  throw PackageError(std::string(partName), "markup is not well-formed XML (" + reason + where + ")");
}

bool GetAttribute(const xmlNode* node, const char* name, std::string& out) {
  for (const xmlAttr* a = node->properties; a; a = a->next) {
    // A prefixed attribute such as x:Id does not match "Id", since it carries a namespace.
    if (a->ns == nullptr && xmlStrEqual(a->name, BAD_CAST name)) {
      // libxml2 returns a new string here, so it is copied into out and then freed.
      xmlChar* v = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
      out = v ? reinterpret_cast<const char*>(v) : "";
      xmlFree(v);
      return true;
    }
  }
  return false;
}

bool IsElement(const xmlNode* node, const char* localName, std::string_view ns) {
  if (!node || node->type != XML_ELEMENT_NODE || !xmlStrEqual(node->name, BAD_CAST localName)) return false;
  // An element without a namespace is compared as an empty URI, which avoids reading a null
  // pointer.
  const char* uri = node->ns && node->ns->href ? reinterpret_cast<const char*>(node->ns->href) : "";
  return ns == uri;
}

std::string XmlAttrEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Each input character is looked at once, so the ampersand of a new entity is not escaped
    // again: a<b gives a&lt;b.
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace xpspkg
