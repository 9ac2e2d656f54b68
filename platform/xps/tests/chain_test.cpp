/*
 * Runs whole jobs through chains of small test filters and checks the packages that come out, or
 * the error that is reported instead. Most tests build an input in the scratch folder, let Chain
 * write and load a configuration, and hand both to RunJob; ExpectSameRendering then compares input
 * and output as rendered pages. Other tests work below the job level, on a written part, on the
 * queue between two filters, on message texts and on configuration loading. Output paths are
 * reused between cases, so the old file has to be removed before a run for the checks on its
 * existence to mean anything.
 */
#include <gtest/gtest.h>

#include <zip.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "endpoints.h"
#include "fontpackages.h"
#include "jobstate.h"
#include "parts.h"
#include "testpackages.h"
#include "xpspackage.h"
#include "xpspipeline.h"

using namespace xpstest;
using xpshost::JobResult;
using xpshost::JobSettings;
using xpshost::PipelineConfig;
using xpshost::PipelineJob;

// The chain test embeds an installed font: a missing one stops the run with its package named.
static ::testing::Environment* const kRequiredFonts =
    ::testing::AddGlobalTestEnvironment(new qxvtestfonts::RequiredFonts);

namespace {

// Class ids of the framework's test filters (pass-through, failing on its second page, slow).
constexpr const char* kPassThrough = "{6943F470-15D2-42FA-9787-FDB408394731}";
constexpr const char* kFailing = "{C3002F96-604B-40BF-8700-9422721E7E4A}";
// Each id has to be paired with the library that serves it: this one goes with QXVTSTEN, and
// kAdding with QXVTSTAD. A wrong pairing still loads as a configuration and fails when the job
// runs.
constexpr const char* kEnding = "{5A1F2C7E-3B94-4D0A-9E61-0C72B84F15D3}";
constexpr const char* kSlow = "{BCF65E04-A036-498C-B8B0-F5EC5E9A1D82}";
constexpr const char* kAdding = "{2D0C8B71-5E4A-4C39-9B6F-1A7E3C55D208}";

// Without QXV_BIN_DIR the filters are looked for in the current directory.
std::string BinDir() {
  const char* b = std::getenv("QXV_BIN_DIR");
  return b ? b : ".";
}

// A configuration file of the given filters (library, class id), loaded with the test filters'
// folder as the library folder.
PipelineConfig Chain(const std::vector<std::pair<std::string, std::string>>& filters, const std::string& tag) {
  // The tag becomes part of the file name, so a second chain with the same tag overwrites the
  // first file. That does no harm to the earlier PipelineConfig, which has already been loaded.
  std::string path = ScratchDir() + "/" + tag + "-pipeline.xml";
  std::ofstream f(path);
  f << "<?xml version=\"1.0\"?>\n<Filters>\n";
  for (const auto& [lib, clsid] : filters) f << "  <Filter name=\"" << lib << "\" dll=\"" << lib << ".DLL\" clsid=\"" << clsid << "\"/>\n";
  f << "</Filters>\n";
  // Closing flushes the text to disk; Load opens the file by path and could otherwise find it
  // incomplete.
  f.close();
  PipelineConfig c = PipelineConfig::Load(path);
  // The folder is set after Load, so Load cannot tell whether the libraries exist in it. A wrong
  // library name therefore shows up in the job result and not here.
  c.folder = BinDir();
  return c;
}

PipelineConfig PassThrough(int filters, const std::string& tag) {
  // The parentheses select the vector constructor that repeats one value, so PassThrough(3, tag)
  // gives three entries of the same filter.
  return Chain(std::vector<std::pair<std::string, std::string>>(filters, {"QXVTSTPT", kPassThrough}), tag);
}

JobResult RunJob(const PipelineConfig& c, const std::string& in, const std::string& out, JobSettings s = {}) {
  // A file left by an earlier run would make a failed job look as if it had written output.
  std::filesystem::remove(out);
  return PipelineJob(c, s).Run(in, out);
}

// Compares what the pages look like and not their bytes, so the archive may be laid out
// differently. The unzip test comes first and checks the stored checksums of the entries.
void ExpectSameRendering(const std::string& in, const std::string& out, const std::string& tag) {
  EXPECT_EQ(RunCommand("unzip -tq '" + out + "'"), 0) << out;
  auto a = RenderPages(in, tag + "-in"), b = RenderPages(out, tag + "-out");
  // Two empty results would compare equal, so a renderer that produced nothing has to fail the
  // test here.
  ASSERT_FALSE(a.empty()) << "mutool rendered nothing from " << in;
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i] == b[i]) << tag << ": page " << i + 1 << " renders differently";
}

std::string Items(const std::string& name, std::vector<std::pair<std::string, std::string>> items) {
  std::string path = ScratchDir() + "/" + name;
  std::filesystem::remove(path);
  WriteZip(path, items);
  return path;
}

}  // namespace

TEST(Chain, RealPackagesPassThroughUnchanged) {
  std::vector<std::pair<std::string, std::string>> inputs = {{"gs-sample", GhostscriptXps("chain-sample", SamplePostScript(4))}};
  // A PDF from the machine's documentation, when there is one, made into XPS by Ghostscript.
  std::string doc = "/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz";
  // This input is optional: when the file is absent or the conversion fails, the test goes on with
  // the generated sample alone.
  if (std::filesystem::exists(doc)) {
    std::string pdf = ScratchDir() + "/crc-doc.pdf", xps = ScratchDir() + "/crc-doc.xps";
    if (RunCommand("zcat '" + doc + "' > '" + pdf + "' && gs -q -dSAFER -dFirstPage=1 -dLastPage=2 -sDEVICE=xpswrite -o '" + xps + "' '" + pdf + "'") == 0)
      inputs.push_back({"pdf-doc", xps});
  }
  for (const auto& [tag, in] : inputs) {
    std::string out = ScratchDir() + "/" + tag + "-out.xps";
    std::vector<size_t> progress;
    JobSettings s;
    s.onPage = [&](size_t n) { progress.push_back(n); };
    JobResult r = RunJob(PassThrough(3, tag), in, out, s);
    ASSERT_TRUE(r.ok()) << r.Message(in);
    auto pkg = xpspkg::InputPackage::Open(in);
    EXPECT_EQ(r.pagesWritten, pkg->pageCount());
    // The callback has to run once per page and end on the total, so a four-page input gives four
    // entries with 4 as the last.
    ASSERT_EQ(progress.size(), pkg->pageCount());
    EXPECT_EQ(progress.back(), pkg->pageCount());
    ExpectSameRendering(in, out, tag);
  }
}

TEST(Chain, KeepsFontsImagesResourceDictionaryAndTickets) {
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  ASSERT_TRUE(std::filesystem::exists(font)) << "fonts-dejavu-core is in scripts/packages.txt";
  std::string fontBytes = ReadFile(font);
  const std::string fontName = "Documents/1/Resources/0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9.odttf";
  std::vector<uint8_t> obf(fontBytes.begin(), fontBytes.end());
  // The buffer is changed in place, with the key taken from the GUID in the part name. The name
  // used here must therefore be the one under which the font is stored, or the renderer could not
  // restore it.
  ASSERT_TRUE(xpspkg::ObfuscateFont("/" + fontName, obf.data(), obf.size()));

  auto items = SmallPackageItems(2, true);
  for (auto& [name, data] : items) {
    if (name == "[Content_Types].xml") {
      data.insert(data.find("</Types>"),
                  "<Default Extension=\"odttf\" ContentType=\"application/vnd.ms-package.obfuscated-opentype\"/>"
                  "<Default Extension=\"dict\" ContentType=\"application/vnd.ms-package.xps-resourcedictionary+xml\"/>");
    } else if (name == "Documents/1/Pages/2.fpage") {
      // The insertion goes after the first '>' in the markup, so the page must start with its
      // FixedPage tag and have no XML declaration before it.
      data.insert(data.find(">") + 1,
                  "<FixedPage.Resources><ResourceDictionary Source=\"../Resources/brushes.dict\"/></FixedPage.Resources>"
                  "<Path Fill=\"{StaticResource Teal}\" Data=\"M 500,500 L 700,500 L 700,700 Z\"/>"
                  "<Glyphs FontUri=\"../Resources/0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9.odttf\" FontRenderingEmSize=\"40\" "
                  "OriginX=\"96\" OriginY=\"900\" UnicodeString=\"Obfuscated font text\" Fill=\"#FF000000\"/>");
    } else if (name == "Documents/1/Pages/_rels/2.fpage.rels") {
      // One target is relative and the other absolute, so both forms of reference go through the
      // chain; the check on the output expects both as full part names.
      data.insert(data.find("</Relationships>"),
                  "<Relationship Id=\"R7\" Type=\"http://schemas.microsoft.com/xps/2005/06/required-resource\" Target=\"../Resources/brushes.dict\"/>"
                  "<Relationship Id=\"R8\" Type=\"http://schemas.microsoft.com/xps/2005/06/required-resource\" Target=\"/" + fontName + "\"/>");
    }
  }
  // Archive entries have no leading slash while part names do, which is why "/" is put before
  // fontName wherever the package is asked about it.
  items.push_back({fontName, std::string(obf.begin(), obf.end())});
  items.push_back({"Documents/1/Resources/brushes.dict",
                   "<ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\" xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\">"
                   "<SolidColorBrush x:Key=\"Teal\" Color=\"#FF008080\"/></ResourceDictionary>"});
  std::string in = Items("handmade.xps", items);
  std::string out = ScratchDir() + "/handmade-out.xps";
  JobResult r = RunJob(PassThrough(2, "handmade"), in, out);
  ASSERT_TRUE(r.ok()) << r.Message(in);

  auto pkg = xpspkg::InputPackage::Open(out);
  EXPECT_EQ(pkg->PrintTicketOf("/Documents/1/Pages/1.fpage").value_or(""), "/Documents/1/Metadata/Page1_PT.xml");
  EXPECT_EQ(pkg->ContentType("/Documents/1/Metadata/Page1_PT.xml"), xpspkg::ctype::kPrintTicket);
  EXPECT_EQ(pkg->ContentType("/" + fontName), xpspkg::ctype::kObfuscatedFont);
  auto stored = pkg->ReadPart("/" + fontName);
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), obf.begin(), obf.end())) << "the font is written obfuscated with its own key";
  // A set is used because the order of the relationships is not part of what the test promises.
  std::set<std::string> targets;
  for (const auto& rel : pkg->Relationships("/Documents/1/Pages/2.fpage")) targets.insert(rel.target);
  // Page 2 has no ticket of its own, so these three resources are its complete list of targets.
  EXPECT_EQ(targets, (std::set<std::string>{"/Documents/1/Resources/check.png", "/Documents/1/Resources/brushes.dict", "/" + fontName}));
  EXPECT_EQ(pkg->ContentType("/Documents/1/Resources/brushes.dict"), xpspkg::ctype::kResourceDictionary);

  ExpectSameRendering(in, out, "handmade");
  std::string dir = ScratchDir() + "/xpstopng";
  std::filesystem::create_directories(dir);
  EXPECT_EQ(RunCommand("xpstopng '" + out + "' '" + dir + "/page'"), 0) << "xpstopng opens the output";
}

TEST(Chain, PagesAFilterAddsAreWrittenWithTheirResourcesAndTickets) {
  // The adding filter follows each page with a byte copy and an empty landscape copy that has a
  // new ticket.
  std::string in = Items("adding.xps", SmallPackageItems(2, true));
  std::string out = ScratchDir() + "/adding-out.xps";
  JobResult r = RunJob(Chain({{"QXVTSTPT", kPassThrough}, {"QXVTSTAD", kAdding}, {"QXVTSTPT", kPassThrough}}, "adding"), in, out);
  ASSERT_TRUE(r.ok()) << r.Message(in);
  // Each of the two input pages becomes three: itself, the byte copy and the empty landscape page.
  EXPECT_EQ(r.pagesWritten, 6u);
  EXPECT_EQ(RunCommand("unzip -tq '" + out + "'"), 0);

  auto source = xpspkg::InputPackage::Open(in);
  auto pkg = xpspkg::InputPackage::Open(out);
  ASSERT_EQ(pkg->documents().size(), 1u);
  const auto& pages = pkg->documents()[0].pages;
  ASSERT_EQ(pages.size(), 6u);
  // The three pages of a group follow each other, so input page k is found at 3k, its copy at 3k +
  // 1 and the landscape page at 3k + 2. For k = 1 these are 3, 4 and 5.
  for (int k = 0; k < 2; ++k) {
    const std::string original = source->documents()[0].pages[k].name;
    const std::string& copy = pages[3 * k + 1].name;
    const std::string& turned = pages[3 * k + 2].name;
    EXPECT_EQ(pages[3 * k].name, original);
    EXPECT_EQ(pkg->ReadPart(copy), source->ReadPart(original)) << "the byte copy keeps every byte";
    EXPECT_EQ(copy.substr(0, copy.rfind('/')), original.substr(0, original.rfind('/'))) << "beside its source";
    std::set<std::string> copyTargets, originalResources;
    for (const auto& rel : pkg->Relationships(copy)) copyTargets.insert(rel.target);
    // The ticket of the original is left out of the expected set, so a copy that carried over the
    // first page's ticket relationship would fail the comparison.
    for (const auto& rel : source->Relationships(original))
      if (rel.type == xpspkg::rel::kRequiredResource) originalResources.insert(rel.target);
    EXPECT_EQ(copyTargets, originalResources) << "and its resources, shared";
    auto markup = pkg->ReadPart(turned);
    std::string text(markup.begin(), markup.end());
    // Width and height are exchanged against a page 816 wide and 1056 high, and the closing tag
    // follows at once, which shows that the page is empty.
    EXPECT_NE(text.find("Height=\"816\" Width=\"1056\"></FixedPage>"), std::string::npos) << text;
    auto ticket = pkg->PrintTicketOf(turned);
    ASSERT_TRUE(ticket) << turned;
    EXPECT_EQ(pkg->ContentType(*ticket), xpspkg::ctype::kPrintTicket);
    // Only the first page of the input has a ticket; the copy's is a new one either way.
    auto originalTicket = pkg->PrintTicketOf(original);
    EXPECT_EQ(originalTicket.has_value(), k == 0) << original;
    if (originalTicket) {
      EXPECT_NE(*ticket, *originalTicket) << "a ticket of its own";
    }
  }

  auto a = RenderPages(in, "adding-in"), b = RenderPages(out, "adding-out");
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 6u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_TRUE(b[3 * k] == a[k] && b[3 * k + 1] == a[k]) << "page " << k + 1 << " and its copy render as the input";
    EXPECT_FALSE(b[3 * k + 2] == a[k]) << "the empty copy has no content";
  }
  std::string dir = ScratchDir() + "/adding-png";
  std::filesystem::create_directories(dir);
  EXPECT_EQ(RunCommand("xpstopng '" + out + "' '" + dir + "/page'"), 0) << "xpstopng opens the output";
}

// Each case damages one thing in a good package and expects the job to name the part at fault,
// give a matching reason and leave no output file.
TEST(Chain, DamagedPackagesEndWithAClearErrorAndNoOutput) {
  auto good = SmallPackageItems(2, true);
  // Works on a copy, so the cases do not add up their damage.
  auto without = [&](const std::string& name) {
    auto v = good;
    std::erase_if(v, [&](auto& i) { return i.first == name; });
    return v;
  };
  auto badType = good;
  // Relies on the content types being the first item of the package; 9 is the length of
  // "image/png".
  badType[0].second.replace(badType[0].second.find("image/png"), 9, "text/plain");
  auto dotdot = good;
  dotdot.push_back({"../outside.png", "x"});
  std::string truncated = ScratchDir() + "/chain-truncated.xps";
  {
    // A zip archive keeps its directory at the end, so the first half of the file has lost it and
    // cannot be listed.
    std::string whole = ReadFile(Items("chain-whole.xps", good));
    std::ofstream(truncated, std::ios::binary) << whole.substr(0, whole.size() / 2);
  }
  // The expected part is empty for the truncated archive, where no single part is to blame. The
  // dot-dot entry is expected exactly as stored, without a leading slash, because it never became
  // a valid part name.
  struct Case {
    const char* label;
    std::string path;
    const char* part;
    const char* reason;
  } cases[] = {
      {"truncated", truncated, "", "truncated"},
      {"missing page", Items("chain-missing.xps", without("Documents/1/Pages/2.fpage")), "/Documents/1/Pages/2.fpage", "missing"},
      {"missing resource", Items("chain-nores.xps", without("Documents/1/Resources/check.png")), "/Documents/1/Resources/check.png", "missing"},
      {"bad content type", Items("chain-badtype.xps", badType), "/Documents/1/Resources/check.png", "bad content type"},
      {"dot-dot name", Items("chain-dotdot.xps", dotdot), "../outside.png", "unsafe part name"},
  };
  for (const auto& c : cases) {
    std::string out = ScratchDir() + "/damaged-out.xps";
    JobResult r = RunJob(PassThrough(2, "damaged"), c.path, out);
    EXPECT_FALSE(r.ok()) << c.label;
    EXPECT_EQ(r.part, c.part) << c.label;
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.label << ": " << r.reason;
    // The message has to name the input file too, so that a user can tell which package failed.
    EXPECT_NE(r.Message(c.path).find(c.path), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out)) << c.label;
  }
}

namespace {

// A page whose markup is `total` bytes: a FixedPage with a comment of mostly blank lines, each
// with a few digits that differ, so it is stored at a ratio of about 1:60, within the bound.
std::function<bool(std::string&)> LongPage(uint64_t total) {
  const std::string head = "<FixedPage Width=\"816\" Height=\"1056\" xmlns=\"http://schemas.microsoft.com/xps/2005/06\"><!--";
  const std::string tail = "--></FixedPage>";
  // The state is held through shared pointers because std::function may copy the lambda and its
  // copies must continue the same page. The total must be at least as long as head and tail
  // together, or this unsigned subtraction wraps.
  auto left = std::make_shared<uint64_t>(total - head.size() - tail.size());
  auto first = std::make_shared<bool>(true);
  auto line = std::make_shared<uint64_t>(0);
  return [=](std::string& block) {
    if (*first) {
      block = head;
      *first = false;
    }
    // Lines are added until the block reaches 1 MiB, about 2048 of them. After the first call
    // nothing resets the block, so the caller has to hand it in empty.
    while (block.size() < (1u << 20) && *left > 0) {
      std::string l = std::to_string((*line)++ * 2654435761u % 1000003u);
      // Pads the number to 512 bytes, or to what is left for the last line, so the page reaches
      // exactly the requested total. The final character is then replaced by the line end.
      l.resize(std::min<uint64_t>(512, *left), ' ');
      l.back() = '\n';
      *left -= l.size();
      block += l;
    }
    // True asks for another call. The tail is added once nothing is left, and false ends the
    // entry.
    if (*left > 0) return true;
    block += tail;
    return false;
  };
}

}  // namespace

// A page only passed on is streamed from the input archive to the output, so one far larger than
// the bound for a held part goes through without being held; a page that inflates like a
// compression bomb fails the job with the page's name and the reason, and no output is left.
TEST(Chain, LargePagesAreStreamedAndCompressionBombsFailTheJob) {
  const std::string page = "Documents/1/Pages/2.fpage";
  auto items = SmallPackageItems(2, true);
  std::erase_if(items, [&](auto& i) { return i.first == page; });

  // With a bound of 256 MiB the page is 272 MiB, so it cannot pass if any stage tries to hold it
  // whole.
  const uint64_t large = xpspkg::kMaxHeldPartSize + (uint64_t(16) << 20);
  std::string in = ScratchDir() + "/large-in.xps", out = ScratchDir() + "/large-out.xps";
  std::filesystem::remove(in);
  WriteZip(in, items, {{page, LongPage(large)}});
  JobResult r = RunJob(PassThrough(2, "large"), in, out);
  ASSERT_TRUE(r.ok()) << r.Message(in);
  EXPECT_EQ(r.pagesWritten, 2u);
#ifndef QXV_SANITIZE  // the sanitizer's quarantine keeps freed blocks resident
  // Linux reports the peak in KiB, hence the factor of 1024. It is the peak of the whole process
  // so far, so earlier tests in the same run count as well, and it is read before the comparison
  // below allocates its buffers.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(uint64_t(usage.ru_maxrss) * 1024, xpspkg::kMaxHeldPartSize) << "the large page was held in memory";
#endif
  auto source = xpspkg::InputPackage::Open(in), written = xpspkg::InputPackage::Open(out);
  EXPECT_EQ(written->PartSize("/" + page), large);
  auto a = source->OpenPart("/" + page), b = written->OpenPart("/" + page);
  std::vector<uint8_t> x(1 << 20), y(1 << 20);
  uint64_t same = 0;
  for (;;) {
    // Both parts are read in steps of 1 MiB, so the test itself does not hold the page either. The
    // comparison needs equal read sizes from both sides, and a read of 0 is the end.
    size_t n = a->Read(x.data(), x.size()), m = b->Read(y.data(), y.size());
    ASSERT_EQ(n, m);
    if (n == 0) break;
    ASSERT_TRUE(std::equal(x.begin(), x.begin() + n, y.begin())) << "at " << same;
    same += n;
  }
  EXPECT_EQ(same, large);
  // ReadPart returns the whole part in one buffer, so it must refuse what OpenPart could stream.
  EXPECT_THROW(written->ReadPart("/" + page), xpspkg::PackageError) << "too large to hold";
  std::filesystem::remove(in);
  std::filesystem::remove(out);

  // 64 MiB of blanks stored in about 64 KiB.
  std::string bomb = ScratchDir() + "/bomb-in.xps";
  std::filesystem::remove(bomb);
  // The count is shared between copies of the generator; 64 calls of 1 MiB each use it up, and the
  // last one returns false.
  auto blanks = std::make_shared<uint64_t>(uint64_t(64) << 20);
  WriteZip(bomb, items, {{page, [blanks](std::string& block) {
                            block.assign(1 << 20, ' ');
                            *blanks -= block.size();
                            return *blanks > 0;
                          }}});
  r = RunJob(PassThrough(2, "bomb"), bomb, out);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.part, "/" + page);
  EXPECT_NE(r.reason.find("compression ratio above"), std::string::npos) << r.reason;
  EXPECT_FALSE(std::filesystem::exists(out));
}

// A part a filter writes is held until it is sent; past the bound the write fails and the job
// learns the part's name and the reason.
TEST(HostParts, AWrittenPartAboveTheHeldBoundFailsWithItsName) {
  auto job = std::make_shared<xpshost::JobState>();
  IUnknown* part = nullptr;
  IPrintWriteStream* stream = nullptr;
  ASSERT_EQ(xpshost::MakeEmptyPart(u"/Documents/1/Pages/9.fpage", IID_IFixedPage, reinterpret_cast<void**>(&part), &stream, job),
            S_OK);
  std::vector<uint8_t> block(1 << 20, ' ');
  ULONG written = 0;
  HRESULT hr = S_OK;
  uint64_t total = 0;
  // The second condition ends the loop if the bound is not enforced, so the test would fail
  // instead of filling memory.
  while (SUCCEEDED(hr) && total <= xpspkg::kMaxHeldPartSize) {
    hr = stream->WriteBytes(block.data(), ULONG(block.size()), &written);
    if (SUCCEEDED(hr)) total += written;
  }
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
  // With writes of 1 MiB, 256 succeed and the next one is refused as a whole, which leaves the
  // total exactly on the bound.
  EXPECT_EQ(total, xpspkg::kMaxHeldPartSize) << "everything up to the bound is taken";
  // Fail is given the code alone, so the part name and reason checked below must have been
  // recorded by the write that failed.
  job->Fail(hr);
  EXPECT_EQ(job->part(), "/Documents/1/Pages/9.fpage");
  EXPECT_NE(job->reason().find("above the bound of 256 MiB for a part held in memory"), std::string::npos) << job->reason();
  stream->Close();
  stream->Release();
  part->Release();
}

// The queue between two filters holds at most its parts and at most its bytes of what filters
// wrote; a part heavier than the whole bound passes alone, and parts the input holds weigh nothing.
TEST(HostParts, TheQueueBetweenFiltersIsBoundedByPartsAndByBytes) {
  auto job = std::make_shared<xpshost::JobState>();
  // A page written by a filter, of `mib` MiB of markup.
  auto page = [&](int n, size_t mib) {
    IUnknown* part = nullptr;
    IPrintWriteStream* stream = nullptr;
    // The page number is turned into a single digit, so n has to stay between 0 and 9.
    std::u16string uri = u"/Documents/1/Pages/" + std::u16string(1, char16_t(u'0' + n)) + u".fpage";
    EXPECT_EQ(xpshost::MakeEmptyPart(uri.c_str(), IID_IFixedPage, reinterpret_cast<void**>(&part), &stream, job), S_OK);
    std::vector<uint8_t> block(mib << 20, ' ');
    ULONG written = 0;
    // A size of 0 makes a page without any written bytes, which lets the first case reach the
    // limit on parts without touching the one on bytes.
    if (!block.empty()) {
      EXPECT_EQ(stream->WriteBytes(block.data(), ULONG(block.size()), &written), S_OK);
    }
    stream->Close();
    stream->Release();
    // The ComRef takes over the reference that MakeEmptyPart returned, so there is no Release for
    // the part here.
    return ComRef<IUnknown>(part, false);
  };
  struct Case {
    const char* what;
    std::vector<size_t> mib;  // the pages sent, in order
    size_t admitted;          // how many are in the queue before the reader takes one
  };
  // The byte bound is 16 MiB and is inclusive. Two 6 MiB pages make 12 and a third would make 18,
  // so it waits; 15 + 1 is exactly 16 and goes in, while one more would make 17. The 20 MiB page
  // enters because the queue is empty, and then keeps the 1 MiB page out.
  const Case cases[] = {
      {"small parts: the count bounds", {0, 0, 0, 0, 0}, 4},
      {"6 MiB parts: two fill 16 MiB", {6, 6, 6}, 2},
      {"a 20 MiB part passes alone into the empty queue", {20, 1}, 1},
      {"1 MiB after 15 MiB fits, the next does not", {15, 1, 1}, 2},
  };
  for (const Case& c : cases) {
    xpshost::QueueHandle q = xpshost::NewPartQueue(4, uint64_t(16) << 20, job);
    ComRef<IXpsDocumentConsumer> writer(q.writer, false);
    ComRef<IXpsDocumentProvider> reader(q.reader, false);
    std::vector<ComRef<IUnknown>> pages;
    for (size_t i = 0; i < c.mib.size(); ++i) pages.push_back(page(int(i + 1), c.mib[i]));
    std::atomic<size_t> sent{0};
    // Sending needs its own thread, since SendFixedPage blocks while the queue is full and the
    // reader runs on the test's thread.
    std::thread sender([&] {
      for (auto& p : pages) {
        ComRef<IFixedPage> fp;
        ASSERT_EQ(p->QueryInterface(IID_IFixedPage, fp.OutVoid()), S_OK);
        if (FAILED(writer->SendFixedPage(fp.Get()))) return;
        // Counted after the call returns, so a page that is still waiting for room is not
        // included.
        ++sent;
      }
      // Tells the reader that no more parts follow; it then gets S_OK with a null part, which ends
      // the loop below.
      writer->CloseSender();
    });
    // Gives the sender time to fill the queue and block. Nothing is read during the wait, so the
    // count stays where the bound stopped it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(sent.load(), c.admitted) << c.what;
    size_t taken = 0;
    for (;;) {
      IUnknown* got = nullptr;
      ASSERT_EQ(reader->GetXpsPart(&got), S_OK) << c.what;
      if (!got) break;
      got->Release();
      ++taken;
    }
    // The thread uses the pages, the counter and the writer by reference, so it has to end before
    // this round's locals go.
    sender.join();
    EXPECT_EQ(taken, c.mib.size()) << c.what << ": every part comes through";
  }
}

TEST(Chain, AFailingFilterStopsTheJobWithItsResult) {
  std::string in = GhostscriptXps("chain-fail", SamplePostScript(5));
  std::string out = ScratchDir() + "/fail-out.xps";
  // The failing filter stands between two others, so the failure has to reach the one before it
  // and the one after it for the job to end.
  auto config = Chain({{"QXVTSTPT", kPassThrough}, {"QXVTSTFL", kFailing}, {"QXVTSTPT", kPassThrough}}, "fail");
  JobResult r = RunJob(config, in, out);
  EXPECT_EQ(r.hr, E_FAIL);
  EXPECT_EQ(r.filter, "QXVTSTFL");
  EXPECT_FALSE(r.endedByFilter);
  // The filter's reason, with the page its part loop was handling.
  EXPECT_EQ(r.part, "/Documents/1/Pages/2.fpage");
  EXPECT_EQ(r.reason, "the test filter refuses its second page");
  // The name passed to Message is just the label at the front of the text, so a short one keeps
  // the expected string independent of the scratch folder.
  EXPECT_EQ(r.Message("in.xps"), "in.xps: part /Documents/1/Pages/2.fpage: the test filter refuses its second page "
                                 "(reported by filter QXVTSTFL) [0x80004005]");
  EXPECT_FALSE(std::filesystem::exists(out));
}

// A filter that ends the job on purpose (its work done) ends it without output and without a
// failure: the job says what the filter did.
TEST(Chain, AFilterMayEndTheJobOnPurpose) {
  std::string in = GhostscriptXps("chain-end", SamplePostScript(3));
  std::string out = ScratchDir() + "/end-out.xps";
  auto config = Chain({{"QXVTSTPT", kPassThrough}, {"QXVTSTEN", kEnding}, {"QXVTSTPT", kPassThrough}}, "end");
  JobResult r = RunJob(config, in, out);
  // The code is the same as for a cancelled job; endedByFilter is what tells the two apart and
  // makes the message leave out the code.
  EXPECT_EQ(r.hr, XPS_E_PRINT_CANCELLED);
  EXPECT_TRUE(r.endedByFilter);
  EXPECT_EQ(r.reason, "the test filter kept the first page");
  EXPECT_EQ(r.Message("in.xps"), "in.xps: the test filter kept the first page (filter QXVTSTEN)");
  EXPECT_FALSE(std::filesystem::exists(out));
}

// Failures that come with a code only still say something in words.
TEST(JobMessages, EveryFailureSaysWhatIsWrong) {
  // No reason is set in these results, so the wording has to come from the code, or from a general
  // phrase for an unknown one. Empty part and filter names drop their piece of the sentence.
  struct Case {
    HRESULT hr;
    const char* part;
    const char* filter;
    const char* message;
  } cases[] = {
      {E_FAIL, "/Documents/1/Pages/1.fpage", "layout",
       "a.xps: part /Documents/1/Pages/1.fpage: the filter could not process it (reported by filter layout) [0x80004005]"},
      {E_OUTOFMEMORY, "", "colour", "a.xps: out of memory (reported by filter colour) [0x8007000E]"},
      {static_cast<HRESULT>(0xC00CE501), "/P.fpage", "", "a.xps: part /P.fpage: the markup is not well-formed [0xC00CE501]"},
      {XPS_E_PRINT_CANCELLED, "", "", "a.xps: the job was cancelled [0x8007003F]"},
      {static_cast<HRESULT>(0x80001234), "", "", "a.xps: the job failed [0x80001234]"},
  };
  for (const auto& c : cases) {
    JobResult r;
    r.hr = c.hr;
    r.part = c.part;
    r.filter = c.filter;
    EXPECT_EQ(r.Message("a.xps"), c.message);
  }
}

TEST(Chain, CancellationTravelsThroughTheChain) {
  std::string in = GhostscriptXps("chain-cancel", SamplePostScript(30));
  std::string out = ScratchDir() + "/cancel-out.xps";
  auto config = Chain({{"QXVTSTPT", kPassThrough}, {"QXVTSTSL", kSlow}, {"QXVTSTPT", kPassThrough}}, "cancel");
  JobSettings s;
  // The callback is stored in the settings before the job exists, so it reaches the job through
  // this pointer, which is set before Run. It is atomic because the callback may run on another
  // thread.
  std::atomic<PipelineJob*> running{nullptr};
  s.onPage = [&](size_t n) {
    if (n == 2) running.load()->Cancel();
  };
  std::filesystem::remove(out);
  PipelineJob job(config, s);
  running = &job;
  JobResult r = job.Run(in, out);
  EXPECT_EQ(r.hr, XPS_E_PRINT_CANCELLED);
  // The slow filter holds the later pages back, so the cancel on page 2 arrives while much of the
  // 30-page input is still to come.
  EXPECT_LT(r.pagesWritten, 30u);
  EXPECT_FALSE(std::filesystem::exists(out));
}

// The jobs share one configuration but differ in input and page count, so parts or counts that
// crossed from one to the other would show up in the results.
TEST(Chain, TwoJobsInOneProcessAtOnce) {
  std::string a = GhostscriptXps("chain-two-a", SamplePostScript(6));
  std::string b = Items("chain-two-b.xps", SmallPackageItems(3, true));
  std::string outA = ScratchDir() + "/two-a-out.xps", outB = ScratchDir() + "/two-b-out.xps";
  auto config = Chain({{"QXVTSTPT", kPassThrough}, {"QXVTSTSL", kSlow}}, "two");
  JobResult ra, rb;
  std::thread ta([&] { ra = RunJob(config, a, outA); });
  std::thread tb([&] { rb = RunJob(config, b, outB); });
  // Both results are written by the threads, so they may be read only after the joins.
  ta.join();
  tb.join();
  ASSERT_TRUE(ra.ok()) << ra.Message(a);
  ASSERT_TRUE(rb.ok()) << rb.Message(b);
  EXPECT_EQ(ra.pagesWritten, 6u);
  EXPECT_EQ(rb.pagesWritten, 3u);
  ExpectSameRendering(a, outA, "two-a");
  ExpectSameRendering(b, outB, "two-b");
}

TEST(PipelineConfig, RefusesUnsafeOrIncompleteEntries) {
  struct Case {
    const char* label;
    const char* body;
  } cases[] = {
      {"folder in dll", "<Filters><Filter dll=\"../lib/QXVTSTPT.DLL\" clsid=\"{6943F470-15D2-42FA-9787-FDB408394731}\"/></Filters>"},
      {"absolute dll", "<Filters><Filter dll=\"/tmp/evil.so\" clsid=\"{6943F470-15D2-42FA-9787-FDB408394731}\"/></Filters>"},
      {"backslash dll", "<Filters><Filter dll=\"..\\evil.dll\" clsid=\"{6943F470-15D2-42FA-9787-FDB408394731}\"/></Filters>"},
      {"no clsid", "<Filters><Filter dll=\"QXVTSTPT.DLL\"/></Filters>"},
      {"bad clsid", "<Filters><Filter dll=\"QXVTSTPT.DLL\" clsid=\"not-a-guid\"/></Filters>"},
      {"no filters", "<Filters/>"},
      {"wrong root", "<Pipeline/>"},
      {"not xml", "<Filters>"},
  };
  // The same file is rewritten for each case. The temporary stream closes at the end of its
  // statement, so Load sees the complete text.
  for (const auto& c : cases) {
    std::string path = ScratchDir() + "/bad-config.xml";
    std::ofstream(path) << c.body;
    EXPECT_THROW(PipelineConfig::Load(path), xpshost::ConfigError) << c.label;
  }
  // A library the folder does not hold, or a class id it does not serve, fails the job cleanly.
  auto missing = Chain({{"QXVNOSUCH", kPassThrough}}, "missing");
  JobResult r = RunJob(missing, Items("cfg.xps", SmallPackageItems(1, false)), ScratchDir() + "/cfg-out.xps");
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.reason.find("QXVNOSUCH"), std::string::npos) << r.reason;
  // The library exists here but does not serve this class id, so the failure comes from asking it
  // for the class and carries that call's own code.
  auto wrongClass = Chain({{"QXVTSTPT", kFailing}}, "wrongclass");
  r = RunJob(wrongClass, Items("cfg.xps", SmallPackageItems(1, false)), ScratchDir() + "/cfg-out.xps");
  EXPECT_EQ(r.hr, CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_FALSE(std::filesystem::exists(ScratchDir() + "/cfg-out.xps"));
}
