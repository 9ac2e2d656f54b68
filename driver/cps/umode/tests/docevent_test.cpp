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

const std::vector<RemovalPattern> kPatterns = {{"zv:JobName", kRemoveParameterInit}, {"zv:X", kRemoveFeature},
                                               {"zv:P", kRemoveProperty}};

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
  for (const Case& c : cases) EXPECT_EQ(RemoveNamedElements(c.in, kPatterns, "psf:"), c.out) << c.what;
  // A document without a framework prefix.
  EXPECT_EQ(RemoveNamedElements("<r><Feature name=\"zv:X\"/><Feature name=\"zv:Y\"/></r>", kPatterns, ""),
            "<r><Feature name=\"zv:Y\"/></r>");
}

class DocEvent : public DocumentCallTest {
 protected:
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
    RegSetValueExW(key, u"JOBID", 0, REG_SZ, (const BYTE*)id.c_str(), (DWORD)((id.size() + 1) * 2));
    SetDevOption(DevOption{});
    ASSERT_NO_FATAL_FAILURE(BeginCall(printer));
    auto* p = reinterpret_cast<OemPdev*>(pdev);
    p->jobId = 12;
    std::u16string name = u"Report <final> & \"draft\"";
    std::memcpy(p->documentName, name.c_str(), (name.size() + 1) * 2);
    PerJob().loaded = 0;
  }
  void TearDown() override {
    EndCall();
    RegDeleteValueW(key, u"JOBID");
    if (key) RegCloseKey(key);
    ClosePrinter(printer);
  }
  void SetDevOption(const DevOption& block) {
    WCHAR name[] = u"DevOption";
    ASSERT_EQ(SetPrinterDataW(printer, name, REG_BINARY, (LPBYTE)&block, sizeof(block)), ERROR_SUCCESS);
  }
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

const char* const kHead =
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:zv=\"urn:qxv:printschema:keywords:1\" version=\"1\">";

TEST_F(DocEvent, RemovalPatternsOfTheShippedTemplates) {
  SetNamespacePrefix(kNsMspsf, u"psf:");
  SetNamespacePrefix(kNsZvpse, u"zv:");
  const JobCommandTable* table = Render().templates.start;
  std::vector<RemovalPattern> plain = BuildRemovalPatterns(table, 0);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].name, "zv:JobName");
  EXPECT_EQ(plain[0].kind, kRemoveParameterInit);
  std::vector<RemovalPattern> job = BuildRemovalPatterns(table, DOCEVENT_REMOVE_JOB_ID);
  ASSERT_EQ(job.size(), 2u);
  EXPECT_EQ(job[0].name, "zv:NonUI1DriverJobId");
  EXPECT_EQ(BuildRemovalPatterns(table, DOCEVENT_OUTPUT_METHOD).size(), 1u + 4u);
  EXPECT_EQ(BuildRemovalPatterns(table, DOCEVENT_USER_AUTHENTICATION).size(), 1u + 22u);
  ClearNamespacePrefixes();
}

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
    doc.nOutputMethod = c.method;
    DevOption option{};
    option.nHardSecurityMode = c.hard ? 1 : 0;
    SetDevOption(option);
    model.HardSecurityMode = c.hard ? 1 : 0;
    std::vector<std::string> keys;
    Run(std::string(kHead) + "</psf:PrintTicket>", c.flags, &keys);
    EXPECT_EQ(Joined(keys), c.keys) << std::hex << c.flags << " method " << (int)c.method;
  }
}

TEST_F(DocEvent, JobEntriesReplacedAndTheRestKeptByteForByte) {
  const std::string before =
      "<psf:Feature name=\"zv:NonUI1\"><psf:Option name=\"zv:StartJob\"/></psf:Feature>"
      "<psf:ParameterInit name=\"zv:NonUI1DriverJobId\"><psf:Value xsi:type=\"xsd:string\">99</psf:Value>"
      "</psf:ParameterInit>";
  const std::string middle =
      "<psf:ParameterInit name=\"zv:JobName\"><psf:Value xsi:type=\"xsd:string\">old</psf:Value></psf:ParameterInit>";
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
  std::string added = markup.substr(at + kept.size());
  EXPECT_EQ(added,
            "<psf:ParameterInit name=\"zv:NonUI1DriverJobId\"><psf:Value xsi:type=\"xsd:string\">4711</psf:Value>"
            "</psf:ParameterInit><psf:ParameterInit name=\"zv:JobName\"><psf:Value xsi:type=\"xsd:string\">"
            "Report &lt;final&gt; &amp; \"draft\"</psf:Value></psf:ParameterInit></psf:PrintTicket>")
      << markup;
  EXPECT_EQ(markup.find("old"), std::string::npos);
  EXPECT_EQ(markup.find(">99<"), std::string::npos);
}

TEST_F(DocEvent, OtherPrefixesAndRefusedTickets) {
  // A ticket with prefixes of its own: the entries are found under them and "zv" stays free.
  std::string own =
      "<k:PrintTicket xmlns:k=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
      "xmlns:mine=\"urn:qxv:printschema:keywords:1\" xmlns:zv=\"urn:other\" version=\"1\">"
      "<k:ParameterInit name=\"mine:JobName\"><k:Value>old</k:Value></k:ParameterInit>"
      "<k:Feature name=\"zv:JobName\"/></k:PrintTicket>";
  std::string markup = Run(own, 0);
  EXPECT_EQ(Xmllint(markup), 0) << markup;
  EXPECT_EQ(markup.find(">old<"), std::string::npos) << markup;
  EXPECT_NE(markup.find("<k:Feature name=\"zv:JobName\"/>"), std::string::npos) << markup;
  EXPECT_NE(markup.find("<k:ParameterInit name=\"mine:JobName\"><k:Value"), std::string::npos) << markup;
  // A document that is no ticket is left alone, and so is a call without a stream or block.
  std::string other =
      "<a xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\">"
      "<psf:ParameterInit name=\"zv:JobName\"/></a>";
  ComRef<IXMLDOMDocument2> dom = LoadDom(other);
  OutputPJLWPFDocEvent(dom.Get(), &devobj, 0x30);
  EXPECT_NE(DomMarkup(dom.Get()).find("<psf:ParameterInit name=\"zv:JobName\"/>"), std::string::npos);
  EXPECT_EQ(OutputPJLWPFDocEvent(nullptr, &devobj, 0x30), 0u);
}

}  // namespace
