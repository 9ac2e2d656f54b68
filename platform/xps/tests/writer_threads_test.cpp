// The package writer's worker threads: the archive is the same byte for byte whatever the
// thread count, large parts take the streamed path, and a failure in the middle of a package
// fails it the same way (same part, nothing left on disk) with one thread or several.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "testpackages.h"
#include "xpspackage.h"

using namespace xpspkg;
using xpstest::ReadFile;
using xpstest::RunCommand;
using xpstest::ScratchDir;

namespace {

// A reader over bytes in memory, handing them out in uneven blocks; it can fail after a number
// of bytes, as a damaged input part does.
class MemoryReader final : public PartReader {
 public:
  explicit MemoryReader(const std::string& bytes, size_t failAfter = SIZE_MAX) : bytes_(bytes), failAfter_(failAfter) {}
  size_t Read(uint8_t* data, size_t size) override {
    size_t n = std::min({size, bytes_.size() - at_, size_t(70001)});
    if (at_ + n > failAfter_) throw PackageError("/in/damaged.fpage", "CRC check failed");
    std::copy(bytes_.begin() + long(at_), bytes_.begin() + long(at_ + n), data);
    at_ += n;
    return n;
  }
  uint64_t size() const override { return bytes_.size(); }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
  size_t failAfter_;
};

// Markup-like text of a given size: repeated path data with varying numbers, so it deflates
// like a page and not like a run of one byte.
std::string PageText(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s = "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\">";
  while (s.size() < size) s += "<Path Data=\"M " + std::to_string(rng() % 5000) + "," + std::to_string(rng() % 7000) + " L 1,2 Z\"/>";
  s.resize(size);
  return s;
}

// Noise: deflate cannot shrink it, so its stored size is above its size.
std::string Noise(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  for (auto& c : s) c = char(rng());
  return s;
}

struct Part {
  std::string name, type, bytes;
  bool streamed;  // given through a PartReader rather than as bytes
};

// Many small parts (an empty one among them), a few large ones of both kinds, and one above
// the queued-part bound through each entry point.
std::vector<Part> MixedParts() {
  std::vector<Part> parts;
  for (int i = 0; i < 240; ++i)
    parts.push_back({"/Documents/1/Pages/" + std::to_string(i + 1) + ".fpage", std::string(ctype::kPage),
                     PageText(size_t(i) * 37 % 3000, unsigned(i)), i % 3 == 0});
  parts.push_back({"/Documents/1/Resources/empty.xml", std::string(ctype::kResourceDictionary), "", false});
  parts.push_back({"/Documents/1/Resources/noise.png", "image/png", Noise(3 << 20, 7), true});
  parts.push_back({"/Documents/1/Pages/big1.fpage", std::string(ctype::kPage), PageText(5 << 20, 11), false});
  parts.push_back({"/Documents/1/Pages/big2.fpage", std::string(ctype::kPage), PageText(2 << 20, 12), true});
  const size_t huge = size_t(OutputPackage::kQueuedPartSize) + 12345;
  parts.push_back({"/Documents/1/Pages/huge1.fpage", std::string(ctype::kPage), PageText(huge, 13), true});
  parts.push_back({"/Documents/1/Pages/huge2.fpage", std::string(ctype::kPage), PageText(huge, 14), false});
  for (int i = 0; i < 40; ++i)
    parts.push_back({"/Documents/1/Resources/r" + std::to_string(i) + ".dict", std::string(ctype::kResourceDictionary),
                     PageText(size_t(i) * 101, unsigned(100 + i)), i % 2 == 0});
  return parts;
}

void WritePackage(const std::string& path, unsigned threads, const std::vector<Part>& parts) {
  OutputPackage out(path, threads);
  ASSERT_EQ(out.threads(), threads);
  std::vector<std::string> pages;
  for (const auto& p : parts) {
    std::vector<Relationship> rels;
    if (p.type == ctype::kPage) {
      rels.push_back({"", std::string(rel::kRequiredResource), "/Documents/1/Resources/noise.png", false});
      pages.push_back(p.name);
    }
    if (p.streamed) {
      MemoryReader r(p.bytes);
      out.AddPart(p.name, p.type, r, rels);
    } else {
      out.AddPart(p.name, p.type, p.bytes, rels);
    }
  }
  out.AddPart("/Documents/1/FixedDocument.fdoc", ctype::kDocument, DocumentMarkup("/Documents/1/FixedDocument.fdoc", pages));
  out.AddPart("/FixedDocumentSequence.fdseq", ctype::kSequence, SequenceMarkup({"/Documents/1/FixedDocument.fdoc"}));
  out.Commit("/FixedDocumentSequence.fdseq");
}

std::vector<std::string> LeftoversOf(const std::string& path) {
  std::vector<std::string> left;
  std::string base = std::filesystem::path(path).filename().string();
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
    if (e.path().filename().string().rfind(base, 0) == 0) left.push_back(e.path().string());
  return left;
}

}  // namespace

TEST(WriterThreads, ArchiveIsTheSameByteForByteWithOneThreadOrSeveral) {
  const std::vector<Part> parts = MixedParts();
  const std::string one = ScratchDir() + "/threads-1.xps";
  WritePackage(one, 1, parts);
  const std::string reference = ReadFile(one);
  ASSERT_FALSE(reference.empty());

  // The parts read back whole from the one-thread archive, by an outside reader and ours.
  EXPECT_EQ(RunCommand("unzip -tq '" + one + "'"), 0);
  auto pkg = InputPackage::Open(one);
  EXPECT_EQ(pkg->pageCount(), 244u);
  for (const auto& p : parts) {
    auto back = pkg->OpenPart(p.name);
    std::string got;
    uint8_t block[65536];
    for (size_t n; (n = back->Read(block, sizeof block)) > 0;) got.append(reinterpret_cast<char*>(block), n);
    EXPECT_TRUE(got == p.bytes) << p.name << " read back with other bytes";
    EXPECT_EQ(pkg->Relationships(p.name).size(), p.type == ctype::kPage ? 1u : 0u) << p.name;
  }

  for (unsigned threads : {2u, 3u, 8u}) {
    const std::string many = ScratchDir() + "/threads-" + std::to_string(threads) + ".xps";
    WritePackage(many, threads, parts);
    const std::string got = ReadFile(many);
    ASSERT_EQ(got.size(), reference.size()) << threads << " threads";
    EXPECT_TRUE(got == reference) << threads << " threads: the archive differs from the one-thread archive at byte "
                                  << std::mismatch(got.begin(), got.end(), reference.begin()).first - got.begin();
    std::filesystem::remove(many);
  }
  std::filesystem::remove(one);
}

TEST(WriterThreads, ADamagedPartInTheMiddleFailsThePackageAsWithOneThread) {
  const std::vector<Part> parts = MixedParts();
  // The damaged reader fails once some of its bytes were taken: in a small part (read whole
  // before it is queued) and in one above the bound (its item already begun in the archive).
  struct Case {
    size_t index;
    size_t failAfter;
  };
  const std::string damagedSmall = PageText(2000, 99), damagedHuge = PageText(size_t(OutputPackage::kQueuedPartSize) + 5000, 98);
  for (const Case& c : {Case{120, 1000}, Case{243, size_t(3) << 20}}) {
    for (unsigned threads : {1u, 4u}) {
      SCOPED_TRACE("damaged part at " + std::to_string(c.index) + ", " + std::to_string(threads) + " threads");
      const std::string path = ScratchDir() + "/damaged-middle.xps";
      std::filesystem::remove(path);
      {
        OutputPackage out(path, threads);
        for (size_t i = 0; i < c.index; ++i) out.AddPart(parts[i].name, parts[i].type, parts[i].bytes);
        const std::string& bytes = c.failAfter < 2000 ? damagedSmall : damagedHuge;
        MemoryReader bad(bytes, c.failAfter);
        try {
          out.AddPart("/Documents/1/Pages/damaged.fpage", ctype::kPage, bad);
          ADD_FAILURE() << "the damaged part was taken";
        } catch (const PackageError& e) {
          EXPECT_EQ(e.reason(), "CRC check failed");
        }
        EXPECT_FALSE(out.HasPart("/Documents/1/Pages/damaged.fpage"));
        // Every later step fails with the first error; the package is lost.
        try {
          out.AddPart(parts[c.index + 1].name, parts[c.index + 1].type, parts[c.index + 1].bytes);
          ADD_FAILURE() << "a part was taken after the failure";
        } catch (const PackageError& e) {
          EXPECT_EQ(e.reason(), "CRC check failed");
        }
        EXPECT_THROW(out.AddPart("/FixedDocumentSequence.fdseq", ctype::kSequence, SequenceMarkup({"/d.fdoc"})), PackageError);
        EXPECT_THROW(out.Commit("/FixedDocumentSequence.fdseq"), PackageError);
      }
      EXPECT_TRUE(LeftoversOf(path).empty());
    }
  }
}

// A full disk while workers are busy: the write of some part fails; the error that comes out
// names the same part with one thread or four, a later call at the latest reports it, and no
// file is left.
TEST(WriterThreads, AFullDiskNamesTheSamePartWithOneThreadOrSeveral) {
  const std::vector<Part> parts = MixedParts();
  const std::string path = ScratchDir() + "/full-disk.xps";
  std::filesystem::remove(path);
  rlimit was{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> failedPart;
  for (unsigned threads : {1u, 4u}) {
    rlimit small = was;
    small.rlim_cur = 600 << 10;  // the disk is full after 600 KiB
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string failed;
    {
      OutputPackage out(path, threads);
      try {
        for (const auto& p : parts) out.AddPart(p.name, p.type, p.bytes);
        out.AddPart("/FixedDocumentSequence.fdseq", ctype::kSequence, SequenceMarkup({"/d.fdoc"}));
        out.Commit("/FixedDocumentSequence.fdseq");
        ADD_FAILURE() << threads << " threads: the package was committed on a full disk";
      } catch (const PackageError& e) {
        failed = e.part();
        EXPECT_NE(e.reason().find("(disk full?)"), std::string::npos) << e.what();
      }
      EXPECT_THROW(out.Commit("/FixedDocumentSequence.fdseq"), PackageError);
    }
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &was), 0);
    EXPECT_FALSE(failed.empty()) << threads << " threads";
    EXPECT_TRUE(LeftoversOf(path).empty()) << threads << " threads left " << LeftoversOf(path).front();
    failedPart.push_back(failed);
  }
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(failedPart[0], failedPart[1]);
}

TEST(WriterThreads, ThreadCountComesFromTheSettingOrTheMachine) {
  const unsigned machine = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  struct Case {
    const char* setting;  // nullptr: unset
    unsigned threads;
  };
  const Case cases[] = {{nullptr, machine}, {"1", 1}, {"3", 3}, {"0", machine}, {"two", machine}, {"", machine}, {"4x", machine}};
  const char* was = std::getenv("QXV_XPS_WRITER_THREADS");
  std::string saved = was ? was : "";
  for (const Case& c : cases) {
    if (c.setting) setenv("QXV_XPS_WRITER_THREADS", c.setting, 1);
    else unsetenv("QXV_XPS_WRITER_THREADS");
    EXPECT_EQ(DefaultWriterThreads(), c.threads) << (c.setting ? c.setting : "(unset)");
    OutputPackage out(ScratchDir() + "/threads-setting.xps");
    EXPECT_EQ(out.threads(), c.threads);
  }
  if (was) setenv("QXV_XPS_WRITER_THREADS", saved.c_str(), 1);
  else unsetenv("QXV_XPS_WRITER_THREADS");
}
