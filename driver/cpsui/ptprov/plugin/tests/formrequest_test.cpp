// Forms asked for by the keywords the form filters read, as a ticket written for the filters or
// by an application carries them, read into the shipped model's DEVMODE by the provider: the
// overlay mode, and the printer's stored forms found by their files.
#include <string>
#include <vector>

#include "comref.h"
#include "fixture.h"
#include "privatedevmode.h"
#include "winreg.h"

namespace {

constexpr char kDevice[] = "urn:qxv:printschema:device:1";
// The printer's per-user form list, as the user-interface library keeps it.
constexpr char16_t kFormsKey[] = u"Software\\TERVANE\\pt-driver\\PT Printer";
const std::u16string kForms[] = {u"/home/ann/forms/Letterhead.QFM", u"/home/ann/forms/Invoice.QFM",
                                 u"/srv/forms/Continuation.QFM"};

std::string Ticket(const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\""
                     " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
                     " xmlns:zvdm=\"") + kDevice + "\" version=\"1\">" + body + "</psf:PrintTicket>";
}
std::string Option(const char* feature, const char* option, const std::string& inside = {}) {
  return std::string("<psf:Feature name=\"zvdm:") + feature + "\"><psf:Option name=\"zvdm:" + option + "\"/>" + inside +
         "</psf:Feature>";
}
// A file named as the form filters read it: the option's "Ref" to a string parameter.
std::string File(const char* feature, const char* path) {
  return std::string("<psf:Feature name=\"zvdm:") + feature +
         "\"><psf:Option><psf:ScoredProperty name=\"zvdm:Ref\"><psf:ParameterRef name=\"zvdm:" + feature +
         "Ref\"/></psf:ScoredProperty></psf:Option></psf:Feature><psf:ParameterInit name=\"zvdm:" + feature +
         "Ref\"><psf:Value xsi:type=\"xsd:string\">" + path + "</psf:Value></psf:ParameterInit>";
}

struct Overlay {
  int mode, position, other, otherOn;
};

struct FormCase {
  const char* what;
  Overlay before;
  std::string body;
  Overlay want;
};

// Modes: 0 none, 1 host creation, 2 host print, 3 device print, 4 shared host creation.
std::vector<FormCase> Cases() {
  const std::string printOn = Option("JobZVdmOverlayPrint", "ON");
  return {
      {"creation asked for", {0, -1, -1, 0}, Option("JobZVdmOverlayCreate", "ON"), {1, -1, -1, 0}},
      {"creation of a shared form stays shared", {4, -1, -1, 0}, Option("JobZVdmOverlayCreate", "ON"), {4, -1, -1, 0}},
      {"creation ended", {1, -1, -1, 0}, Option("JobZVdmOverlayCreate", "OFF"), {0, -1, -1, 0}},
      {"creation off leaves printing", {2, 0, -1, 0}, Option("JobZVdmOverlayCreate", "OFF"), {2, 0, -1, 0}},
      {"print of a stored form by its file", {0, -1, -1, 0},
       printOn + File("JobZVdmOverlayFileName", "/home/ann/forms/Invoice.QFM"), {2, 1, -1, 0}},
      {"the file compared without regard to case", {0, -1, -1, 0},
       printOn + File("JobZVdmOverlayFileName", "/SRV/forms/continuation.qfm"), {2, 2, -1, 0}},
      {"a file the printer does not have selects no form", {0, 0, -1, 0},
       printOn + File("JobZVdmOverlayFileName", "/home/ann/forms/Missing.QFM"), {2, -1, -1, 0}},
      {"the list position leads over the file", {0, -1, -1, 0},
       Option("JobZVdmOverlayPrint", "ON") + Option("JobZVdmOverlayList", "List0003") +
           File("JobZVdmOverlayFileName", "/home/ann/forms/Invoice.QFM"),
       {2, 2, -1, 0}},
      {"print without a file keeps the chosen form", {0, 1, -1, 0}, printOn, {2, 1, -1, 0}},
      {"the other pages' form by its file", {0, -1, -1, 0},
       Option("JobZVdmOverlayPrint", "ON",
              Option("JobZVdmOtherOverlayPrint", "ON") + Option("JobZVdmOverlayPrintPages", "AllPage")) +
           File("JobZVdmOverlayFileName", "/home/ann/forms/Letterhead.QFM") +
           File("JobZVdmOtherOverlayFileName", "/srv/forms/Continuation.QFM"),
       {2, 0, 2, 1}},
      {"print ended", {2, 1, -1, 0}, Option("JobZVdmOverlayPrint", "OFF"), {0, 1, -1, 0}},
      {"print off leaves device print", {3, -1, -1, 0}, Option("JobZVdmOverlayPrint", "OFF"), {3, -1, -1, 0}},
      {"creation wins over print", {0, -1, -1, 0}, Option("JobZVdmOverlayCreate", "ON") + printOn, {1, -1, -1, 0}},
      // The driver's own mode keyword leads: the filters' keywords beside it change nothing.
      {"the driver's own mode leads", {0, -1, -1, 0},
       Option("JobZVdmOverlayMode", "DevicePrint") + Option("JobZVdmOverlayCreate", "ON") +
           File("JobZVdmOverlayFileName", "/home/ann/forms/Invoice.QFM"),
       {3, -1, -1, 0}},
      {"no form keyword at all", {2, 1, -1, 0}, Option("JobZVdmCollateForFilter", "ON"), {2, 1, -1, 0}},
  };
}

class FormRequestTest : public PluginTest {
 protected:
  static void SetUpTestSuite() {
    PluginTest::SetUpTestSuite();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kFormsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              (LONG)ERROR_SUCCESS);
    for (DWORD i = 0; i < 3; ++i) {
      const std::u16string name = u"Form" + std::u16string(1, char16_t(u'1' + i));
      RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(kForms[i].c_str()),
                     DWORD((kForms[i].size() + 1) * sizeof(char16_t)));
    }
    DWORD three = 3;
    RegSetValueExW(key, u"FormCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&three), sizeof three);
    RegCloseKey(key);
  }
  static void TearDownTestSuite() {
    // The other tests of the program see the printer without forms again.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kFormsKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      for (const char16_t* name : {u"Form1", u"Form2", u"Form3", u"FormCount"}) RegDeleteValueW(key, name);
      RegCloseKey(key);
    }
    PluginTest::TearDownTestSuite();
  }
};

TEST_F(FormRequestTest, TheFiltersKeywordsSelectTheModeAndTheStoredForms) {
  for (const FormCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> dm = Default();
    DocDMode* block = Block(dm);
    ASSERT_TRUE(block);
    block->nOverlay_Switch_op = BYTE(c.before.mode);
    block->nFormListPos = int16_t(c.before.position);
    block->nFormListPos2p = int16_t(c.before.other);
    block->bEnable2p = BYTE(c.before.otherOn);
    UpdateDModeChecksum(block);
    const std::string xml = Ticket(c.body);
    ComRef<IXMLDOMDocument2> ticket;
    ASSERT_EQ(QxvDriverCore::LoadDocument(std::vector<char>(xml.begin(), xml.end()), ticket.Out()), S_OK) << xml;
    ASSERT_EQ(core->TicketToDevMode(ticket.Get(), &dm), S_OK);
    block = Block(dm);
    EXPECT_TRUE(VerifyDModeChecksum(block));
    EXPECT_EQ(block->nOverlay_Switch_op, c.want.mode);
    EXPECT_EQ(block->nFormListPos, c.want.position);
    EXPECT_EQ(block->nFormListPos2p, c.want.other);
    EXPECT_EQ(block->bEnable2p, c.want.otherOn);
  }
}

// The local name of the option a ticket's text selects for a feature; empty without it.
std::string SelectedIn(const std::string& text, const std::string& feature) {
  const std::string opening = ":" + feature + "\"><psf:Option name=\"";
  const size_t at = text.find(opening);
  if (at == std::string::npos) return {};
  const size_t start = at + opening.size(), end = text.find('"', start);
  const std::string qname = text.substr(start, end - start);
  return qname.substr(qname.find(':') + 1);
}

// A form asked for by the filters' keywords comes back in the job ticket the provider writes:
// creation on, or print on with the stored form's file as the store holds it.
TEST_F(FormRequestTest, TheJobTicketCarriesTheFormAskedFor) {
  struct {
    const char* what;
    std::string body;
    const char* feature;
    const char* path;  // the form file the job ticket names, or null
  } cases[] = {
      {"creation", Option("JobZVdmOverlayCreate", "ON"), "JobZVdmOverlayCreate", nullptr},
      {"print", Option("JobZVdmOverlayPrint", "ON") + File("JobZVdmOverlayFileName", "/home/ann/forms/INVOICE.QFM"),
       "JobZVdmOverlayPrint", "<psf:Value xsi:type=\"xsd:string\">/home/ann/forms/Invoice.QFM</psf:Value>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> dm = Default();
    const std::string xml = Ticket(c.body);
    ComRef<IXMLDOMDocument2> ticket, written;
    ASSERT_EQ(QxvDriverCore::LoadDocument(std::vector<char>(xml.begin(), xml.end()), ticket.Out()), S_OK);
    ASSERT_EQ(core->TicketToDevMode(ticket.Get(), &dm), S_OK);
    ASSERT_EQ(core->DevModeToTicket(dm, written.Out()), S_OK);
    std::vector<char> bytes;
    ASSERT_EQ(QxvDriverCore::SaveDocument(written.Get(), &bytes), S_OK);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(SelectedIn(text, c.feature), "ON");
    if (c.path) {
      EXPECT_NE(text.find(c.path), std::string::npos) << c.path;
    }
  }
}

}  // namespace
