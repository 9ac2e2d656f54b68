// Seeded mutations of real packages (one made by Ghostscript, one written item by item) read as
// the pipeline reads them: opened, every part's relationships followed and every part read, both
// whole and streamed. Each ends within a time bound with a package error that names a part and a
// reason, or a package whose parts all read.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "testpackages.h"
#include "xpspackage.h"

using namespace xpspkg;
using namespace xpstest;

namespace {

// Far above what reading one of these packages takes: a longer read has looped.
constexpr auto kBound = std::chrono::seconds(10);

const char* const kSplices[] = {
    "<!DOCTYPE r SYSTEM \"file:///etc/passwd\">", "<!ENTITY e \"x\">", "&e;", "<", ">", "\"", "/../../", "..", "//",
    "%2e%2e", "\\", "[1].piece", "[0].last.piece", "http://127.0.0.1:9/x", " Target=\"/Documents/1/Pages/1.fpage\"",
    " Type=\"http://schemas.microsoft.com/xps/2005/06/required-resource\"", "ContentType=\"\"", "\xff\xfe", "\x00",
};

size_t Below(std::mt19937& rng, size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; }

// A change to the archive's bytes: flipped bits, overwritten or removed ranges, a cut.
std::string MutateArchive(std::string zip, std::mt19937& rng) {
  for (int i = 0, edits = 1 + static_cast<int>(Below(rng, 3)); i < edits && !zip.empty(); ++i) {
    size_t at = Below(rng, zip.size());
    switch (Below(rng, 5)) {
      case 0: zip[at] = static_cast<char>(zip[at] ^ (1 << Below(rng, 8))); break;
      case 1:
        for (size_t k = at; k < std::min(zip.size(), at + 1 + Below(rng, 8)); ++k) zip[k] = static_cast<char>(rng());
        break;
      case 2: zip.erase(at, 1 + Below(rng, 32)); break;
      case 3: zip.resize(at); break;
      default: zip.insert(at, zip.substr(Below(rng, zip.size()), 1 + Below(rng, 64))); break;
    }
  }
  return zip;
}

// A change to the items: markup edited or spliced, an item renamed, dropped or doubled.
std::vector<std::pair<std::string, std::string>> MutateItems(std::vector<std::pair<std::string, std::string>> items,
                                                             std::mt19937& rng) {
  auto& item = items[Below(rng, items.size())];
  switch (Below(rng, 5)) {
    case 0:
    case 1: {
      std::string& s = item.second;
      if (!s.empty()) s.insert(Below(rng, s.size()), kSplices[Below(rng, std::size(kSplices))]);
      break;
    }
    case 2: {
      std::string& s = item.second;
      if (!s.empty()) s[Below(rng, s.size())] = static_cast<char>(rng());
      break;
    }
    case 3: item.first.insert(Below(rng, item.first.size()), kSplices[Below(rng, std::size(kSplices))]); break;
    default: {
      auto copy = item;
      if (Below(rng, 2)) items.erase(items.begin() + static_cast<long>(&item - items.data()));
      else items.push_back(copy);
      break;
    }
  }
  return items;
}

// Everything the pipeline reads of a package; throws PackageError.
void ReadEverything(const InputPackage& pkg) {
  auto follow = [&](const std::string& name) {
    for (const auto& r : pkg.Relationships(name)) {
      if (r.external || !pkg.HasPart(r.target)) continue;
      pkg.ContentType(r.target);
      pkg.ReadPart(r.target);
    }
    pkg.PrintTicketOf(name);
  };
  follow(pkg.sequenceName());
  for (const auto& d : pkg.documents()) {
    follow(d.name);
    for (const auto& p : d.pages) {
      follow(p.name);
      Bytes whole = pkg.ReadPart(p.name);
      auto reader = pkg.OpenPart(p.name);
      Bytes streamed(whole.size() + 1);
      size_t got = 0;
      for (size_t n; (n = reader->Read(streamed.data() + got, streamed.size() - got)) > 0;) got += n;
      EXPECT_EQ(got, whole.size()) << p.name;
    }
  }
}

TEST(PackageMutation, EveryMutatedPackageEndsWithAClearErrorOrReadsWhole) {
  std::string gs = ReadFile(GhostscriptXps("mutation-source", SamplePostScript(2)));
  ASSERT_FALSE(gs.empty());
  auto items = SmallPackageItems(3, true);
  std::string path = ScratchDir() + "/mutated.xps";
  WriteZip(path, items);
  std::string small = ReadFile(path);
  int refused = 0, read = 0;
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::filesystem::remove(path);
    if (seed % 3 == 0) {
      WriteZip(path, MutateItems(items, rng));
    } else {
      std::ofstream(path, std::ios::binary) << MutateArchive(seed % 3 == 1 ? gs : small, rng);
    }
    auto start = std::chrono::steady_clock::now();
    try {
      auto pkg = InputPackage::Open(path);
      ReadEverything(*pkg);
      ++read;
    } catch (const PackageError& e) {
      ++refused;
      EXPECT_FALSE(e.reason().empty());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, kBound);
  }
  EXPECT_GT(refused, 10);
  EXPECT_GT(read, 10);
}

}  // namespace
