// The validator: custom-size numbers, the standard orientation followed by the private keyword,
// group names and their suffix, the end-command section read from files good and damaged, and
// runs over the shipped job-command file installed where the validator looks for it.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "comref.h"
#include "drivercontext.h"
#include "fixture.h"
#include "qdt_binary.h"
#include "qxvroot.h"
#include "validator.h"
#include "winspool.h"
#include "wstr.h"

namespace {

// Worked case for 210000 by 297000: width and height come back as a tenth of the input, 21000 and
// 29700. The printable dots are the full dots less a margin of 100 on both sides, so 4962 gives
// 4762. Halving turns the sheet: the new width is half the old height, 29700 / 2 = 14850, and the
// new height is the old width. The two figure types differ only in the dot counts, by a dot or
// two.
TEST(CustomSize, PropertiesForBothFigureTypes) {
  struct Case {
    LONG figure;
    bool halved;
    LONG want[8];
  } cases[] = {
      {0, false, {21000, 29700, 4962, 7014, 100, 100, 4762, 6814}},
      {1, false, {21000, 29700, 4960, 7015, 100, 100, 4760, 6815}},
      {0, true, {14850, 21000, 3507, 4962, 100, 100, 3307, 4762}},
  };
  const char* names[8] = {"Width", "Height", "WidthDot", "HeightDot", "MarginDotX", "MarginDotY",
                          "PrintableWidthDot", "PrintableHeightDot"};
  for (const Case& c : cases) {
    // Gives each case its own number in a failure message: 0, 10 and 1.
    SCOPED_TRACE(c.figure * 10 + c.halved);
    OptionEntryList list = CustomSizeProperties(210000, 297000, c.halved, c.figure);
    // Stops the test here on a wrong size, since the loop below indexes eight entries without
    // checking.
    ASSERT_EQ(list.size(), 8u);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(list[i].key, names[i]);
      EXPECT_EQ(list[i].value, c.want[i]) << names[i];
    }
  }
}

class ValidatorTest : public PluginTest {
 protected:
  // The context receives the model as a raw pointer, so the model is made first. The members below
  // are declared in the same order, which destroys the context while the model still exists.
  void SetUp() override {
    model = std::make_unique<CDeviceModel>();
    context = std::make_unique<CDriverContext>(model.get());
    context->InitKeywordTables();
  }
  // Turns a document into text so that tests can search it or compare two documents as strings.
  std::string Xml(IXMLDOMDocument2* d) {
    std::vector<char> x;
    QxvDriverCore::SaveDocument(d, &x);
    return std::string(x.begin(), x.end());
  }
  // Overwrites the option name up to its closing quote, so the new name may have another length;
  // it must carry its own prefix, as in "psk:Landscape". A failed ASSERT leaves only this helper,
  // not the calling test.
  static void SetStandardOrientation(std::string* xml, const char* option) {
    size_t at = xml->find("psk:PageOrientation\"><psf:Option name=\"");
    ASSERT_NE(at, std::string::npos);
    at += strlen("psk:PageOrientation\"><psf:Option name=\"");
    xml->replace(at, xml->find('"', at) - at, option);
  }
  // Parses a new document on each call, so a run that modifies one ticket can't affect another.
  // The check is an EXPECT because ASSERT can't be used in a function that returns a value.
  ComRef<IXMLDOMDocument2> Load(const std::string& xml) {
    ComRef<IXMLDOMDocument2> d;
    std::vector<char> bytes(xml.begin(), xml.end());
    EXPECT_EQ(QxvDriverCore::LoadDocument(bytes, d.Out()), S_OK);
    return d;
  }
  std::unique_ptr<CDeviceModel> model;
  std::unique_ptr<CDriverContext> context;
};

// Builds one group whose "Feature" row names the keyword and whose other rows pair an option with
// its text. Only the group name varies, so the tests can show that the name alone decides whether
// the rows are applied.
std::vector<EndCommandGroup> OrientationGroups(const char* name) {
  return {{name,
           {{"Feature", "PageOrientation"},
            {"Portrait", "%s{NS(mspsk)}Portrait"},
            {"Landscape", "%s{NS(mspsk)}Landscape"}}}};
}

TEST_F(ValidatorTest, PrivateOrientationFollowsTheStandardOne) {
  std::vector<BYTE> dm = Default();
  ComRef<IXMLDOMDocument2> ticket;
  ASSERT_EQ(core->DevModeToTicket(dm, ticket.Out()), S_OK);
  std::string xml = Xml(ticket.Get());
  // The starting state has to be a private Portrait; if it were already Landscape, the checks
  // below would prove nothing.
  ASSERT_NE(xml.find("PageZVdmPaperOrientation\"><psf:Option name=\"ns0000:Portrait"), std::string::npos)
      << xml.substr(0, 500);

  // Both agree: nothing changes.
  ComRef<IXMLDOMDocument2> same = Load(xml);
  CPTValidator validator;
  EXPECT_EQ(validator.RunWith(same.Get(), context.get(), OrientationGroups("Orientation_001")), S_OK);
  // The expected text also goes through a load and a save, so differences that come from
  // serialising alone don't count as changes.
  EXPECT_EQ(Xml(same.Get()), Xml(Load(xml).Get()));

  // Changes the standard keyword only. The private one stays at Portrait, and from here on the two
  // disagree.
  SetStandardOrientation(&xml, "psk:Landscape");
  struct Case {
    const char* group;
    bool followed;
  } cases[] = {{"Orientation_001", true}, {"Orientation", false}, {"Orie", false}};
  // Only the name with the "_001" suffix makes the private keyword follow. The bare name and the
  // short "Orie" must leave it alone, and the run still returns S_OK.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    ComRef<IXMLDOMDocument2> t = Load(xml);
    EXPECT_EQ(validator.RunWith(t.Get(), context.get(), OrientationGroups(c.group)), S_OK);
    bool landscape = Xml(t.Get()).find("PageZVdmPaperOrientation\"><psf:Option name=\"ns0000:Landscape") !=
                     std::string::npos;
    EXPECT_EQ(landscape, c.followed);
  }
  // Without groups nothing is touched.
  ComRef<IXMLDOMDocument2> t = Load(xml);
  EXPECT_EQ(validator.RunWith(t.Get(), context.get(), {}), S_OK);
  // The search text has the private prefix, so the edited "psk:Landscape" in the same ticket
  // doesn't match it.
  EXPECT_EQ(Xml(t.Get()).find("ns0000:Landscape"), std::string::npos);
}

// The end-command section written in its documented layout, then damaged.
struct EndCommandFile {
  std::vector<BYTE> bytes;
  // Grows the image when needed, so any offset can be written; added bytes are zero. The copy
  // through memcpy also allows offsets that aren't aligned for a DWORD.
  void Word(size_t at, DWORD v) {
    if (bytes.size() < at + 4) bytes.resize(at + 4);
    std::memcpy(bytes.data() + at, &v, 4);
  }
  void Text(size_t at, const std::string& t) {
    if (bytes.size() < at + t.size() + 1) bytes.resize(at + t.size() + 1);
    std::memcpy(bytes.data() + at, t.c_str(), t.size() + 1);
  }
  // Two sections, the second one "PJL_EndCommand" with one group of two entries.
  EndCommandFile() {
    // The zero fill matters: words that aren't set below read as 0, which ends a chain. The second
    // section's next link at 48 + 36 is one of them.
    bytes.assign(400, 0);
    Word(0, 0);
    Word(4, 100);         // section records below 100
    Text(8, "Other");
    Word(8 + 36, 48);     // next section record
    // Written in lower case, and the reading test still expects the section to be found.
    Text(48, "pjl_endcommand");
    Word(48 + 40, 1);     // one group
    Word(48 + 44, 100);   // group offsets
    Word(100, 120);       // group record
    Text(120, "Orientation_001");
    Word(120 + 32, 2);
    Word(120 + 36, 160);  // first entry
    Text(160, "Feature");
    // Text lengths count the terminating NUL: 15 characters and 1 here, and 21 and 1 for the 22 in
    // the second entry.
    Word(160 + 32, 16);   // "PageOrientation" with its NUL
    Word(160 + 36, 300);
    Word(160 + 40, 204);
    Text(204, "Portrait");
    Word(204 + 32, 22);
    Word(204 + 36, 320);
    // A next offset of 0 ends the entry chain, which runs 160, 204, end.
    Word(204 + 40, 0);
    Text(300, "PageOrientation");
    Text(320, "%s{NS(mspsk)}Portrait");
  }
  // The stream is a temporary, so the file is flushed and closed before the path is returned and a
  // reader opens it. Saving again under the same name replaces the old content.
  std::u16string Save(const std::string& name) {
    std::string path = QxvRootDir() + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return Utf8ToUtf16(path);
  }
};

TEST(EndCommandReader, ReadsTheSectionAndSurvivesDamage) {
  EndCommandFile good;
  std::vector<EndCommandGroup> groups = ReadEndCommandGroups(good.Save("good.qdt").c_str());
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].name, "Orientation_001");
  ASSERT_EQ(groups[0].entries.size(), 2u);
  EXPECT_EQ(groups[0].entries[0].key, "Feature");
  EXPECT_EQ(groups[0].entries[0].text, "PageOrientation");
  EXPECT_EQ(groups[0].entries[1].text, "%s{NS(mspsk)}Portrait");

  // Each case overwrites a single DWORD in an otherwise good file. The offsets are written as
  // record start plus field, so 204 + 40 is the second entry's next link, and the value 160 sends
  // it back to the first entry.
  struct Damage {
    const char* what;
    size_t at;
    DWORD value;
  } damages[] = {
      {"huge group count", 48 + 40, 0xFFFFFFFF},
      {"group offsets past the end", 48 + 44, 0x7FFFFFF0},
      {"entry count huge", 120 + 32, 0x7FFFFFFF},
      {"text length huge", 160 + 32, 0xFFFFFFFF},
      {"entry chain loops", 204 + 40, 160},
      {"section chain loops", 8 + 36, 8},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    EndCommandFile bad;
    bad.Word(d.at, d.value);
    std::vector<EndCommandGroup> read = ReadEndCommandGroups(bad.Save("bad.qdt").c_str());
    // The exact result for a damaged file is left open. What must hold is that the read returns,
    // even for the looping chains, and stays within the limits: 512 groups, names of 31
    // characters, which is a 32-byte field less its NUL, and texts of 1023.
    EXPECT_LE(read.size(), 512u);
    for (const EndCommandGroup& g : read) {
      EXPECT_LE(g.name.size(), 31u);
      for (const EndCommandEntry& e : g.entries) EXPECT_LE(e.text.size(), 1023u);
    }
  }
  // A file that can't be opened gives an empty list.
  EXPECT_TRUE(ReadEndCommandGroups(u"/no/such/file.qdt").empty());
}

// The shipped QXVPJLMC.QDT in the printer-driver folder's "3" sub-folder for the length of one
// test; removed afterwards, so the other tests of the program run without it.
class ShippedEndCommands : public ValidatorTest {
 protected:
  // The base set-up runs first because the tests need its model and context. The folder comes from
  // the spooler call, whose buffer size is in bytes, and is then turned into a host path for the
  // file copy. QXV_BIN_DIR must be set in the environment and name the folder with the shipped
  // file.
  void SetUp() override {
    ValidatorTest::SetUp();
    WCHAR dir[MAX_PATH] = {};
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof(dir), &needed));
    installed = QxvHostPath((std::u16string(dir) + u"\\3\\QXVPJLMC.QDT").c_str());
    shipped = std::string(getenv("QXV_BIN_DIR")) + "/QXVPJLMC.QDT";
    std::filesystem::copy_file(shipped, installed, std::filesystem::copy_options::overwrite_existing);
  }
  // Runs after a failed assertion in the test body too, so the file doesn't stay behind for later
  // tests.
  void TearDown() override { std::filesystem::remove(installed); }
  std::string DefaultTicketXml() {
    std::vector<BYTE> dm = Default();
    ComRef<IXMLDOMDocument2> ticket;
    EXPECT_EQ(core->DevModeToTicket(dm, ticket.Out()), S_OK);
    return Xml(ticket.Get());
  }
  std::string shipped, installed;
};

// The validator's reader and the compiler's reader see the same groups and rows in the shipped
// file, and the groups the validator acts on are there.
TEST_F(ShippedEndCommands, ReaderAgreesWithTheCompiler) {
  std::ifstream in(shipped, std::ios::binary);
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  qdt::DataFile file;
  std::string error;
  ASSERT_TRUE(qdt::ReadDataFile(image, &file, &error)) << error;
  const qdt::CompactSection* section = nullptr;
  for (const qdt::CompactSection& s : file.compact.sections) {
    // Points into the parsed file object, which therefore has to outlive the comparison below.
    if (s.kind == qdt::CompactKind::EndCommand) section = &s;
  }
  ASSERT_NE(section, nullptr);

  std::vector<EndCommandGroup> groups = ReadEndCommandGroups(Utf8ToUtf16(installed).c_str());
  // Equal counts are asserted before the loops, since both lists are walked with one index. Order
  // is therefore compared as well as content.
  ASSERT_EQ(groups.size(), section->groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    SCOPED_TRACE(groups[g].name);
    EXPECT_EQ(groups[g].name, section->groups[g].name);
    ASSERT_EQ(groups[g].entries.size(), section->groups[g].rows.size());
    for (size_t r = 0; r < groups[g].entries.size(); ++r) {
      EXPECT_EQ(groups[g].entries[r].key, section->groups[g].rows[r].key);
      EXPECT_EQ(groups[g].entries[r].text, section->groups[g].rows[r].text);
    }
  }
  std::vector<std::string> names;
  for (const EndCommandGroup& g : groups) names.push_back(g.name);
  for (const char* wanted : {"Orientation_001", "OutPaperSize_001", "InTray_001", "XPS_Copies_001", "Collate_001",
                             "XPS_Duplex_001", "Layout", "XPS_OutputColor_001", "XPS_Resolution_001"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
  }
}

// Run takes its groups from the installed file, where RunWith is handed them. In a default ticket
// the standard and private keywords already agree, so applying the groups must change nothing.
TEST_F(ShippedEndCommands, DefaultTicketPassesUnchanged) {
  std::string xml = DefaultTicketXml();
  ComRef<IXMLDOMDocument2> ticket = Load(xml);
  CPTValidator validator;
  EXPECT_EQ(validator.Run(ticket.Get(), context.get()), S_OK);
  EXPECT_EQ(Xml(ticket.Get()), Xml(Load(xml).Get()));
}

// A changed standard feature makes its private keyword follow.
TEST_F(ShippedEndCommands, PrivateKeywordsFollowTheStandardFeatures) {
  const std::string xml = DefaultTicketXml();
  // Each case edits standard features in the default ticket's text and lists the private texts
  // expected after the run. One edit can move several keywords: "collated" changes one option and
  // expects both JobZVdmCollate and JobZVdmCollateForFilter to be ON.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> edits;  // standard text -> replacement
    std::vector<std::string> after;                           // private texts the run leaves
  } cases[] = {
      {"landscape",
       {{"psk:PageOrientation\"><psf:Option name=\"psk:Portrait", "psk:PageOrientation\"><psf:Option name=\"psk:Landscape"}},
       {"PageZVdmPaperOrientation\"><psf:Option name=\"ns0000:Landscape\""}},
      {"collated",
       {{"\"psk:Uncollated\"", "\"psk:Collated\""}},
       {"JobZVdmCollate\"><psf:Option name=\"ns0000:ON\"", "JobZVdmCollateForFilter\"><psf:Option name=\"ns0000:ON\""}},
      {"monochrome",
       {{"\"psk:Color\"", "\"psk:Monochrome\""}},
       {"JobZVdmPrintQualityColorMode\"><psf:Option name=\"ns0000:Grayscale\""}},
      {"seven copies",
       {{"JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">1<",
         "JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">7<"}},
       {"PageZVdmCopiesRef\"><psf:Value xsi:type=\"xsd:integer\">7<"}},
      {"300 dpi",
       {{"ResolutionX\"><psf:Value xsi:type=\"xsd:integer\">600<", "ResolutionX\"><psf:Value xsi:type=\"xsd:integer\">300<"},
        {"ResolutionY\"><psf:Value xsi:type=\"xsd:integer\">600<", "ResolutionY\"><psf:Value xsi:type=\"xsd:integer\">300<"}},
       {"JobZVdmPrintQualityResolution\"><psf:Option name=\"ns0000:Resolution300dpi\""}},
      {"1200 dpi",  // the group names the model's resolution, the ticket the option's own name
       {{"ResolutionX\"><psf:Value xsi:type=\"xsd:integer\">600<", "ResolutionX\"><psf:Value xsi:type=\"xsd:integer\">1200<"},
        {"ResolutionY\"><psf:Value xsi:type=\"xsd:integer\">600<", "ResolutionY\"><psf:Value xsi:type=\"xsd:integer\">1200<"}},
       {"JobZVdmPrintQualityResolution\"><psf:Option name=\"ns0000:Resolution1200dpi_3\""}},
      {"two-sided",
       {{"\"psk:OneSided\"", "\"psk:TwoSidedLongEdge\""}},
       {"PageZVdmDuplexType\"><psf:Option name=\"ns0000:Duplex\""}},
  };
  CPTValidator validator;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string edited = xml;
    for (const auto& [from, to] : c.edits) {
      size_t at = edited.find(from);
      // A missing source text means the default ticket has changed. Without this stop, replace
      // would be called with npos and throw.
      ASSERT_NE(at, std::string::npos) << from;
      // Replaces the first match only. Edits build on each other, so the resolution cases change X
      // and then Y in the same text.
      edited.replace(at, from.size(), to);
    }
    ComRef<IXMLDOMDocument2> ticket = Load(edited);
    EXPECT_EQ(validator.Run(ticket.Get(), context.get()), S_OK);
    std::string out = Xml(ticket.Get());
    for (const std::string& want : c.after) EXPECT_NE(out.find(want), std::string::npos) << want;
  }
}

// Without the job-command file nothing is synchronised.
TEST_F(ValidatorTest, WithoutTheJobCommandFileNothingChanges) {
  std::vector<BYTE> dm = Default();
  ComRef<IXMLDOMDocument2> ticket;
  ASSERT_EQ(core->DevModeToTicket(dm, ticket.Out()), S_OK);
  std::string xml = Xml(ticket.Get());
  // Makes the standard and private orientation disagree, so that a synchronising run would show.
  // With a matching ticket the comparison below would pass either way.
  SetStandardOrientation(&xml, "psk:Landscape");
  ComRef<IXMLDOMDocument2> t = Load(xml);
  CPTValidator validator;
  EXPECT_EQ(validator.Run(t.Get(), context.get()), S_OK);
  EXPECT_EQ(Xml(t.Get()), Xml(Load(xml).Get()));
}

}  // namespace
