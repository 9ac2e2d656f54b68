#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "parts.h"
#include "readahead.h"
#include "testpackages.h"
#include "xpspackage.h"
#include "xpspipeline.h"

using namespace xpstest;
using xpshost::ReadAhead;
using xpshost::ReadAheadPart;

namespace {

std::shared_ptr<const xpspkg::InputPackage> Open(const std::string& path) { return xpspkg::InputPackage::Open(path); }

std::vector<std::string> PageNames(const xpspkg::InputPackage& pkg) {
  std::vector<std::string> names;
  for (const auto& d : pkg.documents())
    for (const auto& p : d.pages) names.push_back(p.name);
  return names;
}

std::string Text(const xpspkg::Bytes& b) { return std::string(b.begin(), b.end()); }

// Everything a stream gives, read in small blocks.
std::string ReadStream(IPrintReadStream* s) {
  std::string out;
  char buf[777];
  for (;;) {
    ULONG n = 0;
    BOOL end = FALSE;
    if (FAILED(s->ReadBytes(buf, sizeof buf, &n, &end))) return "<failed>";
    out.append(buf, n);
    if (end || n == 0) return out;
  }
}

// A two-page package whose second page is damaged: the archive declares fewer bytes than the
// item holds, so its inflated bytes do not match the stored CRC.
std::string DamagedSecondPage(const std::string& name) {
  std::string path = ScratchDir() + "/" + name;
  std::filesystem::remove(path);
  WriteWithCrcMismatch(path, 2, "Documents/1/Pages/2.fpage");
  return path;
}

}  // namespace

// The bytes read ahead are the stored bytes of each page of a real package, in any order of
// taking, and the same as reading the archive.
TEST(ReadAhead, GivesEachPartsStoredBytes) {
  auto pkg = Open(GhostscriptXps("readahead-sample", SamplePostScript(5)));
  auto names = PageNames(*pkg);
  ASSERT_EQ(names.size(), 5u);
  ReadAhead ahead(pkg, ReadAhead::kDefaultParts, ReadAhead::kDefaultBytes, ReadAhead::kDefaultPartBytes);
  std::vector<std::unique_ptr<ReadAheadPart>> parts;
  for (const auto& n : names) {
    parts.push_back(ahead.Request(n));
    ASSERT_TRUE(parts.back()) << n;
  }
  for (size_t i : {3u, 0u, 4u, 1u, 2u}) {
    auto bytes = parts[i]->Take();
    ASSERT_TRUE(bytes) << names[i];
    EXPECT_EQ(Text(*bytes), Text(pkg->ReadPart(names[i]))) << names[i];
    EXPECT_FALSE(parts[i]->Take()) << "a part is taken once";
  }
  EXPECT_FALSE(ahead.Request("/Documents/1/Pages/99.fpage")) << "no such part";
}

// At most the bound is held: by count, by bytes, and never a part above the single-part size.
// Taking or dropping a part makes room again.
TEST(ReadAhead, HoldsNoMoreThanItsBound) {
  auto pkg = Open(GhostscriptXps("readahead-bound", SamplePostScript(4)));
  auto names = PageNames(*pkg);
  uint64_t largest = 0, total = 0;
  for (const auto& n : names) {
    largest = std::max(largest, pkg->PartSize(n));
    total += pkg->PartSize(n);
  }
  ASSERT_GT(largest, 1000u);
  {
    ReadAhead byCount(pkg, 2, total, largest);
    auto a = byCount.Request(names[0]), b = byCount.Request(names[1]);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(byCount.Request(names[2])) << "a third part over a bound of two";
    ASSERT_TRUE(a->Take());
    auto c = byCount.Request(names[2]);
    EXPECT_TRUE(c) << "taking the first made room";
    b.reset();
    auto d = byCount.Request(names[3]);
    ASSERT_TRUE(d) << "dropping the second made room";
    EXPECT_EQ(Text(*d->Take()), Text(pkg->ReadPart(names[3])));
  }
  {
    ReadAhead byBytes(pkg, 8, pkg->PartSize(names[0]) + pkg->PartSize(names[1]) - 1, largest);
    auto a = byBytes.Request(names[0]);
    ASSERT_TRUE(a);
    EXPECT_FALSE(byBytes.Request(names[1])) << "the two would pass the byte bound";
  }
  {
    ReadAhead bySize(pkg, 8, total, largest - 1);
    for (const auto& n : names) {
      if (pkg->PartSize(n) != largest) continue;
      EXPECT_FALSE(bySize.Request(n)) << n << " is above the single-part size";
    }
  }
}

// A damaged part is not read ahead: Take gives null and the reader meets the failure in the
// archive. Parts dropped or left pending when the read-ahead stops never block anyone.
TEST(ReadAhead, DamagedPartsAndStoppingLeaveTheReaderToTheArchive) {
  auto pkg = Open(DamagedSecondPage("readahead-damaged.xps"));
  auto names = PageNames(*pkg);
  ASSERT_EQ(names.size(), 2u);
  std::unique_ptr<ReadAheadPart> kept;
  {
    ReadAhead ahead(pkg, 8, uint64_t(1) << 30, uint64_t(1) << 30);
    auto good = ahead.Request(names[0]), bad = ahead.Request(names[1]);
    ASSERT_TRUE(good && bad);
    EXPECT_FALSE(bad->Take()) << "a part whose CRC fails is given up";
    try {
      pkg->ReadPart(names[1]);
      ADD_FAILURE() << "the damaged page reads";
    } catch (const xpspkg::PackageError& e) {
      EXPECT_EQ(e.reason(), "CRC check failed");
    }
    ASSERT_TRUE(good->Take());
    for (int i = 0; i < 4; ++i) ahead.Request(names[0]);  // dropped at once
    kept = ahead.Request(names[0]);
    ASSERT_TRUE(kept);
  }
  // Stopped before or after it was read: either the bytes or null, never a wait.
  auto bytes = kept->Take();
  if (bytes) {
    EXPECT_EQ(Text(*bytes), Text(pkg->ReadPart(names[0])));
  }
}

// A page's stream gives the bytes read ahead for it while the page is the input's; once a filter
// wrote the page, its stream gives what was written and the read-ahead is let go.
TEST(ReadAhead, APageStreamReadsWhatThePageHolds) {
  auto pkg = Open(GhostscriptXps("readahead-stream", SamplePostScript(2)));
  auto names = PageNames(*pkg);
  ReadAhead ahead(pkg, 8, ReadAhead::kDefaultBytes, ReadAhead::kDefaultPartBytes);
  for (bool written : {false, true}) {
    ComRef<IFixedPage> page(xpshost::NewPagePart(names[0], pkg), false);
    ComRef<xpshost::IQxvHostPart> h;
    ASSERT_TRUE(xpshost::HostPart(page.Get(), h));
    h->Core().SetReadAhead(ahead.Request(names[0]));
    const std::string mine = "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"10\" Height=\"10\"/>";
    if (written) h->Core().SetContent(std::make_shared<const xpspkg::Bytes>(mine.begin(), mine.end()));
    for (int pass = 0; pass < 2; ++pass) {  // the second stream reads the archive or the written bytes
      ComRef<IPrintReadStream> s;
      ASSERT_EQ(page->GetStream(s.Out()), S_OK);
      EXPECT_EQ(ReadStream(s.Get()), written ? mine : Text(pkg->ReadPart(names[0]))) << "written " << written << " pass " << pass;
    }
  }
  // Both read-aheads were let go: the whole bound is free again.
  std::vector<std::unique_ptr<ReadAheadPart>> all;
  for (size_t i = 0; i < ReadAhead::kDefaultParts; ++i) all.push_back(ahead.Request(names[1]));
  for (auto& p : all) EXPECT_TRUE(p);
}

// Through a chain whose middle filter reads every page (it copies each), a damaged page still
// fails the job with the page's name and the CRC failure, and leaves no output.
TEST(ReadAhead, ADamagedPageStillFailsTheJob) {
  std::string in = DamagedSecondPage("readahead-chain.xps");
  std::string bin = std::getenv("QXV_BIN_DIR") ? std::getenv("QXV_BIN_DIR") : ".";
  struct Chain {
    const char* label;
    std::vector<std::string> filters;
  } chains[] = {
      {"passed on", {"{6943F470-15D2-42FA-9787-FDB408394731}"}},
      {"read by a filter", {"{6943F470-15D2-42FA-9787-FDB408394731}", "{2D0C8B71-5E4A-4C39-9B6F-1A7E3C55D208}"}},
  };
  for (const auto& c : chains) {
    std::string cfg = ScratchDir() + "/readahead-chain.xml";
    {
      std::ofstream f(cfg);
      f << "<?xml version=\"1.0\"?>\n<Filters>\n";
      for (const auto& clsid : c.filters) {
        std::string lib = clsid[1] == '6' ? "QXVTSTPT" : "QXVTSTAD";
        f << "  <Filter name=\"" << lib << "\" dll=\"" << lib << ".DLL\" clsid=\"" << clsid << "\"/>\n";
      }
      f << "</Filters>\n";
    }
    xpshost::PipelineConfig config = xpshost::PipelineConfig::Load(cfg);
    config.folder = bin;
    std::string out = ScratchDir() + "/readahead-chain-out.xps";
    std::filesystem::remove(out);
    xpshost::JobResult r = xpshost::PipelineJob(config, {}).Run(in, out);
    EXPECT_FALSE(r.ok()) << c.label;
    EXPECT_EQ(r.part, "/Documents/1/Pages/2.fpage") << c.label;
    EXPECT_NE(r.reason.find("CRC check failed"), std::string::npos) << c.label << ": " << r.reason;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.label;
  }
}
