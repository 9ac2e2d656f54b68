// OutputPJL_StartCommand over tickets as the provider and applications write them: the walk in the
// file's group order and its dispatch, the per-job values of a real per-user key, forced secure
// print, the current job, the stored job values, and the shipped model end to end under xmllint.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "authrecords.h"
#include "jobcmdfailures.h"
#include "joblookups.h"
#include "qxvroot.h"
#include "qxvtestprinter.h"
#include "rndmodule.h"
#include "rulesupport.h"
#include "testsupport.h"
#include "ticketaccess.h"
#include "uicipher.h"
#include "userkey.h"
#include "winreg.h"
#include "winspool.h"
#include "wstr.h"
#include "xdexception.h"

using namespace jobcmdtest;

namespace {

const char* const kTicketHead =
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" version=\"1\">"
    "<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Portrait\"/></psf:Feature>";

std::string PlainTicket() { return std::string(kTicketHead) + "</psf:PrintTicket>"; }

// A ticket as the provider writes it, with the schema namespaces its values name.
std::string ProviderTicket() {
  return "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
         "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "version=\"1\"><psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Portrait\"/></psf:Feature>"
         "</psf:PrintTicket>";
}

// The text of the value of the private parameter `name` ("zv:JobName"); "(none)" without one.
std::string ParameterValue(const std::string& markup, const std::string& name) {
  size_t at = markup.find("<psf:ParameterInit name=\"" + name + "\">");
  if (at == std::string::npos) return "(none)";
  size_t open = markup.find('>', markup.find("<psf:Value", at)) + 1;
  return markup.substr(open, markup.find('<', open) - open);
}

// A template file laid out by the compiler from its source; its start section replaces the
// shipped one while the object lives.

// A key of a fixture group: its key row and the one fragment row it names.
std::string Entry(const std::string& key, const std::string& feature, const std::string& option) {
  return "  " + key + " \"" + key + "_r\"\n  " + key + "_r \"\\\"<%s{NS(mspsf)}Feature name=\\\\\\\"%s{NS(zvpse)}" + feature +
         "\\\\\\\"><%s{NS(mspsf)}Option name=\\\\\\\"%s{NS(zvpse)}" + option +
         "\\\\\\\"/></%s{NS(mspsf)}Feature>\\\"\"\n";
}

class JobAssembly : public ShippedModelTest {
 protected:
  static void SetUpTestSuite() {
    ShippedModelTest::SetUpTestSuite();
    InstallTestPrinter(u"Assembly Printer", u"Assembly Test Driver", u"AssemblyPort");
  }
  void SetUp() override {
    ASSERT_NE(Render().record, nullptr);
    printer = OpenTestPrinter(u"Assembly Printer");
    ASSERT_NE(printer, nullptr);
    std::u16string path = PrinterUserKeyPath(printer);
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(OpenUserRegKey(TRUE, path.c_str(), &key, KEY_ALL_ACCESS), ERROR_SUCCESS);
    for (const char16_t* v : {u"UserAuthSet", u"UserAuth", u"UserAuth_MiddleServer", u"UserSettingSet",
                              u"UserSettingInfo", u"JOBID", u"JOBNAME"})
      RegDeleteValueW(key, v);
    doc = DefaultDocDMode();
    publicDM.dmSize = sizeof(DEVMODEW);
    publicDM.dmPaperSize = doc.nPaperSize;
    std::memset(pdev, 0, sizeof(pdev));
    devobj.dwSize = sizeof(devobj);
    devobj.pdevOEM = pdev;
    devobj.hPrinter = printer;
    devobj.pPublicDM = &publicDM;
    devobj.pOEMDM = &doc;
  }
  void TearDown() override {
    if (key) RegCloseKey(key);
    ClosePrinter(printer);
  }
  void SetValue(const char16_t* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  }
  void SetDword(const char16_t* name, DWORD value) { SetValue(name, REG_DWORD, &value, 4); }
  // Runs the export over a ticket and answers its markup after the call.
  std::string Run(const std::string& markup) {
    ComRef<IXMLDOMDocument2> ticket = LoadDom(markup);
    ticket->put_preserveWhiteSpace(VARIANT_TRUE);
    DeletePrintTicketEntries(ticket.Get());
    OutputPJLStartCommand(&devobj, 0, ticket.Get());
    return DomMarkup(ticket.Get());
  }
  HANDLE printer = nullptr;
  HKEY key = nullptr;
  DocDMode doc;
  DEVMODEW publicDM{};
  alignas(void*) BYTE pdev[OEMPDEV_SIZE];
  DEVOBJ devobj{};
};

TEST_F(JobAssembly, EntriesFollowTheGroupOrderOfTheFile) {
  StartTemplateSwap swap("assembly.QDT", "format compact\nsection PJL_StartCommand commands\ngroup Collate\n" +
                    Entry("CollateON", "Collate", "CollateON") + Entry("CollateOFF", "Collate", "CollateOFF") +
                    "group NonUI1\n" + Entry("StartJob", "StartJob", "Go"));
  doc.bCollate = 1;
  KeyRecording recording;
  std::string markup = Run(PlainTicket());
  size_t collate = markup.find("zv:CollateON");
  size_t start = markup.find("zv:StartJob");
  ASSERT_NE(collate, std::string::npos) << markup;
  ASSERT_NE(start, std::string::npos) << markup;
  EXPECT_LT(collate, start);
  EXPECT_EQ(recording.lines, (std::vector<std::string>{"Collate: CollateON",
                                                        "NonUI1: StartJob Comment UserName ZVCOE DriverJobId_XPS "
                                                        "StringCodeSet DateStamp"}));
  EXPECT_EQ(Xmllint(markup), 0) << markup;
}

std::vector<int>& HandlerCalls() {
  static std::vector<int> calls;
  return calls;
}
void RecordingHandler(PDEVOBJ, int groupIndex, DWORD, IUnknown*, IStream* stream) {
  HandlerCalls().push_back(groupIndex);
  EXPECT_NE(stream, nullptr);
}
void ThrowingHandler(PDEVOBJ, int, DWORD, IUnknown*, IStream*) { throw CXDException(E_OUTOFMEMORY); }

TEST_F(JobAssembly, EmbeddedGroupsColorGroupsAndUnknownNames) {
  StartTemplateSwap swap("assembly.QDT", "format compact\nsection PJL_StartCommand commands\n"
                    "group Embeded_0\ngroup Embeded_3\ngroup Embeded_11\ngroup Embeded\ngroup Embeded_1\n" +
                    std::string("group XPS_Nothing\n") + Entry("Copies", "Copies", "One") +
                    "group NoSuchGroup\n" + Entry("NoSuchGroup", "NoSuchGroup", "X") + "group TrayMapping\n" +
                    Entry("TrayMappingOFF", "TrayMapping", "TrayMappingOFF"));
  HandlerCalls().clear();
  EmbeddedGroupHandler old = SetEmbeddedGroupHandler(1, RecordingHandler);
  KeyRecording recording;
  std::string markup = Run(PlainTicket());
  SetEmbeddedGroupHandler(1, old);
  EXPECT_EQ(HandlerCalls(), std::vector<int>{4});
  EXPECT_EQ(markup.find("zv:Copies"), std::string::npos) << markup;
  EXPECT_EQ(markup.find("NoSuchGroup"), std::string::npos) << markup;
  EXPECT_NE(markup.find("zv:TrayMappingOFF"), std::string::npos) << markup;
  EXPECT_EQ(recording.lines,
            (std::vector<std::string>{"Embeded_0: -", "Embeded_3: -", "Embeded_11: -", "Embeded: -", "Embeded_1: -",
                                      "XPS_Nothing: -", "NoSuchGroup: -", "TrayMapping: TrayMappingOFF"}));
  // A group that fails on the way leaves the ticket whole and the walk goes on.
  SetEmbeddedGroupHandler(1, ThrowingHandler);
  markup = Run(PlainTicket());
  SetEmbeddedGroupHandler(1, old);
  EXPECT_NE(markup.find("zv:TrayMappingOFF"), std::string::npos) << markup;
  EXPECT_EQ(Xmllint(markup), 0) << markup;
}

TEST_F(JobAssembly, WithoutATicketStreamNothingIsWrittenAndTheCallSaysSo) {
  doc.nOutputMethod = 0;
  EXPECT_EQ(OutputPJLStartCommand(&devobj, 0, nullptr), E_FAIL);
  ASSERT_EQ(JobCommandFailures().size(), 1u);
  EXPECT_EQ(JobCommandFailures()[0].subject, "ticket");
  // A ticket that is no PrintTicket is left as it is.
  ComRef<IXMLDOMDocument2> other = LoadDom("<a><b/></a>");
  EXPECT_EQ(OutputPJLStartCommand(&devobj, 0, other.Get()), E_FAIL);
  EXPECT_EQ(DomMarkup(other.Get()).find("Feature"), std::string::npos);
  EXPECT_NE(JobCommandFailureText().find("no PrintTicket"), std::string::npos);
  // A ticket the call completes says nothing.
  ComRef<IXMLDOMDocument2> plain = LoadDom(PlainTicket());
  EXPECT_EQ(OutputPJLStartCommand(&devobj, 0, plain.Get()), S_OK);
  EXPECT_TRUE(JobCommandFailures().empty());
}

TEST_F(JobAssembly, PerJobAuthenticationValuesOfTheUserKey) {
  BYTE auth[USER_AUTH_RECORD_BYTES] = {1, 2, 3};
  SetValue(u"UserAuth", REG_BINARY, auth, sizeof(auth));
  // A set flag of 0 reads neither record.
  SetDword(u"UserAuthSet", 0);
  JobCommandCall call;
  call.printer = printer;
  call.doc = &doc;
  PerJob().loaded = 7;
  LoadPerJobUserValues(call);
  EXPECT_EQ(PerJob().loaded, 0);
  SetDword(u"UserAuthSet", 1);
  LoadPerJobUserValues(call);
  EXPECT_EQ(PerJob().loaded, 1);
  EXPECT_EQ(PerJob().userAuth[0], 1);
  EXPECT_EQ(PerJob().userAuth[2], 3);
  // The middle-server record alone sets the flag too.
  RegDeleteValueW(key, u"UserAuth");
  InterimUiRecord interim{};
  interim.count = 2;
  SetValue(u"UserAuth_MiddleServer", REG_BINARY, &interim, sizeof(interim));
  LoadPerJobUserValues(call);
  EXPECT_EQ(PerJob().loaded, 1);
  EXPECT_EQ(reinterpret_cast<InterimUiRecord*>(PerJob().middleServer)->count, 2);
  PerJob().loaded = 0;
}

// A "UserSettingInfo" value: the secure-print id at byte 352, the password at 386, its length at 460.
std::vector<BYTE> UserSettingInfo(const std::u16string& id, BYTE passwordByte, SHORT length) {
  std::vector<BYTE> value(USER_SETTING_INFO_BYTES, 0);
  std::memcpy(value.data() + 352, id.data(), std::min<size_t>(id.size(), 17) * 2);
  std::memset(value.data() + 386, passwordByte, 73);
  std::memcpy(value.data() + 460, &length, 2);
  return value;
}

TEST_F(JobAssembly, PerJobSecurePrintSettingsReplaceTheBlocksAfterTheCall) {
  // What the call leaves without per-job settings: the user's stored personal information.
  SetDword(u"UserSettingSet", 0);
  std::vector<BYTE> value = UserSettingInfo(u"2222", 0x02, 8);
  SetValue(u"UserSettingInfo", REG_BINARY, value.data(), (DWORD)value.size());
  Run(PlainTicket());
  const std::u16string storedId = doc.szSecurePrintId;
  const BYTE storedPassword = doc.bySecPassword[0];
  const SHORT storedLength = doc.nSecPasswordLen;
  EXPECT_NE(storedId, u"2222");

  SetDword(u"UserSettingSet", 1);
  value = UserSettingInfo(u"4711", 0xA5, 16);
  SetValue(u"UserSettingInfo", REG_BINARY, value.data(), (DWORD)value.size());
  Run(PlainTicket());
  EXPECT_EQ(std::u16string(doc.szSecurePrintId), u"4711");
  EXPECT_EQ(doc.bySecPassword[0], 0xA5);
  EXPECT_EQ(doc.bySecPassword[72], 0xA5);
  EXPECT_EQ(doc.nSecPasswordLen, 16);

  // A length beyond the 73-byte field is refused: the block keeps what it had before step 9.
  for (SHORT length : {(SHORT)74, (SHORT)80, (SHORT)-1}) {
    value = UserSettingInfo(u"9999", 0x5A, length);
    SetValue(u"UserSettingInfo", REG_BINARY, value.data(), (DWORD)value.size());
    Run(PlainTicket());
    EXPECT_EQ(std::u16string(doc.szSecurePrintId), storedId) << length;
    EXPECT_EQ(doc.bySecPassword[0], storedPassword) << length;
    EXPECT_EQ(doc.nSecPasswordLen, storedLength) << length;
  }

  // An id that fills its 17 characters is cut to 16 and terminated; 73 bytes is the whole field.
  value = UserSettingInfo(u"ABCDEFGHIJKLMNOPQ", 0x01, 73);
  SetValue(u"UserSettingInfo", REG_BINARY, value.data(), (DWORD)value.size());
  Run(PlainTicket());
  EXPECT_EQ(std::u16string(doc.szSecurePrintId), u"ABCDEFGHIJKLMNOP");
  EXPECT_EQ(doc.nSecPasswordLen, 73);
}

TEST_F(JobAssembly, ForcedSecurePrintSetsTheOutputMethod) {
  DevOption block = DefaultDevOption();
  block.nFixSecurePrint = 1;
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"), REG_BINARY, reinterpret_cast<LPBYTE>(&block),
                            sizeof(block)),
            (DWORD)ERROR_SUCCESS);
  LONG saved = Render().record->FixSecurePrint;
  Render().record->FixSecurePrint = 1;
  doc.nOutputMethod = 0;
  std::string markup = Run(PlainTicket());
  EXPECT_EQ(doc.nOutputMethod, 3);
  EXPECT_NE(markup.find("zv:SecurePrint"), std::string::npos);
  Render().record->FixSecurePrint = 0;
  doc.nOutputMethod = 0;
  Run(PlainTicket());
  EXPECT_EQ(doc.nOutputMethod, 0);
  Render().record->FixSecurePrint = saved;
  DeletePrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"));
}

TEST_F(JobAssembly, ColorModesZeroAndCustomTakeTheAutomaticPairs) {
  EXPECT_STREQ(ColorModeName(0), "Color_Auto");
  EXPECT_STREQ(ColorModeName(8), "Color_Auto");
  EXPECT_STREQ(ColorModeName(12), "Color_Auto");
  EXPECT_STREQ(ColorModeName(2), "Color_Photo");
  EXPECT_STREQ(ColorModeName(9), "Color_Disable");
  const ColorSettingPair* automatic = FindColorModePairs(Render().colorSettings, "Color_Auto");
  ASSERT_NE(automatic, nullptr);
  JobCommandCall call;
  call.printer = printer;
  call.devobj = &devobj;
  call.pdev = reinterpret_cast<OemPdev*>(pdev);
  call.doc = &doc;
  for (int mode : {0, 8}) {
    doc.nColorMatch = (uint8_t)mode;
    PrepareJobCommandCall(call);
    EXPECT_EQ(call.colorPairs, automatic) << mode;
  }
  EXPECT_EQ(FindColorModePairs(Render().colorSettings, "Color_None"), nullptr);
}

// Changes the owner of a job in the store, as if another user had submitted it.
void SetJobOwner(DWORD jobId, const char* user) {
  sqlite3* db = nullptr;
  std::string path = QxvRootDir() + "/qxvstore.db";
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  std::string sql = "UPDATE jobs SET user='" + std::string(user) + "' WHERE id=" + std::to_string(jobId);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

DWORD StartJob(HANDLE printer, const char16_t* name) {
  std::u16string document = name, type = u"RAW";
  DOC_INFO_1W info{document.data(), nullptr, type.data()};
  return StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
}

TEST_F(JobAssembly, TheCurrentJobIsTheCallersOwn) {
  // Two jobs still being written stay in the queue; the later one belongs to somebody else.
  HANDLE first = OpenTestPrinter(u"Assembly Printer");
  HANDLE second = OpenTestPrinter(u"Assembly Printer");
  ASSERT_TRUE(first && second);
  DWORD mine = StartJob(first, u"My Report");
  ASSERT_NE(mine, 0u) << GetLastError();
  DWORD theirs = StartJob(second, u"Their Secret");
  ASSERT_NE(theirs, 0u) << GetLastError();
  SetJobOwner(theirs, "somebody-else");
  OemPdev* state = reinterpret_cast<OemPdev*>(pdev);
  FindCurrentJob(state, printer);
  EXPECT_EQ(state->jobId, (LONG)mine);
  EXPECT_EQ(std::u16string(state->documentName), u"My Report");
  // The job the caller names stays.
  std::memset(pdev, 0, sizeof(pdev));
  state->jobId = (LONG)theirs;
  FindCurrentJob(state, printer);
  EXPECT_EQ(state->jobId, (LONG)theirs);
  EXPECT_EQ(std::u16string(state->documentName), u"Their Secret");
  // Without a job of the user's own there is none.
  SetJobOwner(mine, "somebody-else");
  std::memset(pdev, 0, sizeof(pdev));
  FindCurrentJob(state, printer);
  EXPECT_EQ(state->jobId, 0);
  EXPECT_EQ(state->documentName[0], 0);
  EndDocPrinter(first);
  EndDocPrinter(second);
  ClosePrinter(first);
  ClosePrinter(second);
}

TEST_F(JobAssembly, StoredJobValuesAreTerminatedInTheDestination) {
  WCHAR dest[257];
  std::fill(std::begin(dest), std::end(dest), u'#');
  EXPECT_EQ(ReadStoredJobId(printer, dest, 257), 0);
  EXPECT_EQ(dest[0], u'#');  // missing: left as it was
  std::u16string id = u"42";
  SetValue(u"JOBID", REG_SZ, id.c_str(), (DWORD)((id.size() + 1) * 2));
  EXPECT_EQ(ReadStoredJobId(printer, dest, 257), 1);
  EXPECT_EQ(std::u16string(dest), u"42");
  // 512 bytes without a terminator end inside the destination.
  std::u16string full(256, u'N');
  SetValue(u"JOBNAME", REG_BINARY, full.data(), 512);
  std::fill(std::begin(dest), std::end(dest), u'#');
  EXPECT_EQ(ReadStoredJobName(printer, dest, 257), 1);
  EXPECT_EQ(std::u16string(dest), full);
  WCHAR small[8];
  EXPECT_EQ(ReadStoredJobName(printer, small, 8), 1);
  EXPECT_EQ(std::u16string(small), u"NNNNNNN");
  // A name longer than the 512 bytes, as the document-name pop-up writes up to 259 characters
  // and another writer any length: its first characters are read, never nothing; a cut ends
  // before a surrogate pair it would split.
  for (size_t length : {255u, 256u, 259u, 600u, 5000u}) {
    std::u16string name(length, u'L');
    SetValue(u"JOBNAME", REG_SZ, name.c_str(), (DWORD)((name.size() + 1) * 2));
    std::fill(std::begin(dest), std::end(dest), u'#');
    EXPECT_EQ(ReadStoredJobName(printer, dest, 256), 1) << length;
    EXPECT_EQ(std::u16string(dest), name.substr(0, 255)) << length;
  }
  std::u16string pair = std::u16string(254, u'P') + u"\U0001F5A8" + u"tail";
  SetValue(u"JOBNAME", REG_SZ, pair.c_str(), (DWORD)((pair.size() + 1) * 2));
  EXPECT_EQ(ReadStoredJobName(printer, dest, 256), 1);
  EXPECT_EQ(std::u16string(dest), std::u16string(254, u'P'));
}

// The job name the pop-up stored, 256 characters and more, reaches the ticket as its first 255.
TEST_F(JobAssembly, ALongStoredJobNameReachesTheTicket) {
  Render().record->PopupDocNameDlg = 1;
  doc.bPopupDocNameDlg = 1;
  std::u16string name = u"Quarterly " + std::u16string(250, u'x');  // 260 characters
  SetValue(u"JOBNAME", REG_SZ, name.c_str(), (DWORD)((name.size() + 1) * 2));
  EXPECT_EQ(ParameterValue(Run(ProviderTicket()), "zv:JobName"), Utf16ToUtf8(name.substr(0, 255)));
}

// The spooler's own account converts for the owner of the job it prints: the queue's last job,
// whoever queued it, names the user and the document; any other user's conversion never takes a
// job of somebody else.
TEST_F(JobAssembly, UnderTheSpoolersAccountTheJobsOwnerIsTheUser) {
  HANDLE spool = OpenTestPrinter(u"Assembly Printer");
  ASSERT_NE(spool, nullptr);
  DWORD job = StartJob(spool, u"Payroll Q3");
  ASSERT_NE(job, 0u) << GetLastError();
  SetJobOwner(job, "ann");
  const char* saved = std::getenv("QXV_USERNAME");
  const std::string before = saved ? saved : "";
  struct Case {
    const char* caller;
    const char* user;      // the ticket's user name
    const char* document;  // the job name, empty: none
  } cases[] = {{"SYSTEM", "ann", "Payroll Q3"}, {"system", "ann", "Payroll Q3"}, {"bob", "bob", ""},
               {"System", "System", ""}};
  for (const Case& c : cases) {
    setenv("QXV_USERNAME", c.caller, 1);
    std::memset(pdev, 0, sizeof(pdev));
    std::string markup = Run(ProviderTicket());
    EXPECT_EQ(ParameterValue(markup, "zv:NonUI1UserName"), c.user) << c.caller;
    EXPECT_EQ(ParameterValue(markup, "zv:JobName"), c.document[0] ? c.document : "(none)") << c.caller;
  }
  if (saved) setenv("QXV_USERNAME", before.c_str(), 1);
  else unsetenv("QXV_USERNAME");
  EndDocPrinter(spool);
  ClosePrinter(spool);
}

// A value is text: a user name that holds a namespace placeholder reaches the ticket as written.
TEST_F(JobAssembly, PlaceholdersInValuesStayAsWritten) {
  const char* saved = std::getenv("QXV_USERNAME");
  const std::string before = saved ? saved : "";
  setenv("QXV_USERNAME", "%s{NS(mspsf)}ann", 1);
  std::string markup = Run(ProviderTicket());
  if (saved) setenv("QXV_USERNAME", before.c_str(), 1);
  else unsetenv("QXV_USERNAME");
  EXPECT_EQ(ParameterValue(markup, "zv:NonUI1UserName"), "%s{NS(mspsf)}ann");
}

// A ticket past the markup bound (1 MiB) is not rewritten: it keeps the job commands it has,
// and the call reports the refusal instead of leaving the ticket without them.
TEST_F(JobAssembly, ATicketBeyondTheMarkupBoundKeepsItsEntries) {
  std::string converted = Run(ProviderTicket());
  auto entries = [](const std::string& m) {
    size_t n = 0;
    for (size_t at = m.find("name=\"zv:"); at != std::string::npos; at = m.find("name=\"zv:", at + 1)) ++n;
    return n;
  };
  const size_t before = entries(converted);
  ASSERT_GT(before, 100u);
  // An application's ticket with a long text of its own, written here past the bound.
  std::string big = converted;
  const std::string padding =
      "<psf:Property name=\"psk:DocumentNotes\"><psf:Value xsi:type=\"xsd:string\">" + std::string(1100 * 1024, 'n') +
      "</psf:Value></psf:Property>";
  big.insert(big.rfind("</psf:PrintTicket>"), padding);
  ASSERT_GT(big.size(), (size_t)TICKET_MARKUP_LIMIT);
  ComRef<IXMLDOMDocument2> ticket = LoadDom(big);
  ASSERT_TRUE(ticket);
  DeletePrintTicketEntries(ticket.Get());
  EXPECT_EQ(OutputPJLStartCommand(&devobj, 0, ticket.Get()), kTicketTooLargeStatus);
  std::string after = DomMarkup(ticket.Get());
  EXPECT_EQ(entries(after), before);
  EXPECT_NE(JobCommandFailureText().find("larger than 1 MiB"), std::string::npos) << JobCommandFailureText();
  // The same ticket within the bound is rewritten as usual.
  ComRef<IXMLDOMDocument2> small = LoadDom(converted);
  DeletePrintTicketEntries(small.Get());
  EXPECT_EQ(OutputPJLStartCommand(&devobj, 0, small.Get()), S_OK);
  EXPECT_EQ(entries(DomMarkup(small.Get())), before);
}

// A secret the conversion cannot encipher for the device is left out and named, never dropped
// without a word: here the model names no machine cipher. A department password the user gave
// is a secret lost (its own status); an empty one loses nothing and says so with another; one
// that is stored but cannot be read back is lost as well.
TEST_F(JobAssembly, SecretsThatCannotBeEncipheredAreNamed) {
  const LONG saved = Render().record->MachineEncryption;
  // The job's own authentication values, as the document event leaves them, with the password
  // stored enciphered; `damage` flips a byte of its cipher.
  auto store = [this](const char* plain, bool damage = false) {
    UserAuthRecord record{};
    std::memcpy(record.departmentPass, plain, std::strlen(plain));
    int n = EncryptUiText(printer, reinterpret_cast<char*>(record.departmentPass), (int)sizeof record.departmentPass);
    ASSERT_GT(n, 0);
    record.departmentPassLen = (int16_t)n;
    if (damage) record.departmentPass[2] ^= 0x5A;
    SetValue(u"UserAuth", REG_BINARY, &record, sizeof record);
    SetDword(u"UserAuthSet", 1);
  };
  struct Case {
    const char* what;
    std::function<void()> set;
    LONG machineCipher;
    HRESULT status;
    JobCommandFailureKind kind;
    const char* reason;
  } cases[] = {
      {"a password, no machine cipher", [&] { store("d3pt"); }, 0, kSecretNotEncipheredStatus, kSecretNotEnciphered,
       "no machine cipher"},
      {"no password, no machine cipher", [&] { store(""); }, 0, kEmptySecretNotEncipheredStatus,
       kEmptySecretNotEnciphered, "no machine cipher"},
      {"a password whose cipher is damaged", [&] { store("d3pt", true); }, saved,
       kSecretNotEncipheredStatus, kSecretNotEnciphered, "cannot be deciphered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    ComRef<IXMLDOMDocument2> ticket = LoadDom(PlainTicket());
    Render().record->MachineEncryption = c.machineCipher;
    const int status = OutputPJLStartCommand(&devobj, 0, ticket.Get());
    Render().record->MachineEncryption = saved;
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(DomMarkup(ticket.Get()).find("zv:AccountTrackDepartmentPassword"), std::string::npos);
    ASSERT_EQ(JobCommandFailures().size(), 1u) << JobCommandFailureText();
    EXPECT_EQ(JobCommandFailures()[0].subject, "DepartmentPassword");
    EXPECT_EQ(JobCommandFailures()[0].kind, c.kind);
    EXPECT_NE(JobCommandFailures()[0].reason.find(c.reason), std::string::npos) << JobCommandFailures()[0].reason;
  }
  // With the cipher the same conversions are whole.
  for (const char* plain : {"d3pt", ""}) {
    store(plain);
    ComRef<IXMLDOMDocument2> whole = LoadDom(PlainTicket());
    EXPECT_EQ(OutputPJLStartCommand(&devobj, 0, whole.Get()), S_OK) << JobCommandFailureText();
    EXPECT_NE(DomMarkup(whole.Get()).find("zv:AccountTrackDepartmentPassword"), std::string::npos);
  }
}

TEST_F(JobAssembly, ControlCharactersEndACopy) {
  WCHAR out[32];
  CopyWithoutControlChars(u"a\tb\nc\rd\x01gone", out);
  EXPECT_EQ(std::u16string(out), u"a\tb\nc\rd");
  for (char16_t c : {u'\x08', u'\x0B', u'\x0C', u'\x0E', u'\x1F'}) {
    std::u16string in = u"x";
    in += c;
    in += u"y";
    CopyWithoutControlChars(in.c_str(), out);
    EXPECT_EQ(std::u16string(out), u"x") << (int)c;
  }
}

// The shipped model end to end: the default block and one that touches every group, each
// ticket well-formed with its private prefixes bound.
TEST_F(JobAssembly, ShippedModelDefaultAndEveryGroup) {
  KeyRecording defaults;
  std::string plain = Run(PlainTicket());
  EXPECT_EQ(Xmllint(plain), 0) << plain;
  EXPECT_NE(plain.find("xmlns:zv=\"urn:qxv:printschema:keywords:1\""), std::string::npos);
  EXPECT_NE(plain.find("zv:NonUI1"), std::string::npos);
  size_t groups = 0;
  for (const JobCommandGroup& g : Render().templates.start->groups) groups += g.name[0] ? 1 : 0;
  EXPECT_EQ(defaults.lines.size(), groups);

  // Every field the rules read, set away from its default.
  doc.nOrientation = 2;
  doc.nCopies = 2;
  doc.bStaple = 1;
  doc.nStapleMode = 6;
  doc.nColorMode = 1;
  doc.bNup = 1;
  doc.nNup = 4;
  doc.nDuplex = 2;
  doc.bCollate = 1;
  doc.bJobOffset = 1;
  doc.bPunch = 1;
  doc.nPunchNum = 2;
  doc.bFolding = 1;
  doc.nFoldingMode = 5;
  doc.bFrontCover = 1;
  doc.nFrontCoverMode = 5;
  doc.bBackCover = 1;
  doc.nBackCoverMode = 4;
  doc.CoverMFP_bPIFCover = 1;
  doc.CoverMFP_nPIFCoverNum = 2;
  doc.CoverMFP_bPIBCover = 1;
  doc.CoverMFP_nPIBCoverNum = 3;
  doc.bOHP = 1;
  doc.nOHPMode = 1;
  doc.bPerfectBinding = 1;
  doc.nCoverMode = 3;
  doc.bTABImageShift = 1;
  doc.bTandem = 1;
  doc.bPageLoop = 1;
  doc.bHeadFooter = 1;
  doc.bPageStamp = 1;
  doc.bNumbering = 1;
  doc.DateTimePageNo_bDateTime = 1;
  doc.DateTimePageNo_bPageNo = 1;
  doc.DateTimePageNo_bNumbering = 1;
  doc.bCropMark = 1;
  doc.nCM_Position = 1;
  doc.bCopyProtect = 1;
  doc.bStamp = 1;
  doc.bTimeDate = 1;
  doc.bDistributionNumber = 1;
  doc.nCSE_CopyProtectOp = 2;
  doc.bHFE_PrintHeader = 1;
  doc.bHFE_PrintFooter = 1;
  doc.bTonerSave = 0;
  doc.bSmoothing = 1;
  doc.nSmoothing = 2;
  doc.bThinning = 1;
  doc.nThinning = 3;
  doc.bEdgeType = 1;
  doc.bAutoTrapping = 1;
  doc.nColorMatch = 8;
  doc.ColorAdjustMFP_nMatchSettings = 1;
  doc.bChapterMode = 1;
  doc.szChapterPage[0] = u'2';
  doc.bImgShift = 1;
  doc.bLayout = 1;
  doc.nLayoutMode = 3;
  doc.nOutputMethod = 3;
  doc.bEmailNotify = 1;
  doc.byResolution = 1;
  publicDM.dmCopies = 2;
  KeyRecording every;
  std::string touched = Run(PlainTicket());
  EXPECT_EQ(Xmllint(touched), 0) << touched;
  EXPECT_EQ(every.lines.size(), groups);
  for (const char* line : {"Orientation: Landscape", "Finish: FinishAny2Point", "SelectColor: GrayScale",
                           "XPS_OutputColor: Gray8bit", "Nup: 9up", "ColorSetting: Color_Custom",
                           "Staple: TwoStaplesRight", "HolePunch: ThreeHoles", "QualityAdjustMode: QAM_Detail"})
    EXPECT_NE(std::find(every.lines.begin(), every.lines.end(), line), every.lines.end()) << line;
  EXPECT_NE(touched.find("zv:FinishAny2Point"), std::string::npos);
  EXPECT_NE(touched.find("zv:Gray8bit"), std::string::npos);
  // The earlier entries were removed first: each group appears once.
  std::string again = Run(touched);
  EXPECT_EQ(again.find("zv:FinishAny2Point"), again.rfind("zv:FinishAny2Point"));
  // Every entry the templates wrote goes and nothing else does: a ticket converted again comes
  // out as it went in.
  EXPECT_EQ(again, touched);
  doc = DefaultDocDMode();
  publicDM.dmCopies = 1;
  std::string plainAgain = Run(plain);
  EXPECT_EQ(Run(plainAgain), plainAgain);
}

// A ticket from an application: the framework under the prefix "k", the private keywords bound
// under a prefix of its own; entries and the closing tag use the ticket's prefixes.
TEST_F(JobAssembly, TicketWithPrefixesOfItsOwn) {
  std::string markup =
      "<k:PrintTicket xmlns:k=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
      "xmlns:kw=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
      "xmlns:mine=\"urn:qxv:printschema:keywords:1\" version=\"1\">"
      "<k:Feature name=\"kw:PageOrientation\"><k:Option name=\"kw:Landscape\"/></k:Feature>"
      "<k:Feature name=\"mine:Collate\"><k:Option name=\"mine:Stale\"/></k:Feature>"
      "</k:PrintTicket>";
  std::string out = Run(markup);
  EXPECT_EQ(Xmllint(out), 0) << out;
  EXPECT_NE(out.find("<k:Feature name=\"mine:Collate\"><k:Option name=\"mine:CollateOFF\"/>"), std::string::npos) << out;
  EXPECT_EQ(out.find("mine:Stale"), std::string::npos) << out;
  EXPECT_EQ(out.find("psf:"), std::string::npos) << out;
  EXPECT_EQ(out.find("zv:"), std::string::npos) << out;
  EXPECT_NE(out.find("</k:PrintTicket>"), std::string::npos);
}

}  // namespace
