// The form file header byte by byte at the offsets of the stored layout, the manifest as text,
// the form dictionary's head and the archive names.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "formfile.h"
#include "winnls.h"

#include "filterclassids.h"
#include "filterentry.h"

// The framework linked in wants a class id and a filter; none is served here.
const CLSID g_FilterClassId = CLSID_FormPrintFilter;
IPrintPipelineFilter* CreateFilterObject() { return nullptr; }

namespace {

// Puts the value together from single bytes, low byte first, so the stored layout is checked
// without relying on the struct or on the host's byte order: 224, 0 gives 224.
unsigned U16(const BYTE* b, size_t at) { return b[at] | (b[at + 1] << 8); }
// Each byte is widened to unsigned before its shift, because a top byte of 128 or more would not
// fit a signed int. The cast to int32_t brings the sign back before the value is widened to long,
// which may have 64 bits.
long S32(const BYTE* b, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
                              (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}

// The inputs of BuildFormFileHeader and the bytes expected from them. Sizes go in at ten times the
// stored unit, and a name is expected in one of the two fields only, or in neither when it is
// empty.
struct HeaderCase {
  const char16_t* name;
  LONG width100, length100;
  bool landscape;
  long width10, length10;
  unsigned orientation;
  const char* ansi;         // expected at 16, null: all zero
  const char16_t* unicode;  // expected at 96, null: all zero
};

// Sizes are cut and not rounded: 21599 becomes 2159 and 27949 becomes 2794. The orientation
// follows the flag alone, as the last row shows by being landscape with a length above its width.
// In that row a single character outside the ANSI page, the omega, sends the whole name to the
// Unicode field, although the other characters would convert.
const HeaderCase kHeaders[] = {
    {u"Letterhead", 21000, 29700, false, 2100, 2970, 1, "Letterhead", nullptr},
    {u"Wide", 29700, 21000, true, 2970, 2100, 2, "Wide", nullptr},
    {u"", 21599, 27949, false, 2159, 2794, 1, nullptr, nullptr},  // truncated, no name at all
    {u"Rechnung \u00e4\u00f6", 21000, 29700, false, 2100, 2970, 1, "Rechnung \xe4\xf6", nullptr},  // in the ANSI page
    {u"\u8acb\u6c42\u66f8", 21000, 29700, false, 2100, 2970, 1, nullptr, u"\u8acb\u6c42\u66f8"},
    {u"caf\u00e9 \u20ac\u03a9", 21000, 29700, true, 2100, 2970, 2, nullptr, u"caf\u00e9 \u20ac\u03a9"},
};

TEST(FormFileHeader, FieldsAtTheirOffsets) {
  // Set explicitly, so that which names convert does not depend on the machine; the call at the
  // end of the test resets it for the tests that follow.
  QxvSetAnsiCodePage(1252);  // the Western page: the umlauts convert, CJK and the omega do not
  for (const auto& c : kHeaders) {
    FormFileHeader header;
    BuildFormFileHeader(c.name, c.width100, c.length100, c.landscape, &header);
    const BYTE* b = reinterpret_cast<const BYTE*>(&header);
    SCOPED_TRACE(c.width10);
    EXPECT_EQ(0, std::memcmp(b, "QFM3", 4));
    EXPECT_EQ(2u, U16(b, 4));
    EXPECT_EQ(224u, U16(b, 6));
    EXPECT_EQ(c.width10, S32(b, 80));
    EXPECT_EQ(c.length10, S32(b, 84));
    EXPECT_EQ(2u, U16(b, 88));
    EXPECT_EQ(c.orientation, U16(b, 90));
    // One byte more than the field, so the copy ends in NUL even if the field itself did not.
    char ansi[65] = {};
    std::memcpy(ansi, b + 16, 64);
    EXPECT_STREQ(c.ansi ? c.ansi : "", ansi);
    std::u16string unicode;
    // The field holds 64 units of two bytes, from 96 to 96 + 128 = 224, the end of the header; the
    // bound keeps an unterminated name from being read past it.
    for (size_t at = 96; at < 224 && U16(b, at); at += 2) unicode.push_back(static_cast<char16_t>(U16(b, at)));
    EXPECT_EQ(std::u16string(c.unicode ? c.unicode : u""), unicode);
    // Everything not listed stays zero, and each name field ends in NUL.
    for (size_t at : {8, 9, 10, 11, 12, 13, 14, 15, 79, 92, 93, 94, 95, 222, 223}) EXPECT_EQ(0, b[at]) << at;
    size_t ansiLength = std::strlen(ansi);
    // Checks the rest of the field and not just its terminator, so leftover bytes after a short
    // name show up: Wide takes 16 to 19, and 20 to 79 must be zero.
    for (size_t at = 16 + ansiLength; at < 80; ++at) EXPECT_EQ(0, b[at]) << at;
    for (size_t at = 96 + 2 * unicode.size(); at < 224; ++at) EXPECT_EQ(0, b[at]) << at;
  }
  QxvSetAnsiCodePage(0);
}

TEST(FormFileHeader, LongNamesAreCutTo63Units) {
  FormFileHeader header;
  std::u16string ascii(80, u'a');
  BuildFormFileHeader(ascii, 21000, 29700, false, &header);
  // strnlen stops at 64, so a missing terminator would show as 64 instead of letting the read run
  // on. Of the 80 characters 63 remain, the last place being kept for the NUL.
  EXPECT_EQ(63u, strnlen(header.ansiName, 64));
  std::u16string wide(80, u'\u4e00');
  BuildFormFileHeader(wide, 21000, 29700, false, &header);
  EXPECT_EQ(0, header.ansiName[0]);
  // Index 62 is the 63rd and last unit of the name that is kept.
  EXPECT_EQ(u'\u4e00', header.unicodeName[62]);
  EXPECT_EQ(0, header.unicodeName[63]);
}

TEST(FormFileHeader, Recognised) {
  // Only the signature, version 2 and the size 224 are filled in, low byte first. The rest is
  // zero, so a header is recognised without regard to its name or page size.
  BYTE b[224] = {'Q', 'F', 'M', '3', 2, 0, 224, 0};
  EXPECT_TRUE(IsFormHeader(b));
  b[4] = 1;
  EXPECT_FALSE(IsFormHeader(b));  // a version-1 header is not printed
  // Each byte is put back before the next is changed, so every refusal has a single cause. With 2
  // and 1 in the two version bytes the value is 258, which shows that the high byte counts too.
  b[4] = 2;
  b[5] = 1;
  EXPECT_FALSE(IsFormHeader(b));
  b[5] = 0;
  b[3] = '2';
  EXPECT_FALSE(IsFormHeader(b));
  EXPECT_FALSE(IsFormHeader(nullptr));
}

TEST(FormManifest, WrittenWithCountLineZeroFirstAndCrLf) {
  std::vector<FormManifestRecord> parts = {
      {u"ZVForm_GP_1_2_1.png", FormPartImage, u"image/png"},
      {u"ZVForm_GP_1_2_2/0A1B2C3D-0000-1111-2222-333344445555.odttf", FormPartObfuscatedFont,
       u"application/vnd.ms-package.obfuscated-opentype"},
  };
  EXPECT_EQ(u"Count=3\r\n"
            u"0=ZVForm_RD_1_2_1.xml,3,application/vnd.ms-package.xps-resourcedictionary+xml\r\n"
            u"1=ZVForm_GP_1_2_1.png,0,image/png\r\n"
            u"2=ZVForm_GP_1_2_2/0A1B2C3D-0000-1111-2222-333344445555.odttf,2,application/vnd.ms-package.obfuscated-opentype\r\n",
            FormatFormManifest(u"ZVForm_RD_1_2_1.xml", parts));
  // With no parts at all the dictionary still has its line and is counted.
  EXPECT_EQ(u"Count=1\r\n0=D.xml,3,application/vnd.ms-package.xps-resourcedictionary+xml\r\n", FormatFormManifest(u"D.xml", {}));
}

// A manifest's text and the records expected from it; present tells an archive without a manifest
// from one whose manifest is empty.
struct ManifestCase {
  const char* label;
  const char* text;
  bool present;
  HRESULT hr;
  const char16_t* names;  // the records' names joined by "|" (dictionary first)
};

const ManifestCase kManifests[] = {
    {"CR LF", "Count=3\r\n0=d.xml,3,rd\r\n1=a.png,0,image/png\r\n2=b.ttf,1,font\r\n", true, S_OK, u"d.xml|a.png|b.ttf"},
    {"LF alone keeps every character", "Count=2\n0=d.xml,3,rd\n1=a.png,0,image/png\n", true, S_OK, u"d.xml|a.png"},
    {"count in any case", "COUNT=2\r\n0=d.xml,3,rd\r\n1=a.png,0,x\r\n", true, S_OK, u"d.xml|a.png"},
    {"no manifest", "", false, S_OK, u"form.xml"},
    {"no count line", "0=d.xml,3,rd\r\n", true, S_OK, u"form.xml"},
    {"no line 0", "Count=1\r\n1=a.png,0,x\r\n", true, S_OK, u"form.xml|a.png"},
    {"bad middle line skipped", "Count=3\r\n0=d.xml,3,rd\r\n1=broken\r\n2=b.ttf,1,font\r\n", true, S_OK, u"d.xml|b.ttf"},
    {"empty name skipped", "Count=3\r\n0=d.xml,3,rd\r\n1=,0,x\r\n2=b.ttf,1,font\r\n", true, S_OK, u"d.xml|b.ttf"},
    {"bad last line", "Count=2\r\n0=d.xml,3,rd\r\n1=a.png,0,\r\n", true, E_FAIL, nullptr},
    {"last line without its end", "Count=2\r\n0=d.xml,3,rd\r\n1=a.png,0,x", true, E_FAIL, nullptr},
    {"count beyond the lines", "Count=3\r\n0=d.xml,3,rd\r\n1=a.png,0,x\r\n", true, E_FAIL, nullptr},
    // Not walked out line by line: answered at once.
    {"a count of two thousand million", "Count=2000000000\r\n0=d.xml,3,rd\r\n", true, E_FAIL, nullptr},
    {"a negative count", "Count=-5\r\n0=d.xml,3,rd\r\n", true, S_OK, u"form.xml"},
    {"several line 0s: the one read last first", "Count=3\r\n0=d1.xml,3,rd\r\n1=a.png,0,x\r\n0=d2.xml,3,rd\r\n", true,
     S_OK, u"d2.xml|d1.xml|a.png"},
};

// The count line is held to the entries of the archive (maxCount), and no line is read through
// past the 64 KiB a line may take.
TEST(FormManifest, BoundedByTheArchive) {
  std::vector<FormManifestRecord> records;
  EXPECT_EQ(S_OK, ReadFormManifest("Count=2\r\n0=d.xml,3,rd\r\n1=a.png,0,x\r\n", true, &records, 3));
  EXPECT_EQ(E_FAIL, ReadFormManifest("Count=4\r\n0=d.xml,3,rd\r\n1=a.png,0,x\r\n", true, &records, 3))
      << "more lines counted than the archive has entries";
  // The name alone reaches the limit, so the line with its number, kind and type is certain to
  // exceed it.
  std::string longName(kFormManifestLineLimit, 'a');
  EXPECT_EQ(E_FAIL, ReadFormManifest("Count=2\r\n0=d.xml,3,rd\r\n1=" + longName + ",0,x\r\n", true, &records, 3))
      << "a last line longer than the buffer cannot be read";
  // The same long line, now followed by a good one: the read succeeds and keeps d.xml and b.png.
  // The vector still comes from the calls above, so the count of 2 also shows that old records do
  // not pile up.
  ASSERT_EQ(S_OK, ReadFormManifest("Count=3\r\n0=d.xml,3,rd\r\n1=" + longName + ",0,x\r\n2=b.png,0,x\r\n", true, &records, 4));
  EXPECT_EQ(2u, records.size()) << "a long line in the middle is skipped";
  // A hundred thousand dictionary lines are read in one pass.
  std::string many = "Count=100000\r\n";
  for (int i = 0; i < 100000; ++i) many += "0=ZVForm_RD_1_1_1.xml,3,application/vnd.ms-package.xps-resourcedictionary+xml\r\n";
  ASSERT_EQ(S_OK, ReadFormManifest(many, true, &records, 100001));
  EXPECT_EQ(100000u, records.size());
}

TEST(FormManifest, Read) {
  for (const auto& c : kManifests) {
    std::vector<FormManifestRecord> records;
    HRESULT hr = ReadFormManifest(c.text, c.present, &records);
    EXPECT_EQ(c.hr, hr) << c.label;
    // After a failure the records have no defined content to compare, and names is null in those
    // rows.
    if (FAILED(hr)) continue;
    std::u16string names;
    for (const auto& r : records) names += (names.empty() ? u"" : u"|") + r.name;
    EXPECT_EQ(std::u16string(c.names), names) << c.label;
  }
  std::vector<FormManifestRecord> records;
  ASSERT_EQ(S_OK, ReadFormManifest("Count=2\n0=d.xml,3,rd\n1=a.png,0,image/png\n", true, &records));
  EXPECT_EQ(u"image/png", records[1].contentType);  // the last character survives an LF-only line
  EXPECT_EQ(FormPartImage, records[1].kind);
  ASSERT_EQ(S_OK, ReadFormManifest("", false, &records));
  EXPECT_EQ(std::u16string(kFormDictionaryContentType), records[0].contentType);
}

// The text is compared to the letter, including the spaces around the first equals sign and the
// six decimals given to whole numbers. There is no XML declaration in it.
TEST(FormDictionary, Head) {
  EXPECT_EQ(u"<ResourceDictionary xmlns = \"http://schemas.microsoft.com/xps/2005/06\" "
            u"xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\"> "
            u"<VisualBrush x:Key=\"ZVFormKey\" Viewbox=\"0,0,816.000000,1056.000000\" Viewport=\"0,0,816.000000,1056.000000\" "
            u"ViewportUnits=\"Absolute\" ViewboxUnits=\"Absolute\" TileMode=\"None\"> <VisualBrush.Visual> <Canvas>",
            FormDictionaryHead(816, 1056));
  EXPECT_EQ(u"</Canvas></VisualBrush.Visual></VisualBrush></ResourceDictionary>", std::u16string(kFormDictionaryTail));
}

// Narrows unit by unit, which is right for ASCII only. That suffices for the names tested here and
// lets std::regex work on plain char.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(FormPartNames, ByKind) {
  // Used for the profile, whose part name has no extension. regex_match has to cover the whole
  // string, so a match proves that nothing was added after the counter.
  const std::regex base("ZVForm_GP_[0-9]+_-?[0-9]+_([0-9]+)");
  std::u16string a, b, font, bare, dictionary;
  ASSERT_EQ(S_OK, MakeFormPartArchiveName(u"/Documents/1/Resources/Images/1.png", FormPartImage, &a));
  ASSERT_EQ(S_OK, MakeFormPartArchiveName(u"/Documents/1/Resources/Images/2.png", FormPartImage, &b));
  ASSERT_EQ(S_OK, MakeFormPartArchiveName(u"/Resources/0A1B2C3D-0000-1111-2222-333344445555.odttf", FormPartObfuscatedFont, &font));
  ASSERT_EQ(S_OK, MakeFormPartArchiveName(u"/Resources/profile", FormPartColorProfile, &bare));
  ASSERT_EQ(S_OK, MakeFormDictionaryName(&dictionary));
  // A match keeps iterators into the string it was made from, so the narrowed names are held in
  // variables that live as long as m1 and m2.
  std::smatch m1, m2;
  std::string na = Narrow(a), nb = Narrow(b);
  ASSERT_TRUE(std::regex_match(na, m1, std::regex("(ZVForm_GP_[0-9]+_-?[0-9]+_([0-9]+))\\.png")));
  ASSERT_TRUE(std::regex_match(nb, m2, std::regex("(ZVForm_GP_[0-9]+_-?[0-9]+_([0-9]+))\\.png")));
  // Group 2 is the last number of the name: if the first image ends in 7, the second, made right
  // after it, must end in 8. That keeps the names of two images apart even when the other numbers
  // are equal.
  EXPECT_EQ(std::stol(m1[2].str()) + 1, std::stol(m2[2].str()));  // the GP counter rises
  EXPECT_TRUE(std::regex_match(Narrow(font), std::regex("ZVForm_GP_[0-9]+_-?[0-9]+_[0-9]+/0A1B2C3D-0000-1111-2222-333344445555\\.odttf")));
  EXPECT_TRUE(std::regex_match(Narrow(bare), base));
  EXPECT_TRUE(std::regex_match(Narrow(dictionary), std::regex("ZVForm_RD_[0-9]+_-?[0-9]+_[0-9]+\\.xml")));
  std::u16string name;
  // The image's own name does not appear in the archive name, yet one that is too long still makes
  // the call fail.
  EXPECT_EQ(E_FAIL, MakeFormPartArchiveName(u"/R/" + std::u16string(256, u'n') + u".png", FormPartImage, &name));
  EXPECT_EQ(E_POINTER, MakeFormPartArchiveName(u"/R/a.png", FormPartImage, nullptr));
}

}  // namespace
