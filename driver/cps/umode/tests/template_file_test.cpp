// The job-command template file: groups, rows, cipher numbers and the limits of the reader, over
// files the data-file compiler writes and copies of them cut short or patched.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jobcmdtemplates.h"
#include "testsupport.h"

using namespace jobcmdtest;

namespace {

// Other tests depend on this shape. NonUI1 has to stay the first group, with its four rows in this
// order, because the patches address groups and entries by index. The encryption section has to
// stay last, because one test cuts the text from there on.
const std::string kSource = R"(format compact
section pjl_startcommand commands
group NonUI1
  StartJob "\"<a/>\""
  Comment "r1,r2"
  r1 "\"<b>"
  r2 "</b>\""
group Collate
  CollateON "on"
  CollateOFF "off"
  Third "third"
section BeginPage commands
group Plain
  Weight "Normal"
  Material "Plain"
section PJL_Encryption encryption
EncKeyID "7"
ModelID "3"
)";

// Copies the bytes, since an offset in the file need not be aligned for a 32-bit read. Neither
// this nor Put32 checks the range, so the four bytes have to lie inside the vector.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// An independent walk of the compact layout: section records from offset 8, the group-offset
// array behind a section record, 40-byte groups and 44-byte entries.
struct Layout {
  // Keeps a reference, not a copy: the vector has to outlive the walker, and a later patch to it
  // is seen by the next call.
  explicit Layout(const std::vector<uint8_t>& b) : bytes(b) {}
  // Follows the chain of section records through the offset at +36 until it is 0 or reaches the
  // size held at offset 4 of the file. Names compare without case. A result of 0 means not found,
  // which the functions below do not check, so they need a section that exists.
  uint32_t Section(const char* name) const {
    for (uint32_t at = 8; at && at < U32(bytes, 4); at = U32(bytes, at + 36))
      if (strcasecmp(reinterpret_cast<const char*>(bytes.data() + at), name) == 0) return at;
    return 0;
  }
  uint32_t GroupArray(const char* section) const { return U32(bytes, Section(section) + 44); }
  uint32_t Group(const char* section, int i) const { return U32(bytes, GroupArray(section) + 4 * i); }
  // A group holds the offset of its first entry at +36, and each entry the offset of the next at
  // +40. Index 0 gives the first entry, and index 2 takes two steps.
  uint32_t Entry(const char* section, int group, int i) const {
    uint32_t e = U32(bytes, Group(section, group) + 36);
    while (i-- > 0) e = U32(bytes, e + 40);
    return e;
  }
  const std::vector<uint8_t>& bytes;
};

// Writes the bytes to a fixture file and loads them by the same path as a real file. It expects
// the file to open even when damaged, so it suits patched files but not those cut short.
struct Loaded {
  explicit Loaded(const std::vector<uint8_t>& bytes, const char* name = "templates.QDT") {
    std::u16string path = WriteFixture(name, bytes);
    DriverDataFile* file = OpenDriverDataFileW(path.c_str());
    EXPECT_NE(file, nullptr);
    if (file) {
      LoadJobCommandTemplatesFrom(file, &t);
      CloseDriverDataFile(file);
    }
  }
  ~Loaded() { FreeJobCommandTemplatesOf(&t); }
  JobCommandTemplates t;
};

// Gives the rows as "key=text" in file order, so that a group compares in one step. A missing
// group and a group without rows both give an empty list; the tests tell them apart by the number
// of groups.
std::vector<std::string> Rows(const JobCommandTable* table, const char* group) {
  std::vector<std::string> out;
  const JobCommandGroup* g = FindJobCommandGroup(table, group);
  if (!g || !g->rows) return out;
  for (const JobCommandRow* r = g->rows; r->key[0]; ++r) out.push_back(std::string(r->key) + "=" + r->text);
  return out;
}

TEST(TemplateFile, ReadsGroupsRowsAndCipherNumbers) {
  Loaded l(Compile(kSource));
  ASSERT_NE(l.t.start, nullptr);
  ASSERT_NE(l.t.beginPage, nullptr);
  EXPECT_TRUE(l.t.damage.empty());
  // The section name differs from "PJL_StartCommand" in letter case only.
  EXPECT_EQ(Rows(l.t.start, "NonUI1"),
            (std::vector<std::string>{"StartJob=\"<a/>\"", "Comment=r1,r2", "r1=\"<b>", "r2=</b>\""}));
  EXPECT_EQ(Rows(l.t.start, "Collate").size(), 3u);
  EXPECT_EQ(l.t.start->groups.size(), 3u);  // two groups and the terminator
  // Group names compare with their case, unlike the section names.
  EXPECT_EQ(FindJobCommandGroup(l.t.start, "collate"), nullptr);
  const JobCommandGroup* g = FindJobCommandGroup(l.t.start, "NonUI1");
  EXPECT_STREQ(JobCommandRowText(g->rows, "StartJob"), "\"<a/>\"");
  EXPECT_STREQ(JobCommandRowText(g->rows, "startjob"), "");  // row keys compare with their case
  EXPECT_EQ(FindJobCommandRow(g->rows, "Missing"), 4);       // the terminating row
  EXPECT_EQ(l.t.encKeyId, 7);
  EXPECT_EQ(l.t.modelId, 3);

  char out[130];
  // The three lookups show the three outcomes: the text of the row, "None" when the group has no
  // such row, and "Undefined" when there is no such group.
  LookUpBeginPageText(l.t.beginPage, out, u"Plain", "Weight");
  EXPECT_STREQ(out, "Normal");
  LookUpBeginPageText(l.t.beginPage, out, u"Plain", "Recycled");
  EXPECT_STREQ(out, "None");
  LookUpBeginPageText(l.t.beginPage, out, u"Glossy", "Weight");
  EXPECT_STREQ(out, "Undefined");
}

TEST(TemplateFile, WithoutEncryptionSectionTheDefaultsStand) {
  std::string source = kSource.substr(0, kSource.find("section PJL_Encryption"));
  Loaded l(Compile(source));
  EXPECT_EQ(l.t.encKeyId, 1);
  EXPECT_EQ(l.t.modelId, 0);
}

TEST(TemplateFile, LongTextsAreCutToTheSectionCapacity) {
  std::string text(1500, 'x');
  Loaded l(Compile("format compact\nsection PJL_StartCommand commands\ngroup G\n  K \"" + text +
                   "\"\nsection BeginPage commands\ngroup G\n  K \"" + text + "\"\n"));
  ASSERT_NE(l.t.start, nullptr);
  // The limits count the terminator: 1500 characters become 1023 in the start section and 511 in
  // the page section.
  EXPECT_EQ(std::strlen(JobCommandRowText(FindJobCommandGroup(l.t.start, "G")->rows, "K")), 1023u);
  EXPECT_EQ(std::strlen(JobCommandRowText(FindJobCommandGroup(l.t.beginPage, "G")->rows, "K")), 511u);
}

TEST(TemplateFile, TheCountDecidesHowManyRowsAGroupHas) {
  std::vector<uint8_t> bytes = Compile(kSource);
  Layout layout(bytes);
  // The count of a group is at +32. With 3 in place of 4 the reader stops before r2 although the
  // chain goes on, and this is not reported as damage.
  Put32(bytes, layout.Group("PJL_StartCommand", 0) + 32, 3);  // four entries are chained
  Loaded l(bytes);
  EXPECT_EQ(Rows(l.t.start, "NonUI1").size(), 3u);
  EXPECT_TRUE(l.t.damage.empty());
}

// Damage found in a file never leads outside it: each case patches one field of a good file.
TEST(TemplateFile, DamagedFilesGiveShortGroupsAndEmptyTexts) {
  const std::vector<uint8_t> good = Compile(kSource);
  Layout layout(good);
  const uint32_t size = (uint32_t)good.size();
  struct Patch {
    const char* what;
    uint32_t at;
    uint32_t value;
    std::vector<std::string> nonUi1;  // the rows the group keeps
    size_t groups;                    // groups of the table, terminator included
    bool damaged;
  };
  const std::vector<std::string> all = {"StartJob=\"<a/>\"", "Comment=r1,r2", "r1=\"<b>", "r2=</b>\""};
  // A table of 3 is both groups and the terminator, so 2 means that Collate was lost and 1 that no
  // group could be read. Damage costs only what lies behind it: a bad link after the second entry
  // keeps the first two rows, and a bad text leaves its row in place with an empty text. A text
  // length of 0 is valid and so not reported.
  const std::vector<Patch> patches = {
      {"group count above 512", layout.Section("PJL_StartCommand") + 40, 100000, all, 3, true},
      {"group-offset array past the end", layout.Section("PJL_StartCommand") + 44, size + 8, {}, 1, true},
      {"group record past the end", layout.GroupArray("PJL_StartCommand") + 4, size - 10, all, 2, true},
      {"entry count larger than the file", layout.Group("PJL_StartCommand", 0) + 32, 0x7FFFFFFF, all, 3, true},
      {"first entry past the end", layout.Group("PJL_StartCommand", 0) + 36, size, {}, 3, true},
      {"next entry past the end", layout.Entry("PJL_StartCommand", 0, 1) + 40, 0xFFFFFFF0,
       {"StartJob=\"<a/>\"", "Comment=r1,r2"}, 3, true},
      {"text offset past the end", layout.Entry("PJL_StartCommand", 0, 0) + 36, size - 2,
       {"StartJob=", "Comment=r1,r2", "r1=\"<b>", "r2=</b>\""}, 3, true},
      {"text length 0", layout.Entry("PJL_StartCommand", 0, 0) + 32, 0,
       {"StartJob=", "Comment=r1,r2", "r1=\"<b>", "r2=</b>\""}, 3, false},
      {"text length past the end", layout.Entry("PJL_StartCommand", 0, 1) + 32, 900,
       {"StartJob=\"<a/>\"", "Comment=", "r1=\"<b>", "r2=</b>\""}, 3, true},
  };
  for (const Patch& p : patches) {
    // Each patch starts from a fresh copy, so the cases do not add up and the offsets taken from
    // the good file stay right.
    std::vector<uint8_t> bytes = good;
    Put32(bytes, p.at, p.value);
    Loaded l(bytes);
    ASSERT_NE(l.t.start, nullptr) << p.what;
    EXPECT_EQ(Rows(l.t.start, "NonUI1"), p.nonUi1) << p.what;
    EXPECT_EQ(l.t.start->groups.size(), p.groups) << p.what;
    EXPECT_EQ(!l.t.damage.empty(), p.damaged) << p.what;
    EXPECT_EQ(l.t.start->groups.back().name[0], 0) << p.what;
  }
}

TEST(TemplateFile, FilesCutShortLoadWhatTheyHold) {
  const std::vector<uint8_t> good = Compile(kSource);
  // Steps of 7 move the cut through all four positions within a 32-bit field, so fields are cut in
  // the middle as well as between them.
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    std::vector<uint8_t> bytes(good.begin(), good.begin() + (long)cut);
    std::u16string path = WriteFixture("cut.QDT", bytes);
    DriverDataFile* file = OpenDriverDataFileW(path.c_str());
    // A file too short to be opened is an accepted result; the checks below are for what does
    // load.
    if (!file) continue;
    JobCommandTemplates t;
    LoadJobCommandTemplatesFrom(file, &t);
    CloseDriverDataFile(file);
    // Either table may be missing, depending on where the cut falls. A table that exists has to
    // end with its terminator group, since walks over it rely on that.
    for (const JobCommandTable* table : {t.start, t.beginPage}) {
      if (!table) continue;
      ASSERT_FALSE(table->groups.empty()) << cut;
      EXPECT_EQ(table->groups.back().name[0], 0) << cut;
      for (const JobCommandGroup& g : table->groups) {
        if (!g.rows) continue;
        for (const JobCommandRow* r = g.rows; r->key[0]; ++r) {
          // The length has to stay below the capacity, not equal it, because the terminator takes
          // one place.
          EXPECT_LT(std::strlen(r->text), table->textCapacity);
        }
      }
    }
    FreeJobCommandTemplatesOf(&t);
  }
}

}  // namespace
