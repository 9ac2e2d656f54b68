// Sources that cannot be compiled and images that are damaged are refused with a reason.
#include <gtest/gtest.h>

#include <functional>

#include "qdt_binary.h"
#include "qdt_bytes.h"
#include "qdt_source.h"

namespace {

// One refused source and a fragment its error message must contain. The fragment is matched with
// find, so the message may say more around it, such as the file and line, without breaking the
// test.
struct BadSource {
  const char* source;
  const char* reason;  // part of the message
};

// Each source breaks one rule and is otherwise well formed, so the message can be tied to that
// rule. Long literals are split in two and joined by the compiler: the machine value is 64 + 64 =
// 128 characters, one over 127. The NUL row writes the escape \x00 in the source language, because
// a real NUL would end the C string early. In the code-page row the euro sign exists in 1252 and
// the infinity sign does not, so the text field is what fails.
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
  // Every case here starts with these two lines, because a group is accepted only inside a section
  // of kind endcommand, and PJL_EndCommand is bound to that kind.
  const std::string head = "format compact\nsection PJL_EndCommand endcommand\n";
  std::string groups = head;
  // Writes G0_001 to G511_001, exactly 512 different groups. This source must compile; the last
  // case adds one more group to it and must fail.
  for (int i = 0; i < 512; ++i) groups += "group G" + std::to_string(i) + "_001\n";
  // The limits are tested in pairs, the largest accepted size and the smallest refused one, so a
  // limit that moves by one in either direction fails a case. The second text case uses 1000 + 24
  // = 1024 bytes: neither string is too long alone, so it also proves that the two strings of a
  // row are counted together.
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
    // Compares the outcome with what the case expects, so a source at the limit that is refused
    // fails just as one past the limit that is accepted.
    EXPECT_EQ(ok, c.reason == nullptr) << error;
    // Cases that compile have a null reason, and std::string::find must not be given a null
    // pointer.
    if (c.reason) {
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
  }
}

// The writer refuses what the source parser would, for models built in code (test fixtures).
TEST(WriteErrors, EndCommandGroupsThatWouldNotReadBack) {
  // The groups are built as model objects and so never pass the source parser, which leaves
  // WriteDataFile as the one to refuse them. The 32-character names are one over the 31 that fit,
  // and the 1024-byte text is one over 1023. The NUL case passes the length 3 to std::string,
  // since without it the string would stop after the a.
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
    // A new file and section for each case keep one bad group from being reported in place of the
    // next.
    qdt::DataFile file;
    file.format = qdt::Format::Compact;
    qdt::CompactSection s;
    s.name = "PJL_EndCommand";
    // The section's name and kind agree, as the format demands, so the group is the only thing
    // left to refuse.
    s.kind = qdt::CompactKind::EndCommand;
    s.groups.push_back(c.group);
    // push_back stores a copy, so the section has to be complete, groups included, before this
    // line.
    file.compact.sections.push_back(s);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(qdt::WriteDataFile(file, &out, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

// Runs the whole table with EXPECT rather than ASSERT, so one wrong message does not hide the rows
// after it. Both the source and the error are printed, because the rows have no names.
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
  // rfind with position 0 can match only at the start, so this tests that the message begins with
  // the place of the error.
  EXPECT_EQ(error.rfind("source2:4:", 0), 0u) << error;
}

// Uses EXPECT_TRUE because ASSERT macros need a function that returns void. After a failed compile
// the caller still gets whatever is in out, so the test goes on with the failure already recorded.
std::vector<uint8_t> Compile(const char* text) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(qdt::CompileSources({text}, &out, &error)) << error;
  return out;
}

// Damages one compiled image in several ways. The offsets follow the plain layout: an 8-byte head
// whose second word is the end of the head area, then 64-byte section headers with the first
// node's offset at +32 and the next header's offset at +48. Two sections put headers at 8 and 72,
// with the data after them from 136.
TEST(DumpErrors, DamagedImagesAreRefused) {
  const std::vector<uint8_t> good = Compile("section A keytext\nK \"text\"\nsection B keytext\nL \"x\"\n");
  qdt::DataFile file;
  std::string error;
  // The undamaged image has to be readable first; otherwise the refusals below would prove nothing
  // about the damage.
  ASSERT_TRUE(qdt::ReadDataFile(good, &file, &error)) << error;

  struct Damage {
    const char* what;
    // A plain function pointer is enough here, since the lambdas capture nothing and work out each
    // offset from the image itself.
    void (*apply)(std::vector<uint8_t>&);
  };
  // The resize keeps 8 + 2 * 64 + 4 = 140 bytes, so both headers are whole and the cut falls in
  // the data after them. The chain case makes the first header, at 8, name itself as the next. The
  // offset 0xFFFFFF00 lies so near the top of the range that adding 256 to it in 32 bits gives 0,
  // so a bounds test that adds before comparing could be fooled.
  const Damage damages[] = {
      {"cut inside the nodes", [](std::vector<uint8_t>& b) { b.resize(8 + 2 * 64 + 4); }},
      {"head end beyond the file", [](std::vector<uint8_t>& b) { qdt::Put32(b, 4, 0x7FFFFFF0); }},
      {"chain that does not advance", [](std::vector<uint8_t>& b) { qdt::Put32(b, 8 + 48, 8); }},
      {"first node beyond the file", [](std::vector<uint8_t>& b) { qdt::Put32(b, 8 + 32, 0xFFFFFF00); }},
      {"key offset beyond the file", [](std::vector<uint8_t>& b) {
         // The first header leads to its first node, and the node's first word is the offset of
         // its key.
         uint32_t node = qdt::Get32(b, 8 + 32);
         // Ten bytes past the end is a small overshoot, unlike the huge offsets above, so the
         // check has to use the real file size.
         qdt::Put32(b, node, static_cast<uint32_t>(b.size()) + 10);
       }},
  };
  for (const auto& d : damages) {
    // Damage is applied to a fresh copy, so the cases do not add up and their order does not
    // matter.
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
  // The checks below index section 0, so the test must stop here if the section is not there.
  ASSERT_EQ(file.compact.sections.size(), 1u);
  EXPECT_EQ(file.compact.sections[0].kind, qdt::CompactKind::EndCommand);

  // Layout: head 8, one 48-byte section header at 8 (group count at +40, group offsets at +44).
  auto group = [](const std::vector<uint8_t>& b) { return qdt::Get32(b, qdt::Get32(b, 8 + 44)); };
  // Follows two offsets to reach a row: the section leads to the group offsets and so to the first
  // group record, and the word at +36 of that record is the offset of its rows. A group record and
  // a row both begin with their name or key, which is why writing a zero at their first byte
  // empties it.
  auto firstRow = [&](const std::vector<uint8_t>& b) { return qdt::Get32(b, group(b) + 36); };
  struct Damage {
    const char* what;
    // std::function is needed because these lambdas capture group and firstRow, which a function
    // pointer cannot hold.
    std::function<void(std::vector<uint8_t>&)> apply;
  };
  // Counts and lengths are set just past their limits, 513 groups and a length of 1025. The last
  // case stores the length 3, which is within the limit but disagrees with the 15 characters of
  // PageOrientation, so the reader has to compare the length with the text itself.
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

namespace {

std::vector<uint8_t> CompileText(const std::string& text) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(qdt::CompileSources({text}, &out, &error)) << error;
  return out;
}

// Reads an image and prints it as source. An unreadable image gives an empty string with the
// reason in error, so callers use emptiness as the sign of failure.
std::string DumpText(const std::vector<uint8_t>& image, std::string* error) {
  qdt::DataFile file;
  if (!qdt::ReadDataFile(image, &file, error)) return {};
  return qdt::PrintSource(file);
}

}  // namespace

// A node is 16 bytes with the offset of the next node at +12, and the section header holds the
// number of nodes at +52. The three nodes are at first, first + 16 and first + 32. The reader has
// to end on every one of these chains; a walk that trusted the links alone would never return.
TEST(DumpErrors, ChainsThatLoopOrClaimTooMuchEnd) {
  // Three nodes in one key/text section; the damage makes the chain come back to a node it met.
  const std::vector<uint8_t> good = CompileText("section A keytext\nK1 \"one\"\nK2 \"two\"\nK3 \"three\"\n");
  const uint32_t first = qdt::Get32(good, 8 + 32);
  struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
    const char* reason;
  };
  const Damage damages[] = {
      {"the last node points back at the first and the count asks for one more",
       [&](std::vector<uint8_t>& b) {
         qdt::Put32(b, first + 32 + 12, first);
         // With the count still at 3 a reader could stop after the third node and never follow the
         // link back, so the count is raised to 4 to make it take that step.
         qdt::Put32(b, 8 + 52, 4);
       },
       "loops"},
      {"a node points at itself", [&](std::vector<uint8_t>& b) { qdt::Put32(b, first + 16 + 12, first + 16); }, "loops"},
      {"a looping chain with a huge count",
       [&](std::vector<uint8_t>& b) {
         qdt::Put32(b, first + 32 + 12, first);
         // The same loop, but the refusal must now name the count: 0x7FFFFFFF nodes of 16 bytes
         // cannot fit in this small file.
         qdt::Put32(b, 8 + 52, 0x7FFFFFFF);
       },
       "more nodes"},
  };
  for (const auto& d : damages) {
    std::vector<uint8_t> bad = good;
    d.apply(bad);
    std::string error;
    EXPECT_TRUE(DumpText(bad, &error).empty()) << d.what;
    EXPECT_NE(error.find(d.reason), std::string::npos) << d.what << ": " << error;
  }
  // The same in a compact file's key/text section.
  std::vector<uint8_t> compact = CompileText("format compact\nsection Version keytext\nA \"1\"\nB \"2\"\n");
  // In a compact file the first node's offset is again at +32 of the header, but the count is at
  // +40 instead of +52. The second of the two nodes is linked back to the first and the count is
  // raised from 2 to 3, so the reader has to meet a node twice.
  const uint32_t node = qdt::Get32(compact, 8 + 32);
  qdt::Put32(compact, node + 16 + 12, node);
  qdt::Put32(compact, 8 + 40, 3);
  std::string error;
  EXPECT_TRUE(DumpText(compact, &error).empty());
  EXPECT_NE(error.find("loops"), std::string::npos) << error;
}

TEST(Dump, ReservedWordsDoNotDecideTheKind) {
  // Whatever another writer leaves in the reserved words (the head's first word, each header's
  // +36 and +40), the kinds are told from names and structure and the dump is the same.
  const std::string source =
      "section Version keytext\nVer_Basic \"6\"\n"
      "section OutputMethod options\ndefault Secure\nNormal \"Print\" value=0\nSecure \"Secure\" value=3\n"
      "section Lonely options\nOnly \"Only\" value=4 text=\"ONLY\"\n"
      "section Copies range\nminimum 1\nmaximum 999\ndefault 1\n"
      "section UserLargePaper_Width pair\nminimum 10\nmaximum 20\n"
      "section Purvex block\ndata hex:0000000000000000000000000000000001000000\n"
      "section Country value\nvalue 81\n"
      "section FeatureSetting settings\nStaple \"Enable\"\nHolePunch \"TYPE2\"\n"
      "section ConsumSetting longsettings\nURL \"https://example.com/\"\n"
      "section Paper_Name editrule\nlength 101 1 4\nlimits 1 none\n"
      "section Empty keytext\n";
  const std::vector<uint8_t> clean = CompileText(source);
  EXPECT_EQ(qdt::Get32(clean, 0), 0u);  // the compiler leaves the reserved words zero
  // Walks the headers through the offset at +48 until it reaches the end of the head area, given
  // by the image's second word.
  for (uint32_t at = 8; at < qdt::Get32(clean, 4); at = qdt::Get32(clean, at + 48)) {
    EXPECT_EQ(qdt::Get32(clean, at + 36), 0u) << at;
    EXPECT_EQ(qdt::Get32(clean, at + 40), 0u) << at;
  }
  std::string error;
  const std::string expected = DumpText(clean, &error);
  ASSERT_FALSE(expected.empty()) << error;
  // Comparing dumps alone would miss a kind that is misread in the same way each time, so three of
  // the kinds are also checked by name.
  EXPECT_NE(expected.find("section Lonely options"), std::string::npos) << expected;
  EXPECT_NE(expected.find("section Paper_Name editrule"), std::string::npos) << expected;
  EXPECT_NE(expected.find("section UserLargePaper_Width pair"), std::string::npos) << expected;
  std::vector<uint8_t> noisy = clean;
  qdt::Put32(noisy, 0, 0xDEADBEEF);
  uint32_t k = 1;
  // Each header gets its own pair of values, such as 0x01010101 and 0xFFFFFFFE for the first, so
  // no single filler value can be what makes the test pass. The link at +48 is left alone, which
  // keeps this walk and the reader's intact.
  for (uint32_t at = 8; at < qdt::Get32(noisy, 4); at = qdt::Get32(noisy, at + 48), ++k) {
    qdt::Put32(noisy, at + 36, 0x01010101u * k);
    qdt::Put32(noisy, at + 40, 0xFFFFFFFFu - k);
  }
  EXPECT_EQ(DumpText(noisy, &error), expected) << error;
  // The last header may name no next header at all.
  std::vector<uint8_t> zeroEnd = clean;
  // Finds the last header by following the links while they still point below the end of the head
  // area.
  uint32_t last = 8;
  while (qdt::Get32(zeroEnd, last + 48) < qdt::Get32(zeroEnd, 4)) last = qdt::Get32(zeroEnd, last + 48);
  // A zero link must end the chain just as a link to the end of the head area does.
  qdt::Put32(zeroEnd, last + 48, 0);
  EXPECT_EQ(DumpText(zeroEnd, &error), expected) << error;
}

// One section that cannot be decoded must not cost the rest of the dump: it is shown raw, its
// neighbour is still printed as key and text, and the whole remains valid source.
TEST(Dump, UnknownBodiesAreShownAsBytes) {
  // A section with an entry array whose records no reader takes (a stride of 12 bytes).
  std::vector<uint8_t> image = CompileText("section Version keytext\nVer_Basic \"6\"\nsection Odd keytext\nA \"a\"\nB \"b\"\n");
  const uint32_t odd = qdt::Get32(image, 8 + 48);
  // The new data goes at the old end of the image, so no existing offset has to change.
  const uint32_t arr = static_cast<uint32_t>(image.size());
  // Adds room for two offsets, 8 bytes, and two records of 12 bytes each, 24 bytes, all zero to
  // begin with.
  image.resize(image.size() + 8 + 24, 0);
  qdt::Put32(image, arr, arr + 8);
  // The second offset is 12 bytes after the first, arr + 20 against arr + 8, and this distance is
  // the stride that no reader takes.
  qdt::Put32(image, arr + 4, arr + 20);
  // Stores the array's offset at +60, the last word of the 64-byte header, which turns the
  // key/text section into one with an entry array.
  qdt::Put32(image, odd + 52 + 8, arr);
  std::string error;
  const std::string dumped = DumpText(image, &error);
  ASSERT_FALSE(dumped.empty()) << error;
  EXPECT_NE(dumped.find("section Odd raw"), std::string::npos) << dumped;
  EXPECT_NE(dumped.find("words"), std::string::npos) << dumped;
  EXPECT_NE(dumped.find("Ver_Basic \"6\""), std::string::npos) << dumped;
  // The dump compiles again.
  std::vector<uint8_t> again;
  EXPECT_TRUE(qdt::CompileSources({dumped}, &again, &error)) << error;
}
