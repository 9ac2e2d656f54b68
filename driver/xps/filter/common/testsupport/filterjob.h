// Running one filter library in the pipeline host over packages of the test's own writer: the
// one-filter chain, a package of documents whose pages can be told apart, the job's output read
// back (pages, their tickets, the sequence ticket) and the order of the output pages. The tab
// and separator-page filter tests drive their filters through it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "testpackages.h"
#include "xpspackage.h"
#include "xpspipeline.h"

namespace filterjob {

// The chain of the one filter (name, "NAME.DLL", "{clsid}"), its configuration file written under
// the test's scratch folder and the filters looked for in QXV_BIN_DIR.
inline xpshost::PipelineConfig OneFilterChain(const std::string& name, const std::string& dll, const std::string& clsid) {
  const std::string path = xpstest::ScratchDir() + "/" + name + "-pipeline.xml";
  std::ofstream f(path);
  f << "<?xml version=\"1.0\"?>\n<Filters><Filter name=\"" << name << "\" dll=\"" << dll << "\" clsid=\"" << clsid
    << "\"/></Filters>\n";
  f.close();
  xpshost::PipelineConfig c = xpshost::PipelineConfig::Load(path);
  const char* bin = std::getenv("QXV_BIN_DIR");
  c.folder = bin ? bin : ".";
  return c;
}

// A package of documents with the given page counts. Page n of the job (counted across the
// documents) carries a path whose last point is (20, 100 + n), so it can be told apart.
struct PackageSpec {
  std::vector<int> documents;
  std::string jobTicket;                 // the sequence's ticket document; none when empty
  std::vector<std::string> pageTickets;  // [n - 1]: page n's ticket document; none when empty
  std::string pageSize = "Width=\"793.76\" Height=\"1122.56\"";
  bool brushResource = false;  // the path's fill is a brush of the page's resource dictionary
};

namespace detail {

inline const std::string kXps = "http://schemas.microsoft.com/xps/2005/06";
inline const std::string kRels = "http://schemas.openxmlformats.org/package/2006/relationships";
inline const std::string kTicketRel = "http://schemas.microsoft.com/xps/2005/06/printticket";

inline std::string TicketRels(const std::string& target) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Relationships xmlns=\"" + kRels + "\"><Relationship Id=\"T1\" Type=\"" +
         kTicketRel + "\" Target=\"" + target + "\"/></Relationships>";
}

inline std::string Page(const PackageSpec& spec, int n) {
  const std::string path = "Data=\"M 10,10 L 20,10 L 20," + std::to_string(100 + n) + " Z\"/>";
  if (!spec.brushResource)
    return "<FixedPage xmlns=\"" + kXps + "\" " + spec.pageSize + " xml:lang=\"en-US\"><Path Fill=\"#FF000080\" " + path +
           "</FixedPage>";
  return "<FixedPage xmlns=\"" + kXps + "\" xmlns:x=\"" + kXps + "/resourcedictionary-key\" " + spec.pageSize +
         " xml:lang=\"en-US\"><FixedPage.Resources><ResourceDictionary>"
         "<SolidColorBrush x:Key=\"b\" Color=\"#FF000080\"/></ResourceDictionary></FixedPage.Resources>"
         "<Path Fill=\"{StaticResource b}\" " +
         path + "</FixedPage>";
}

inline std::string Text(const xpspkg::Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace detail

// Writes the package as <scratch>/<name>.xps and answers its path.
inline std::string MakePackage(const std::string& name, const PackageSpec& spec) {
  std::vector<std::pair<std::string, std::string>> items;
  items.push_back({"[Content_Types].xml",
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                   "<Default Extension=\"fdseq\" ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>"
                   "<Default Extension=\"fdoc\" ContentType=\"application/vnd.ms-package.xps-fixeddocument+xml\"/>"
                   "<Default Extension=\"fpage\" ContentType=\"application/vnd.ms-package.xps-fixedpage+xml\"/>"
                   "<Default Extension=\"xml\" ContentType=\"application/vnd.ms-printing.printticket+xml\"/>"
                   "</Types>"});
  items.push_back({"_rels/.rels", "<?xml version=\"1.0\" encoding=\"utf-8\"?><Relationships xmlns=\"" + detail::kRels +
                                      "\"><Relationship Id=\"R1\" Type=\"" + detail::kXps +
                                      "/fixedrepresentation\" Target=\"/FixedDocumentSequence.fdseq\"/></Relationships>"});
  if (!spec.jobTicket.empty()) {
    items.push_back({"Metadata/Job_PT.xml", spec.jobTicket});
    items.push_back({"_rels/FixedDocumentSequence.fdseq.rels", detail::TicketRels("/Metadata/Job_PT.xml")});
  }
  std::string seq = "<FixedDocumentSequence xmlns=\"" + detail::kXps + "\">";
  size_t n = 0;
  for (size_t d = 1; d <= spec.documents.size(); ++d) {
    const std::string dir = "Documents/" + std::to_string(d);
    seq += "<DocumentReference Source=\"/" + dir + "/FixedDocument.fdoc\"/>";
    std::string fdoc = "<FixedDocument xmlns=\"" + detail::kXps + "\">";
    for (int p = 1; p <= spec.documents[d - 1]; ++p) {
      ++n;
      const std::string page = std::to_string(p) + ".fpage";
      fdoc += "<PageContent Source=\"Pages/" + page + "\"/>";
      items.push_back({dir + "/Pages/" + page, detail::Page(spec, int(n))});
      if (n <= spec.pageTickets.size() && !spec.pageTickets[n - 1].empty()) {
        const std::string ticket = dir + "/Metadata/Page" + std::to_string(p) + "_PT.xml";
        items.push_back({ticket, spec.pageTickets[n - 1]});
        items.push_back({dir + "/Pages/_rels/" + page + ".rels", detail::TicketRels("/" + ticket)});
      }
    }
    items.push_back({dir + "/FixedDocument.fdoc", fdoc + "</FixedDocument>"});
  }
  items.push_back({"FixedDocumentSequence.fdseq", seq + "</FixedDocumentSequence>"});
  const std::string path = xpstest::ScratchDir() + "/" + name + ".xps";
  std::filesystem::remove(path);
  xpstest::WriteZip(path, items);
  return path;
}

struct JobOutput {
  xpshost::JobResult result;
  std::vector<std::string> pages;    // markup, in order
  std::vector<std::string> tickets;  // each page's ticket, "" when none
  std::vector<std::string> names;    // each page's part name
  std::vector<size_t> documentPages;
  std::string sequenceTicket;
};

// Runs the job into <scratch>/<tag>-out.xps; on success the output is read back, its archive
// checked with unzip and every page expected not to be empty.
inline JobOutput RunJob(const xpshost::PipelineConfig& chain, const std::string& input, const std::string& tag,
                        const xpshost::JobSettings& settings = {}) {
  JobOutput o;
  const std::string out = xpstest::ScratchDir() + "/" + tag + "-out.xps";
  std::filesystem::remove(out);
  o.result = xpshost::PipelineJob(chain, settings).Run(input, out);
  if (!o.result.ok()) return o;
  auto pkg = xpspkg::InputPackage::Open(out);
  if (auto t = pkg->PrintTicketOf(pkg->sequenceName())) o.sequenceTicket = detail::Text(pkg->ReadPart(*t));
  for (const auto& d : pkg->documents()) {
    o.documentPages.push_back(d.pages.size());
    for (const auto& p : d.pages) {
      o.pages.push_back(detail::Text(pkg->ReadPart(p.name)));
      o.names.push_back(p.name);
      auto t = pkg->PrintTicketOf(p.name);
      o.tickets.push_back(t ? detail::Text(pkg->ReadPart(*t)) : std::string());
    }
  }
  EXPECT_EQ(xpstest::RunCommand("unzip -tq '" + out + "' > /dev/null"), 0) << out;
  for (const auto& page : o.pages) EXPECT_FALSE(page.empty());
  return o;
}

// Each output page as its job page number, or "S" for a page the filter made; with markGlyphs,
// "+" follows every page that holds text (a Glyphs element).
inline std::string PageOrder(const JobOutput& output, bool markGlyphs) {
  std::string s;
  const std::regex marker("L 20,1(\\d\\d) Z");
  for (const auto& page : output.pages) {
    std::smatch m;
    if (!s.empty()) s += " ";
    s += std::regex_search(page, m, marker) ? std::to_string(std::stoi(m[1])) : "S";
    if (markGlyphs && page.find("<Glyphs") != std::string::npos) s += "+";
  }
  return s;
}

}  // namespace filterjob
