// The markup of a tree in one pass: elements, attributes, namespace declarations and text are
// written straight into the output, in the very bytes libxml2's unformatted node dump gives
// (the layer has always written documents that way; callers compare and store them). Other
// kinds of node, rarer, and attribute values outside ASCII (whose character references depend
// on the document's encoding) are handed to libxml2 for that piece alone.
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <cstring>

#include "dom.h"
#include "xmltext.h"

namespace qxvxml {
namespace {

void Put(std::string& out, const xmlChar* s) {
  if (s) out.append(C(s));
}

void PutQName(std::string& out, xmlNodePtr n) {
  if (n->ns && n->ns->prefix) {
    Put(out, n->ns->prefix);
    out += ':';
  }
  Put(out, n->name);
}

// The reference a character takes in text content (the markup characters and carriage returns)
// or, with `inAttribute`, in an attribute value (also quotes, newlines and tabs); null when the
// character stands as it is.
constexpr const char* CharacterReference(char c, bool inAttribute) {
  switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '\r': return "&#13;";
    case '"': return inAttribute ? "&quot;" : nullptr;
    case '\n': return inAttribute ? "&#10;" : nullptr;
    case '\t': return inAttribute ? "&#9;" : nullptr;
    default: return nullptr;
  }
}

// Bytes that stand as they are, in text content and in an attribute value: the long runs of
// them between references are skipped by a table look each and appended whole.
struct PlainBytes {
  bool text[256];
  bool attribute[256];
};

constexpr PlainBytes MakePlainBytes() {
  PlainBytes t{};
  for (int c = 1; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    t.text[c] = CharacterReference(ch, false) == nullptr;
    t.attribute[c] = c < 0x80 && CharacterReference(ch, true) == nullptr;
  }
  return t;
}

constexpr PlainBytes kPlainBytes = MakePlainBytes();

// Writes text with its references. An attribute value must be ASCII: false (nothing written)
// when a byte outside ASCII is met there.
bool PutEscaped(std::string& out, const xmlChar* text, bool inAttribute) {
  if (!text) return true;
  const size_t start = out.size();
  const bool* plain = inAttribute ? kPlainBytes.attribute : kPlainBytes.text;
  const unsigned char* s = text;
  const unsigned char* run = s;
  for (;;) {
    while (plain[*s]) ++s;  // the ending zero byte is not plain
    if (!*s) break;
    if (*s >= 0x80) {  // only an attribute value stops at one: what was written of it goes
      out.resize(start);
      return false;
    }
    out.append(reinterpret_cast<const char*>(run), size_t(s - run));
    out += CharacterReference(static_cast<char>(*s), inAttribute);
    run = ++s;
  }
  out.append(reinterpret_cast<const char*>(run), size_t(s - run));
  return true;
}

void PutAttributeValue(std::string& out, xmlAttrPtr attr, const xmlChar* text) {
  if (!text || PutEscaped(out, text, true)) return;
  xmlBufferPtr buf = xmlBufferCreate();
  if (!buf) return;
  xmlAttrSerializeTxtContent(buf, attr->doc, attr, text);
  out.append(C(xmlBufferContent(buf)), size_t(xmlBufferLength(buf)));
  xmlBufferFree(buf);
}

// A namespace URI in quotes as it stands: double quotes, single ones when it holds a double
// quote, and double quotes with the double quotes referenced when it holds both.
void PutQuotedUri(std::string& out, const xmlChar* uri) {
  const char* s = C(uri);
  if (!std::strchr(s, '"')) {
    out += '"';
    out += s;
    out += '"';
  } else if (!std::strchr(s, '\'')) {
    out += '\'';
    out += s;
    out += '\'';
  } else {
    out += '"';
    for (; *s; ++s) {
      if (*s == '"')
        out += "&quot;";
      else
        out += *s;
    }
    out += '"';
  }
}

void PutDeclarations(std::string& out, xmlNsPtr ns) {
  for (; ns; ns = ns->next) {
    if (ns->type != XML_NAMESPACE_DECL || !ns->href || xmlStrEqual(ns->prefix, BAD_CAST "xml")) continue;
    if (ns->prefix) {
      out += " xmlns:";
      Put(out, ns->prefix);
    } else {
      out += " xmlns";
    }
    out += '=';
    PutQuotedUri(out, ns->href);
  }
}

void PutAttributes(std::string& out, xmlAttrPtr attr) {
  for (; attr; attr = attr->next) {
    out += ' ';
    PutQName(out, reinterpret_cast<xmlNodePtr>(attr));
    out += "=\"";
    for (xmlNodePtr c = attr->children; c; c = c->next) {
      if (c->type == XML_TEXT_NODE) {
        PutAttributeValue(out, attr, c->content);
      } else if (c->type == XML_ENTITY_REF_NODE) {
        out += '&';
        Put(out, c->name);
        out += ';';
      }
    }
    out += '"';
  }
}

void PutByLibxml(std::string& out, xmlDocPtr doc, xmlNodePtr node) {
  xmlBufferPtr buf = xmlBufferCreate();
  if (!buf) return;
  xmlNodeDump(buf, doc, node, 0, 0);
  out.append(C(xmlBufferContent(buf)), size_t(xmlBufferLength(buf)));
  xmlBufferFree(buf);
}

}  // namespace

void WriteMarkup(std::string& out, xmlDocPtr doc, xmlNodePtr top) {
  // Depth first without recursion: a deep tree costs no stack.
  xmlNodePtr n = top;
  while (n) {
    bool descend = false;
    if (n->type == XML_ELEMENT_NODE) {
      out += '<';
      PutQName(out, n);
      PutDeclarations(out, n->nsDef);
      PutAttributes(out, n->properties);
      if (n->children) {
        out += '>';
        descend = true;
      } else {
        out += "/>";
      }
    } else if (n->type == XML_TEXT_NODE && n->name == xmlStringText) {
      PutEscaped(out, n->content, false);
    } else {
      PutByLibxml(out, doc, n);
    }
    if (descend) {
      n = n->children;
      continue;
    }
    // Up until a node with a next sibling, closing the elements left.
    while (n != top && !n->next) {
      n = n->parent;
      out += "</";
      PutQName(out, n);
      out += '>';
    }
    if (n == top) break;
    n = n->next;
  }
}

}  // namespace qxvxml
