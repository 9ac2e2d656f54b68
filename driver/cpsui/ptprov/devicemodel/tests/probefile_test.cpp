// Limits and ranges read from a probe data file laid out byte by byte here (a file head, a chain
// of 52-byte section headers, each followed by its 12-byte descriptor and its body), not by the
// data-file compiler, with values that do not fit 16 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "devicemodel.h"

namespace {

struct ProbeSection {
  std::string name;
  std::vector<int32_t> body;  // the words right after the descriptor
  std::vector<uint32_t> descriptor = {0, 0, 0};  // count, default entry, entry offsets
};

void PutWord(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// head {mark, end}; per section: name[32], first node, three reserved words, next; descriptor
// {count, default entry, entry offsets}; body.
std::vector<uint8_t> ProbeFile(const std::vector<ProbeSection>& sections) {
  std::vector<uint8_t> out(8, 0);
  std::vector<size_t> headers;
  for (const ProbeSection& s : sections) {
    const size_t at = out.size();
    headers.push_back(at);
    out.resize(at + 64 + 4 * s.body.size(), 0);
    std::memcpy(out.data() + at, s.name.data(), std::min<size_t>(s.name.size(), 31));
    for (size_t i = 0; i < 3; ++i) PutWord(&out, at + 52 + 4 * i, s.descriptor[i]);
    for (size_t i = 0; i < s.body.size(); ++i) PutWord(&out, at + 64 + 4 * i, static_cast<uint32_t>(s.body[i]));
  }
  for (size_t i = 0; i + 1 < headers.size(); ++i) PutWord(&out, headers[i] + 48, static_cast<uint32_t>(headers[i + 1]));
  PutWord(&out, 4, static_cast<uint32_t>(out.size()));
  return out;
}

std::unique_ptr<CDeviceModel> ModelOver(const std::string& name, const std::vector<uint8_t>& bytes) {
  const char* root = std::getenv("QXV_ROOT");
  std::filesystem::path dir = root ? root : "/tmp";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / name).string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::u16string wide(path.begin(), path.end());
  return std::make_unique<CDeviceModel>(wide.c_str());
}

void ExpectPair(const LimitPair& pair, LONG minimum, LONG maximum) {
  EXPECT_EQ(pair.minimum, minimum);
  EXPECT_EQ(pair.maximum, maximum);
}

TEST(ProbeFile, PaperLimitsBeyondSixteenBitsAreAnsweredAsStored) {
  // 70000 and 131077 lose their high bits in 16; -1 would read back as 65535.
  auto m = ModelOver("probe_limits.QDT", ProbeFile({
                                             {"UserLargePaper_Width", {1000, 70000}},
                                             {"UserLargePaper_Length", {-1, 131077}},
                                             {"UserLongLengthPaper_Width", {65536, 65537}},
                                             {"UserLongLengthPaper_Length", {2000, 2147483647}},
                                         }));
  ASSERT_TRUE(m->HasDataFile());
  LimitPair w, l;
  ASSERT_EQ(m->GetUserLargePaperLimits(&w, &l), S_OK);
  ExpectPair(w, 1000, 70000);
  ExpectPair(l, -1, 131077);
  ASSERT_EQ(m->GetUserLongPaperLimits(&w, &l), S_OK);
  ExpectPair(w, 65536, 65537);
  ExpectPair(l, 2000, 2147483647);
}

TEST(ProbeFile, ALengthSectionCutAtTheFileEndGivesZeroLimits) {
  // The length section is the file's last and ends before its body: its limits read as zero,
  // not as the width's.
  auto m = ModelOver("probe_cut.QDT",
                     ProbeFile({{"UserLargePaper_Width", {300, 90000}}, {"UserLargePaper_Length", {}}}));
  LimitPair w, l;
  ASSERT_EQ(m->GetUserLargePaperLimits(&w, &l), S_OK);
  ExpectPair(w, 300, 90000);
  ExpectPair(l, 0, 0);
}

TEST(ProbeFile, RangeSectionBodies) {
  // Range body: six reserved words, text kind, shortest and longest text, minimum, maximum,
  // default.
  auto m = ModelOver("probe_ranges.QDT",
                     ProbeFile({
                         {"Copies", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 100000, 70001}},
                         {"UserName", {0, 0, 0, 0, 0, 0, 101, 1, 70000, 5, 6, 7}},
                         {"JobName", {0, 0, 0, 0, 0, 0, 100, 1, 31, 5, 6, 7}},
                     }));
  struct Case {
    const char* section;
    LONG type;
    LONG found;
    ParameterRange range;
  };
  const Case cases[] = {
      {"Copies", -2, 1, {70001, 1, 100000}},
      {"UserName", -3, 1, {0, 1, 70000}},   // a text of kind 101: its length limits
      {"JobName", -3, 0, {}},               // kind 100 is no text range
      {"Absent", -2, 1, {127, 0, 255}},     // an integer without its section
      {"Absent", -3, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    ParameterRange r{};
    LONG found = -1;
    ASSERT_EQ(m->GetParameterRange(c.section, c.type, &r, &found, nullptr), S_OK);
    EXPECT_EQ(found, c.found);
    if (!c.found) continue;
    EXPECT_EQ(r.defaultValue, c.range.defaultValue);
    EXPECT_EQ(r.minimum, c.range.minimum);
    EXPECT_EQ(r.maximum, c.range.maximum);
  }
}

TEST(ProbeFile, ARecordCountBeyondTheFileReadsTheRecordsThatAreThere) {
  // One "PaperSize" record (1136 bytes: key offset, code at +16, width and length at +24) at the
  // body's start (file offset 72), its key text after it and the entry-offset array at the very
  // end, while the descriptor claims 0x7fffffff entries.
  constexpr uint32_t kBody = 8 + 64, kKey = kBody + 1136, kEntries = kKey + 4;
  std::vector<int32_t> body(1136 / 4, 0);
  body[0] = static_cast<int32_t>(kKey);
  body[16 / 4] = 9;
  body[24 / 4] = 2100;
  body[28 / 4] = 2970;
  body.push_back(0x3441);  // "A4"
  body.push_back(static_cast<int32_t>(kBody));
  auto m = ModelOver("probe_count.QDT", ProbeFile({{"PaperSize", body, {0x7fffffffu, 0, kEntries}}}));
  ModelOptionList papers;
  m->GetOptionList("PaperSize", &papers);  // E_FAIL beside the list: the file has no feature settings
  ASSERT_EQ(papers.size(), 1u);
  EXPECT_EQ(papers[0].key, "A4");
  EXPECT_EQ(papers[0].value, 9);
  const PaperGeometryList* geometry = nullptr;
  ASSERT_EQ(m->GetResolutionTables(&geometry, nullptr, nullptr, nullptr, 600), S_OK);
  ASSERT_NE(geometry, nullptr);
  ASSERT_EQ(geometry->size(), 1u);
  EXPECT_EQ((*geometry)[0].width, 21000);
  EXPECT_EQ((*geometry)[0].length, 29700);
}

}  // namespace
