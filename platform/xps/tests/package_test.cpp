#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <set>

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
      // Markup the package layer parses refuses any document type declaration.
      {"external DTD in a document", replaced("Documents/1/FixedDocument.fdoc",
                                              "<!DOCTYPE FixedDocument SYSTEM \"file:///etc/passwd\"><FixedDocument "
                                              "xmlns=\"http://schemas.microsoft.com/xps/2005/06\"><PageContent Source=\"Pages/1.fpage\"/></FixedDocument>"),
       "/Documents/1/FixedDocument.fdoc", "DOCTYPE"},
      {"entities in the content types",
       replaced("[Content_Types].xml", "<!DOCTYPE Types [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>" +
                                           types.substr(types.find("<Types"))),
       "/[Content_Types].xml", "DOCTYPE"},
      {"internal subset in the relationships",
       replaced("_rels/.rels", "<!DOCTYPE Relationships []><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                               "<Relationship Id=\"R1\" Type=\"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation\" "
                               "Target=\"/FixedDocumentSequence.fdseq\"/></Relationships>"),
       "/_rels/.rels", "DOCTYPE"},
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

namespace {

// Blocks of one byte repeated (a compression bomb's content), `total` bytes in all.
std::function<bool(std::string&)> Repeated(char c, uint64_t total) {
  auto left = std::make_shared<uint64_t>(total);
  return [left, c](std::string& block) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(*left, 1 << 20));
    block.assign(n, c);
    *left -= n;
    return *left > 0;
  };
}

// Blocks of bytes that do not compress, the same on every run.
std::function<bool(std::string&)> Noise(uint64_t total, uint32_t seed) {
  auto left = std::make_shared<uint64_t>(total);
  auto rng = std::make_shared<std::mt19937>(seed);
  return [left, rng](std::string& block) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(*left, 1 << 20));
    block.resize(n);
    for (auto& ch : block) ch = static_cast<char>((*rng)() & 0xff);
    *left -= n;
    return *left > 0;
  };
}

std::string ReadAll(PartReader& r) {
  std::string out;
  char buf[65536];
  for (size_t n; (n = r.Read(reinterpret_cast<uint8_t*>(buf), sizeof buf)) > 0;) out.append(buf, n);
  return out;
}

}  // namespace

// The layer never holds more than its bound, and a part that inflates far beyond its stored
// size is refused as it is opened, whatever its headers say.
TEST(InputPackage, HeldPartsAreBoundedAndCompressionBombsRefused) {
  const std::string page = "Documents/1/Pages/1.fpage";
  auto items = SmallPackageItems(1, false);
  std::erase_if(items, [&](auto& i) { return i.first == page; });
  struct Case {
    const char* label;
    StreamedItem item;
    const char* readReason;    // ReadPart's failure, or null when it reads
    const char* streamReason;  // the same through OpenPart and Read
  } cases[] = {
      // 64 MiB of one byte is stored in about 64 KiB: a ratio near 1000.
      {"bomb", {page, Repeated(' ', uint64_t(64) << 20)}, "compression ratio above 200:1", "compression ratio above 200:1"},
      // Headers that claim 1 GiB for a few stored bytes are refused before anything is inflated.
      {"bomb by header", {page, Repeated(' ', 4096), uint64_t(1) << 30}, "compression ratio above 200:1",
       "compression ratio above 200:1"},
      // 2 MiB that do not compress, declared as 300 MiB: too large to hold; streamed, the bytes
      // end before the declared size.
      {"declared above the held bound", {page, Noise(uint64_t(2) << 20, 7), uint64_t(300) << 20},
       "above the bound of 256 MiB for a part held in memory", "item size does not match its header"},
      // The inflater stops at the declared size, so the bytes read do not match the stored CRC.
      {"declared below its bytes", {page, Noise(uint64_t(2) << 20, 8), 1000}, "CRC check failed", "CRC check failed"},
      // Below the ratio-free size any ratio is fine.
      {"small and very compressible", {page, Repeated(' ', 900 << 10)}, nullptr, nullptr},
  };
  for (auto& c : cases) {
    std::string path = ScratchDir() + "/bounded-" + std::to_string(&c - cases) + ".xps";
    std::filesystem::remove(path);
    WriteZip(path, items, {c.item});
    auto pkg = InputPackage::Open(path);
    auto expectFailure = [&](const char* how, const char* reason, auto read) {
      try {
        read();
        EXPECT_EQ(reason, nullptr) << c.label << " " << how << ": read";
      } catch (const PackageError& e) {
        ASSERT_NE(reason, nullptr) << c.label << " " << how << ": " << e.what();
        EXPECT_EQ(e.part(), "/" + page) << c.label;
        EXPECT_NE(e.reason().find(reason), std::string::npos) << c.label << " " << how << ": " << e.reason();
      }
    };
    expectFailure("whole", c.readReason, [&] { EXPECT_EQ(pkg->ReadPart("/" + page).size(), size_t(900 << 10)); });
    expectFailure("streamed", c.streamReason, [&] {
      auto reader = pkg->OpenPart("/" + page);
      EXPECT_EQ(ReadAll(*reader), std::string(900 << 10, ' '));
    });
  }
}

// A part read through its own reader gives the same bytes as a whole read, also with another
// reader of the same package interleaved (each has its own handle on the archive).
TEST(InputPackage, PartReadersAreIndependent) {
  std::string path = Write("readers.xps", SmallPackageItems(3, true));
  auto pkg = InputPackage::Open(path);
  auto a = pkg->OpenPart("/Documents/1/Pages/1.fpage"), b = pkg->OpenPart("/Documents/1/Resources/check.png");
  std::string fromA, fromB;
  for (;;) {
    uint8_t x[7], y[3];
    size_t n = a->Read(x, sizeof x), m = b->Read(y, sizeof y);
    fromA.append(reinterpret_cast<char*>(x), n);
    fromB.append(reinterpret_cast<char*>(y), m);
    if (n == 0 && m == 0) break;
  }
  auto wholeA = pkg->ReadPart("/Documents/1/Pages/1.fpage"), wholeB = pkg->ReadPart("/Documents/1/Resources/check.png");
  EXPECT_EQ(fromA, std::string(wholeA.begin(), wholeA.end()));
  EXPECT_EQ(fromB, std::string(wholeB.begin(), wholeB.end()));
  EXPECT_EQ(a->size(), wholeA.size());
  EXPECT_THROW(pkg->OpenPart("/Documents/1/Pages/9.fpage"), PackageError);
}

// Readers let go at every stage (unread, inside an item, after a failure, at the end) leave the
// package reading right: many readers at once, then again one after another, each part whole and
// a damaged one still refused each time. A reader also outlives its package.
TEST(InputPackage, ReadersLetGoAtAnyStageLeaveTheOthersRight) {
  const std::string page = "Documents/1/Pages/2.fpage";
  std::string path = ScratchDir() + "/readers-letgo.xps";
  std::filesystem::remove(path);
  WriteWithCrcMismatch(path, 3, page);
  auto pkg = InputPackage::Open(path);
  const std::string good = "/Documents/1/Pages/1.fpage", png = "/Documents/1/Resources/check.png";
  auto expected = pkg->ReadPart(good), expectedPng = pkg->ReadPart(png);
  auto readAll = [](PartReader& r) {
    std::string out;
    uint8_t buf[333];
    for (size_t n; (n = r.Read(buf, sizeof buf)) > 0;) out.append(reinterpret_cast<char*>(buf), n);
    return out;
  };
  for (int round = 0; round < 3; ++round) {
    std::vector<std::unique_ptr<PartReader>> many;
    for (int i = 0; i < 20; ++i) many.push_back(pkg->OpenPart(i % 2 ? good : png));
    uint8_t some[10];
    many[3]->Read(some, sizeof some);  // let go inside its item
    many[3].reset();
    many[0].reset();  // let go unread
    auto damaged = pkg->OpenPart("/" + page);
    EXPECT_THROW(readAll(*damaged), PackageError) << "round " << round;
    damaged.reset();
    for (size_t i = 1; i < many.size(); ++i) {
      if (!many[i]) continue;
      EXPECT_EQ(readAll(*many[i]), i % 2 ? std::string(expected.begin(), expected.end()) : std::string(expectedPng.begin(), expectedPng.end()))
          << "round " << round << " reader " << i;
    }
    many.clear();
    EXPECT_THROW(pkg->ReadPart("/" + page), PackageError);
    EXPECT_EQ(pkg->ReadPart(good), expected);
  }
  auto last = pkg->OpenPart(good);
  pkg.reset();
  EXPECT_EQ(readAll(*last), std::string(expected.begin(), expected.end()));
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

// A partial file is locked by its writer: one whose writer was killed (nobody holds it) is removed
// by the next writer of the same target; one a live writer holds, and files that only look alike,
// are left.
TEST(OutputPackage, TheNextWriterRemovesWhatAKilledWriterLeft) {
  const std::string dir = ScratchDir() + "/partials";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string target = dir + "/out.xps";
  auto make = [&](const std::string& name) {
    std::ofstream(dir + "/" + name, std::ios::binary) << "PK";
    return dir + "/" + name;
  };
  make("out.xps.partial-Abc123");                  // its writer is gone
  std::string held = make("out.xps.partial-Held99");  // a writer still holds it
  make("out.xps.partial-toolong1");               // not a name the writer makes
  make("other.xps.partial-Abc123");               // another target's
  make("out.xps.backup");
  int fd = open(held.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  {
    OutputPackage out(target);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    EXPECT_FALSE(names.count("out.xps.partial-Abc123")) << "the abandoned partial file is removed";
    for (const char* kept : {"out.xps.partial-Held99", "out.xps.partial-toolong1", "other.xps.partial-Abc123", "out.xps.backup"})
      EXPECT_TRUE(names.count(kept)) << kept;
    size_t own = 0;
    for (const auto& n : names) own += n.rfind("out.xps.partial-", 0) == 0 && n.size() == 22;
    EXPECT_EQ(own, 2u) << "the writer's own partial file beside the held one";
  }
  close(fd);
}
