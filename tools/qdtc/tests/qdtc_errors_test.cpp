// Sources that cannot be compiled and images that are damaged are refused with a reason.
#include <gtest/gtest.h>

#include <functional>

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
    // The end-command kind: bound to its section, names and keys never empty, texts that fit.
    {"format compact\nsection Commands endcommand\n", "cannot be of kind endcommand"},
    {"format compact\nsection PJL_EndCommand commands\n", "cannot be of kind commands"},
    {"format compact\nsection PJL_EndCommand encryption\n", "cannot be of kind encryption"},
    {"format compact\nsection PJL_EndCommand endcommand\nFeature \"PageOrientation\"\n", "must follow a group"},
    {"format compact\nsection PJL_EndCommand endcommand\ngroup \"\"\n", "group name is not empty"},
    {"format compact\nsection PJL_EndCommand endcommand\ngroup Orientation_001\n\"\" \"x\"\n", "row key is not empty"},
    {"format compact\nsection PJL_EndCommand endcommand\ngroup ThisGroupNameIsLongerThan31Chars\n", "at most 31"},
    {"format compact\nsection PJL_EndCommand endcommand\ngroup G_001\nThisRowKeyIsLongerThan31Character \"x\"\n", "at most 31"},
    {"format compact\nsection PJL_EndCommand endcommand\ngroup G_001\nFeature \"Page\\x00Orientation\"\n", "cannot hold a NUL"},
    {"format compact\nsection PJL_EndCommand endcommand\ngroup G_001\nFeature PageOrientation\n", "quoted"},
};

// Sources too big to write inline: texts and group counts just past what the reader takes.
TEST(CompileErrors, EndCommandLimits) {
  const std::string head = "format compact\nsection PJL_EndCommand endcommand\n";
  std::string groups = head;
  for (int i = 0; i < 512; ++i) groups += "group G" + std::to_string(i) + "_001\n";
  struct Case {
    std::string source;
    const char* reason;  // null: compiles
  } cases[] = {
      {head + "group G_001\nK \"" + std::string(1023, 'x') + "\"\n", nullptr},
      {head + "group G_001\nK \"" + std::string(1000, 'x') + "\" \"" + std::string(24, 'y') + "\"\n",
       "at most 1023 bytes"},
      {groups, nullptr},
      {groups + "group Layout\n", "at most 512 groups"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    std::string error;
    bool ok = qdt::CompileSources({c.source}, &out, &error);
    EXPECT_EQ(ok, c.reason == nullptr) << error;
    if (c.reason) {
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
  }
}

// The writer refuses what the source parser would, for models built in code (test fixtures).
TEST(WriteErrors, EndCommandGroupsThatWouldNotReadBack) {
  struct Case {
    const char* what;
    qdt::CommandGroup group;
    const char* reason;
  } cases[] = {
      {"empty group name", {"", {{"Feature", "PageOrientation"}}}, "has no name"},
      {"empty row key", {"G_001", {{"", "x"}}}, "has no key"},
      {"long group name", {std::string(32, 'G'), {}}, "does not fit 31"},
      {"long row key", {"G_001", {{std::string(32, 'K'), "x"}}}, "does not fit 31"},
      {"long text", {"G_001", {{"K", std::string(1024, 'x')}}}, "more than 1023"},
      {"NUL in a text", {"G_001", {{"K", std::string("a\0b", 3)}}}, "NUL byte"},
  };
  for (const Case& c : cases) {
    qdt::DataFile file;
    file.format = qdt::Format::Compact;
    qdt::CompactSection s;
    s.name = "PJL_EndCommand";
    s.kind = qdt::CompactKind::EndCommand;
    s.groups.push_back(c.group);
    file.compact.sections.push_back(s);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(qdt::WriteDataFile(file, &out, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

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

TEST(DumpErrors, DamagedEndCommandSectionsAreRefused) {
  const std::vector<uint8_t> good =
      Compile("format compact\nsection PJL_EndCommand endcommand\ngroup Orientation_001\n"
              "  Feature \"PageOrientation\"\n  Portrait \"%s{NS(mspsk)}Portrait\"\n");
  qdt::DataFile file;
  std::string error;
  ASSERT_TRUE(qdt::ReadDataFile(good, &file, &error)) << error;
  ASSERT_EQ(file.compact.sections.size(), 1u);
  EXPECT_EQ(file.compact.sections[0].kind, qdt::CompactKind::EndCommand);

  // Layout: head 8, one 48-byte section header at 8 (group count at +40, group offsets at +44).
  auto group = [](const std::vector<uint8_t>& b) { return qdt::Get32(b, qdt::Get32(b, 8 + 44)); };
  auto firstRow = [&](const std::vector<uint8_t>& b) { return qdt::Get32(b, group(b) + 36); };
  struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
  };
  const Damage damages[] = {
      {"more than 512 groups", [](std::vector<uint8_t>& b) { qdt::Put32(b, 8 + 40, 513); }},
      {"group offsets beyond the file", [](std::vector<uint8_t>& b) { qdt::Put32(b, 8 + 44, 0x7FFFFFF0); }},
      {"empty group name", [&](std::vector<uint8_t>& b) { b[group(b)] = 0; }},
      {"rows beyond the file", [&](std::vector<uint8_t>& b) { qdt::Put32(b, group(b) + 36, 0xFFFFFF00); }},
      {"empty row key", [&](std::vector<uint8_t>& b) { b[firstRow(b)] = 0; }},
      {"text length over 1024", [&](std::vector<uint8_t>& b) { qdt::Put32(b, firstRow(b) + 32, 1025); }},
      {"text length that does not match", [&](std::vector<uint8_t>& b) { qdt::Put32(b, firstRow(b) + 32, 3); }},
  };
  for (const auto& d : damages) {
    std::vector<uint8_t> bad = good;
    d.apply(bad);
    EXPECT_FALSE(qdt::ReadDataFile(bad, &file, &error)) << d.what;
    EXPECT_FALSE(error.empty()) << d.what;
  }
}

}  // namespace
