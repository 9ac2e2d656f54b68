// Sources that cannot be compiled and images that are damaged are refused with a reason.
#include <gtest/gtest.h>

#include "qdt_binary.h"
#include "qdt_bytes.h"

namespace {

struct BadSource {
  const char* source;
  const char* reason;  // part of the message
};

const BadSource kBadSources[] = {
    {"section A nokind\n", "unknown section kind"},
    {"section ThisSectionNameIsLongerThan31Chars keytext\n", "1 to 31 characters"},
    {"section A keytext\nsection a keytext\n", "defined twice"},
    {"Key \"text\"\n", "must follow a section"},
    {"section A options\ndefault Missing\nB \"b\"\n", "not an entry"},
    {"section A options\nB \"b\" colour=3\n", "unknown field"},
    {"section A options\nB \"b\" text=\"" "0123456789012345678901234567890123456789012345678901234567890123456789"
     "0123456789012345678901234567890123456789012345678901234567890123\"\n", "the field holds 131"},
    {"section A keytext\nB \"unterminated\n", "unterminated"},
    {"section A keytext\nB \"\\u0041\" extra\n", "KEY TEXT"},
    {"section A options\nB \"\xE2\x82\xAC\" text=\"\xE2\x88\x9E\"\n", "code-page 1252"},
    {"section A range\nminimum 12x\n", "expected a number"},
    {"format rules\nrule hint A - - -\nrule forcing B - - -\n", "sorted by kind"},
    {"section A keytext\nformat compact\n", "first statement"},
    {"section MachineInfo machines\nPrintableWidth \"1\"\n", "must follow a machine"},
    {"section MachineInfo machines\nmachine ThisMachineNameIsLongerThan31Chars\n", "1 to 31 characters"},
    {"section MachineInfo machines\nmachine M\nK \"0123456789012345678901234567890123456789012345678901234567890123"
     "4567890123456789012345678901234567890123456789012345678901234567\"\n", "at most 127"},
    {"section SeparatorPage separatorpage\ntitlecolour 3\n", "unknown separator-page field"},
    {"section SeparatorPage separatorpage\ntitletext 3\n", "quoted text"},
    {"section SeparatorPage separatorpage\ntitletext \"a\"\ntitletext \"b\"\n", "given twice"},
    {"section SeparatorPage separatorpage\nraw@126 hex:010203\n", "beyond the record"},
};

TEST(CompileErrors, AreReportedWithTheirReason) {
  for (const auto& c : kBadSources) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(qdt::CompileSources({c.source}, &out, &error)) << c.source;
    EXPECT_NE(error.find(c.reason), std::string::npos) << "source: " << c.source << "\nerror: " << error;
  }
}

TEST(CompileErrors, NameTheFileAndLine) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(qdt::CompileSources({"section A keytext\n", "section B keytext\n\nC -\nD\n"}, &out, &error));
  EXPECT_EQ(error.rfind("source2:4:", 0), 0u) << error;
}

std::vector<uint8_t> Compile(const char* text) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(qdt::CompileSources({text}, &out, &error)) << error;
  return out;
}

TEST(DumpErrors, DamagedImagesAreRefused) {
  const std::vector<uint8_t> good = Compile("section A keytext\nK \"text\"\nsection B keytext\nL \"x\"\n");
  qdt::DataFile file;
  std::string error;
  ASSERT_TRUE(qdt::ReadDataFile(good, &file, &error)) << error;

  struct Damage {
    const char* what;
    void (*apply)(std::vector<uint8_t>&);
  };
  const Damage damages[] = {
      {"cut inside the nodes", [](std::vector<uint8_t>& b) { b.resize(8 + 2 * 64 + 4); }},
      {"head end beyond the file", [](std::vector<uint8_t>& b) { qdt::Put32(b, 4, 0x7FFFFFF0); }},
      {"chain that does not advance", [](std::vector<uint8_t>& b) { qdt::Put32(b, 8 + 48, 8); }},
      {"first node beyond the file", [](std::vector<uint8_t>& b) { qdt::Put32(b, 8 + 32, 0xFFFFFF00); }},
      {"key offset beyond the file", [](std::vector<uint8_t>& b) {
         uint32_t node = qdt::Get32(b, 8 + 32);
         qdt::Put32(b, node, static_cast<uint32_t>(b.size()) + 10);
       }},
  };
  for (const auto& d : damages) {
    std::vector<uint8_t> bad = good;
    d.apply(bad);
    EXPECT_FALSE(qdt::ReadDataFile(bad, &file, &error)) << d.what;
    EXPECT_FALSE(error.empty()) << d.what;
  }
}

}  // namespace
