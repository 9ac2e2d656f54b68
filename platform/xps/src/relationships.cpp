/*
 * Turns relationship parts into records and back into markup, and builds the sequence and document
 * parts that list their children. Reading goes through ParsePartXml and the namespace-aware
 * helpers, with faults raised as PackageError. Writing is plain string building in the order of
 * the input list, with XmlAttrEscape applied to the values passed in so that they cannot break out
 * of their quotes.
 */
#include "xmlread.h"
#include "xpspackage.h"
#include "xpspartname.h"

namespace xpspkg {
namespace {
constexpr std::string_view kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
}

// Errors are reported under relsPartName, while sourcePart serves as the base for relative
// targets. A list without entries gives an empty vector.
std::vector<Relationship> ParseRelationships(std::string_view relsPartName, std::string_view sourcePart, const Bytes& xml) {
  auto doc = ParsePartXml(relsPartName, xml.data(), xml.size());
  xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!IsElement(root, "Relationships", kRelsNs)) throw PackageError(std::string(relsPartName), "root element is not a Relationships list");
  std::vector<Relationship> out;
  for (xmlNode* n = root->children; n; n = n->next) {
    // Skips whitespace text nodes, comments and foreign elements, which are siblings of the
    // entries in the tree.
    if (!IsElement(n, "Relationship", kRelsNs)) continue;
    Relationship r;
    std::string target, mode;
    if (!GetAttribute(n, "Type", r.type) || !GetAttribute(n, "Target", target))
      throw PackageError(std::string(relsPartName), "Relationship without Type or Target");
    GetAttribute(n, "Id", r.id);
    r.external = GetAttribute(n, "TargetMode", mode) && mode == "External";
    if (r.external) {
      r.target = target;
    } else {
      // An internal target may be relative: from /Documents/1/Pages/2.fpage,
      // "../Resources/check.png" becomes /Documents/1/Resources/check.png.
      auto resolved = ResolvePartReference(sourcePart, target);
      if (!resolved) throw PackageError(std::string(relsPartName), "Relationship names an invalid part \"" + target + "\"");
      r.target = *resolved;
    }
    out.push_back(std::move(r));
  }
  return out;
}

std::string WriteRelationships(const std::vector<Relationship>& rels) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Relationships xmlns=\"";
  out.append(kRelsNs);
  out += "\">";
  int n = 0;
  for (const auto& r : rels) {
    // The counter also advances past entries that have an id, so the third entry, if its id is
    // empty, becomes R2.
    std::string id = r.id.empty() ? "R" + std::to_string(n) : r.id;
    ++n;
    out += "<Relationship Id=\"" + XmlAttrEscape(id) + "\" Type=\"" + XmlAttrEscape(r.type) + "\" Target=\"" + XmlAttrEscape(r.target) + "\"";
    if (r.external) out += " TargetMode=\"External\"";
    out += "/>";
  }
  out += "</Relationships>";
  return out;
}

std::string SequenceMarkup(const std::vector<std::string>& documentNames) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?><FixedDocumentSequence xmlns=\"http://schemas.microsoft.com/xps/2005/06\">";
  for (const auto& d : documentNames) out += "<DocumentReference Source=\"" + XmlAttrEscape(d) + "\"/>";
  out += "</FixedDocumentSequence>";
  return out;
}

std::string DocumentMarkup(std::string_view, const std::vector<std::string>& pageNames) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?><FixedDocument xmlns=\"http://schemas.microsoft.com/xps/2005/06\">";
  for (const auto& p : pageNames) out += "<PageContent Source=\"" + XmlAttrEscape(p) + "\"/>";
  out += "</FixedDocument>";
  return out;
}

}  // namespace xpspkg
