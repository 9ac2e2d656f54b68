// Running one filter library in the pipeline host over packages of the test's own writer: the
// one-filter chain, a package of documents whose pages can be told apart, the job's output read
// back (pages, their tickets, the sequence ticket) and the order of the output pages. The tab
// and separator-page filter tests drive their filters through it.
#pragma once

#include <string>
#include <vector>

#include "xpspipeline.h"

namespace filterjob {

// The chain of the one filter (name, "NAME.DLL", "{clsid}"), its configuration file written under
// the test's scratch folder and the filters looked for in QXV_BIN_DIR.
xpshost::PipelineConfig OneFilterChain(const std::string& name, const std::string& dll, const std::string& clsid);

// A package of documents with the given page counts. Page n of the job (counted across the
// documents) carries a path whose last point is (20, 100 + n), so it can be told apart.
struct PackageSpec {
  std::vector<int> documents;
  std::string jobTicket;                 // the sequence's ticket document; none when empty
  std::vector<std::string> pageTickets;  // [n - 1]: page n's ticket document; none when empty
  std::string pageSize = "Width=\"793.76\" Height=\"1122.56\"";
  bool brushResource = false;  // the path's fill is a brush of the page's resource dictionary
};
// Writes the package as <scratch>/<name>.xps and answers its path.
std::string MakePackage(const std::string& name, const PackageSpec& spec);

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
JobOutput RunJob(const xpshost::PipelineConfig& chain, const std::string& input, const std::string& tag,
                 const xpshost::JobSettings& settings = {});

// Each output page as its job page number, or "S" for a page the filter made; with markGlyphs,
// "+" follows every page that holds text (a Glyphs element).
std::string PageOrder(const JobOutput& output, bool markGlyphs);

}  // namespace filterjob
