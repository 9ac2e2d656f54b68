#include "xmlread.h"

#include "xpspackage.h"

namespace xpspkg {

XmlDocPtr ParsePartXml(std::string_view partName, const void* data, size_t size) {
  if (size > static_cast<size_t>(INT32_MAX)) throw PackageError(std::string(partName), "markup too large");
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) throw PackageError(std::string(partName), "out of memory");
  int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlDoc* doc = xmlCtxtReadMemory(ctxt, static_cast<const char*>(data), static_cast<int>(size), nullptr, nullptr, options);
  std::string message;
  if (!doc) {
    const xmlError* err = xmlCtxtGetLastError(ctxt);
    message = err && err->message ? err->message : "not well-formed";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  }
  xmlFreeParserCtxt(ctxt);
  if (!doc) throw PackageError(std::string(partName), "markup is not well-formed XML (" + message + ")");
  return XmlDocPtr(doc);
}

bool GetAttribute(const xmlNode* node, const char* name, std::string& out) {
  for (const xmlAttr* a = node->properties; a; a = a->next) {
    if (a->ns == nullptr && xmlStrEqual(a->name, BAD_CAST name)) {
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
  const char* uri = node->ns && node->ns->href ? reinterpret_cast<const char*>(node->ns->href) : "";
  return ns == uri;
}

std::string XmlAttrEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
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
