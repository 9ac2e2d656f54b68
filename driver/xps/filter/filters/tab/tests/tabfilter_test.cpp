// The tab filter in the pipeline host: which pages get tabs, inserted tab sheets and their
// order, the tickets of changed pages, positions that continue, jobs of several documents, and
// two jobs at once in one process. Packages are written by the test's own small ZIP writer.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "filterjob.h"
#include "perpageticket.h"
#include "xpspackage.h"
#include "xpspipeline.h"

namespace {

using perpageticket::Element;
using perpageticket::Ticket;

// Written once, before any job reads it (jobs of several threads share it).
const xpshost::PipelineConfig& TabChain() {
  static const xpshost::PipelineConfig config =
      filterjob::OneFilterChain("tab", "QXVFLTAB.DLL", "{48AD61AD-082E-4521-B4C4-73EBE790F906}");
  return config;
}

// A package of documents with the given page counts; page n of the job carries a path whose
// last point is (20, 100 + n), its fill a brush of the page's resources.
std::string MakePackage(const std::string& name, const std::vector<int>& documents) {
  filterjob::PackageSpec spec;
  spec.documents = documents;
  spec.brushResource = true;
  return filterjob::MakePackage(name, spec);
}

// The page features the filters read from every page, as the provider writes them.
std::string PageFeatures(const std::string& orientation = "Portrait", const std::string& duplex = "") {
  auto paper = [](const std::string& stem, const std::string& option) {
    std::string s = "<psf:Feature name=\"zvdm:" + stem + "\"><psf:Option name=\"zvdm:" + option + "\">";
    const std::pair<const char*, int> numbers[8] = {{"Width", 21000},          {"Height", 29700},
                                                    {"WidthDot", 4960},        {"HeightDot", 7015},
                                                    {"PrintableWidthDot", 4760}, {"PrintableHeightDot", 6815},
                                                    {"MarginDotX", 100},       {"MarginDotY", 100}};
    for (const auto& [suffix, value] : numbers)
      s += "<psf:ScoredProperty name=\"zvdm:" + stem + suffix + "\"><psf:Value xsi:type=\"xsd:integer\">" +
           std::to_string(value) + "</psf:Value></psf:ScoredProperty>";
    s += "<psf:ScoredProperty name=\"zvdm:ZVDevicePrintTicketName\"><psf:Value xsi:type=\"xsd:QName\">psk:ISOA4</psf:Value>"
         "</psf:ScoredProperty></psf:Option></psf:Feature>";
    return s;
  };
  std::string s = paper("PageZVdmPaperSize", "A4") + paper("PageZVdmOutputPaperSize", "UsePaperSize") +
                  "<psf:Feature name=\"zvdm:PageZVdmPaperOrientation\"><psf:Option name=\"zvdm:" + orientation +
                  "\"/></psf:Feature>"
                  "<psf:Feature name=\"zvdm:JobZVdmPrintQualityResolutionForFilter\"><psf:Option name=\"zvdm:600dpi\"/>"
                  "</psf:Feature>";
  if (!duplex.empty())
    s += "<psf:Feature name=\"zvdm:PageZVdmDuplexType\"><psf:Option name=\"zvdm:" + duplex + "\"/></psf:Feature>";
  return s;
}

Element Tab(const std::string& page, const std::string& mode, const std::string& text, const std::string& position) {
  Element e;
  e.page = page;
  e.mode = mode;
  e.text = text;
  e.position = position;
  return e;
}

using Output = filterjob::JobOutput;

Output RunTab(const std::string& input, const std::string& jobTicket, const std::string& tag, std::string userTicket = "") {
  xpshost::JobSettings s;
  s.jobTicket = jobTicket;
  s.userTicket = std::move(userTicket);
  return filterjob::RunJob(TabChain(), input, tag, s);
}

// Each output page as its job page number, or "S" for an inserted sheet; "+" marks a tab.
std::string Order(const Output& o) { return filterjob::PageOrder(o, true); }

// The y offset of the tab text on a page (the text canvas's translation), or -1.
double TabTextY(const std::string& page) {
  std::smatch m;
  std::regex canvas("<Canvas RenderTransform=\"[^,]+,[^,]+,[^,]+,[^,]+,[^,]+,([^\"]+)\"><Glyphs");
  return std::regex_search(page, m, canvas) ? std::stod(m[1]) : -1;
}

Ticket JobTicket(std::vector<Element> elements, const std::string& pageFeatures = PageFeatures()) {
  Ticket t;
  t.elements = std::move(elements);
  t.extra = pageFeatures;
  return t;
}

TEST(TabFilter, SheetsAndPrintedTabsInPageOrder) {
  const std::string in = MakePackage("order", {6});
  Ticket t = JobTicket({Tab("2", "Blank", "Chapter 2", "3"), Tab("1", "BlankFront", "Intro", "1"),
                        Tab("5", "Blank", "After five", "2"), Tab("5", "PrintSimplex", "Five", "4"),
                        Tab("4", "Print", "Four print", "1"), Tab("4", "PrintSimplex", "Four simplex", "2"),
                        // A BlankFront sheet is kept for page 1 only.
                        Tab("6", "BlankFront", "Dropped", "1")});
  t.elements[0].tray = "TRAY3";
  Output o = RunTab(in, t.Xml(), "order");
  ASSERT_TRUE(o.result.ok()) << o.result.Message(in);
  EXPECT_EQ(Order(o), "S+ 1 2 S+ 3 4+ 5+ S+ 6");
  // The sheet after page 2: tab paper, its text on tab 3, the element's tray in its ticket.
  const std::string& sheet = o.pages[3];
  EXPECT_NE(sheet.find("Width=\"842.880000\" Height=\"1122.400000\""), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("UnicodeString=\"Chapter 2\""), std::string::npos);
  EXPECT_EQ(sheet.find("<Canvas Clip=\"M 16.000000"), std::string::npos) << "an inserted sheet has no content clip";
  const std::string& ticket = o.tickets[3];
  EXPECT_NE(ticket.find("PageMediaSize"), std::string::npos) << ticket;
  EXPECT_TRUE(std::regex_search(ticket, std::regex("Feature name=\"[a-z0-9]+:PageMediaSize\"><[a-z]+:Option name=\"[a-z0-9]+:FBA4TAB\"")))
      << ticket;
  EXPECT_TRUE(std::regex_search(ticket, std::regex("PageInputBin\"><[a-z]+:Option name=\"[a-z0-9]+:TRAY3\""))) << ticket;
  EXPECT_TRUE(std::regex_search(ticket, std::regex("PageZVdmOutputPaperSize\"><[a-z]+:Option name=\"[a-z0-9]+:FBA4TAB\"")))
      << ticket;
  EXPECT_TRUE(std::regex_search(ticket, std::regex("PageZVdmPaperSize\"><[a-z]+:Option name=\"[a-z0-9]+:A4\""))) << ticket;
  // Page 4: the PrintSimplex tab (the lower mode) is printed, the Print one is not.
  EXPECT_NE(o.pages[5].find("UnicodeString=\"Four simplex\""), std::string::npos);
  EXPECT_EQ(o.pages[5].find("Four print"), std::string::npos);
  // Page 5 carries its own tab and is sent once; its Blank sheet follows.
  EXPECT_NE(o.pages[6].find("UnicodeString=\"Five\""), std::string::npos);
  EXPECT_NE(o.pages[7].find("UnicodeString=\"After five\""), std::string::npos);
  // Untouched pages pass unchanged, without a ticket of the filter's.
  EXPECT_EQ(o.pages[2].find("Canvas"), std::string::npos);
  EXPECT_TRUE(o.tickets[2].empty());
}

TEST(TabFilter, ContinuePositionsCycleAndRestartAfterAnExplicitOne) {
  const std::string in = MakePackage("continue", {5});
  // One text for all, so the text's place in its tab is the same on every page.
  Ticket t = JobTicket({Tab("1", "PrintSimplex", "x", "Continue"), Tab("2", "PrintSimplex", "x", "Continue"),
                        Tab("3", "PrintSimplex", "x", "Continue"), Tab("4", "PrintSimplex", "x", "2"),
                        Tab("5", "PrintSimplex", "x", "Continue")});
  t.papers[0].count = "2";
  Output o = RunTab(in, t.Xml(), "continue");
  ASSERT_TRUE(o.result.ok()) << o.result.Message(in);
  ASSERT_EQ(o.pages.size(), 5u);
  std::vector<double> y;
  for (const auto& p : o.pages) y.push_back(TabTextY(p));
  for (double v : y) ASSERT_GT(v, 0);
  // Positions 1, 2, 1, then 2 given, then Continue after 2 of 2 starts again at 1.
  EXPECT_LT(y[0], y[1]);
  EXPECT_NEAR(y[2], y[0], 1e-6);
  EXPECT_NEAR(y[3], y[1], 1e-6);
  EXPECT_NEAR(y[4], y[0], 1e-6);
}

TEST(TabFilter, PageNumbersRunAcrossDocumentsAndLandscapePagesTurnTheTab) {
  const std::string in = MakePackage("documents", {2, 3});
  Ticket t = JobTicket({Tab("3", "PrintSimplex", "Doc two", "1"), Tab("5", "Blank", "End", "5")}, PageFeatures("Landscape"));
  Output o = RunTab(in, t.Xml(), "documents");
  ASSERT_TRUE(o.result.ok()) << o.result.Message(in);
  EXPECT_EQ(Order(o), "1 2 3+ 4 5 S+");
  EXPECT_EQ(o.names[2].rfind("/Documents/2/", 0), 0u) << o.names[2];
  EXPECT_NE(o.pages[2].find("Width=\"1122.400000\" Height=\"842.880000\""), std::string::npos) << o.pages[2];
  EXPECT_NE(o.pages[2].find("<Canvas RenderTransform=\"0.000000,1.000000,-1.000000,0.000000,"), std::string::npos);
}

TEST(TabFilter, PartsPassUnchangedWithoutTabsOfTheJob) {
  const std::string in = MakePackage("unchanged", {3});
  Output plain = RunTab(in, "", "plain");
  ASSERT_TRUE(plain.result.ok());
  // The user's default ticket has the list but the job's own ticket does not: no tabs.
  Ticket user = JobTicket({Tab("2", "Blank", "User", "1")});
  Ticket bare;
  bare.setting = "";
  bare.extra = PageFeatures();
  Output o = RunTab(in, bare.Xml(), "no-list", user.Xml());
  ASSERT_TRUE(o.result.ok()) << o.result.Message(in);
  EXPECT_EQ(Order(o), "1 2 3");
  EXPECT_EQ(o.pages, plain.pages);
  // Booklets get no tabs.
  Ticket booklet = JobTicket({Tab("2", "Blank", "Booklet", "1")}, PageFeatures("Portrait", "Booklet"));
  o = RunTab(in, booklet.Xml(), "booklet");
  ASSERT_TRUE(o.result.ok());
  EXPECT_EQ(Order(o), "1 2 3");
  // A list switched off.
  Ticket off = JobTicket({Tab("2", "Blank", "Off", "1")});
  off.setting = "OFF";
  o = RunTab(in, off.Xml(), "off");
  ASSERT_TRUE(o.result.ok());
  EXPECT_EQ(Order(o), "1 2 3");
  // A duplex page leaves out the Print tab, not the PrintSimplex one.
  Ticket duplex = JobTicket({Tab("1", "Print", "P", "1"), Tab("2", "PrintSimplex", "S", "1")}, PageFeatures("Portrait", "Duplex"));
  o = RunTab(in, duplex.Xml(), "duplex");
  ASSERT_TRUE(o.result.ok());
  EXPECT_EQ(Order(o), "1 2+ 3");
  // A page whose ticket lacks the orientation passes unchanged.
  Ticket noOrientation = JobTicket({Tab("2", "Blank", "x", "1")},
                                   std::regex_replace(PageFeatures(), std::regex("<psf:Feature name=\"zvdm:PageZVdmPaperOrientation\">.*?</psf:Feature>"), ""));
  o = RunTab(in, noOrientation.Xml(), "no-orientation");
  ASSERT_TRUE(o.result.ok());
  EXPECT_EQ(Order(o), "1 2 3");
}

TEST(TabFilter, OneBadElementKeepsTheOthersAndAMissingPaperFailsTheJob) {
  const std::string in = MakePackage("bad", {3});
  Element noTray = Tab("1", "Blank", "no tray", "1");
  noTray.omit = {"Tray"};
  Element tooFar = Tab("2", "Blank", "past the strip", "6");
  Ticket t = JobTicket({noTray, tooFar, Tab("3", "Blank", "kept", "2")});
  Output o = RunTab(in, t.Xml(), "bad-element");
  ASSERT_TRUE(o.result.ok()) << o.result.Message(in);
  EXPECT_EQ(Order(o), "1 2 3 S+");

  const std::string features = std::regex_replace(
      PageFeatures(), std::regex("<psf:Feature name=\"zvdm:PageZVdmPaperSize\">.*?</psf:Option></psf:Feature>"), "");
  ASSERT_EQ(features.find("zvdm:PageZVdmPaperSize\""), std::string::npos);
  Ticket noPaper = JobTicket({Tab("2", "Blank", "x", "1")}, features);
  o = RunTab(in, noPaper.Xml(), "no-paper");
  EXPECT_FALSE(o.result.ok());
}

TEST(TabFilter, PrintSimplexWithoutTextKeepsThePageAndItsPaper) {
  const std::string in = MakePackage("plain-simplex", {2});
  Element e = Tab("2", "PrintSimplex", "", "1");
  e.tray = "TRAY2";
  Output o = RunTab(in, JobTicket({e}).Xml(), "plain-simplex");
  ASSERT_TRUE(o.result.ok()) << o.result.Message(in);
  auto src = xpspkg::InputPackage::Open(in);
  auto bytes = src->ReadPart("/Documents/1/Pages/2.fpage");
  EXPECT_EQ(o.pages[1], std::string(bytes.begin(), bytes.end()));
  const std::string& ticket = o.tickets[1];
  EXPECT_TRUE(std::regex_search(ticket, std::regex("PageMediaSize\"><[a-z]+:Option name=\"psk:ISOA4\""))) << ticket;
  EXPECT_TRUE(std::regex_search(ticket, std::regex("PageInputBin\"><[a-z]+:Option name=\"[a-z0-9]+:TRAY2\""))) << ticket;
}

TEST(TabFilter, TwoJobsAtOnceInOneProcess) {
  const std::string in = MakePackage("parallel", {4});
  const std::vector<std::string> texts = {"Alpha & 1", "Beta <2>"};
  std::vector<std::string> orders(2), found(2);
  std::vector<std::thread> jobs;
  for (int j = 0; j < 2; ++j) {
    jobs.emplace_back([&, j] {
      for (int round = 0; round < 3; ++round) {
        Ticket t = JobTicket({Tab("1", "PrintSimplex", texts[j], "1"), Tab("2", "Blank", texts[j] + " sheet", "2"),
                              Tab("4", "PrintSimplex", texts[j] + " four", "3")});
        Output o = RunTab(in, t.Xml(), "parallel-" + std::to_string(j) + "-" + std::to_string(round));
        if (!o.result.ok()) return;
        orders[j] = Order(o);
        std::string all;
        for (const auto& p : o.pages) all += p;
        found[j] = all;
      }
    });
  }
  for (auto& t : jobs) t.join();
  auto escaped = [](std::string s) {
    s = std::regex_replace(s, std::regex("&"), "&amp;");
    return std::regex_replace(std::regex_replace(s, std::regex("<"), "&lt;"), std::regex(">"), "&gt;");
  };
  for (int j = 0; j < 2; ++j) {
    EXPECT_EQ(orders[j], "1+ 2 S+ 3 4+") << j;
    EXPECT_NE(found[j].find("UnicodeString=\"" + escaped(texts[j]) + "\""), std::string::npos) << j;
    EXPECT_NE(found[j].find("UnicodeString=\"" + escaped(texts[j] + " sheet") + "\""), std::string::npos) << j;
    EXPECT_EQ(found[j].find(escaped(texts[1 - j])), std::string::npos) << j;
  }
}

}  // namespace
