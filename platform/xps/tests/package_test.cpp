#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testpackages.h"
#include "xpspackage.h"

using namespace xpspkg;
using namespace xpstest;

namespace {

std::string Write(const std::string& name, const std::vector<std::pair<std::string, std::string>>& items) {
  std::string path = ScratchDir() + "/" + name;
  std::filesystem::remove(path);
  WriteZip(path, items);
  return path;
}

std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace

TEST(InputPackage, ReadsTheStructureOfAGhostscriptPackage) {
  std::string xps = GhostscriptXps("structure", SamplePostScript(3));
  auto pkg = InputPackage::Open(xps);
  EXPECT_EQ(pkg->sequenceName(), "/FixedDocumentSequence.fdseq");
  ASSERT_EQ(pkg->documents().size(), 1u);
  ASSERT_EQ(pkg->pageCount(), 3u);
  const auto& page = pkg->documents()[0].pages[1].name;
  EXPECT_EQ(page, "/Documents/1/Pages/2.fpage");
  EXPECT_EQ(pkg->ContentType(page), ctype::kPage);

  // The page's bytes are what the archive holds, and its image is a required resource.
  std::string viaUnzip;
  ASSERT_EQ(RunCommand("unzip -p '" + xps + "' Documents/1/Pages/2.fpage", &viaUnzip), 0);
  EXPECT_EQ(AsText(pkg->ReadPart(page)), viaUnzip);
  auto rels = pkg->Relationships(page);
  ASSERT_FALSE(rels.empty());
  bool image = false;
  for (const auto& r : rels) {
    EXPECT_EQ(r.type, rel::kRequiredResource);
    EXPECT_TRUE(pkg->HasPart(r.target)) << r.target;
    image = image || pkg->ContentType(r.target).rfind("image/", 0) == 0;
  }
  EXPECT_TRUE(image);
}

TEST(InputPackage, FindsTicketsResourcesAndJoinsPieces) {
  auto items = SmallPackageItems(2, true);
  // Store page 2 as three interleaved pieces, listed out of order.
  std::string page2;
  for (auto it = items.begin(); it != items.end(); ++it)
    if (it->first == "Documents/1/Pages/2.fpage") {
      page2 = it->second;
      items.erase(it);
      break;
    }
  size_t third = page2.size() / 3;
  items.push_back({"Documents/1/Pages/2.fpage/[2].last.piece", page2.substr(2 * third)});
  items.push_back({"Documents/1/Pages/2.fpage/[0].piece", page2.substr(0, third)});
  items.push_back({"Documents/1/Pages/2.fpage/[1].piece", page2.substr(third, third)});
  auto pkg = InputPackage::Open(Write("pieces.xps", items));

  EXPECT_EQ(AsText(pkg->ReadPart("/Documents/1/Pages/2.fpage")), page2);
  EXPECT_EQ(pkg->PrintTicketOf("/Documents/1/Pages/1.fpage").value_or(""), "/Documents/1/Metadata/Page1_PT.xml");
  EXPECT_FALSE(pkg->PrintTicketOf("/Documents/1/Pages/2.fpage").has_value());
  EXPECT_EQ(pkg->ContentType("/Documents/1/Metadata/Page1_PT.xml"), ctype::kPrintTicket);
  auto rels = pkg->Relationships("/documents/1/pages/2.FPAGE");  // names compare without case
  ASSERT_EQ(rels.size(), 1u);
  EXPECT_EQ(rels[0].target, "/Documents/1/Resources/check.png");
}

TEST(InputPackage, DamagedPackagesNameThePartAndTheReason) {
  auto good = SmallPackageItems(2, true);
  auto without = [&](const std::string& name) {
    auto v = good;
    std::erase_if(v, [&](auto& i) { return i.first == name; });
    return v;
  };
  auto replaced = [&](const std::string& name, const std::string& data) {
    auto v = good;
    for (auto& i : v)
      if (i.first == name) i.second = data;
    return v;
  };
  auto plus = [&](const std::string& name, const std::string& data) {
    auto v = good;
    v.push_back({name, data});
    return v;
  };
  std::string types = good[0].second;
  std::string badTypes = types;
  badTypes.replace(badTypes.find("xps-fixedpage+xml"), 17, "xps-fixedpage+txt");

  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> items;
    const char* part;
    const char* reasonHas;
  } cases[] = {
      {"missing page", without("Documents/1/Pages/2.fpage"), "/Documents/1/Pages/2.fpage", "missing"},
      {"missing content types", without("[Content_Types].xml"), "/[Content_Types].xml", "missing"},
      {"missing sequence", without("FixedDocumentSequence.fdseq"), "/FixedDocumentSequence.fdseq", "missing"},
      {"bad content type", replaced("[Content_Types].xml", badTypes), "/Documents/1/Pages/1.fpage", "bad content type"},
      {"dot-dot item", plus("../evil.fpage", "x"), "../evil.fpage", "unsafe part name"},
      {"nested dot-dot item", plus("Documents/../../evil.png", "x"), "Documents/../../evil.png", "unsafe part name"},
      {"absolute item", plus("/etc/evil.png", "x"), "/etc/evil.png", "unsafe part name"},
      {"dot-dot page reference", replaced("Documents/1/FixedDocument.fdoc",
                                          "<FixedDocument xmlns=\"http://schemas.microsoft.com/xps/2005/06\"><PageContent Source=\"../../../x.fpage\"/></FixedDocument>"),
       "/Documents/1/FixedDocument.fdoc", "invalid part"},
      {"malformed document", replaced("Documents/1/FixedDocument.fdoc", "<FixedDocument"), "/Documents/1/FixedDocument.fdoc", "not well-formed"},
      {"no sequence named", replaced("_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>"), "/_rels/.rels",
       "no fixed document sequence"},
      {"piece missing", plus("Documents/1/Pages/9.fpage/[1].last.piece", "x"), "/Documents/1/Pages/9.fpage", "pieces"},
  };
  for (auto& c : cases) {
    std::string path = Write(std::string("damaged-") + std::to_string(&c - cases) + ".xps", c.items);
    try {
      InputPackage::Open(path);
      ADD_FAILURE() << c.label << ": opened";
    } catch (const PackageError& e) {
      EXPECT_EQ(e.part(), c.part) << c.label;
      EXPECT_NE(e.reason().find(c.reasonHas), std::string::npos) << c.label << ": " << e.reason();
    }
  }
}

TEST(InputPackage, TruncatedAndCorruptArchivesAreErrors) {
  std::string xps = GhostscriptXps("truncate", SamplePostScript(2));
  std::string bytes = ReadFile(xps);
  std::string cut = ScratchDir() + "/truncated.xps";
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 2 / 3);
  EXPECT_THROW(InputPackage::Open(cut), PackageError);
  EXPECT_THROW(InputPackage::Open(ScratchDir() + "/does-not-exist.xps"), PackageError);

  // Damage the compressed bytes of a page but keep the central directory: the open succeeds
  // (the page is only read when it is needed) and the read reports the damage.
  auto items = SmallPackageItems(1, false);
  std::string path = Write("corrupt.xps", items);
  std::string zip = ReadFile(path);
  size_t at = zip.find("Documents/1/Pages/1.fpage");
  ASSERT_NE(at, std::string::npos);
  for (size_t i = at + 30; i < at + 60 && i < zip.size(); ++i) zip[i] = char(zip[i] ^ 0x5a);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << zip;
  auto pkg = InputPackage::Open(path);
  try {
    pkg->ReadPart("/Documents/1/Pages/1.fpage");
    ADD_FAILURE() << "damaged page read";
  } catch (const PackageError& e) {
    EXPECT_EQ(e.part(), "/Documents/1/Pages/1.fpage");
  }
}

TEST(OutputPackage, WritesAPackageThatReadsBackAndRemovesAnUncommittedOne) {
  std::string path = ScratchDir() + "/written.xps";
  std::filesystem::remove(path);
  {
    OutputPackage out(path);
    std::string page = "<FixedPage Width=\"816\" Height=\"1056\" xmlns=\"http://schemas.microsoft.com/xps/2005/06\" xml:lang=\"und\"/>";
    out.AddPart("/Documents/1/Pages/1.fpage", ctype::kPage, page,
                {{"", std::string(rel::kPrintTicket), "/Documents/1/Pages/1_PT.xml", false}});
    out.AddPart("/Documents/1/Pages/1_PT.xml", ctype::kPrintTicket, "<psf:PrintTicket xmlns:psf=\"x\" version=\"1\"/>");
    out.AddPart("/Documents/1/Resources/a.xml", ctype::kResourceDictionary, "<ResourceDictionary/>");
    EXPECT_THROW(out.AddPart("/Documents/1/pages/1.FPAGE", ctype::kPage, page), PackageError);
    EXPECT_THROW(out.AddPart("/a/../b.fpage", ctype::kPage, page), PackageError);
    out.AddPart("/Documents/1/FixedDocument.fdoc", ctype::kDocument, DocumentMarkup("", {"/Documents/1/Pages/1.fpage"}));
    out.AddPart("/FixedDocumentSequence.fdseq", ctype::kSequence, SequenceMarkup({"/Documents/1/FixedDocument.fdoc"}));
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing appears before the commit";
    out.Commit("/FixedDocumentSequence.fdseq");
  }
  EXPECT_EQ(RunCommand("unzip -tq '" + path + "'"), 0);
  auto pkg = InputPackage::Open(path);
  ASSERT_EQ(pkg->pageCount(), 1u);
  EXPECT_EQ(pkg->PrintTicketOf("/Documents/1/Pages/1.fpage").value_or(""), "/Documents/1/Pages/1_PT.xml");
  EXPECT_EQ(pkg->ContentType("/Documents/1/Pages/1_PT.xml"), ctype::kPrintTicket);
  EXPECT_EQ(pkg->ContentType("/Documents/1/Resources/a.xml"), ctype::kResourceDictionary) << "a second .xml type needs an Override";

  std::string abandoned = ScratchDir() + "/abandoned.xps";
  std::filesystem::remove(abandoned);
  {
    OutputPackage out(abandoned);
    out.AddPart("/x.fpage", ctype::kPage, "<x/>");
  }
  EXPECT_FALSE(std::filesystem::exists(abandoned));
  for (const auto& e : std::filesystem::directory_iterator(ScratchDir()))
    EXPECT_EQ(e.path().filename().string().rfind("abandoned.xps.", 0), std::string::npos) << "temporary file left: " << e.path();
}
