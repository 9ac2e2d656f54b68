// compile -> dump -> compile must give the same bytes, for every body kind and for the shipped
// model; the dump must carry every key and text of the source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "qdt_binary.h"
#include "qdt_source.h"

namespace {

// Compiles one source and returns the image. A failure is recorded with EXPECT_TRUE, since ASSERT
// cannot be used in a function that returns a value, and the caller then gets what out holds; the
// round-trip test therefore checks for an empty image itself.
std::vector<uint8_t> Compile(const std::string& text) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(qdt::CompileSources({text}, &out, &error)) << error;
  return out;
}

// Reads the image into the model and prints that model as source, so whatever the reader drops is
// absent from the text and shows up as a byte difference after the next compile.
std::string Dump(const std::vector<uint8_t>& image) {
  qdt::DataFile file;
  std::string error;
  EXPECT_TRUE(qdt::ReadDataFile(image, &file, &error)) << error;
  return qdt::PrintSource(file);
}

// One source for the round trip. The name becomes part of the test's name, so it must be unique
// and, apart from the hyphens that are replaced below, made of letters, digits and underscores.
struct KindCase {
  const char* name;
  const char* source;
};

// The keytext row must stay first, because a later test takes it as kKinds[0]. Rows try the edges
// of their kind: missing against empty texts, repeated keys, negative numbers, raw bytes at an
// offset, machines and groups without entries. A doubled backslash in these literals is one
// backslash in the source, so the compiler under test sees the escape. Rows that begin with a
// format line cover the compact and rules layouts; the others use the default one.
const KindCase kKinds[] = {
    {"keytext", "section Version keytext\nVer_Basic \"6\"\nMsg12 \"Line one\\nline two, \\\"quoted\\\" caf\xC3\xA9 \xE2\x82\xAC\"\n"
                "Msg12 \"a later text with the same key\"\nNoText -\nEmpty \"\"\n"},
    {"options", "section OutputMethod options\ndefault Secure\nNormal \"Print\" value=0 text=\"NORMAL\"\n"
                "Secure \"Secure Print\" value=3 text=\"SEC\\xFFURE\"\nNoName - value=-7\n"},
    {"range", "section Copies range\nminimum 1\nmaximum 9999\ndefault 1\n"},
    {"range-reserved", "section Zoom range\nreserved hex:0102\nminimum 25\nmaximum 400\ndefault 100\n"},
    {"pair", "section UserLongLengthPaper_Width pair\nminimum 2100\nmaximum 3300\n"},
    {"value", "section Country value\nvalue 81\n"},
    {"paper", "section PaperSize paper\ndefault A4\nA4 \"A4\" id=9 size=2100,2970 max=1,2 group1flag=1 group1=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18 "
              "group2flag=1 group2=5,6 margins=42,43,44,45 metrics=1,2,3 metrics2=9,8,7,6 marginflag=1 metricsflag=1 metrics2flag=1 "
              "text2=\"210 x 297 mm\" command=\"A4,ISOA4\" extra=1,2,3 halfkey=A5 half=11,1480,2100 halfcommand=\"A5,ISOA5\" "
              "group5flag=1 group5=4 countries=44,49,33 link2key=K link2text=\"T\" link2=1,2,3 group6flag=1 group6=7 raw@300=AB\n"},
    {"outpaper", "section OutPaperSize outpaper\nOutA4 \"A4\" value=9 text2=\"A4 (210 x 297 mm)\" values=1,2,3\n"},
    {"extoption", "section InTray extoption\ndefault InTray1\nInTray1 \"Tray 1\" value=257 extra=1 text=\"TRAY1\"\n"},
    {"resolution", "section Resolution resolution\nReso600 \"600 dpi\" dpi=600,600 third=600 depth=24\n"},
    {"watermark", "section Watermark watermark\ndefault WM_001\nWM_None - title=\"<None>\"\n"
                  "WM_001 - title=\"CONFIDENTIAL\" text=\"Confidential\" font=\"Arial\" style=1 size=200 "
                  "angle=-45 position=28,-36 frame=2 flags=1,0,1\n"},
    {"tabpaper", "section TabPaperPaperSize tabpaper\nTabA4 \"A4 Tab\" value=311 values=5,130,0\n"},
    {"settings", "section FeatureSetting settings\nStaple \"Enable\"\nHolePunch \"TYPE2\"\n"},
    {"longsettings", "section ConsumSetting longsettings\nURL \"https://supplies.example.com/order?model=QX\"\n"},
    {"block", "section Purvex block\ndata hex:0000000000000000000000000000000001000000\n"},
    {"editrule", "section Copies editrule\nunused 1 2 3 4 5 6\nlength 101 1 4\nlimits 1 none\nfurther 7\n"
                 "class letters 108 \"abc\"\nclass digits 107 \"0123456789\"\nclass symbols 107 \"-_\\u00E9\"\n"
                 "class double 108 hex:81408141\nvalue-error 113 8 120 121 122\nlength-error 114 8 123 124 0\n"},
    {"editrule-bytes", "section Paper_Name editrule\nclass letters 108 hex:41004200\nclass digits 107 hex:0800003435\n"
                       "class symbols 107 hex:2D0000004100\n"},
    {"machines", "section MachineInfo machines\nmachine \"QX C9500\"\n  PrintableWidth \"3150\"\n  machine \"a key named machine\"\n"
                 "machine Bare\nmachine Last\n  Empty \"\"\n"},
    {"separatorpage", "section SeparatorPage separatorpage\ntitletext \"Job Header\"\ntitlefont \"Arial\"\ntitlesize 36\n"
                      "trailertitle \"Job Trailer\"\nusersubject \"\"\nuserfont \"Arial\"\nmodelsize 12\ncopycountsubject \"Copies\"\n"
                      "copycountfont \"Courier New\"\ncopycountsize -1\nraw@0 hex:01\nraw@100 hex:0203\n"},
    {"flags", "section FontDownload keytext flags=0x100\nA \"b\"\n"},
    {"compact", "format compact\nsection Version keytext\nVer_Command \"6\"\nsection PJL_StartCommand commands\n"
                "group StartJob\n  StartJob \"<a b=\\\"c\\\">\" \"</a>\"\n  Empty \"\"\ngroup Empty\n"
                "section BeginPage commands\nsection PJL_Encryption encryption\nEncKeyID \"1\"\nModelID \"0\"\n"},
    {"endcommand", "format compact\nsection pjl_endcommand endcommand\ngroup Orientation_001\n  Feature \"PageOrientation\"\n"
                   "  Portrait \"%s{NS(mspsk)}Portrait\"\n  Landscape \"%s{NS(mspsk)}\" \"Landscape\"\n  Empty \"\"\n"
                   "group Layout\ngroup XPS_Resolution_001\n  ScoredPropertyKey_X \"ResolutionX\"\n  1200dpi_3 \"1200,1200\"\n"
                   "section Version keytext\nVer_Command \"6\"\n"},
    {"rules", "format rules\nversion Ver_Cst \"5\"\nrule forcing Staple - Staple StapleOFF\n  if PaperSize Postcard eq\n"
              "  if MediaType Labels 1012\n  expr 0 1 or\n  action message 12\n  action lock 0\n"
              "rule restriction HolePunch - HolePunch \"Punch 4\"\n  if PaperSize A5 ne\n  expr 0\n"
              "rule hint DoubleSides - - -\n  expr noend\n  action 1030 5\n"},
};

// Needs no set-up of its own; it exists to hand each KindCase to the test through GetParam.
class RoundTrip : public ::testing::TestWithParam<KindCase> {};

// The source may be spelled differently from the dump, so the images are compared and not the
// texts. Equal images show that the dump carries all that the compiler put in the first one.
TEST_P(RoundTrip, CompileOfDumpGivesTheSameBytes) {
  std::vector<uint8_t> first = Compile(GetParam().source);
  // Without this stop, a source that fails to compile could go on with two empty images that
  // compare equal.
  ASSERT_FALSE(first.empty());
  std::string dumped = Dump(first);
  std::vector<uint8_t> second = Compile(dumped);
  // On a mismatch the dump is printed, since it is the step between the two images and shows what
  // was lost or changed.
  EXPECT_EQ(first, second) << dumped;
  // Dumping the second image prints the same text again.
  EXPECT_EQ(dumped, Dump(second));
}

// Makes one test for each row, so a failure names the kind and a single kind can be run with a
// filter.
INSTANTIATE_TEST_SUITE_P(EveryKind, RoundTrip, ::testing::ValuesIn(kKinds),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so range-reserved becomes range_reserved.
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

// Looks at the dumped text itself. The byte comparison above cannot notice something lost in the
// first compile, because both images would then lack it.
TEST(Dump, KeepsTheDataBackslashPairAndDuplicateKeys) {
  std::string dumped = Dump(Compile(kKinds[0].source));
  // The line break and the quotes must come back as escapes, while the accented letter and the
  // euro sign are printed as UTF-8. The backslash pairs in this literal stand for single
  // backslashes in the dump.
  EXPECT_NE(dumped.find("\"Line one\\nline two, \\\"quoted\\\" caf\xC3\xA9 \xE2\x82\xAC\""), std::string::npos) << dumped;
  // The source has two entries with the key Msg12, so neither the reader nor the printer may keep
  // entries by unique key.
  EXPECT_NE(dumped.find("Msg12 \"a later text with the same key\""), std::string::npos);
  // A dash means that the entry has no text, and empty quotes mean a text of length zero; the two
  // must stay apart through the image and back.
  EXPECT_NE(dumped.find("NoText -"), std::string::npos);
  EXPECT_NE(dumped.find("Empty \"\""), std::string::npos);
}

// Here the first image comes from a file and not from this compiler, so the compiler must
// reproduce the exact layout of the shipped files and not merely agree with itself.
TEST(Model, EveryShippedFileRoundTrips) {
  const char* bin = std::getenv("QXV_BIN_DIR");
  // The folder has to come from the environment. The test stops here when it is not set, because
  // building a std::string from a null pointer is undefined.
  ASSERT_NE(bin, nullptr);
  for (const char* name : {"QXVDDPRC.QDT", "QXVPSUIP.QDT", "QXVPJLMC.QDT", "QXVDRVR_.QDT"}) {
    // Binary mode matters where text mode would translate line ends and so change the image before
    // it is read.
    std::ifstream in(std::string(bin) + "/" + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    // The extra parentheses around the first argument keep this from being parsed as the
    // declaration of a function named image.
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string dumped = Dump(image);
    // Only the file's name is printed on a mismatch, and the loop goes on to the remaining files.
    EXPECT_EQ(image, Compile(dumped)) << name;
  }
}

}  // namespace
