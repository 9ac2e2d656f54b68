// Parts kept as stored (uncompressed) ZIP items, as Ghostscript writes every part: the archives
// are laid out byte by byte here, so each header field can disagree with the data on purpose.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "testpackages.h"
#include "xpspackage.h"

using namespace xpspkg;
using namespace xpstest;

namespace {

struct StoredItem {
  std::string name, data;
  int64_t crcDelta = 0;        // added to the true CRC in both headers
  int64_t sizeDelta = 0;       // added to both declared sizes (stored and inflated)
  int64_t inflatedDelta = 0;   // added to the inflated size only
};

void Put(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xff);
}

// A ZIP archive of stored items with local headers, a central directory and its end record.
std::string StoredZip(const std::vector<StoredItem>& items) {
  std::string zip, dir;
  for (const auto& it : items) {
    uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(it.data.data()), static_cast<uInt>(it.data.size())) + it.crcDelta);
    uint32_t stored = static_cast<uint32_t>(it.data.size() + it.sizeDelta);
    uint32_t inflated = static_cast<uint32_t>(stored + it.inflatedDelta);
    uint32_t offset = static_cast<uint32_t>(zip.size());
    auto common = [&](std::string& h) {
      Put(h, 20, 2), Put(h, 0, 2), Put(h, 0, 2), Put(h, 0, 2), Put(h, 0x21, 2);  // version, flags, stored, time, date
      Put(h, crc, 4), Put(h, stored, 4), Put(h, inflated, 4), Put(h, it.name.size(), 2), Put(h, 0, 2);
    };
    Put(zip, 0x04034b50, 4);
    common(zip);
    zip += it.name + it.data;
    Put(dir, 0x02014b50, 4), Put(dir, 20, 2);
    common(dir);
    Put(dir, 0, 2), Put(dir, 0, 2), Put(dir, 0, 2), Put(dir, 0, 4), Put(dir, offset, 4);  // comment, disk, attributes
    dir += it.name;
  }
  uint32_t dirAt = static_cast<uint32_t>(zip.size());
  zip += dir;
  Put(zip, 0x06054b50, 4), Put(zip, 0, 2), Put(zip, 0, 2), Put(zip, items.size(), 2), Put(zip, items.size(), 2);
  Put(zip, dir.size(), 4), Put(zip, dirAt, 4), Put(zip, 0, 2);
  return zip;
}

std::string WriteStored(const std::string& name, const std::vector<StoredItem>& items) {
  std::string path = ScratchDir() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << StoredZip(items);
  return path;
}

std::string NoiseText(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng() & 0xff);
  return s;
}

// The small package's items stored, with the given items in place of those of the same name
// (a page given as pieces replaces the page's own item).
std::vector<StoredItem> StoredPackage(int pages, const std::vector<StoredItem>& own) {
  std::vector<StoredItem> items;
  for (auto& [name, data] : SmallPackageItems(pages, false)) {
    bool replaced = false;
    for (const auto& o : own) replaced = replaced || o.name.rfind(name, 0) == 0;
    if (!replaced) items.push_back({name, data});
  }
  items.insert(items.end(), own.begin(), own.end());
  return items;
}

std::string ReadStreamed(PartReader& r, size_t chunk) {
  std::string out, buf(chunk, '\0');
  for (size_t n; (n = r.Read(reinterpret_cast<uint8_t*>(buf.data()), buf.size())) > 0;) out.append(buf, 0, n);
  return out;
}

}  // namespace

// A stored part reads back whole and streamed in any chunk size, also when it is made of stored
// pieces and read interleaved with another part's reader.
TEST(StoredItems, ReadBackExactly) {
  const std::string big = NoiseText((3 << 20) + 123, 1), a = NoiseText(70001, 2), b = NoiseText(5, 3);
  std::string path = WriteStored("stored-good.xps", StoredPackage(3, {{"Documents/1/Pages/1.fpage", big},
                                                                    {"Documents/1/Pages/2.fpage/[0].piece", a},
                                                                    {"Documents/1/Pages/2.fpage/[1].last.piece", b},
                                                                    {"Documents/1/Pages/3.fpage", ""}}));
  auto pkg = InputPackage::Open(path);
  Bytes whole = pkg->ReadPart("/Documents/1/Pages/1.fpage");
  EXPECT_TRUE(std::string(whole.begin(), whole.end()) == big);
  for (size_t chunk : {size_t(1), size_t(4093), size_t(1) << 21}) {
    // Byte by byte only over the small pieces: the large part is read in odd-sized chunks.
    auto one = pkg->OpenPart("/Documents/1/Pages/1.fpage");
    auto two = pkg->OpenPart("/Documents/1/Pages/2.fpage");
    EXPECT_EQ(one->size(), big.size());
    EXPECT_EQ(two->size(), a.size() + b.size());
    std::string head(7, '\0');
    ASSERT_EQ(two->Read(reinterpret_cast<uint8_t*>(head.data()), head.size()), head.size());
    EXPECT_TRUE(ReadStreamed(*one, chunk == 1 ? 997 : chunk) == big) << chunk;
    EXPECT_TRUE(head + ReadStreamed(*two, chunk) == a + b) << chunk;
  }
  EXPECT_TRUE(pkg->ReadPart("/Documents/1/Pages/3.fpage").empty());
}

// A stored item whose CRC or sizes disagree with its bytes, or whose bytes the file does not
// hold, is refused naming the part, read whole or streamed.
TEST(StoredItems, DisagreeingItemsAreRefused) {
  const std::string page = "Documents/1/Pages/1.fpage", data = NoiseText(200000, 4);
  struct Case {
    const char* label;
    StoredItem item;
    bool flipByte;  // one byte of the item's data changed after its CRC was taken
  } cases[] = {
      {"CRC off by one", {page, data, 1}, false},
      {"one byte changed", {page, data}, true},
      {"inflated size above the stored one", {page, data, 0, 0, 10}, false},
      {"inflated size below the stored one", {page, data, 0, 0, -10}, false},
      {"both sizes below the bytes", {page, data, 0, -1000}, false},
      {"both sizes past the end of the file", {page, data, 0, 1 << 20}, false},
  };
  for (auto& c : cases) {
    // The page is the archive's last item, so its bytes run up to the central directory.
    std::string zip = StoredZip(StoredPackage(1, {c.item}));
    if (c.flipByte) {
      size_t at = zip.rfind(data.substr(0, 64));
      ASSERT_NE(at, std::string::npos);
      zip[at + 100000] = char(zip[at + 100000] ^ 0x01);
    }
    std::string path = ScratchDir() + "/stored-bad.xps";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << zip;
    std::unique_ptr<InputPackage> pkg;
    ASSERT_NO_THROW(pkg = InputPackage::Open(path)) << c.label << ": the directory is whole";
    EXPECT_THROW(pkg->ReadPart("/" + page), PackageError) << c.label;
    try {
      auto reader = pkg->OpenPart("/" + page);
      ReadStreamed(*reader, 65536);
      ADD_FAILURE() << c.label << ": streamed without an error";
    } catch (const PackageError& e) {
      EXPECT_EQ(e.part(), "/" + page) << c.label;
    }
  }
}
