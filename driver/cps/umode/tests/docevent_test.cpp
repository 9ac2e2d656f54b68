// The document-event rewrite: whole elements removed by name over nested, self-closing and
// unclosed entries with the rest kept byte for byte, the removal patterns of the shipped templates,
// the flags table, and the export over tickets as applications and the conversion write them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "docevent.h"
#include "qxvtestprinter.h"
#include "rndmodule.h"
#include "rulesupport.h"
#include "testsupport.h"
#include "userkey.h"
#include "winreg.h"
#include "winspool.h"

using namespace jobcmdtest;

namespace {

// One pattern per kind of element. The kind is part of the match: a feature named "zv:JobName"
// must stay, since that name is listed for parameter initialisers.
const std::vector<RemovalPattern> kPatterns = {{"zv:JobName", kRemoveParameterInit}, {"zv:X", kRemoveFeature},
                                               {"zv:P", kRemoveProperty}};

// The cases compare whole strings, because what matters is as much what remains as what goes: the
// white space around a removed element has to stay, so removing an entry between two line breaks
// leaves both of them.
TEST(DocEventRemoval, WholeElementsByNameAndKind) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"a nested element of the same kind goes with the outer one",
       "<r><psf:Feature name=\"zv:X\"><psf:Feature name=\"zv:Y\"><psf:Option/></psf:Feature>"
       "<psf:Option name=\"zv:A\"/></psf:Feature>\n  <psf:Feature name=\"zv:Z\"/></r>",
       "<r>\n  <psf:Feature name=\"zv:Z\"/></r>"},
      {"a self-closing entry takes nothing after it",
       "<r><psf:ParameterInit name=\"zv:JobName\"/><psf:ParameterInit name=\"zv:Keep\"><psf:Value>1</psf:Value>"
       "</psf:ParameterInit></r>",
       "<r><psf:ParameterInit name=\"zv:Keep\"><psf:Value>1</psf:Value></psf:ParameterInit></r>"},
      {"an entry whose closing tag never comes is kept with the rest",
       "<r><psf:Feature name=\"zv:Z\"/><psf:Feature name=\"zv:X\"><psf:Option/>",
       "<r><psf:Feature name=\"zv:Z\"/><psf:Feature name=\"zv:X\"><psf:Option/>"},
      {"only the whole name, only the pattern's kind and the framework's prefix",
       "<r><psf:ParameterInit name=\"zv:JobName2\"/><psf:Feature name=\"zv:JobName\"/>"
       "<other:ParameterInit name=\"zv:JobName\"/><psf:ParameterInit name=\"zv:JobName\">"
       "<psf:Value>a &gt; b</psf:Value></psf:ParameterInit></r>",
       "<r><psf:ParameterInit name=\"zv:JobName2\"/><psf:Feature name=\"zv:JobName\"/>"
       "<other:ParameterInit name=\"zv:JobName\"/></r>"},
      {"the entries after the last removed one stay, spaces and all",
       "<r>\n <psf:ParameterInit   name = 'zv:JobName' ><psf:Value>x</psf:Value></psf:ParameterInit >\n"
       " <psf:Feature name=\"zv:After\" other=\"a>b\"><psf:Option/></psf:Feature>\r\n</r>",
       "<r>\n \n <psf:Feature name=\"zv:After\" other=\"a>b\"><psf:Option/></psf:Feature>\r\n</r>"},
      {"properties inside a kept feature, comments and character data are not entries",
       "<r><!-- <psf:Feature name=\"zv:X\"/> --><psf:Feature name=\"zv:K\"><psf:Property name=\"zv:P\">"
       "<psf:Value>1</psf:Value></psf:Property><![CDATA[<psf:Feature name=\"zv:X\">]]></psf:Feature></r>",
       "<r><!-- <psf:Feature name=\"zv:X\"/> --><psf:Feature name=\"zv:K\">"
       "<![CDATA[<psf:Feature name=\"zv:X\">]]></psf:Feature></r>"},
  };
  // The last argument is the prefix that elements must carry to be considered. With "psf:" an
  // element under "other:" is kept even if its local name and name attribute match.
  for (const Case& c : cases) EXPECT_EQ(RemoveNamedElements(c.in, kPatterns, "psf:"), c.out) << c.what;
  // A document without a framework prefix.
  EXPECT_EQ(RemoveNamedElements("<r><Feature name=\"zv:X\"/><Feature name=\"zv:Y\"/></r>", kPatterns, ""),
            "<r><Feature name=\"zv:Y\"/></r>");
}

// Fixture for runs over a ticket. It supplies what the rewrite reads from outside the ticket: a
// printer with its user registry key, the stored device options, and the job's values in the PDEV.
// The printer is installed once for the suite, so whatever a test stores on it has to be reset in
// SetUp or removed in TearDown.
class DocEvent : public DocumentCallTest {
 protected:
  // This static function hides the one of the base class and gtest calls just the one it finds, so
  // the shipped model has to be loaded by an explicit call.
  static void SetUpTestSuite() {
    ShippedModelTest::SetUpTestSuite();
    InstallTestPrinter(u"Doc Event Printer", u"Doc Event Test Driver", u"DocEventPort");
  }
  void SetUp() override {
    printer = OpenTestPrinter(u"Doc Event Printer");
    ASSERT_NE(printer, nullptr);
    std::u16string path = PrinterUserKeyPath(printer);
    ASSERT_EQ(OpenUserRegKey(TRUE, path.c_str(), &key, KEY_ALL_ACCESS), ERROR_SUCCESS);
    std::u16string id = u"4711";
    // The size of a REG_SZ value is given in bytes and includes the terminator: "4711" takes (4 +
    // 1) * 2 = 10 bytes.
    RegSetValueExW(key, u"JOBID", 0, REG_SZ, (const BYTE*)id.c_str(), (DWORD)((id.size() + 1) * 2));
    // The options live on the printer and outlast a test, so a zeroed block replaces whatever an
    // earlier one stored, such as the hard security mode of the flags test.
    SetDevOption(DevOption{});
    ASSERT_NO_FATAL_FAILURE(BeginCall(printer));
    auto* p = reinterpret_cast<OemPdev*>(pdev);
    // Deliberately not the number in the registry: the ticket is expected to carry 4711, so a job
    // id taken from here would show.
    p->jobId = 12;
    // Holds the characters that need care in markup. In element text the angle brackets and the
    // ampersand must come back escaped, while the quotes stay as they are.
    std::u16string name = u"Report <final> & \"draft\"";
    std::memcpy(p->documentName, name.c_str(), (name.size() + 1) * 2);
    PerJob().loaded = 0;
  }
  // The call ends first, while the printer and its key are still open. The job id is deleted
  // through the key, so that has to happen before the key is closed.
  void TearDown() override {
    EndCall();
    RegDeleteValueW(key, u"JOBID");
    if (key) RegCloseKey(key);
    ClosePrinter(printer);
  }
  // Stores the whole structure as one binary value. The assertion leaves only this helper, so a
  // test that calls it runs on after a failure, though it is reported as failed.
  void SetDevOption(const DevOption& block) {
    WCHAR name[] = u"DevOption";
    ASSERT_EQ(SetPrinterDataW(printer, name, REG_BINARY, (LPBYTE)&block, sizeof(block)), ERROR_SUCCESS);
  }
  // Writes text at a byte offset of the document block, terminator included, at two bytes per
  // character. Nothing checks the bounds, so the caller must name the start of a text field that
  // is long enough.
  void SetWide(size_t offset, const std::u16string& text) {
    std::memcpy(reinterpret_cast<BYTE*>(&doc) + offset, text.c_str(), (text.size() + 1) * 2);
  }
  // Parses the markup, lets the rewrite change that document in place and returns it as markup
  // again. The recorder must exist before the call to catch the keys, and they are copied out
  // before it goes away at the end of this function.
  std::string Run(const std::string& markup, DWORD flags, std::vector<std::string>* keys = nullptr) {
    ComRef<IXMLDOMDocument2> ticket = LoadDom(markup);
    EXPECT_TRUE(ticket);
    KeyRecording recording;
    OutputPJLWPFDocEvent(ticket.Get(), &devobj, flags);
    if (keys) *keys = recording.keys;
    return DomMarkup(ticket.Get());
  }

  HANDLE printer = nullptr;
  HKEY key = nullptr;
};

// The opening tag with the namespaces the entries use. Callers append the entries and the closing
// tag themselves.
const char* const kHead =
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:zv=\"urn:qxv:printschema:keywords:1\" version=\"1\">";

TEST_F(DocEvent, RemovalPatternsOfTheShippedTemplates) {
  // The patterns are built here without a ticket, so the prefixes that a run would take from one
  // are set by hand. They are shared state and are cleared at the end, or later tests would start
  // with them.
  SetNamespacePrefix(kNsMspsf, u"psf:");
  SetNamespacePrefix(kNsZvpse, u"zv:");
  const JobCommandTable* table = Render().templates.start;
  // The job name and the account-track entries, which the rewrite always writes again.
  std::vector<RemovalPattern> plain = BuildRemovalPatterns(table, 0);
  std::vector<std::string> names;
  for (const RemovalPattern& p : plain) {
    names.push_back(p.name);
    EXPECT_EQ(p.kind, kRemoveParameterInit) << p.name;
    EXPECT_FALSE(p.numbered) << p.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"zv:JobName", "zv:AccountTrackDepartmentName",
                                             "zv:AccountTrackDepartmentPassword"}));
  // The job id adds one pattern to the three that are there with no flags, and it comes first.
  std::vector<RemovalPattern> job = BuildRemovalPatterns(table, DOCEVENT_REMOVE_JOB_ID);
  ASSERT_EQ(job.size(), 4u);
  EXPECT_EQ(job[0].name, "zv:NonUI1DriverJobId");
  EXPECT_EQ(BuildRemovalPatterns(table, DOCEVENT_OUTPUT_METHOD).size(), 3u + 4u);
  // The interim entries the templates number per control are removed with their numbers.
  std::vector<RemovalPattern> auth = BuildRemovalPatterns(table, DOCEVENT_USER_AUTHENTICATION);
  // Authentication adds 22 patterns to the three basic ones. 13 of these are marked as numbered,
  // meaning that the name in the ticket may be followed by digits.
  EXPECT_EQ(auth.size(), 3u + 22u);
  // Keeps the part of the name behind "Interim", whose 7 letters are skipped, so a name ending in
  // "InterimControlID" is listed as "ControlID".
  std::vector<std::string> numbered;
  for (const RemovalPattern& p : auth)
    if (p.numbered) numbered.push_back(p.name.substr(p.name.find("Interim") + 7));
  EXPECT_EQ(numbered, (std::vector<std::string>{"ControlID", "ControlType", "String", "Numeric", "Toggle", "Year",
                                                "Month", "Day", "Hour", "Minute", "TimeZoneHour", "TimeZoneMinute",
                                                "Select"}));
  ClearNamespacePrefixes();
}

// Checks which keys each flag adds to the job name and account track, which are written even with
// no flags. Bit 0x20 adds the job id, 0x08 the output method and 0x02 the authentication; 0x01,
// 0x04 and 0x10 add no key by themselves. Hard security leaves out both password keys.
TEST_F(DocEvent, FlagsChooseTheGroups) {
  struct Case {
    DWORD flags;
    BYTE method;
    bool hard;
    const char* keys;
  };
  const Case cases[] = {
      {0x00, 0, false, "JobNameAuto DepartmentName DepartmentPassword"},
      {0x01 | 0x04 | 0x10, 0, false, "JobNameAuto DepartmentName DepartmentPassword"},
      {0x20, 0, false, "DriverJobId_XPS JobNameAuto DepartmentName DepartmentPassword"},
      {0x08, 0, false, "JobNameAuto NormalPrint DepartmentName DepartmentPassword"},
      {0x08, 3, false, "JobNameAuto SecurePrint SecurePrintId SecPassword DepartmentName DepartmentPassword"},
      {0x08, 3, true, "JobNameAuto SecurePrint SecurePrintId DepartmentName"},
      {0x02, 0, false, "JobNameAuto UserAuthenticationOFF DepartmentName DepartmentPassword"},
  };
  for (const Case& c : cases) {
    // The block and the model live on through the loop, so every case sets the method and the
    // security mode anew instead of relying on the previous one.
    doc.nOutputMethod = c.method;
    DevOption option{};
    option.nHardSecurityMode = c.hard ? 1 : 0;
    SetDevOption(option);
    // Hard security is set in two places, the stored option above and the model here, and the two
    // are kept equal for each case.
    model.HardSecurityMode = c.hard ? 1 : 0;
    std::vector<std::string> keys;
    Run(std::string(kHead) + "</psf:PrintTicket>", c.flags, &keys);
    EXPECT_EQ(Joined(keys), c.keys) << std::hex << c.flags << " method " << (int)c.method;
  }
}

// Old job entries are placed between entries that must stay, to show that removal closes the gap
// without disturbing its neighbours. The values 99 and "old" occur nowhere else in the input, so
// finding either afterwards means an old entry survived.
TEST_F(DocEvent, JobEntriesReplacedAndTheRestKeptByteForByte) {
  const std::string before =
      "<psf:Feature name=\"zv:NonUI1\"><psf:Option name=\"zv:StartJob\"/></psf:Feature>"
      "<psf:ParameterInit name=\"zv:NonUI1DriverJobId\"><psf:Value xsi:type=\"xsd:string\">99</psf:Value>"
      "</psf:ParameterInit>";
  const std::string middle =
      "<psf:ParameterInit name=\"zv:JobName\"><psf:Value xsi:type=\"xsd:string\">old</psf:Value></psf:ParameterInit>";
  // An output method is included because flags 0x30 do not ask for that group: it must neither be
  // removed nor written a second time.
  const std::string after =
      "<psf:Feature name=\"zv:OutputMethod\"><psf:Option name=\"zv:NormalPrint\"/></psf:Feature>"
      "<psf:Feature name=\"zv:Later\"><psf:Option name=\"zv:Kept\"/></psf:Feature>";
  std::string markup = Run(std::string(kHead) + before + middle + after + "</psf:PrintTicket>", 0x30);
  EXPECT_EQ(Xmllint(markup), 0) << markup;
  // The job-id and job-name entries are gone from where they were; the output method is
  // untouched; the new entries follow the kept markup.
  const std::string kept = "<psf:Feature name=\"zv:NonUI1\"><psf:Option name=\"zv:StartJob\"/></psf:Feature>" + after;
  size_t at = markup.find(kept);
  ASSERT_NE(at, std::string::npos) << markup;
  // Everything behind the kept part was written by the rewrite, which lets the checks below walk
  // through it piece by piece.
  std::string added = markup.substr(at + kept.size());
  const std::string ids =
      "<psf:ParameterInit name=\"zv:NonUI1DriverJobId\"><psf:Value xsi:type=\"xsd:string\">4711</psf:Value>"
      "</psf:ParameterInit><psf:ParameterInit name=\"zv:JobName\"><psf:Value xsi:type=\"xsd:string\">"
      "Report &lt;final&gt; &amp; \"draft\"</psf:Value></psf:ParameterInit>";
  EXPECT_EQ(added.substr(0, ids.size()), ids) << markup;
  // Then the account track, its empty password enciphered.
  const std::string password = "<psf:ParameterInit name=\"zv:AccountTrackDepartmentPassword\"><psf:Value xsi:type=\"xsd:string\">";
  ASSERT_EQ(added.substr(ids.size(), password.size()), password) << markup;
  // The enciphered value is checked by its form, not its content: 32 hexadecimal digits. The next
  // check then expects the closing tags right behind them, which also proves that the value is no
  // longer than that and that nothing follows the password entry.
  const std::string hex = added.substr(ids.size() + password.size(), 32);
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << markup;
  EXPECT_EQ(added.substr(ids.size() + password.size() + 32), "</psf:Value></psf:ParameterInit></psf:PrintTicket>");
  EXPECT_EQ(markup.find("old"), std::string::npos);
  EXPECT_EQ(markup.find(">99<"), std::string::npos);
}

// The entries the conversion wrote and the rewrite writes again are in the ticket once: the
// account track of the conversion goes, and with the authentication the interim entries the
// templates number per control, while names that merely begin alike stay.
TEST_F(DocEvent, RewrittenEntriesAreInTheTicketOnce) {
  // The department name of the document block, which the rewrite writes again. The conversion's
  // entry carries the same text, so it is the count below that tells one entry from two.
  SetWide(9384, u"Sales");
  // The values "a" to "e" mark the interim entries, so that each can be looked up in the result by
  // its content.
  const std::string conversion =
      "<psf:ParameterInit name=\"zv:AccountTrackDepartmentName\"><psf:Value xsi:type=\"xsd:string\">Sales</psf:Value>"
      "</psf:ParameterInit><psf:ParameterInit name=\"zv:AccountTrackDepartmentPassword\"><psf:Value "
      "xsi:type=\"xsd:string\">00</psf:Value></psf:ParameterInit>"
      "<psf:Feature name=\"zv:UserAuthentication\"><psf:Option name=\"zv:RecipientUser\"/></psf:Feature>"
      "<psf:ParameterInit name=\"zv:UserAuthenticationInterimControlID1\"><psf:Value>a</psf:Value></psf:ParameterInit>"
      "<psf:ParameterInit name=\"zv:UserAuthenticationInterimControlID10\"><psf:Value>b</psf:Value></psf:ParameterInit>"
      "<psf:ParameterInit name=\"zv:UserAuthenticationInterimString2\"><psf:Value>c</psf:Value></psf:ParameterInit>"
      "<psf:ParameterInit name=\"zv:UserAuthenticationInterimControlIDx\"><psf:Value>d</psf:Value></psf:ParameterInit>"
      "<psf:ParameterInit name=\"zv:UserAuthenticationInterimCount7\"><psf:Value>e</psf:Value></psf:ParameterInit>";
  // 0x33 includes the authentication bit and 0x30 does not, so the same ticket shows the interim
  // entries once replaced and once left alone.
  for (DWORD flags : {0x30u, 0x33u}) {
    std::string markup = Run(std::string(kHead) + conversion + "</psf:PrintTicket>", flags);
    EXPECT_EQ(Xmllint(markup), 0) << markup;
    // Counts occurrences by searching again one character further on. The names are passed with
    // their quotes, so a longer name that begins alike is not counted.
    auto count = [&](const std::string& what) {
      size_t n = 0;
      for (size_t at = markup.find(what); at != std::string::npos; at = markup.find(what, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("\"zv:AccountTrackDepartmentName\""), 1u) << std::hex << flags;
    EXPECT_EQ(count("\"zv:AccountTrackDepartmentPassword\""), 1u) << std::hex << flags;
    EXPECT_NE(markup.find(">Sales<"), std::string::npos);
    EXPECT_EQ(markup.find(">00<"), std::string::npos) << "the conversion's own entry is gone";
    const bool rewritten = flags & DOCEVENT_USER_AUTHENTICATION;
    // "ControlID1", "ControlID10" and "String2" are numbered forms of listed names, with one digit
    // or more. They must be gone exactly when the authentication is written again.
    for (const char* numbered : {">a<", ">b<", ">c<"})
      EXPECT_EQ(markup.find(numbered) == std::string::npos, rewritten) << numbered << " " << std::hex << flags;
    // Not copies of a numbered entry: another name, and a number behind an entry never numbered.
    EXPECT_NE(markup.find(">d<"), std::string::npos);
    // "Count" is not among the numbered names, so the 7 behind it makes it a different entry, just
    // as the letter behind "ControlIDx" does.
    EXPECT_NE(markup.find(">e<"), std::string::npos);
  }
}

// Prefixes are free to choose in XML, so entries have to be found by the namespace a prefix is
// bound to. Here "mine" stands for the keyword namespace and "zv" for a foreign one, so
// "mine:JobName" is replaced and "zv:JobName" must stay.
TEST_F(DocEvent, OtherPrefixesAndRefusedTickets) {
  // A ticket with prefixes of its own: the entries are found under them and "zv" stays free.
  std::string own =
      "<k:PrintTicket xmlns:k=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
      "xmlns:mine=\"urn:qxv:printschema:keywords:1\" xmlns:zv=\"urn:other\" version=\"1\">"
      "<k:ParameterInit name=\"mine:JobName\"><k:Value>old</k:Value></k:ParameterInit>"
      "<k:Feature name=\"zv:JobName\"/></k:PrintTicket>";
  // Flags of 0 are enough, since the job name is replaced whichever groups are asked for.
  std::string markup = Run(own, 0);
  EXPECT_EQ(Xmllint(markup), 0) << markup;
  EXPECT_EQ(markup.find(">old<"), std::string::npos) << markup;
  EXPECT_NE(markup.find("<k:Feature name=\"zv:JobName\"/>"), std::string::npos) << markup;
  // The new entry must use the ticket's own prefixes for both the element and its name.
  EXPECT_NE(markup.find("<k:ParameterInit name=\"mine:JobName\"><k:Value"), std::string::npos) << markup;
  // A document that is no ticket is left alone, and so is a call without a stream or block.
  std::string other =
      "<a xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\">"
      "<psf:ParameterInit name=\"zv:JobName\"/></a>";
  // The root element is not a print ticket although the framework namespace is declared, so even
  // the job-name entry, which would otherwise be removed, has to be there afterwards.
  ComRef<IXMLDOMDocument2> dom = LoadDom(other);
  OutputPJLWPFDocEvent(dom.Get(), &devobj, 0x30);
  EXPECT_NE(DomMarkup(dom.Get()).find("<psf:ParameterInit name=\"zv:JobName\"/>"), std::string::npos);
  // Without a document the call returns 0.
  EXPECT_EQ(OutputPJLWPFDocEvent(nullptr, &devobj, 0x30), 0u);
}

}  // namespace
