// The floor of every benchmark that runs XPS packages: the package layer alone reading a package
// and writing it again (every part read and added, the documents and the sequence rewritten).
#pragma once

#include <string>
#include <vector>

#include "xpspackage.h"

// Rewrites IN into OUT; gives the number of pages.
inline size_t RewritePackage(const std::string& in, const std::string& out) {
  auto pkg = xpspkg::InputPackage::Open(in);
  xpspkg::OutputPackage o(out);
  std::vector<std::string> docs;
  for (const auto& d : pkg->documents()) {
    std::vector<std::string> names;
    for (const auto& p : d.pages) {
      std::vector<xpspkg::Relationship> rels;
      for (const auto& r : pkg->Relationships(p.name)) {
        if (r.external) continue;
        if (!o.HasPart(r.target)) {
          auto b = pkg->ReadPart(r.target);
          o.AddPart(r.target, pkg->ContentType(r.target), b.data(), b.size());
        }
        rels.push_back(r);
      }
      auto b = pkg->ReadPart(p.name);
      o.AddPart(p.name, pkg->ContentType(p.name), b.data(), b.size(), rels);
      names.push_back(p.name);
    }
    o.AddPart(d.name, xpspkg::ctype::kDocument, xpspkg::DocumentMarkup(d.name, names));
    docs.push_back(d.name);
  }
  o.AddPart(pkg->sequenceName(), xpspkg::ctype::kSequence, xpspkg::SequenceMarkup(docs));
  o.Commit(pkg->sequenceName());
  return pkg->pageCount();
}
