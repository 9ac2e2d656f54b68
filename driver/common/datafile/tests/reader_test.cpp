// The reader over compiled fixtures, loaded whole and read through the handle alike.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "qdt_bytes.h"
#include "winfile.h"

namespace {

// Checks lookups, reads, number parsing and object layout of the data-file reader on small files
// built in memory. A typical test turns section text or hand-laid bytes into an image, opens it,
// finds a section's offset by name, reads its header and follows node links to the texts. The
// Reader tests run once per access mode and must give the same answers in both; the plain tests
// below open their own files and close them themselves. Section order in this text matters: the
// damaged-file test counts on Version being first, VersionInfo second and Copies behind them.
const char* kSource =
    "section Version keytext\nVer_Basic \"6\"\n"
    "section VersionInfo keytext\nA \"b\"\n"
    "section OutputMethod options\ndefault Secure\nNormal \"Print\" value=0\nSecure \"Secure Print\" value=3\n"
    "section Copies range\nminimum 1\nmaximum 999\ndefault 1\n";

// The parameter selects the access mode: false loads the file whole, true reads through the
// handle. The fixture tracks a single open file, the one last returned by Open.
class Reader : public ::testing::TestWithParam<bool> {
 protected:
  // Overwrites file_ without closing what it held, so a test that opens a second file must first
  // close the current one and set file_ to null.
  DriverDataFile* Open(const std::vector<uint8_t>& bytes) {
    file_ = OpenFixture(GetParam() ? "handle.qdt" : "loaded.qdt", bytes, GetParam());
    return file_;
  }
  // Runs even when an ASSERT has left the test early, so a test body needs no close on its failure
  // paths.
  void TearDown() override {
    if (file_) CloseDriverDataFile(file_);
  }
  DriverDataFile* file_ = nullptr;
};

// "Vers" and "VersionInfoX" guard against prefix matches in either direction, and the empty name
// must match nothing.
TEST_P(Reader, FindsSectionsByWholeNameWithoutCase) {
  DriverDataFile* f = Open(CompileFixture(kSource));
  ASSERT_NE(f, nullptr);
  const struct {
    const char* name;
    bool found;
  } cases[] = {{"Version", true}, {"VERSION", true}, {"versioninfo", true}, {"Vers", false},
               {"VersionInfoX", false}, {"Absent", false}, {"", false}};
  DWORD version = FindDriverDataSection(f, "Version");
  for (const auto& c : cases) EXPECT_EQ(FindDriverDataSection(f, c.name) != 0, c.found) << c.name;
  // Version comes earlier in the chain and is a prefix of VersionInfo, so a comparison that
  // stopped at the shorter name would return the same offset for both.
  EXPECT_NE(FindDriverDataSection(f, "VersionInfo"), version);
  DriverDataSectionHeader h;
  // Offset 0 is the "not found" answer, and the header read refuses it. A failed lookup passed
  // straight on therefore ends in a false result.
  EXPECT_FALSE(ReadSectionHeader(f, 0, &h));
}

// Headers laid out by hand: repeated names in several cases, a name filling the whole field
// without a terminator, and a damaged link. Loaded whole (the index answers) and read through
// the handle (the chain is walked) give the same offsets.
TEST_P(Reader, RepeatedAndFullLengthNames) {
  const std::string full(32, 'N');  // no terminator inside the field
  const char* names[] = {"Dup", "DUP", "Other", "dup", nullptr, "Last"};
  const size_t count = sizeof names / sizeof names[0];
  // An 8-byte file head and six headers of 52 bytes make 320 bytes. The zero fill also terminates
  // every name shorter than its 32-byte field.
  std::vector<uint8_t> bytes(8 + 52 * count, 0);
  qdt::Put32(bytes, 4, static_cast<uint32_t>(bytes.size()));  // headers lie below the end
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 8 + 52 * i;
    const std::string name = names[i] ? names[i] : full;
    std::memcpy(bytes.data() + at, name.data(), name.size());
    // The link at +48 names the next header. The last one, at 268, gets 320, which equals the end
    // stored at offset 4, so the chain stops there.
    qdt::Put32(bytes, at + 48, static_cast<uint32_t>(at + 52));
  }
  // Header i lies at 8 + 52 * i, so the nameless entry at index 4, which takes the full-length
  // name, is at 216.
  const DWORD header[] = {8, 60, 112, 164, 216, 268};
  struct Case {
    std::string name;
    DWORD offset;  // 0: not found
  };
  // A repeated name answers with its first header whatever the case asked for: "dup" gives 8, not
  // 164. For the 32-character name, 31 or 33 characters must miss, so the field's width has to
  // bound the comparison.
  const Case cases[] = {{"dup", header[0]},          {"DUP", header[0]},     {"Dup", header[0]},
                        {"OTHER", header[2]},        {full, header[4]},      {std::string(32, 'n'), header[4]},
                        {full.substr(1), 0},         {full + "N", 0},        {"Last", header[5]},
                        {"Du", 0},                   {"Dupe", 0},            {"", 0}};
  DriverDataFile* f = Open(bytes);
  ASSERT_NE(f, nullptr);
  for (const Case& c : cases) EXPECT_EQ(FindDriverDataSection(f, c.name.c_str()), c.offset) << c.name;
  CloseDriverDataFile(f);
  // Cleared so that TearDown does not close the same file a second time.
  file_ = nullptr;

  // The third header links back to the first: the sections after it are not reached.
  std::vector<uint8_t> loop = bytes;
  // Overwrites the link word at 112 + 48 = 160 with 8. The headers at 216 and 268 are still in the
  // file but can no longer be reached.
  qdt::Put32(loop, header[2] + 48, header[0]);
  f = Open(loop);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(FindDriverDataSection(f, "dup"), header[0]);
  EXPECT_EQ(FindDriverDataSection(f, "Other"), header[2]);
  EXPECT_EQ(FindDriverDataSection(f, full.c_str()), 0u);
  EXPECT_EQ(FindDriverDataSection(f, "Last"), 0u);
}

TEST_P(Reader, BytesAtTheEndOfTheFile) {
  std::vector<uint8_t> bytes = CompileFixture(kSource);
  DriverDataFile* f = Open(bytes);
  ASSERT_NE(f, nullptr);
  BYTE buf[12] = {};
  const DWORD size = static_cast<DWORD>(bytes.size());
  EXPECT_EQ(ReadDriverDataBytes(f, buf, 12, size), 0);
  EXPECT_EQ(ReadDriverDataBytes(f, buf, 12, size - 4), 4);
  EXPECT_EQ(std::memcmp(buf, &bytes[size - 4], 4), 0);
  // 0xFFFFFFF0 + 12 still fits in 32 bits, so this covers a start far past the end, not a sum that
  // wraps.
  EXPECT_EQ(ReadDriverDataBytes(f, buf, 12, 0xFFFFFFF0u), 0);
  EXPECT_TRUE(ReadDriverDataBlock(f, size - 4, 12, buf));  // a short read is no error
}

TEST_P(Reader, StringsAtTheirLimits) {
  std::string src = "section T keytext\n";
  // 289 characters and a terminator exactly fill the 290-element buffer used below; 290 characters
  // are one too many.
  src += "W289 \"" + std::string(289, 'w') + "\"\nW290 \"" + std::string(290, 'w') + "\"\nEmpty \"\"\n";
  src += "section L keytext\nL451 \"" + std::string(451, 'l') + "\"\nL452 \"" + std::string(452, 'l') + "\"\n";
  DriverDataFile* f = Open(CompileFixture(src));
  ASSERT_NE(f, nullptr);
  DriverDataSectionHeader h;
  ASSERT_TRUE(ReadSectionHeader(f, FindDriverDataSection(f, "T"), &h));
  DriverDataListNode n[3];
  ASSERT_TRUE(ReadEntryNode(f, h.firstNode, &n[0]));
  ASSERT_TRUE(ReadEntryNode(f, n[0].next, &n[1]));
  ASSERT_TRUE(ReadEntryNode(f, n[1].next, &n[2]));
  WCHAR w[290];
  EXPECT_TRUE(ReadDriverDataWString(f, n[0].value, w, 290));
  EXPECT_EQ(std::u16string(w), std::u16string(289, u'w'));
  // A marker text: the check after the next two calls shows that neither the overlong nor the
  // empty text changed the buffer.
  w[0] = u'x';
  w[1] = 0;
  EXPECT_FALSE(ReadDriverDataWString(f, n[1].value, w, 290));
  EXPECT_FALSE(ReadDriverDataWString(f, n[2].value, w, 290));
  EXPECT_EQ(std::u16string(w), u"x");  // an empty text leaves the destination as it was
  CHAR key[291];
  EXPECT_TRUE(ReadDriverDataString(f, n[0].key, key, sizeof key));
  EXPECT_STREQ(key, "W289");

  ASSERT_TRUE(ReadSectionHeader(f, FindDriverDataSection(f, "L"), &h));
  ASSERT_TRUE(ReadEntryNode(f, h.firstNode, &n[0]));
  ASSERT_TRUE(ReadEntryNode(f, n[0].next, &n[1]));
  WCHAR lw[DRIVERDATA_LONG_WSTRING];
  // 451 characters is the longest text the long read accepts; 452 is refused.
  EXPECT_TRUE(ReadDriverDataLongWString(f, n[0].value, lw));
  EXPECT_EQ(std::u16string(lw).size(), 451u);
  EXPECT_FALSE(ReadDriverDataLongWString(f, n[1].value, lw));
}

// Unlike the wide read, which reports an empty text as a failure, the narrow read succeeds and
// overwrites "junk" with an empty string.
TEST_P(Reader, EmptyNarrowKeyIsAString) {
  DriverDataFile* f = Open(CompileFixture("section T keytext\n\"\" \"text\"\n"));
  ASSERT_NE(f, nullptr);
  DriverDataSectionHeader h;
  DriverDataListNode n;
  ASSERT_TRUE(ReadSectionHeader(f, FindDriverDataSection(f, "T"), &h));
  ASSERT_TRUE(ReadEntryNode(f, h.firstNode, &n));
  CHAR key[8] = "junk";
  EXPECT_TRUE(ReadDriverDataString(f, n.key, key, sizeof key));
  EXPECT_STREQ(key, "");
}

// The limit is 126 characters, not the buffer size: 127 and a terminator would fit in 128 bytes,
// yet the read fails.
TEST_P(Reader, DefaultKeysOf126And127Characters) {
  const std::string k126(126, 'k'), k127(127, 'q');
  std::string src = "section A options\ndefault " + k126 + "\n" + k126 + " \"a\"\n";
  src += "section B options\ndefault " + k127 + "\n" + k127 + " \"b\"\n";
  src += "section C options\nX \"x\"\n";
  DriverDataFile* f = Open(CompileFixture(src));
  ASSERT_NE(f, nullptr);
  CHAR key[128];
  EXPECT_TRUE(ReadSectionDefaultKey(f, "A", key, sizeof key));
  EXPECT_EQ(std::string(key), k126);
  EXPECT_FALSE(ReadSectionDefaultKey(f, "B", key, sizeof key));
  // The buffer still held the 126-character key from section A, so an empty string here shows that
  // the failed read cleared it.
  EXPECT_STREQ(key, "");
  EXPECT_FALSE(ReadSectionDefaultKey(f, "C", key, sizeof key));  // no default entry
  EXPECT_FALSE(ReadSectionDefaultKey(f, "Absent", key, sizeof key));
}

TEST_P(Reader, RangeRecord) {
  DriverDataFile* f = Open(CompileFixture(kSource));
  ASSERT_NE(f, nullptr);
  RangeLimits r = {};
  // The range record starts right behind the section's 64-byte header.
  ASSERT_TRUE(ReadRangeRecord(f, FindDriverDataSection(f, "Copies") + 64, &r));
  EXPECT_EQ(r.maximum, 999);
  EXPECT_EQ(r.minimum, 1);
  EXPECT_EQ(r.defaultValue, 1);
}

TEST_P(Reader, DamagedFiles) {
  std::vector<uint8_t> bytes = CompileFixture(kSource);
  // A chain whose second header points back at the first ends the search.
  std::vector<uint8_t> loop = bytes;
  // Compiled headers are 64 bytes apart, so the second is at 72 and its link at 120. VersionInfo
  // is found before that link is followed; Copies lies behind it.
  qdt::Put32(loop, 8 + 64 + 48, 8);
  DriverDataFile* f = Open(loop);
  ASSERT_NE(f, nullptr);
  EXPECT_NE(FindDriverDataSection(f, "VersionInfo"), 0u);
  EXPECT_EQ(FindDriverDataSection(f, "Copies"), 0u);
  CloseDriverDataFile(f);
  file_ = nullptr;
  // A truncated file: headers beyond the cut are not found; strings past the end end there.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 8 + 64 + 30);
  f = Open(cut);
  ASSERT_NE(f, nullptr);
  EXPECT_NE(FindDriverDataSection(f, "Version"), 0u);
  EXPECT_EQ(FindDriverDataSection(f, "OutputMethod"), 0u);
  CHAR s[291];
  EXPECT_TRUE(ReadDriverDataString(f, static_cast<DWORD>(cut.size()) - 1, s, sizeof s));
  EXPECT_EQ(ReadDriverDataBytes(f, s, 4, static_cast<DWORD>(cut.size())), 0);
}

// The generator gives each run a readable suffix, Loaded or ThroughHandle, in place of an index.
INSTANTIATE_TEST_SUITE_P(LoadedAndThroughHandle, Reader, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ThroughHandle" : "Loaded"; });

TEST(ReaderOpen, MissingFileAnswersNull) {
  EXPECT_EQ(OpenDriverDataFileW(u"/nonexistent/QXVDDPRC.QDT"), nullptr);
  EXPECT_EQ(OpenDriverDataFile("/nonexistent/QXVDDPRC.QDT", FALSE), nullptr);
}

// Leading spaces and a sign are accepted, parsing stops at the first other character, and values
// beyond 32 bits are held at the nearest limit. The lowest value is written as -2147483647 - 1
// because 2147483648 does not fit an int before the minus applies.
TEST(Numbers, ParseSignedDecimal) {
  const struct {
    const char* text;
    LONG value;
  } cases[] = {{"  -12a", -12}, {"+7", 7}, {"", 0}, {"abc", 0}, {"2147483647", 2147483647},
               {"99999999999", 2147483647}, {"-2147483648", -2147483647 - 1}, {"-99999999999", -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(ParseSignedDecimal(c.text), c.value) << c.text;
  EXPECT_EQ(ParseSignedDecimal(nullptr), 0);
}

// The dash in "Msg-307" counts as a separator, so the result is 307, not -307.
TEST(Numbers, ParseFirstNumberIgnoresTheSign) {
  EXPECT_EQ(ParseFirstNumber("Msg-307"), 307);
  EXPECT_EQ(ParseFirstNumber("Entry12x34"), 12);
  EXPECT_EQ(ParseFirstNumber("none"), 0);
}

TEST(Numbers, ParseNumberPairTakesTwoRunsOfDigits) {
  const struct {
    const char* text;
    SHORT first, second;
  } cases[] = {{"12x34", 12, 34},        {"1,2", 1, 2},           {"PS 600-1200", 600, 1200}, {"7", 7, -1},
               // numbers past the 16-bit range are held at its top, never wrapped to negatives
               {"40000.2", 32767, 2},    {"3.99999999999", 3, 32767}, {"32767 32768", 32767, 32767}};
  for (const auto& c : cases) {
    // Both start at -1, which is also what the "7" case expects for its missing second number.
    SHORT a = -1, b = -1;
    ParseNumberPair(c.text, &a, &b);
    EXPECT_EQ(a, c.first) << c.text;
    EXPECT_EQ(b, c.second) << c.text;
  }
}

TEST(ReaderObject, KeepsItsLayoutAndWorksThroughTheHandleAfterRelease) {
  // The object crosses from one deliverable to another: its fields stay where they are.
  static_assert(sizeof(DriverDataFile) == 4632);
  std::vector<uint8_t> bytes = CompileFixture(kSource);
  DriverDataFile* f = OpenFixture("layout.qdt", bytes, false);
  ASSERT_NE(f, nullptr);
  // Fields are read by byte offset, so swapping two of equal size is caught although the total
  // size would stay the same. The path fills 4 to 523, the reserved area 528 to 4623, and two
  // 4-byte words end the object at 4632.
  const BYTE* raw = reinterpret_cast<const BYTE*>(f);
  DWORD handle, wide, held, size;
  std::memcpy(&handle, raw + 0, 4);
  std::memcpy(&wide, raw + 524, 4);
  std::memcpy(&held, raw + 4624, 4);
  std::memcpy(&size, raw + 4628, 4);
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(wide, 1u);
  EXPECT_EQ(held, 1u);
  EXPECT_EQ(size, bytes.size());
  EXPECT_EQ(GetDriverDataBuffer(f) != nullptr, true);
  // The path sits at +4 as wide characters.
  std::u16string path(reinterpret_cast<const char16_t*>(raw + 4));
  EXPECT_NE(path.find(u"layout.qdt"), std::u16string::npos);
  // Past the two address slots the reserved area is zero.
  for (size_t i = 528 + 16; i < 4624; ++i) ASSERT_EQ(raw[i], 0) << i;
  // Taken while the buffer is held, to compare with the same lookup after the release, when only
  // the handle can supply the bytes.
  const DWORD version = FindDriverDataSection(f, "Version");
  ReleaseDriverDataBuffer(f);
  std::memcpy(&held, raw + 4624, 4);
  EXPECT_EQ(held, 0u);
  EXPECT_EQ(GetDriverDataBuffer(f), nullptr);
  EXPECT_EQ(FindDriverDataSection(f, "Version"), version);
  EXPECT_EQ(GetDriverDataFileSize(f), bytes.size());
  CloseDriverDataFile(f);
}

TEST(ReaderObject, AfterItsHandleClosesReadsComeFromTheBufferAndTheFileIsFree) {
  std::vector<uint8_t> bytes = CompileFixture(kSource);
  DriverDataFile* f = OpenFixture("unheld.qdt", bytes, false);
  ASSERT_NE(f, nullptr);
  // Looked up before the handle closes; the later lookups in both files, which have the same
  // bytes, must return this offset.
  const DWORD version = FindDriverDataSection(f, "Version");
  ASSERT_NE(version, 0u);
  ASSERT_TRUE(CloseDriverDataHandle(f));
  DWORD handle;
  std::memcpy(&handle, reinterpret_cast<const BYTE*>(f), 4);
  EXPECT_EQ(handle, 0u);
  // Nobody holds the file: it can go while its bytes are still read.
  std::u16string path(reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(f) + 4));
  ASSERT_TRUE(DeleteFileW(path.c_str()));
  EXPECT_EQ(FindDriverDataSection(f, "Version"), version);
  EXPECT_EQ(FindDriverDataSection(f, "Copies") != 0, true);
  EXPECT_EQ(GetDriverDataFileSize(f), bytes.size());
  CHAR key[32] = {};
  EXPECT_TRUE(ReadSectionDefaultKey(f, "OutputMethod", key, sizeof key));
  EXPECT_STREQ(key, "Secure");
  // Closing the handle does not end the object's life, so it still has to be closed here.
  CloseDriverDataFile(f);

  // Without the whole-file buffer the handle is all a reader has: it stays.
  DriverDataFile* g = OpenFixture("held.qdt", bytes, true);
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(CloseDriverDataHandle(g));
  EXPECT_EQ(FindDriverDataSection(g, "Version"), version);
  CloseDriverDataFile(g);
}

}  // namespace
