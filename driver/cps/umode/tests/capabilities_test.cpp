// The private capability entries: the shipped templates and model under xmllint with one binding
// of the private namespace, and small template fixtures for the option repetition, the numbering
// of per-page entries, whole entries only, and the capability placeholders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "capabilities.h"
#include "devicemodelcore.h"
#include "jobcommands.h"
#include "qxvtestprinter.h"
#include "rndmodule.h"
#include "rulesupport.h"
#include "testsupport.h"
#include "ticketaccess.h"
#include "winspool.h"

using namespace jobcmdtest;

namespace {

const char* const kCapsHead =
    "<psf:PrintCapabilities xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" version=\"1\">"
    "<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature>";

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A start section from a compiled fixture replaces the shipped one while the object lives.

// A template row: KEY "\"TEXT\"" with the text's quotes escaped for the row.
std::string Row(const std::string& key, const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '"') escaped += "\\\\\\\"";
    else escaped += c;
  }
  return "  " + key + " \"\\\"" + escaped + "\\\"\"\n";
}

class Capabilities : public ShippedModelTest {
 protected:
  static void SetUpTestSuite() {
    ShippedModelTest::SetUpTestSuite();
    InstallTestPrinter(u"Caps Printer", u"Caps Test Driver", u"CapsPort");
  }
  void SetUp() override {
    printer = OpenTestPrinter(u"Caps Printer");
    ASSERT_NE(printer, nullptr);
  }
  void TearDown() override { ClosePrinter(printer); }
  std::string Run(const std::string& markup, HRESULT* result = nullptr) {
    ComRef<IXMLDOMDocument2> caps = LoadDom(markup);
    EXPECT_TRUE(caps);
    HRESULT hr = OutputPCStartCommand(caps.Get(), printer);
    if (result) *result = hr;
    return DomMarkup(caps.Get());
  }
  HANDLE printer = nullptr;
};

TEST_F(Capabilities, ShippedEntriesWellFormedWithOneBinding) {
  HRESULT hr = E_FAIL;
  std::string markup = Run(std::string(kCapsHead) + "</psf:PrintCapabilities>", &hr);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(Xmllint(markup), 0);
  EXPECT_EQ(Count(markup, "=\"urn:qxv:printschema:keywords:1\""), 1u);
  EXPECT_NE(markup.find("<psf:Feature name=\"zv:Collate\">"), std::string::npos);
  // The per-page entries of the shipped "Embeded_2" are numbered as the tickets number them:
  // 1 to the model's per-page list lines.
  LONG lines = 0;
  CDeviceModelCore model((RenderModuleFolder() + u"QXVDDPRC.QDT").c_str());
  ASSERT_EQ(model.GetPerPageListEditLines(&lines), S_OK);
  ASSERT_GT(lines, 1);
  for (LONG n = 1; n <= lines; ++n)
    EXPECT_EQ(Count(markup, "<psf:ParameterDef name=\"zv:PerPageSet" + std::to_string(n) + "\""), 1u) << n;
  EXPECT_EQ(markup.find("name=\"zv:PerPageSet0\""), std::string::npos);
  EXPECT_EQ(markup.find("name=\"zv:PerPageSet" + std::to_string(lines + 1) + "\""), std::string::npos);

  // Completed again, as the provider completes a document it completed before: its earlier
  // entries are removed first, so every entry stands once, the numbered ones and the others.
  {
    ComRef<IXMLDOMDocument2> again = LoadDom(markup);
    ASSERT_TRUE(again);
    DeleteCapabilitiesEntries(again.Get());
    std::string removed = DomMarkup(again.Get());
    EXPECT_EQ(removed.find("name=\"zv:"), std::string::npos) << removed;
    EXPECT_EQ(OutputPCStartCommand(again.Get(), printer), S_OK);
    EXPECT_EQ(DomMarkup(again.Get()), markup);
  }

  // A root that binds the URI under its own prefix keeps it; one that binds "zv" to something
  // else gets no second "zv".
  std::string own = "<k:PrintCapabilities xmlns:k=\"http://schemas.microsoft.com/windows/2003/08/printing/"
                    "printschemaframework\" xmlns:zv=\"urn:other\" xmlns:mine=\"urn:qxv:printschema:keywords:1\" "
                    "version=\"1\"></k:PrintCapabilities>";
  markup = Run(own);
  EXPECT_EQ(Xmllint(markup), 0);
  EXPECT_EQ(Count(markup, "xmlns:zv="), 1u);
  EXPECT_NE(markup.find("<k:Feature name=\"mine:Collate\">"), std::string::npos);
  // A document that is no capabilities document is left as it is.
  std::string ticket = "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/"
                       "printschemaframework\" version=\"1\"/>";
  EXPECT_EQ(Run(ticket).find("Collate"), std::string::npos);
}

TEST_F(Capabilities, OptionRepetitionNumberingAndWholeEntries) {
  StartTemplateSwap swap("caps.QDT",
      "format compact\nsection PJL_StartCommand commands\ngroup Paper\n  FeatureName \"PC_01,PC_02,PT_01\"\n" +
      Row("PC_01", "<%s{NS(mspsf)}Feature name=\"%s{NS(zvpse)}Paper\">") +
      Row("PC_01_1", "<%s{NS(mspsf)}Option name=\"x\"><%s{NS(mspsf)}Property name=\"D\">%s{PaperSize(List)}</%s{NS(mspsf)}Property>") +
      Row("PC_01_2", "<%s{NS(mspsf)}Property name=\"W\">%s{PaperSize(SizeWidth)}</%s{NS(mspsf)}Property>") +
      Row("PC_01_3", "</%s{NS(mspsf)}Option>") + Row("PC_01_4", "</%s{NS(mspsf)}Feature>") +
      Row("PC_02", "<%s{NS(mspsf)}Feature name=\"%s{NS(zvpse)}Broken\">%s{ANameFarLongerThanThirtyOneCharacters(x)}") +
      Row("PC_02_1", "</%s{NS(mspsf)}Feature>") + Row("PT_01", "<%s{NS(mspsf)}Feature name=\"%s{NS(zvpse)}Paper\"/>") +
      "group Lines\n  FeatureName \"PC_01,PC_02,PC_03,PC_04\"\n  MAX \"5\"\n" +
      Row("PC_01", "<%s{NS(mspsf)}ParameterDef name=\"%s{NS(zvpse)}PerPageSet%s{UI(PPSIndex),255,,}\"/>") +
      Row("PC_02", "<%s{NS(mspsf)}ParameterDef name=\"%s{NS(zvpse)}PerPageZVIndexInfo%s{UI(PPSTABIndex),255,,}\"/>") +
      Row("PC_03", "<%s{NS(mspsf)}ParameterDef name=\"%s{NS(zvpse)}Tab%s{UI(PPSParam),255,,}\">") +
      Row("PC_03_1", "<%s{NS(mspsf)}Property name=\"%s{NS(mspsf)}DataType\"/></%s{NS(mspsf)}ParameterDef>") +
      Row("PC_04", "<%s{NS(mspsf)}ParameterDef name=\"%s{NS(zvpse)}Third%s{UI(PPSIndex3),255,,}\"/>") +
      "group NoNames\n" + Row("PC_01", "<%s{NS(mspsf)}Feature name=\"%s{NS(zvpse)}Never\"/>"));
  std::string markup = Run(std::string(kCapsHead) + "</psf:PrintCapabilities>");
  EXPECT_EQ(Xmllint(markup), 0) << markup;
  // One option per paper of the model, the custom size left out; A4's width in micrometres.
  CDeviceModelCore model((RenderModuleFolder() + u"QXVDDPRC.QDT").c_str());
  ModelOptionList papers;
  ASSERT_EQ(model.GetOptionList("PaperSize", &papers), S_OK);
  size_t custom = std::count_if(papers.begin(), papers.end(),
                                [](const ModelOption& o) { return o.ticketName.find("CustomMediaSize") != std::string::npos; });
  EXPECT_EQ(Count(markup, "<psf:Option name=\"x\">"), papers.size() - custom) << markup;
  EXPECT_GT(papers.size() - custom, 10u);
  EXPECT_NE(markup.find("<psf:Property name=\"W\">210000</psf:Property>"), std::string::npos) << markup;
  EXPECT_EQ(markup.find("CustomMediaSize"), std::string::npos);
  // The entry whose placeholder fails is not written at all, not even its start.
  EXPECT_EQ(markup.find("zv:Broken"), std::string::npos);
  EXPECT_EQ(markup.find("zv:Never"), std::string::npos);
  // Numbering as the ticket's placeholder numbers the entries: "PPSIndex" 1 to 5, "PPSIndex3" 3 to
  // 7, the tab pass of the index information 1 and 2, the number of any other placeholder 0 to 4.
  for (int n = 1; n <= 5; ++n) EXPECT_NE(markup.find("zv:PerPageSet" + std::to_string(n) + "\""), std::string::npos) << n;
  EXPECT_EQ(Count(markup, "zv:PerPageSet"), 5u);
  for (int n = 3; n <= 7; ++n) EXPECT_NE(markup.find("zv:Third" + std::to_string(n) + "\""), std::string::npos) << n;
  EXPECT_EQ(Count(markup, "zv:Third"), 5u);
  EXPECT_EQ(Count(markup, "zv:PerPageZVIndexInfo"), 2u);
  EXPECT_NE(markup.find("zv:PerPageZVIndexInfo1\""), std::string::npos);
  EXPECT_NE(markup.find("zv:PerPageZVIndexInfo2\""), std::string::npos);
  for (int n = 0; n <= 4; ++n)
    EXPECT_NE(markup.find("<psf:ParameterDef name=\"zv:Tab" + std::to_string(n) +
                          "\"><psf:Property name=\"psf:DataType\"/></psf:ParameterDef>"),
              std::string::npos)
        << n;
}

TEST_F(Capabilities, PlaceholderValues) {
  CDeviceModelCore model((RenderModuleFolder() + u"QXVDDPRC.QDT").c_str());
  SetNamespacePrefix(kNsMspsf, u"psf:");
  SetNamespacePrefix(kNsW3xs, u"xsd:");
  std::string v;
  // Without a model nothing resolves.
  EXPECT_EQ(ResolveCapabilityPlaceholder("%s{NS(mspsf)}", &v, ""), 0);
  SetCapabilityModel(&model, printer);
  struct Case {
    const char* text;
    const char* option;
    int result;
    const char* value;
  };
  const Case cases[] = {
      {"plain text", "", 1, ""},
      {"%d{NS(mspsf)}", "", 1, ""},
      {"%s{NS(mspsf)}Feature", "", 1, "psf:"},
      {"%s{NS(w3xs)}string", "", 1, "xsd:"},
      {"%s{NS(other)}", "", 1, ""},
      {"%s{NS(mspsf}", "", 0, ""},
      {"%s{NSmspsf)}", "", 0, ""},
      {"%s{PaperSize(SizeWidth)}", "%s{NS(mspsk)}ISOA4", 1, "210000"},
      {"%s{PaperSize(SizeHeight)}", "%s{NS(mspsk)}ISOA4", 1, "297000"},
      {"%s{PaperSize(SizeWidth)}", "NoSuchPaper", 1, "0"},
      // The user paper limits are kept in thousandths of an inch (the model's 3937, 8268 and
      // 12992): written as tenths of a millimetre times 100.
      {"%s{PD(UserPaper_Width)MaxValue}", "", 1, "330000"},
      {"%s{PD(UserPaper_Width)MinValue}", "", 1, "100000"},
      {"%s{PD(UserPaper_Width)DefaultValue}", "", 1, "210000"},
      {"%s{PD(UserPaper_Width)Other}", "", 1, ""},
      {"%s{PD(Copies)MaxValue}", "", 1, "9999"},
      {"%s{DN(FCoverTray)FCover_LCT}", "", 1, "Large Capacity Tray"},
      {"%s{DN(FCoverTray)FCover_LCT", "", 0, ""},
      {"%s{ImageableSize(OriginWidth)}", "", 1, "0"},  // the test printer has no default DEVMODE
      {"%s{MediaType(PJLValue)Weight}", "NoSuchMedia", 1, "Undefined"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveCapabilityPlaceholder(c.text, &v, c.option), c.result) << c.text;
    if (c.result) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  // A list starts a repetition: the first tray of the front cover list is the automatic tray,
  // the same-as-body option is named by its tray-table row.
  EXPECT_EQ(ResolveCapabilityPlaceholder("%s{FCoverTray(x)}", &v, ""), 1);
  SetCapabilityModel(nullptr, nullptr);
  ClearNamespacePrefixes();
  // Without a default DEVMODE there is no paper to measure: 0; without the printer's information
  // nothing.
  char out[16] = {};
  EXPECT_EQ(WriteImageableSizeWidth(out, printer), 1);
  EXPECT_STREQ(out, "0");
  std::memset(out, 0, sizeof out);
  EXPECT_EQ(WriteImageableSizeWidth(out, nullptr), 0);
  EXPECT_STREQ(out, "");
}

}  // namespace
