// The value placeholders: the grammar, the dispatch with its special rules, the formatters of the
// user, job and account values and of the copies and papers, and the device cipher, over the
// shipped model and a test printer.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "custompaperlimits.h"
#include "inputtrays.h"
#include "jobcmdfailures.h"
#include "jobcommands.h"
#include "joblookups.h"
#include "outpaper.h"
#include "pagelist.h"
#include "../src/lookups/paperlookups.h"
#include "qxvroot.h"
#include "qxvtestprinter.h"
#include "rulesupport.h"
#include "testsupport.h"
#include "uicipher.h"
#include "valueformatters.h"
#include "winreg.h"
#include "userkey.h"
#include "winspool.h"
#include "wstr.h"

using namespace jobcmdtest;

namespace {

struct Answer {
  std::string value;
  int result = -1;
  int length = 0;
  BYTE cipher = 0xFF;
};

class Placeholders : public DocumentCallTest {
 protected:
  static void SetUpTestSuite() {
    ShippedModelTest::SetUpTestSuite();
    InstallTestPrinter(u"Value Printer", u"Value Test Driver", u"ValuePort");
  }
  void SetUp() override {
    printer = OpenTestPrinter(u"Value Printer");
    ASSERT_NE(printer, nullptr);
    std::u16string path = PrinterUserKeyPath(printer);
    ASSERT_EQ(OpenUserRegKey(TRUE, path.c_str(), &key, KEY_ALL_ACCESS), ERROR_SUCCESS);
    for (const char16_t* v : {u"JOBID", u"JOBNAME"}) RegDeleteValueW(key, v);
    ClearJobCommandFailures();
    DevOption none{};
    SetDevOption(none);
    ASSERT_NO_FATAL_FAILURE(BeginCall(printer));
    publicDM.dmPaperSize = doc.nPaperSize;
    PerJob().loaded = 0;
    SetNamespacePrefix(kNsZvpsd, u"zvdm:");
    SetNamespacePrefix(kNsMspsk, u"psk:");
    SetNamespacePrefix(kNsZvpse, u"zv:");
  }
  void TearDown() override {
    EndCall();
    PerJob().loaded = 0;
    ClearNamespacePrefixes();
    if (key) RegCloseKey(key);
    ClosePrinter(printer);
  }
  void SetDevOption(const DevOption& block) {
    WCHAR name[] = u"DevOption";
    ASSERT_EQ(SetPrinterDataW(printer, name, REG_BINARY, (LPBYTE)&block, sizeof(block)), ERROR_SUCCESS);
  }
  Answer Format(const std::string& text, void* context = nullptr) {
    Answer a;
    std::vector<char> out(JOBCMD_VALUE_BYTES, 0);
    a.result = FormatUiPlaceholder(&devobj, text.c_str(), out.data(), (int)out.size(), &a.length, &a.cipher, context);
    out.back() = 0;
    a.value = out.data();
    return a;
  }
  std::string Ui(const std::string& name, int len = 200, const char* enc = "") {
    return Format("%s{UI(" + name + ")," + std::to_string(len) + "," + enc + ",}").value;
  }
  // A password field as the UI stores it: the UI cipher of the text.
  template <size_t N>
  void StoreSecret(BYTE (&field)[N], int16_t& length, const std::string& plain) {
    std::memset(field, 0, N);
    std::memcpy(field, plain.data(), plain.size());
    int n = EncryptUiText(nullptr, reinterpret_cast<char*>(field), (int)N);
    ASSERT_GT(n, 0);
    length = (int16_t)n;
  }
  void SetWide(size_t offset, const std::u16string& text) {
    std::memcpy(reinterpret_cast<BYTE*>(&doc) + offset, text.c_str(), (text.size() + 1) * 2);
  }

  HANDLE printer = nullptr;
  HKEY key = nullptr;
};

// A data file's command text as a value writes it: its namespace placeholders the prefixes the
// tests set ("psk:" for the keywords, "zv:" for the private keywords).
std::string WithPrefixes(std::string text) {
  for (auto [placeholder, prefix] :
       {std::pair<std::string, std::string>{"%s{NS(mspsk)}", "psk:"}, {"%s{NS(zvpse)}", "zv:"}})
    for (size_t at; (at = text.find(placeholder)) != std::string::npos;) text.replace(at, placeholder.size(), prefix);
  return text;
}

TEST(PlaceholderGrammar, Cases) {
  struct Case {
    const char* text;
    bool ok;
    bool has;
    BOOL api;
    const char* name;
    int len;
    BOOL utf8;
    BYTE cipher;
  };
  const Case cases[] = {
      {"%s{UI(Copies),3,,}", true, true, FALSE, "Copies", 3, FALSE, 0},
      {"%s{api(Copies),3,,}", true, true, TRUE, "Copies", 3, FALSE, 0},
      {"%s{ApI(JobName),64,UTF8,}", true, true, TRUE, "JobName", 64, TRUE, 0},
      {"%s{UI(X),12,utf8,}", true, true, FALSE, "X", 12, FALSE, 0},
      {"%s{UI(X),,,}", true, true, FALSE, "X", 0, FALSE, 0},
      {"%s{UI(X),4x,,}", true, true, FALSE, "X", 4, FALSE, 0},
      {"%s{UI(X),10,,DES}", true, true, FALSE, "X", 72, FALSE, 1},
      {"%s{UI(X),10,UTF8,AES}", true, true, FALSE, "X", 10, TRUE, 2},
      {"%s{UI(X),10,,aes}", true, true, FALSE, "X", 10, FALSE, 0},
      {"no placeholder", true, false, FALSE, "", 0, FALSE, 0},
      {"50% off", true, false, FALSE, "", 0, FALSE, 0},
      {"%s{UI(ABCDEFGHIJKLMNOPQRSTUVWXYZ01234),1,,}", true, true, FALSE, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", 1, FALSE, 0},
      {"%s{UI(ABCDEFGHIJKLMNOPQRSTUVWXYZ012345),1,,}", false, false, FALSE, "", 0, FALSE, 0},
      {"%s{UI(X),1000,,}", false, false, FALSE, "", 0, FALSE, 0},
      {"%s{UI X),1,,}", false, false, FALSE, "", 0, FALSE, 0},
      {"%s{UI(X,1,,}", false, false, FALSE, "", 0, FALSE, 0},
      {"%s{UI(X),1,}", false, false, FALSE, "", 0, FALSE, 0},
      {"%s{UI(X),1,,", false, false, FALSE, "", 0, FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PlaceholderParse p;
    ASSERT_EQ(ParseUiPlaceholder(c.text, &p), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(p.hasPlaceholder, c.has);
    if (!c.has) continue;
    EXPECT_EQ(p.api, c.api);
    EXPECT_EQ(p.name, c.name);
    EXPECT_EQ(p.len, c.len);
    EXPECT_EQ(p.utf8, c.utf8);
    EXPECT_EQ(p.cipher, c.cipher);
  }
}

TEST_F(Placeholders, DispatchFormsAndNames) {
  doc.nCopies = 2;
  Answer ui = Format("%s{UI(Copies),3,,}");
  EXPECT_EQ(ui.value, "2");
  EXPECT_EQ(ui.result, 1);
  EXPECT_EQ(ui.length, 1);
  EXPECT_EQ(ui.cipher, 0);
  Answer api = Format("%s{api(Copies),3,,}");
  EXPECT_EQ(api.value, "");
  EXPECT_EQ(api.result, 0);
  Answer unknown = Format("%s{UI(copies),3,,}");
  EXPECT_EQ(unknown.value, "");
  EXPECT_EQ(unknown.result, 1);
  EXPECT_EQ(Format("%s{UI(ABCDEFGHIJKLMNOPQRSTUVWXYZ01234),3,,}").result, 1);
  EXPECT_EQ(Format("%s{UI(ABCDEFGHIJKLMNOPQRSTUVWXYZ012345),3,,}").result, 0);
  EXPECT_EQ(Format("%s{UI(Copies),1000,,}").result, 0);
  Answer zero = Format("%s{UI(Copies),0,,}");
  EXPECT_EQ(zero.value, "");
  EXPECT_EQ(zero.result, 1);
  doc.nCopies = 1234;
  EXPECT_EQ(Format("%s{UI(Copies),2,,}").value, "12");
  Answer none = Format("plain text");
  EXPECT_EQ(none.value, "");
  EXPECT_EQ(none.result, 1);
  // Only the override table serves these: PPSParam2 and PPSMediaPrePrinted write nothing.
  EXPECT_EQ(Format("%s{UI(PPSParam2),30,,}").value, "");
  EXPECT_EQ(Format("%s{UI(PPSParam2),30,,}").result, 1);
}

TEST_F(Placeholders, SecurePasswordAndHardSecurity) {
  StoreSecret(doc.bySecPassword, doc.nSecPasswordLen, "12345");
  EXPECT_EQ(Ui("SecPassword"), "12345");
  DevOption hard{};
  hard.nHardSecurityMode = 1;
  SetDevOption(hard);
  Answer a = Format("%s{UI(SecPassword),200,,}");
  EXPECT_EQ(a.value, "");
  EXPECT_EQ(a.result, 1);
}

// Within one job-command call the device options are read once: a change made during the call
// is not seen, a call of another device reads its own, and the next call reads afresh.
TEST_F(Placeholders, DeviceOptionsReadOncePerCall) {
  StoreSecret(doc.bySecPassword, doc.nSecPasswordLen, "12345");
  DevOption hard{};
  hard.nHardSecurityMode = 1;
  {
    PlaceholderDevOptionScope scope(&devobj);
    EXPECT_EQ(Ui("SecPassword"), "12345");
    SetDevOption(hard);
    EXPECT_EQ(Ui("SecPassword"), "12345");
    // A nested call of another device object is not served from this one's reading.
    DEVOBJ other = devobj;
    Answer a;
    std::vector<char> out(JOBCMD_VALUE_BYTES, 0);
    a.result = FormatUiPlaceholder(&other, "%s{UI(SecPassword),200,,}", out.data(), (int)out.size(), &a.length,
                                   &a.cipher, nullptr);
    EXPECT_EQ(a.result, 1);
    EXPECT_STREQ(out.data(), "");
    {
      PlaceholderDevOptionScope inner(&other);
      EXPECT_EQ(Ui("SecPassword"), "");  // the inner scope keeps another object: a fresh read
    }
    EXPECT_EQ(Ui("SecPassword"), "12345");
  }
  EXPECT_EQ(Ui("SecPassword"), "");
  PlaceholderDevOptionScope next(&devobj);
  EXPECT_EQ(Ui("SecPassword"), "");
}

TEST_F(Placeholders, StoredSecretsKeepBackslashesAndRefuseBadLengths) {
  StoreSecret(doc.byDepartmentPassword, doc.nDepartmentPasswordLen, "ab\\\\cd");
  EXPECT_EQ(Ui("DepartmentPassword"), "ab\\\\cd");
  StoreSecret(doc.byCopyPassword, doc.nCopyPasswordLen, "copy");
  EXPECT_EQ(Ui("CSE_Password"), "copy");
  StoreSecret(doc.byExpenseCodePassword, doc.nExpenseCodePasswordLen, "exp");
  EXPECT_EQ(Ui("ExpenseCodePassword"), "exp");
  StoreSecret(doc.byRecipientPassword, doc.nRecipientPasswordLen, "recipient");
  EXPECT_EQ(Ui("RecipientPassword"), "recipient");
  EXPECT_TRUE(JobCommandFailures().empty()) << JobCommandFailureText();
  // A stored length beyond its field, a negative one and a damaged cipher give no value, and
  // each is named: a secret was stored, and what it is cannot be known.
  doc.nCopyPasswordLen = 74;
  EXPECT_EQ(Ui("CSE_Password"), "");
  doc.nRecipientPasswordLen = -3;
  EXPECT_EQ(Ui("RecipientPassword"), "");
  doc.byExpenseCodePassword[3] ^= 0x5A;
  EXPECT_EQ(Ui("ExpenseCodePassword").find("exp"), std::string::npos);
  std::string damaged = Ui("ExpenseCodePassword");
  for (char ch : damaged) EXPECT_TRUE(ch >= 0x20 || ch == '\r' || ch == '\n') << (int)(unsigned char)ch;
  std::vector<std::string> named;
  for (const JobCommandFailure& f : JobCommandFailures()) {
    EXPECT_EQ(f.kind, kSecretNotEnciphered) << f.subject;
    EXPECT_NE(f.reason.find("cannot be deciphered"), std::string::npos) << f.reason;
    named.push_back(f.subject);
  }
  EXPECT_EQ(named, (std::vector<std::string>{"CSE_Password", "RecipientPassword", "ExpenseCodePassword"}));
  // An empty secret stored enciphered is no damage: it reads back empty, unnamed.
  ClearJobCommandFailures();
  StoreSecret(doc.byExpenseCodePassword, doc.nExpenseCodePasswordLen, "");
  EXPECT_GT(doc.nExpenseCodePasswordLen, 0);
  EXPECT_EQ(Ui("ExpenseCodePassword"), "");
  EXPECT_TRUE(JobCommandFailures().empty()) << JobCommandFailureText();
}

TEST_F(Placeholders, IdentityTexts) {
  SetWide(8878, u"mail@example.com");
  SetWide(810, u"SP01");
  SetWide(982, u"007");
  SetWide(920, u"Report");
  SetWide(9138, u"Dörte");
  SetWide(9384, u"Dept");
  SetWide(1838, u"corp.example");
  SetWide(2000, u"EXP1");
  std::memcpy(reinterpret_cast<BYTE*>(&doc) + 9486, "1234", 5);
  doc.nServerSetting = 3;
  const std::pair<const char*, const char*> cases[] = {
      {"EmailAddress", "mail@example.com"}, {"SecurePrintId", "SP01"}, {"BoxNum", "007"},
      {"BoxFileName", "Report"},            {"DepartmentName", "Dept"}, {"TreeDomainName", "corp.example"},
      {"ExpenseCode", "EXP1"},              {"AccessNumber", "1234"},   {"ServerSetting", "3"},
      {"PublicUser", "Public"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Ui(c.first), c.second) << c.first;
    Answer api = Format(std::string("%s{API(") + c.first + "),200,,}");
    EXPECT_EQ(api.value, "") << c.first;
    EXPECT_EQ(api.result, 0) << c.first;
  }
  EXPECT_EQ(Ui("RecipientUserName", 200, "UTF8"), "D\xC3\xB6rte");
  // A UTF-8 value cut by LEN ends before the character it would split.
  EXPECT_EQ(Ui("RecipientUserName", 2, "UTF8"), "D");
  // An empty e-mail address: an empty value, result 1.
  SetWide(8878, u"");
  Answer empty = Format("%s{UI(EmailAddress),50,,}");
  EXPECT_EQ(empty.value, "");
  EXPECT_EQ(empty.result, 1);
  // The UI-only formatters serve no API head and the API-only ones no UI head.
  EXPECT_EQ(Format("%s{UI(UserName),50,,}").value, "");
  EXPECT_EQ(Format("%s{UI(JobName),50,,}").value, "");
  EXPECT_NE(Format("%s{API(UserName),50,,}").value, "");
}

// The ticket is UTF-8 text: a free-text value is written in UTF-8 whatever its placeholder's
// ENC says, so characters outside the code page arrive as they were typed; a cut at LEN ends on
// a character boundary.
TEST_F(Placeholders, FreeTextsReachTheTicketInUtf8) {
  const std::u16string text = u"J\u00E9\u4E2D1";  // J, e acute, a CJK character, 1
  const std::string utf8 = "J\xC3\xA9\xE4\xB8\xAD" "1";
  struct Field {
    const char* name;
    size_t offset;
  } fields[] = {{"SecurePrintId", 810}, {"BoxNum", 982}, {"BoxFileName", 920}, {"EmailAddress", 8878},
                {"DepartmentName", 9384}, {"TreeDomainName", 1838}, {"ExpenseCode", 2000},
                {"RecipientUserName", 9138}, {"CCD_RGBSrcProf", 4886}, {"CCD_SelectDestProf", 4992},
                {"CCD_RGBDevLink_Img", 5090}};
  for (const Field& f : fields) {
    SetWide(f.offset, text);
    for (const char* enc : {"", "UTF8"}) {
      EXPECT_EQ(Ui(f.name, 200, enc), utf8) << f.name << " " << enc;
      // LEN 4 ends before the CJK character it would split.
      EXPECT_EQ(Ui(f.name, 4, enc), "J\xC3\xA9") << f.name << " " << enc;
    }
  }
  // The tone-curve name of the colour mode, and the host name of the printer's data.
  doc.nColorMode = 1;
  SetWide(4786, text);
  EXPECT_EQ(Ui("ColAdj_ToneCrv"), utf8);
  std::u16string host = u"H\u00E9\u4E2D";
  WCHAR name[] = u"Host";
  ASSERT_EQ(SetPrinterDataW(printer, name, REG_SZ, (LPBYTE)host.c_str(), (DWORD)((host.size() + 1) * 2)), ERROR_SUCCESS);
  EXPECT_EQ(Ui("HostName"), "H\xC3\xA9\xE4\xB8\xAD");
  DeletePrinterDataW(printer, name);
  // Through the expander into well-formed markup.
  SetWide(810, text);
  SetPlaceholderFormatter(FormatUiPlaceholder);
  ComRef<IStream> stream = MemoryStream();
  ExpandTemplateText(&devobj, 0, nullptr, "\"<v>%s{UI(SecurePrintId),255,,}</v>\"", stream.Get(), nullptr);
  SetPlaceholderFormatter(nullptr);
  EXPECT_EQ(StreamText(stream.Get()), "<v>" + utf8 + "</v>");
}

// Every value the shipped templates type as an integer is one (or empty, when its setting is
// off), over the default settings and with every stamp of the copy protection on.
TEST_F(Placeholders, ValuesTypedAsIntegersAreNumbers) {
  SetNamespacePrefix(kNsW3xs, u"xsd:");
  SetNamespacePrefix(kNsW3xsi, u"xsi:");
  std::set<std::string> placeholders;
  const std::string typed = "type=\"xsd:integer\">";
  for (const JobCommandGroup& g : Render().templates.start->groups) {
    if (!g.name[0] || !g.rows) continue;
    for (const JobCommandRow* r = g.rows; r->key[0]; ++r) {
      std::string joined = JoinKeyRow(g.rows, r->key);
      std::string text = ReplaceNamespacePlaceholdersUtf8(joined.data(), joined.size());
      std::vector<char> body(text.size() + 1, 0);
      UnquoteTemplateText(text.c_str(), body.data(), (int)body.size());
      const std::string b = body.data();
      for (size_t at = b.find(typed + "%s{"); at != std::string::npos; at = b.find(typed + "%s{", at + 1)) {
        size_t from = at + typed.size();
        placeholders.insert(b.substr(from, b.find('}', from) - from + 1));
      }
    }
  }
  ASSERT_GT(placeholders.size(), 30u);
  for (bool stamps : {false, true}) {
    if (stamps) {
      doc.bCopyProtect = 1;
      doc.bStamp = 1;
      doc.bTimeDate = 1;
      doc.bSerialNo = 1;
      doc.bCompositeMethod = 1;
      doc.nCPE_CP_Density = -1;
      doc.nCPE_CP_Contrast = 2;
      doc.nPatternSize = 3;
    }
    for (const std::string& p : placeholders) {
      Answer a = Format(p);
      EXPECT_TRUE(a.value.empty() || a.value.find_first_not_of("-0123456789") == std::string::npos)
          << p << " gives " << a.value << (stamps ? " with the stamps on" : "");
    }
  }
}

TEST_F(Placeholders, JobRecordReplacesThePrivateBlock) {
  SetWide(9138, u"BlockUser");
  StoreSecret(doc.byCopyPassword, doc.nCopyPasswordLen, "blockcopy");
  BYTE* auth = PerJob().userAuth;
  std::memset(auth, 0, USER_AUTH_RECORD_BYTES);
  std::u16string name = u"JobUser";
  std::memcpy(auth + 1, name.c_str(), (name.size() + 1) * 2);
  char secret[81] = "jobpass";
  int n = EncryptUiText(nullptr, secret, 81);
  ASSERT_GT(n, 0);
  std::memcpy(auth + 163, secret, 81);
  int16_t len = (int16_t)n;
  std::memcpy(auth + 244, &len, 2);
  int16_t server = 7;
  std::memcpy(auth + 347, &server, 2);
  PerJob().loaded = 1;
  EXPECT_EQ(Ui("RecipientUserName"), "JobUser");
  EXPECT_EQ(Ui("RecipientPassword"), "jobpass");
  EXPECT_EQ(Ui("ServerSetting"), "7");
  EXPECT_EQ(Ui("CSE_Password"), "blockcopy");
  // A stored length above the record's field is refused.
  len = 82;
  std::memcpy(auth + 244, &len, 2);
  EXPECT_EQ(Ui("RecipientPassword"), "");
}

TEST_F(Placeholders, JobNameAndJobId) {
  OemPdev* p = reinterpret_cast<OemPdev*>(pdev);
  std::u16string name = u"Report\tdraft\x1F" u"hidden";
  std::memcpy(p->documentName, name.c_str(), (name.size() + 1) * 2);
  EXPECT_EQ(Format("%s{API(JobName),100,,}").value, "Report\tdraft");
  // The name the UI stored wins when the model asks for it and the document says so.
  std::u16string stored = u"Stored name";
  ASSERT_EQ(RegSetValueExW(key, u"JOBNAME", 0, REG_SZ, (const BYTE*)stored.c_str(), (DWORD)(stored.size() + 1) * 2),
            ERROR_SUCCESS);
  model.PopupDocNameDlg = 1;
  doc.bPopupDocNameDlg = 1;
  EXPECT_EQ(Format("%s{API(JobName),100,,}").value, "Stored name");
  std::u16string id = u"J-42";
  ASSERT_EQ(RegSetValueExW(key, u"JOBID", 0, REG_SZ, (const BYTE*)id.c_str(), (DWORD)(id.size() + 1) * 2),
            ERROR_SUCCESS);
  EXPECT_EQ(Ui("DriverJobId_XPS"), "J-42");
  EXPECT_EQ(Format("%s{API(DriverJobId_XPS),100,,}").result, 0);
  p->jobId = 17;
  EXPECT_EQ(Ui("DriverJobId"), "17");
}

TEST_F(Placeholders, PaperValues) {
  // A4 (the shipped default) in, output paper as the input.
  doc.nOutPaperSize = 357;
  const PaperSizeRow* a4 = nullptr;
  for (const PaperSizeRow* r = model.PaperSizeList; r && r->head.key[0]; ++r)
    if (r->head.value == doc.nPaperSize) a4 = r;
  ASSERT_NE(a4, nullptr);
  std::u16string command = Utf8ToUtf16(a4->commandName);
  EXPECT_EQ(Ui("PageOutPaperSize"), WithPrefixes(a4->commandName));
  EXPECT_EQ(Ui("PageOutPaperWidthM"), std::to_string(a4->width * 100));
  EXPECT_EQ(Ui("PageOutPaperHeightM"), std::to_string(a4->length * 100));
  EXPECT_EQ(Ui("MediaSizeWidth"), std::to_string(a4->width * 100));
  EXPECT_EQ(Ui("OutPaperSize"), WithPrefixes(a4->commandName));
  // The paper of a paper profile, printed as stored.
  doc.nOutPaperSize = 2359;
  doc.InTrayPPFValue.nPPFIndex = 3;
  doc.InTrayPPFValue.nPPFPaper = 256;
  doc.InTrayPPFValue.szPPFPaperSize_cx = 123456;
  doc.InTrayPPFValue.szPPFPaperSize_cy = 234567;
  EXPECT_EQ(Ui("PageOutPaperWidthM"), "123456");
  EXPECT_EQ(Ui("PageOutPaperHeightM"), "234567");
  // A code the model lacks: AUTO and 0.
  doc.nOutPaperSize = 9999;
  EXPECT_EQ(Ui("PageOutPaperSize"), "AUTO");
  EXPECT_EQ(Ui("PageOutPaperWidthM"), "0");
  // Cover paper sizes.
  doc.nOutPaperSize = 357;
  doc.sizPaper_cx = 2100;
  doc.sizPaper_cy = 2970;
  doc.FCoverPPFValue.nPPFIndex = 0;
  EXPECT_EQ(Ui("FrontCoverCustomPaperSize"), "210000,297000");
  doc.BCoverPPFValue.nPPFIndex = 2;
  doc.BCoverPPFValue.szPPFPaperSize_cx = 1000;
  doc.BCoverPPFValue.szPPFPaperSize_cy = 2000;
  EXPECT_EQ(Ui("BackCoverCustomPaperSize"), "1000,2000");
}

TEST_F(Placeholders, CustomSizesClampAndConvert) {
  PaperExtent lower{}, upper{};
  GetUserPaperLimits(&model, &lower, &upper);
  ASSERT_GT(lower.width, 0);
  publicDM.dmPaperWidth = (SHORT)(lower.width - 10);
  publicDM.dmPaperLength = 2970;
  EXPECT_EQ(Ui("CustomPaperWidthM"), std::to_string(lower.width * 100));
  EXPECT_EQ(Ui("CustomPaperHeightM"), "297000");
  // The printable width bounds the width when the model says so.
  model.CustomPaperType = 2;
  model.PrintableWidth = 2000;
  publicDM.dmPaperWidth = 2500;
  EXPECT_EQ(Ui("CustomPaperWidthM"), "200000");
  // Inch form of the printed paper: 210 mm is (2100 * 1000 + 127) / 254 = 8268.
  model.CustomPaperType = 0;
  doc.nOutPaperSize = 357;
  doc.nPaperSize = 256;
  doc.sizInUserDefPaperMM_cx = 2100;
  doc.sizInUserDefPaperMM_cy = 2970;
  LONG size[2] = {}, margins[4] = {};
  ASSERT_TRUE(GetOutputPaperGeometry(&model, &doc, printer, Render().defaultPaper, size, margins));
  if (size[0] == 2100) {
    EXPECT_EQ(Ui("CustomPaperWidthI"), "826800");
  }
}

// A user paper's size is the one the ticket side offers for the printer: a spooler form in the
// model's user-paper range, while the printer takes any form (the device option of forms) or the
// form is one of the user's own papers; read once at a job-command call's set-up, forgotten at its
// close. A form outside the range, or one the ticket cannot carry, has no size.
TEST_F(Placeholders, UserPaperSizesAreTheUserPapersTheTicketOffers) {
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string name = u"Value Printer", large = u"Job Form Large", tiny = u"Job Form Tiny";
  ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &all));
  FORM_INFO_1W forms[] = {{FORM_USER, large.data(), {200000, 300000}, {0, 0, 200000, 300000}},
                          {FORM_USER, tiny.data(), {5000, 5000}, {0, 0, 5000, 5000}}};
  for (FORM_INFO_1W& f : forms) ASSERT_TRUE(AddFormW(admin, 1, reinterpret_cast<LPBYTE>(&f)));
  // The forms' codes: their places among all of the printer's forms.
  std::map<std::u16string, LONG> code;
  DWORD needed = 0, count = 0;
  EnumFormsW(admin, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumFormsW(admin, 1, buffer.data(), needed, &needed, &count));
  for (DWORD i = 0; i < count; ++i)
    code[reinterpret_cast<const FORM_INFO_1W*>(buffer.data())[i].pName] = LONG(i + 1) | 0x1000;
  ASSERT_TRUE(code.count(large) && code.count(tiny));
  auto size = [&](LONG paper) {
    doc.nPaperSize = (int16_t)paper;
    publicDM.dmPaperSize = (int16_t)paper;
    return Ui("MediaSizeWidth") + "x" + Ui("MediaSizeHeight");
  };
  DevOption anyForms{};
  anyForms.nUseServerForm = 1;
  SetDevOption(anyForms);
  EXPECT_EQ(size(code[large]), "200000x300000");
  EXPECT_EQ(size(code[tiny]), "0x0") << "outside the model's user-paper range";
  SetDevOption(DevOption{});
  EXPECT_EQ(size(code[large]), "0x0") << "neither any form nor one of the user's papers";
  // Within a call the papers read at its set-up stand; after its close they are read again.
  SetDevOption(anyForms);
  LoadUserPapers(printer);
  ASSERT_TRUE(DeleteFormW(admin, large.data()));
  EXPECT_EQ(size(code[large]), "200000x300000");
  ClearUserPapers();
  EXPECT_EQ(size(code[large]), "0x0");
  EXPECT_TRUE(DeleteFormW(admin, tiny.data()));
  SetDevOption(DevOption{});
  ClosePrinter(admin);
}

TEST_F(Placeholders, OffsetsArrangementAndFeed) {
  doc.nCopies = 4;
  doc.bCollate = 0;
  doc.bOffset_SortOffCopiesRelay = 1;
  EXPECT_EQ(Ui("SheetsOffset"), "4");
  doc.bOffset_SortOffCopiesRelay = 0;
  doc.Offset_SortOffSheets = 9;
  EXPECT_EQ(Ui("SheetsOffset"), "9");
  doc.bCollate = 1;
  doc.bOffset_SortOn = 1;
  doc.Offset_SortOnCopies = 5;
  doc.Offset_SortOnSheets = 6;
  EXPECT_EQ(Ui("SheetsOffset"), "5");
  doc.bOffset_SortOn = 2;
  EXPECT_EQ(Ui("SheetsOffset"), "6");
  doc.bOffset_SortOnSheetsCopies = 1;
  EXPECT_EQ(Ui("CopiesOffset"), "1");
  doc.bOffset_SortOnSheetsCopies = 0;
  EXPECT_EQ(Ui("CopiesOffset"), "5");

  if (model.PaperArrangementList) {
    doc.bPaperArrangement = 99;
    Answer a = Format("%s{UI(PaperArrangement),50,,}");
    EXPECT_EQ(a.value, "");
    EXPECT_EQ(a.result, 1);
  }
  model.PaperArrangementList = nullptr;
  EXPECT_EQ(Format("%s{UI(PaperArrangement),50,,}").result, 0);

  model.FeedDirection = 0;
  doc.nFeedDirection = 1;
  EXPECT_EQ(Ui("FeedDirection"), "AUTO");
  model.FeedDirection = 1;
  doc.nOutPaperSize = 104;
  EXPECT_EQ(Ui("FeedDirection"), "SEF");
  doc.nFeedDirection = 2;
  EXPECT_EQ(Ui("FeedDirection"), "LEF");
  model.EntryPaperType = 2;
  doc.InTrayPPFValue.nPPFIndex = 1;
  doc.InTrayPPFValue.nPPFFeedDirection = 1;
  EXPECT_EQ(Ui("FeedDirection"), "SEF");
  doc.InTrayPPFValue.nPPFFeedDirection = 5;
  EXPECT_EQ(Ui("FeedDirection"), "AUTO");
}

// A row of the key file the build put beside the libraries ("[AES]", "1,5200"), read here on its
// own; empty when the file or the row is missing.
std::string KeyFileRow(const std::string& section, const std::string& key) {
  const char* bin = std::getenv("QXV_BIN_DIR");
  std::ifstream in(std::string(bin ? bin : ".") + "/QXVKEYS.INI");
  std::string line, current;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      current = line.substr(1, line.find(']') - 1);
    } else if (current == section && line.compare(0, key.size() + 1, key + "=") == 0) {
      return line.substr(key.size() + 1);
    }
  }
  return {};
}

// The hex text of an AES machine cipher, read back with openssl and the key file's row.
std::string OpensslDecrypt(const std::string& hex, const std::string& material) {
  std::string root = QxvRootDir();
  std::string in = root + "/cipher.bin", out = root + "/plain.bin";
  {
    std::ofstream f(in, std::ios::binary);
    for (size_t i = 0; i + 1 < hex.size(); i += 2) f.put((char)std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  auto sha = [&](const std::string& digits) {
    std::string cmd = "printf '" + digits + "' | xxd -r -p | sha256sum | cut -c1-64";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[80] = {};
    if (p) {
      if (!fgets(buf, sizeof buf, p)) buf[0] = 0;
      pclose(p);
    }
    std::string s(buf);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
  };
  std::string key = sha(material.substr(0, 20)), iv = sha(material.substr(20, 20)).substr(0, 32);
  std::string cmd = "openssl enc -d -aes-256-cbc -nopad -K " + key + " -iv " + iv + " -in " + in + " -out " + out;
  if (std::system(cmd.c_str()) != 0) return "(openssl failed)";
  std::ifstream f(out, std::ios::binary);
  std::string plain((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  while (!plain.empty() && (unsigned char)plain.back() < 0x20) plain.pop_back();
  return plain;
}

TEST_F(Placeholders, MachineCipherHexAndLimits) {
  ASSERT_EQ(model.MachineEncryption, 1);
  StoreSecret(doc.bySecPassword, doc.nSecPasswordLen, "4711");
  Answer a = Format("%s{UI(SecPassword),200,,AES}");
  EXPECT_EQ(a.cipher, 2);
  EXPECT_EQ(a.result, 1);
  ASSERT_EQ(a.value.size(), 32u);
  EXPECT_EQ((size_t)a.length, a.value.size());
  EXPECT_EQ(a.value.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // Key id 1, model 0 of the templates' defaults: the first [AES] row of key id 1.
  const std::string firstRow = KeyFileRow("AES", "1,0");
  ASSERT_EQ(firstRow.size(), 40u);
  EXPECT_EQ(OpensslDecrypt(a.value, firstRow), "4711");
  EXPECT_TRUE(JobCommandFailures().empty()) << JobCommandFailureText();
  // An empty secret is sent enciphered too: one block, which reads back empty.
  StoreSecret(doc.bySecPassword, doc.nSecPasswordLen, "");
  doc.nSecPasswordLen = 0;
  Answer empty = Format("%s{UI(SecPassword),200,,AES}");
  ASSERT_EQ(empty.value.size(), 32u);
  EXPECT_EQ(OpensslDecrypt(empty.value, firstRow), "");
  // An empty secret that cannot be enciphered is left out too, named as empty: nothing the
  // user gave is lost.
  model.MachineEncryption = 0;
  Answer emptyRefused = Format("%s{UI(SecPassword),200,,AES}");
  model.MachineEncryption = 1;
  EXPECT_LT(emptyRefused.length, 0);
  ASSERT_EQ(JobCommandFailures().size(), 1u);
  EXPECT_EQ(JobCommandFailures()[0].kind, kEmptySecretNotEnciphered);
  EXPECT_EQ(JobCommandFailures()[0].code, kEmptySecretNotEncipheredStatus);
  EXPECT_EQ(JobCommandStatus(), kEmptySecretNotEncipheredStatus);
  ClearJobCommandFailures();
  StoreSecret(doc.bySecPassword, doc.nSecPasswordLen, "4711");
  // A secret that cannot be sent enciphered is left out, never written in the clear, and the
  // failure names the setting and says why.
  struct Refusal {
    const char* what;
    std::function<void()> set, reset;
    const char* placeholder;
    const char* reason;
  } refusals[] = {
      {"hex beyond LEN", [] {}, [] {}, "%s{UI(SecPassword),31,,AES}", "more than the 31 its entry allows"},
      {"no model", [] { Render().record = nullptr; }, [this] { Render().record = &model; },
       "%s{UI(SecPassword),200,,AES}", "QXVDDPRC.QDT could not be read"},
      {"no machine cipher", [this] { model.MachineEncryption = 0; }, [this] { model.MachineEncryption = 1; },
       "%s{UI(SecPassword),200,,AES}", "no machine cipher"},
  };
  for (const Refusal& r : refusals) {
    r.set();
    ClearJobCommandFailures();
    Answer refused = Format(r.placeholder);
    r.reset();
    EXPECT_LT(refused.length, 0) << r.what;
    EXPECT_EQ(refused.value.find("4711"), std::string::npos) << r.what;
    ASSERT_EQ(JobCommandFailures().size(), 1u) << r.what;
    EXPECT_EQ(JobCommandFailures()[0].subject, "SecPassword") << r.what;
    EXPECT_EQ(JobCommandFailures()[0].code, kSecretNotEncipheredStatus) << r.what;
    EXPECT_NE(JobCommandFailures()[0].reason.find(r.reason), std::string::npos) << JobCommandFailures()[0].reason;
  }
  ClearJobCommandFailures();
  // The DES machine cipher carries no "+" (its padding).
  model.MachineEncryption = 2;
  StoreSecret(doc.bySecPassword, doc.nSecPasswordLen, "pass+word");
  Answer des = Format("%s{UI(SecPassword),200,,DES}");
  model.MachineEncryption = 1;
  EXPECT_LT(des.length, 0);
  ASSERT_EQ(JobCommandFailures().size(), 1u);
  EXPECT_NE(JobCommandFailures()[0].reason.find("64 bytes"), std::string::npos) << JobCommandFailures()[0].reason;
  StoreSecret(doc.bySecPassword, doc.nSecPasswordLen, "4711");
  // Through the expander: the fragment of such a value is not written at all.
  ComRef<IStream> stream = MemoryStream();
  SetPlaceholderFormatter(FormatUiPlaceholder);
  Render().record = nullptr;
  EXPECT_EQ(ExpandTemplateText(&devobj, 0, nullptr, "\"<p v=\\\"%s{UI(SecPassword),200,,AES}\\\"/>\"", stream.Get(),
                               nullptr),
            0);
  Render().record = &model;
  EXPECT_EQ(StreamText(stream.Get()), "");
  EXPECT_EQ(ExpandTemplateText(&devobj, 0, nullptr, "\"<p v=\\\"%s{UI(SecPassword),200,,AES}\\\"/>\"", stream.Get(),
                               nullptr),
            1);
  std::string written = StreamText(stream.Get());
  EXPECT_NE(written.find("<p v=\""), std::string::npos);
  EXPECT_EQ(written.find("4711"), std::string::npos);
}

// A device-option table whose "OpMachine" option currently names one machine.
struct MachineOption {
  explicit MachineOption(const std::string& machine) {
    std::memset(rows, 0, sizeof(rows));
    std::memset(values, 0, sizeof(values));
    rows[0].rowSize = rows[1].rowSize = sizeof(DeviceOptionRow);
    std::strcpy(rows[0].key, "OpMachine");
    rows[0].index = 5;
    rows[0].values = values;
    std::strncpy(values[0].head.key, machine.c_str(), sizeof(values[0].head.key) - 1);
    block.nDeviceOptionValue[5] = 0;
  }
  DeviceOptionRow rows[2];
  OptionRowS144 values[2];
  DevOption block{};
};

// Rows of the machine code-name tables as the product lists them, typed here on their own.
TEST_F(Placeholders, CipherVariantByMachineCodeName) {
  struct Row {
    const char* machine;
    int mode;  // 1 AES table, 2 DES table
    int keyId, modelId;
  } rows[] = {
      {"QX-C9545", 1, 1, 5200}, {"QX-C9555", 1, 1, 5200}, {"QX-C9565", 1, 1, 5200}, {"QX-C9585P", 1, 1, 5300},
      {"QX-C7520", 1, 1, 0},    {"QX-C4535", 1, 1, 0},    {"QX-M8595", 1, 2, 5200}, {"QX-M6550", 1, 2, 0},
      {"QX-C2530", 1, 3, 0},    {"QX-M1525", 1, 3, 0},    {"qx-m3520", 1, 3, 0},    {"QX-D3020", 2, 1, 0},
      {"QX-D4050", 2, 1, 5200}, {"QX-D2045", 2, 2, 0},    {"qx-d1015", 2, 3, 0},
      // Named in the other table only, not at all, or only in part: the job-command file's ids.
      {"QX-D4050", 1, 1, 0},    {"QX-C9555", 2, 1, 0},    {"QX-X0000", 1, 1, 0},    {"QX-C95", 1, 1, 0},
  };
  ASSERT_EQ(Render().templates.encKeyId, 1);
  ASSERT_EQ(Render().templates.modelId, 0);
  for (const Row& row : rows) {
    MachineOption option(row.machine);
    int keyId = -7, modelId = -7;
    if (row.mode == 1)
      SelectCipherVariantMode1(&option.block, option.rows, &keyId, &modelId);
    else
      SelectCipherVariantMode2(&option.block, option.rows, &keyId, &modelId);
    EXPECT_EQ(keyId, row.keyId) << row.machine << " mode " << row.mode;
    EXPECT_EQ(modelId, row.modelId) << row.machine << " mode " << row.mode;
  }

  // A model entry of the option's value that carries an "EncryptionKey" item names the machine.
  MachineInfoItem items[2] = {};
  std::strcpy(items[0].key, "EncryptionKeyName");
  std::strcpy(items[0].value, "QX-M8575");
  MachineInfoEntry entries[2] = {};
  std::strcpy(entries[0].name, "T-SERIES");
  entries[0].itemCount = 2;
  entries[0].items = items;
  model.Machines = entries;
  model.MachineCount = 2;
  MachineOption series("t-series");
  int keyId = 0, modelId = 0;
  SelectCipherVariantMode1(&series.block, series.rows, &keyId, &modelId);
  EXPECT_EQ(keyId, 2);
  EXPECT_EQ(modelId, 5200);

  // A shipped machine is enciphered under its own variant's key: the [AES] row 1,5200.
  MachineOption shipped("QX-C9565");
  char text[64] = "4711";
  int n = EncryptSecretField(printer, 2, &shipped.block, shipped.rows, text, (int)sizeof(text));
  ASSERT_EQ(n, 16);
  std::string hex;
  for (int i = 0; i < n; ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", (unsigned char)text[i]);
    hex += two;
  }
  const std::string variantRow = KeyFileRow("AES", "1,5200"), firstRow = KeyFileRow("AES", "1,0");
  ASSERT_EQ(variantRow.size(), 40u);
  ASSERT_EQ(firstRow.size(), 40u);
  EXPECT_EQ(OpensslDecrypt(hex, variantRow), "4711");
  EXPECT_NE(OpensslDecrypt(hex, firstRow), "4711");
}

// The tables are whole: 87 machines with the AES cipher and 23 with the DES one, each once.
TEST(MachineCodeNames, TablesAreWhole) {
  const char* bin = std::getenv("QXV_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  std::ifstream in(std::string(bin) + "/QXVKEYS.INI");
  ASSERT_TRUE(in.good());
  std::map<std::string, std::set<std::string>> names;
  std::map<std::string, int> rows;
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    ++rows[section];
    names[section].insert(line.substr(0, line.find('=')));
  }
  EXPECT_EQ(rows["CodeNamesAES"], 87);
  EXPECT_EQ(names["CodeNamesAES"].size(), 87u);
  EXPECT_EQ(rows["CodeNamesDES"], 23);
  EXPECT_EQ(names["CodeNamesDES"].size(), 23u);
}

}  // namespace

namespace {

std::string RowText(const OptionRowS240* list, LONG id) {
  for (; list && list->head.key[0]; ++list)
    if (list->head.value == id) return list->text;
  return "(none)";
}

TEST_F(Placeholders, TrayAndMediaValues) {
  ASSERT_NE(model.MediaTypeList, nullptr);
  const OptionRowS240 *plain = nullptr, *second = nullptr;
  for (const OptionRowS240* r = model.MediaTypeList; r->head.key[0]; ++r) {
    if (std::string(r->head.key) == "Plain") plain = r;
    if (std::string(r->head.key) == "Recycled") second = r;
  }
  ASSERT_TRUE(plain && second);
  // Windows 8 and later: the document's media type, whatever the profile says; earlier systems
  // take the profile's type.
  doc.nMediaType = (SHORT)plain->head.value;
  model.EntryPaperType = 2;
  doc.InTrayPPFValue.nPPFIndex = 4;
  doc.InTrayPPFValue.nPPFType = (SHORT)second->head.value;
  setenv("QXV_OSVERSION", "10.0.19045", 1);
  EXPECT_EQ(Ui("MediaType"), WithPrefixes(plain->text));
  setenv("QXV_OSVERSION", "6.1.7601.1", 1);
  EXPECT_EQ(Ui("MediaType"), WithPrefixes(second->text));
  unsetenv("QXV_OSVERSION");
  // The media attributes follow the profile's type (no version test there).
  ASSERT_STREQ(second->head.key, "Recycled");
  EXPECT_EQ(Ui("Material"), "Plain");
  EXPECT_EQ(Ui("Recycled"), "Recycled");
  EXPECT_EQ(Ui("Weight"), "Normal");
  // A type without a BeginPage group: "Undefined" for Weight, "None" for the others.
  doc.InTrayPPFValue.nPPFType = 31999;
  EXPECT_EQ(Ui("Weight"), "Undefined");
  EXPECT_EQ(Ui("Material"), "None");
  EXPECT_EQ(Ui("Recycled"), "None");

  // Weight and colour only when the model keeps tray media.
  model.MediaTypeDetail = 0;
  Answer w = Format("%s{UI(MediaWeight),100,,}");
  EXPECT_EQ(w.value, "");
  EXPECT_EQ(w.result, 0);
  model.MediaTypeDetail = 1;
  doc.InTrayPPFValue.nPPFIndex = 0;
  doc.nDefaultSource = (SHORT)GetAutoTraySource(&model);
  doc.PTInfoAuto.nPaperColor = (SHORT)model.MediaColorList[0].head.value;
  EXPECT_EQ(Ui("MediaColor"), model.MediaColorList[0].text);

  // The cover trays: 0x7FFF is the document's tray; the interleaf tray by its id.
  const InputTrayRow* trays = InputTrayTable();
  const InputTrayRow* tray2 = nullptr;
  for (const InputTrayRow* t = trays; t->paperSource; ++t)
    if (std::string(t->trayKey) == "InTray2") tray2 = t;
  ASSERT_NE(tray2, nullptr);
  doc.nDefaultSource = (SHORT)tray2->paperSource;
  doc.nFrontCoverTray = 0x7FFF;
  EXPECT_EQ(Ui("FrontCoverTray"), tray2->text);
  doc.nBackCoverTray = 31000;
  EXPECT_EQ(Format("%s{UI(BackCoverTray),100,,}").result, 0);

  // The FC/BC media of the cover tray's record; an unlisted colour is NOSET.
  doc.nFrontCoverTray = (SHORT)tray2->paperSource;
  doc.PTInfoEach[0].nValue = tray2->paperSource;
  doc.PTInfoEach[0].nPaperColor = 9999;
  doc.PTInfoEach[0].nPaperType2 = (SHORT)plain->head.value;
  doc.PTInfoEach[0].nPaperPrePunched = 1;
  EXPECT_EQ(Ui("FCTrayMediaColor"), "NOSET");
  EXPECT_EQ(Ui("FCTrayMediaType"), WithPrefixes(plain->text));
  EXPECT_EQ(Ui("FCTrayMediaPrePunched"), "ON");
  doc.nBackCoverTray = 31000;
  EXPECT_EQ(Ui("BCTrayMediaPrePunched"), "OFF");
  // A tray without a record has type 0, the model's automatic media type.
  EXPECT_EQ(Ui("BCTrayMediaType"), WithPrefixes(RowText(model.MediaTypeList, 0)));

  // Profiles and the perfect-binding profile size.
  doc.FCoverPPFValue.nPPFIndex = 12;
  EXPECT_EQ(Ui("FCover_PaperProfile"), "12");
  doc.PBCoverPPFValue.nPPFIndex = 0;
  EXPECT_EQ(Ui("PBPaperProfileSize"), "0,0");
  doc.PBCoverPPFValue.nPPFIndex = 510;
  doc.sizPB_UserPaperMM_cx = 2100;
  doc.sizPB_UserPaperMM_cy = 2970;
  EXPECT_EQ(Ui("PBPaperProfileSize"), "210000,297000");
  doc.PBCoverPPFValue.nPPFIndex = 3;
  doc.PBCoverPPFValue.szPPFPaperSize_cx = 11;
  doc.PBCoverPPFValue.szPPFPaperSize_cy = 22;
  EXPECT_EQ(Ui("PBPaperProfileSize"), "11,22");
  // PaperProfile is dispatched only with entry papers of type 2.
  doc.InTrayPPFValue.nPPFIndex = 6;
  EXPECT_EQ(Ui("PaperProfile"), "6");
  model.EntryPaperType = 1;
  EXPECT_EQ(Ui("PaperProfile"), "");

  // Entry paper names: nothing while the entry id is 0.
  BYTE* entry = reinterpret_cast<BYTE*>(&doc) + 10186;
  std::u16string name = u"Heavy cover";
  std::memcpy(entry + 2, name.c_str(), (name.size() + 1) * 2);
  entry[0] = entry[1] = 0;
  EXPECT_EQ(Ui("FrontCoverUserMediaName"), "");
  entry[0] = 3;
  EXPECT_EQ(Ui("FrontCoverUserMediaName"), "Heavy cover");
  EXPECT_EQ(Format("%s{UI(PPSUserMediaName),100,,}").result, 0);

  // The output tray list: nothing without one.
  model.OutputTrayList = nullptr;
  EXPECT_EQ(Format("%s{UI(OutputTray),100,,}").result, 0);
}

}  // namespace

namespace {

std::string PageList(const std::u16string& text, int size = 200) {
  std::vector<char> out((size_t)size + 8, 'x');
  NormalizePageListText(text.c_str(), out.data(), size);
  out[(size_t)size] = 0;
  return out.data();
}

TEST(PageListText, Cases) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"5,2-3,3", "2,3,5"},
      {u"7-5", ""},
      {u"0,1,0-2", "1,2"},
      {u",,4,,", "4"},
      {u"", ""},
      {u"abc", ""},
      {u"3-", ""},
      {u"1-3,2-4,10", "1,2,3,4,10"},
      {u"99999999999", "2147483647"},
  };
  for (const auto& c : cases) EXPECT_EQ(PageList(c.first), c.second) << Utf16ToUtf8(c.first);
  // A list longer than the destination stops before the first item that does not fit.
  EXPECT_EQ(PageList(u"1-20", 8), "1,2,3,4");
  EXPECT_EQ(PageList(u"10,11,12", 6), "10,11");
  EXPECT_EQ(PageList(u"10,11,12", 5), "10");
  // A huge range is enumerated only as far as the destination holds.
  std::string huge = PageList(u"1-2000000000", 2048);
  EXPECT_LE(huge.size(), 2047u);
  EXPECT_EQ(huge.compare(0, 8, "1,2,3,4,"), 0);
  EXPECT_EQ(PageList(u"2147483646-2147483647,2147483647"), "2147483646,2147483647");
}

TEST_F(Placeholders, FinishingValues) {
  doc.bStaple = 1;
  doc.nStapleMode = 6;
  EXPECT_EQ(Ui("Staple"), "ANY2POINT");
  doc.nStapleMode = 2;
  EXPECT_EQ(Ui("Staple"), "OFF");
  doc.nStapleMode = 3;
  EXPECT_EQ(Ui("Staple"), "LEFT1POINT");
  doc.bStaple = 0;
  doc.bCenterStapleFold = 1;
  EXPECT_EQ(Ui("Staple"), "CENTER");
  doc.bPunch = 1;
  doc.nPunchNum = 2;
  EXPECT_EQ(Ui("HolePunch"), "3");
  doc.nPunchNum = 9;
  EXPECT_EQ(Ui("HolePunch"), "OFF");

  doc.nBinding = 5;
  EXPECT_EQ(Ui("Binding"), "RIGHT");
  doc.nBinding = 6;
  EXPECT_EQ(Ui("Binding"), "TOP");
  doc.nBinding = 14;
  doc.nDuplex = 1;
  doc.bMusenToji = 0;
  LONG edge = GetLayoutBindingEdge(&model, GetEffectiveOutPaperCode(&model, &doc), doc.nOrientation, &doc);
  EXPECT_EQ(Ui("Binding"), edge == 17 ? "TOP" : "LEFT");
  doc.nOrientation = doc.nOrientation == 1 ? 2 : 1;
  LONG turned = GetLayoutBindingEdge(&model, GetEffectiveOutPaperCode(&model, &doc), doc.nOrientation, &doc);
  EXPECT_NE(edge, turned);
  EXPECT_EQ(Ui("Binding"), turned == 17 ? "TOP" : "LEFT");

  doc.nDuplex = 0;
  EXPECT_EQ(Ui("Duplex"), "ON");
  doc.nDuplex = 1;
  EXPECT_EQ(Ui("Duplex"), "OFF");

  std::u16string chapters = u"5,2-3,3";
  std::memcpy(doc.szChapterPage, chapters.c_str(), (chapters.size() + 1) * 2);
  EXPECT_EQ(Ui("Chapter", 100), "2,3,5");
  EXPECT_EQ(Ui("Chapter", 4), "2,3");

  // Image shift signs and intervals of both shift types.
  model.ImageShiftType = 2;
  doc.ImgShiftFronSide.nY = 5;
  EXPECT_EQ(Ui("ImgShiftMFP_FrontV"), "-5");
  doc.ImgShiftFronSide.nX = 7;
  EXPECT_EQ(Ui("ImgShiftMFP_FrontH"), "7");
  doc.ImgShiftBackSide.nX = 4;
  doc.bImgShiftBackAuto = 1;
  EXPECT_EQ(Ui("ImgShiftMFP_BackH"), "-4");
  model.ImageShiftType = 1;
  doc.ImgShiftFronSide.byHShift = 0;
  EXPECT_EQ(Ui("ImgShiftMFP_FrontH"), "-7");
  doc.ImgShiftFronSide.byVShift = 1;
  EXPECT_EQ(Ui("ImgShiftMFP_FrontV"), "5");
  doc.ImgShiftBackSide.byHShift = 1;
  EXPECT_EQ(Ui("ImgShiftMFP_BackH"), "4");

  doc.ImgShiftFronSide.nInterval = 30;
  doc.ImgShiftFronSide.nInterval2 = 123;
  doc.ImgShiftBackSide.nInterval = 40;
  doc.ImgShiftBackSide.nInterval2 = 57;
  doc.ImgShiftFronSide.nOffset = 8;
  doc.ImgShiftBackSide.nOffset = 9;
  EXPECT_EQ(Ui("ImgShiftMFP_FrontI"), "30");
  EXPECT_EQ(Ui("ImgShiftMFP_BackO"), "9");
  model.ImageShiftType = 2;
  doc.nDuplex = 3;
  EXPECT_EQ(Ui("ImgShiftMFP_FrontI"), "12");
  EXPECT_EQ(Ui("ImgShiftMFP_BackI"), "5");
  EXPECT_EQ(Ui("ImgShiftMFP_FrontO"), "8");
  EXPECT_EQ(Ui("ImgShiftMFP_BackO"), "0");
  doc.ImgShiftFronSide.bImgShiftPOD_Precision = 1;
  EXPECT_EQ(Ui("ImgShiftMFP_BackI"), "0");
  doc.nDuplex = 2;
  EXPECT_EQ(Ui("ImgShiftMFP_FrontO"), "0");
  EXPECT_EQ(Ui("ImgShiftMFP_FrontI"), "30");
  EXPECT_EQ(Ui("HIGHPRECISIONIMAGESHIFTINFO"), "123");

  doc.nCM_OffsetX = -12;
  EXPECT_EQ(Ui("CM_OffsetX"), "-12");

  // Perfect binding values only while it is on; the inserts only above one sheet.
  doc.nCoverMode = 3;
  doc.bPerfectBinding = 0;
  EXPECT_EQ(Ui("PBMode"), "");
  EXPECT_EQ(Format("%s{UI(PBMode),10,,}").result, 1);
  doc.bPerfectBinding = 1;
  EXPECT_EQ(Ui("PBMode"), "2IN1");
  doc.nCoverMode = 7;
  EXPECT_EQ(Ui("PBMode"), "BLANK");
  doc.bCoverTrim = 1;
  EXPECT_EQ(Ui("PBTrim"), "ON");
  doc.bTABImageShift = 0;
  EXPECT_EQ(Ui("TISInfo"), "");
  doc.bTABImageShift = 1;
  doc.nTABWidth_mm = 125;
  EXPECT_EQ(Ui("TISInfo"), "125");
  doc.CoverMFP_nPIFCoverNum = 1;
  EXPECT_EQ(Ui("PIFrontPage"), "");
  doc.CoverMFP_nPIFCoverNum = 3;
  EXPECT_EQ(Ui("PIFrontPage"), "3");
  EXPECT_EQ(Format("%s{API(Staple),10,,}").result, 0);
}

}  // namespace

namespace {

TEST_F(Placeholders, StampPatternsAndWords) {
  doc.bStamp = 0;
  doc.bTimeDate = 0;
  doc.bSerialNo = 0;
  doc.bCopyProtect = 0;
  EXPECT_EQ(Ui("CP_Pattern"), "OFF,OFF,OFF,OFF,OFF,OFF,OFF,OFF");
  EXPECT_EQ(Ui("CP_PatIdx"), "0,0,0,0,0,0,0,0");
  EXPECT_EQ(Ui("CP_Date"), "");
  EXPECT_EQ(Format("%s{UI(CP_Date),50,,}").result, 0);
  doc.bTimeDate = 1;
  doc.nTimeFormat = 1;
  doc.bSerialNo = 1;
  EXPECT_EQ(Ui("CP_Pattern"), "DATE,TIME,SERIALNUMBER,OFF,OFF,OFF,OFF,OFF");
  doc.CP_DateTime_bTimeFormat = 0;
  doc.bDistributionNumber = 1;
  doc.bJobNumber = 1;
  EXPECT_EQ(Ui("CP_Pattern2"), "DATE,SERIALNUMBER,NUMBERING,JOBID,OFF,OFF,OFF,OFF");
  // The second copy-protect model rewrites the stamp type in the caller's block.
  model.CopyProtect = 2;
  doc.bStamp = 1;
  doc.bCopyProtect = 1;
  doc.nStampType = 0;
  doc.nFixedStamp = 105;
  doc.bTimeDate = 0;
  doc.bSerialNo = 0;
  EXPECT_EQ(Ui("CP_Pattern"), "ARBITRARY,OFF,OFF,OFF,OFF,OFF,OFF,OFF");
  EXPECT_EQ(doc.nStampType, 1);
  EXPECT_EQ(Ui("CP_PatIdx"), "5,0,0,0,0,0,0,0");
  model.CopyProtect = 1;
  doc.nStampType = 0;
  doc.nFixedStamp = 3;
  EXPECT_EQ(Ui("CP_Pattern"), "FIXED,OFF,OFF,OFF,OFF,OFF,OFF,OFF");
  EXPECT_EQ(Ui("CP_PatIdx"), "2,0,0,0,0,0,0,0");
  doc.nStampType = 1;
  doc.nRecordStamp = 9;
  EXPECT_EQ(Ui("CP_PatIdx"), "9,0,0,0,0,0,0,0");

  doc.bTimeDate = 1;
  doc.nDateFormat = 3;
  doc.nTimeFormat = 7;
  EXPECT_EQ(Ui("CP_Date"), "DATE4");
  EXPECT_EQ(Ui("CP_Time"), "OFF");
  doc.CP_DateTime_bTimeFormat = 1;
  doc.CP_DateTime_wTimeFormat = 2;
  EXPECT_EQ(Ui("CP_Time2"), "TIME2");
  doc.DateTimePageNo_bDateTime = 0;
  EXPECT_EQ(Format("%s{UI(DPE_DateTimeDate),50,,}").result, 0);
  doc.DateTimePageNo_bDateTime = 1;
  doc.DPE_DateTime_wDateFormat = 9;
  EXPECT_EQ(Ui("DPE_DateTimeDate"), "DATE1");
  doc.DPE_DateTime_bTimeFormat = 0;
  doc.DPE_DateTime_wTimeFormat = 1;
  EXPECT_EQ(Ui("DPE_DateTimeTime"), "OFF");

  doc.bCompositeMethod = 1;
  doc.nCPE_CP_Density = -1;
  EXPECT_EQ(Ui("CP_Density"), "DENSITYL1");
  doc.nCPE_CP_Density = -2;
  EXPECT_EQ(Ui("CP_Density"), "DENSITYN");
  doc.nCPE_CP_Contrast = -2;
  EXPECT_EQ(Ui("CP_Contrast"), "CONTRASTM2");
  doc.bCompositeMethod = 0;
  EXPECT_EQ(Ui("CP_Contrast"), "CONTRASTN");
  doc.nCPE_SS_Color = 7;
  EXPECT_EQ(Ui("CP_Color"), "CYAN");
  doc.nAngle = 2;
  EXPECT_EQ(Ui("CP_Angle"), "315");
  doc.nPattern = 1;
  doc.nCSE_CopyProtectOp = 4;
  EXPECT_EQ(Ui("CP_Effect"), "EFFECT2");
  model.CopyProtect = 2;
  EXPECT_EQ(Ui("CP_Effect"), "EFFECT1");

  doc.nNumberingColor = 2;
  doc.DateTimePageNo_nNM_Color = 5;
  model.DateTimePage_DlgType = 1;
  EXPECT_EQ(Ui("NumberingColor"), "BLUE");
  model.DateTimePage_DlgType = 3;
  EXPECT_EQ(Ui("NumberingColor"), "MAGENTA");
  doc.dwHFE_StartNumber = 77;
  EXPECT_EQ(Ui("HFE_FootStartNum"), "77");
  EXPECT_EQ(Ui("DateStampType"), "TYPE1");
  EXPECT_EQ(Format("%s{API(DateStampType),50,,}").result, 0);
}

// The watermark record of the block, as the device is told it.
TEST_F(Placeholders, WatermarkValues) {
  SetWide(offsetof(DocDMode, WmkInfo_szWmkStr), u"Entw\u00fcrfe & Co");
  SetWide(offsetof(DocDMode, WmkInfo_szFontName), u"DejaVu Sans");
  doc.WmkInfo_nStyle = 4;
  doc.WmkInfo_wSize = 114;
  doc.WmkInfo_crColor = 0x00563412;
  doc.WmkInfo_nAngle = -45;
  doc.WmkInfo_ptWmkPos_x = 28;
  doc.WmkInfo_ptWmkPos_y = -36;
  doc.WmkInfo_wFrame = 3;
  doc.WmkInfo_bBkGrnd = 0;
  doc.WmkInfo_bFstPg = 1;
  doc.WmkInfo_bMultiStamp = 1;
  EXPECT_EQ(Ui("WatermarkText", 200, "UTF8"), "Entw\xC3\xBCrfe & Co");
  EXPECT_EQ(Ui("WatermarkFontName", 200, "UTF8"), "DejaVu Sans");
  EXPECT_EQ(Ui("WatermarkFontStyle"), "BOLDITALIC");
  EXPECT_EQ(Ui("WatermarkFontSize"), "114");
  EXPECT_EQ(Ui("WatermarkColor"), "#123456");
  EXPECT_EQ(Ui("WatermarkAngle"), "-45");
  EXPECT_EQ(Ui("WatermarkPositionX"), "28");
  EXPECT_EQ(Ui("WatermarkPositionY"), "-36");
  EXPECT_EQ(Ui("WatermarkFrame"), "SQUARE");
  EXPECT_EQ(Ui("WatermarkBackground"), "OFF");
  EXPECT_EQ(Ui("WatermarkPages"), "FIRSTPAGE");
  EXPECT_EQ(Ui("WatermarkRepeat"), "ON");
  struct {
    int16_t style;
    uint16_t frame;
    const char* styleWord;
    const char* frameWord;
  } words[] = {{1, 1, "REGULAR", "NONE"}, {2, 2, "ITALIC", "CIRCLE"}, {3, 0, "BOLD", "NONE"}, {9, 7, "REGULAR", "NONE"}};
  for (const auto& w : words) {
    doc.WmkInfo_nStyle = w.style;
    doc.WmkInfo_wFrame = w.frame;
    EXPECT_EQ(Ui("WatermarkFontStyle"), w.styleWord) << w.style;
    EXPECT_EQ(Ui("WatermarkFrame"), w.frameWord) << w.frame;
  }
  SetWide(offsetof(DocDMode, WmkInfo_szWmkStr), u"");
  EXPECT_EQ(Ui("WatermarkText", 200, "UTF8"), "");
}

}  // namespace

namespace {

TEST_F(Placeholders, ColourValues) {
  doc.nMonoBrightness = -3;
  doc.nMonoContrast = 4;
  EXPECT_EQ(Ui("ColAdj_Brightness"), "-3");
  EXPECT_EQ(Ui("ColAdj_Contrast"), "4");
  doc.nCharRGBColor = 1;
  EXPECT_EQ(Ui("ColAdj_SourceProfile_Text"), "sRGB");
  doc.nImageRGBColor = 0;
  EXPECT_EQ(Ui("ColAdj_SourceProfile_Img"), "DEVICE");
  doc.nGraphicsRGBColor = 140;
  EXPECT_EQ(Ui("ColAdj_SourceProfile_Graph"), "ProPhotoRGB");
  SetWide(6026, u"Söft RGB");
  doc.nCharRGBColor = 300;
  // Download names are UTF-8 whatever ENC says.
  EXPECT_EQ(Ui("ColAdj_SourceProfile_Text"), "S\xC3\xB6" "ft RGB");
  SetWide(6548, u"Press");
  doc.nCharDestColor = 0;
  EXPECT_EQ(Ui("ColAdj_DestinationProf_Text"), "Automatic");
  doc.nCharDestColor = 2;
  EXPECT_EQ(Ui("ColAdj_DestinationProf_Text"), "Press");
  doc.nSimProfileMode = 6;
  EXPECT_EQ(Ui("ColAdj_SimulationProf"), "None");
  doc.nSimProfileMode = 4;
  EXPECT_EQ(Ui("ColAdj_SimulationProf"), "TOYO");
  SetWide(5666, u"Sim");
  doc.nSimProfileMode = 128;
  EXPECT_EQ(Ui("ColAdj_SimulationProf"), "Sim");
  int16_t index = 103;
  std::memcpy(reinterpret_cast<BYTE*>(&doc) + 4686, &index, 2);
  EXPECT_EQ(Ui("ColAdj_ColConf"), "103");
  SetWide(4786, u"Curve A");
  SetWide(5384, u"Curve B");
  doc.nColorMode = 1;
  EXPECT_EQ(Ui("ColAdj_ToneCrv"), "Curve A");
  doc.nColorMode = 2;
  EXPECT_EQ(Ui("ColAdj_ToneCrv"), "Curve B");
  SetWide(5188, u"Link G");
  EXPECT_EQ(Ui("CCD_RGBDevLink_Graph"), "Link G");
  EXPECT_EQ(Format("%s{API(CCD_RGBDevLink_Graph),50,,}").result, 0);
}

}  // namespace

namespace {

// An interim-screen record as the authentication dialog stores it.
struct InterimRecord {
  std::vector<BYTE> bytes = std::vector<BYTE>(INTERIM_RECORD_BYTES, 0);
  BYTE* Control(int i) { return bytes.data() + 40 + 440 * i; }
  void Secret(int control, size_t offset, int size, size_t lengthOffset, const std::string& plain) {
    std::vector<char> field((size_t)size, 0);
    std::memcpy(field.data(), plain.data(), plain.size());
    int n = EncryptUiTextAes(nullptr, field.data(), size);
    ASSERT_GT(n, 0);
    std::memcpy(Control(control) + offset, field.data(), (size_t)size);
    int16_t len = (int16_t)n;
    std::memcpy(Control(control) + lengthOffset, &len, 2);
  }
};

TEST_F(Placeholders, InterimScreenValues) {
  InterimRecord r;
  int16_t count = 12;
  std::memcpy(r.bytes.data() + 36, &count, 2);
  std::memcpy(r.bytes.data() + 4440, "SCREEN-7", 9);
  std::memcpy(r.Control(0), "Project", 8);
  r.Control(0)[32] = 1;
  r.Secret(0, 36, 401, 438, "a\\\\b");
  std::memcpy(r.Control(1), "When", 5);
  r.Control(1)[32] = 4;
  r.Control(1)[36] = 2;
  r.Secret(1, 37, 17, 54, "");
  r.Secret(1, 56, 17, 74, "7");
  r.Secret(1, 136, 17, 154, "-5");
  r.Secret(1, 156, 17, 174, "30");
  r.Control(2)[32] = 3;
  r.Secret(2, 36, 17, 54, "0");
  BYTE* record = r.bytes.data();
  OemPdev* p = reinterpret_cast<OemPdev*>(pdev);
  auto value = [&](const std::string& name) { return Format("%s{UI(" + name + "),500,,}", record).value; };

  EXPECT_EQ(value("InpControlCount"), "10");
  count = -1;
  std::memcpy(r.bytes.data() + 36, &count, 2);
  EXPECT_EQ(value("InpControlCount"), "0");
  EXPECT_EQ(value("InterimScreenID"), "SCREEN-7");
  p->interimControlIndex = 0;
  EXPECT_EQ(value("InpControlNumber"), "1");
  EXPECT_EQ(value("InpControlID"), "Project");
  EXPECT_EQ(value("InpControlType"), "STRING");
  EXPECT_EQ(value("InpStringValue"), "a\\\\b");
  p->interimControlIndex = 1;
  EXPECT_EQ(value("InpControlType"), "DATEANDTIME2");
  EXPECT_EQ(value("InpDateTimeYear"), "");
  EXPECT_EQ(value("InpDateTimeMonth"), "07");
  EXPECT_EQ(value("InpDateTimeTZHour"), "-05");
  EXPECT_EQ(value("InpDateTimeTZMinute"), "-30");
  r.Secret(1, 136, 17, 154, "0");
  EXPECT_EQ(value("InpDateTimeTZHour"), "00");
  EXPECT_EQ(value("InpDateTimeTZMinute"), "30");
  r.Control(1)[36] = 5;
  Answer none = Format("%s{UI(InpControlType),50,,}", record);
  EXPECT_EQ(none.value, "");
  EXPECT_EQ(none.result, 0);
  p->interimControlIndex = 2;
  EXPECT_EQ(value("InpControlType"), "TOGGLE");
  EXPECT_EQ(value("InpToggleValue"), "false");
  r.Secret(2, 36, 17, 54, "12");
  EXPECT_EQ(value("InpToggleValue"), "true");
  EXPECT_EQ(value("InpNumericValue"), "12");
  // A stored length above its field gives no value.
  int16_t bad = 18;
  std::memcpy(r.Control(2) + 54, &bad, 2);
  EXPECT_EQ(value("InpNumericValue"), "0");
  bad = 402;
  std::memcpy(r.Control(0) + 438, &bad, 2);
  p->interimControlIndex = 0;
  EXPECT_EQ(value("InpStringValue"), "");
  // Without a record the values are empty.
  EXPECT_EQ(Ui("InpControlID"), "");
  EXPECT_EQ(Format("%s{API(InpControlCount),50,,}", record).result, 0);
}

}  // namespace

namespace {

std::string Field(const std::string& composite, int index) {
  size_t start = 0;
  for (int i = 0; i < index; ++i) start = composite.find(',', start) + 1;
  return composite.substr(start, composite.find(',', start) - start);
}

TEST_F(Placeholders, CoverValues) {
  const InputTrayRow *tray2 = nullptr, *pi1 = nullptr;
  for (const InputTrayRow* t = InputTrayTable(); t->paperSource; ++t) {
    if (std::string(t->trayKey) == "InTray2") tray2 = t;
    if (std::string(t->trayKey) == "PITray1") pi1 = t;
  }
  ASSERT_TRUE(tray2 && pi1);
  const OptionRowS240* plain = nullptr;
  for (const OptionRowS240* r = model.MediaTypeList; r->head.key[0]; ++r)
    if (std::string(r->head.key) == "Plain") plain = r;
  ASSERT_NE(plain, nullptr);
  doc.nBackCoverMode = 5;
  doc.nBackCoverTray = (SHORT)tray2->paperSource;
  doc.PTInfoEach[0].nValue = tray2->paperSource;
  doc.PTInfoEach[0].nPaperType2 = (SHORT)plain->head.value;
  doc.PTInfoEach[0].nPaperColor = 31000;
  doc.PTInfoEach[0].nPaperPrePunched = 1;
  doc.nDuplex = 1;
  doc.bStaple = 1;
  doc.nStapleMode = 4;
  doc.bCenterStapleFold = 0;
  doc.bPunch = 1;
  doc.nPunchNum = 8;
  std::string back = Ui("BackCover", 999);
  EXPECT_EQ(Field(back, 0), "PRINT");
  EXPECT_EQ(Field(back, 2), "OFF");
  EXPECT_EQ(Field(back, 3), StripCommandText(tray2->text));
  EXPECT_EQ(Field(back, 4), "Plain");
  EXPECT_EQ(Field(back, 6), "NOSET");
  EXPECT_EQ(Field(back, 7), "ON");
  EXPECT_EQ(Field(back, 8), "NONE");
  EXPECT_EQ(Field(back, 9), "RIGHT1POINT");
  EXPECT_EQ(Field(back, 10), "3");
  EXPECT_EQ(Field(back, 11), "CONT");
  EXPECT_EQ(Field(back, 12), "B");
  // A front cover on the post inserter keeps NOSET and OFF, even with a profile.
  doc.nFrontCoverMode = 4;
  doc.nFrontCoverTray = (SHORT)pi1->paperSource;
  model.EntryPaperType = 2;
  doc.FCoverPPFValue.nPPFIndex = 2;
  doc.FCoverPPFValue.nPPFType = (SHORT)plain->head.value;
  doc.FCoverPPFValue.nPPFHole = 1;
  std::string front = Ui("FrontCover", 999);
  EXPECT_EQ(Field(front, 0), "BLANK");
  EXPECT_EQ(Field(front, 4) + Field(front, 5) + Field(front, 6) + Field(front, 7), "NOSETNOSETNOSETOFF");
  EXPECT_EQ(Field(front, 12), "F");

  // The cover paper: output paper 357 takes the input paper and its size x 100.
  doc.FCoverPPFValue.nPPFIndex = 0;
  doc.nOutPaperSize = 357;
  doc.sizPaper_cx = 2100;
  doc.sizPaper_cy = 2970;
  const PaperSizeRow* in = FindPaperRow(&model, doc.nPaperSize);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(Ui("FrontCoverPaperSize"), StripCommandText(in->commandName) + ",210000,297000");
  doc.BCoverPPFValue.nPPFIndex = 1;
  doc.BCoverPPFValue.nPPFPaper = 9999;
  doc.BCoverPPFValue.szPPFPaperSize_cx = 5;
  doc.BCoverPPFValue.szPPFPaperSize_cy = 6;
  EXPECT_EQ(Ui("BackCoverPaperSize"), ",5,6");

  // The perfect-binding cover: only while perfect binding is on; a profile of 510 keeps the
  // tray's media.
  doc.bPerfectBinding = 0;
  EXPECT_EQ(Ui("PBTray"), "");
  doc.bPerfectBinding = 1;
  doc.nCoverTray = 250;
  EXPECT_EQ(Ui("PBTray"), "NOSET,Plain,NOSET,WHITE");
  if (model.PBCoverTrayList && model.PBCoverTrayList[0].head.key[0]) {
    doc.nCoverTray = (BYTE)model.PBCoverTrayList[0].head.value;
    doc.PBCoverPPFValue.nPPFIndex = 510;
    doc.PBCoverPPFValue.nPPFType = 31000;
    std::string pb = Ui("PBTray", 500);
    EXPECT_EQ(Field(pb, 0), StripCommandText(model.PBCoverTrayList[0].text));
    EXPECT_EQ(Field(pb, 1), "Plain");
  }
  EXPECT_EQ(Format("%s{API(FrontCover),500,,}").result, 0);
}

}  // namespace
