// The document events of the plug-in, run in this process over a printer of the shipped model
// with the real job ticket generator and real spooler jobs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "authstore.h"
#include "comref.h"
#include "deviceoptions.h"
#include "docevent_steps.h"
#include "documentevents.h"
#include "hostadapters.h"
#include "jobidentifier.h"
#include "pluginmodule.h"
#include "privatedevmode.h"
#include "qxvdrivercore.h"
#include "qxvroot.h"
#include "qxvstore.h"
#include "qxvtesttool.h"
#include "qxvuiprinter.h"
#include "uicipher.h"
#include "wingdi.h"
#include "winreg.h"
#include "winspool.h"
#include "wstr.h"
#include "qxvtestroot.h"

namespace fs = std::filesystem;

namespace {

// Must stay the same name as the narrow "Event Printer" that the suite installs and the tool runs
// pass on the command line.
constexpr char16_t kPrinter[] = u"Event Printer";

std::string Bin() { return std::getenv("QXV_BIN_DIR"); }
// The generator library is replaced in this folder by some tests, and its key file is moved away
// by another, so the folder's content is state shared by the whole suite.
std::string GeneratorFolder() { return QxvRootDir() + "/C/Windows/System32/spool/drivers/x64/3"; }

// Returns the text unchanged when it holds nothing but digits and capital hex letters, and an
// empty string otherwise. Comparing the result with the text is thus the check. Empty text passes,
// so callers check the length as well.
std::string Hex(const std::string& text) {
  for (char c : text)
    if (!std::isxdigit((unsigned char)c) || std::islower((unsigned char)c)) return "";
  return text;
}

// ---- the job identifier over fixed system functions ---------------------------------------

struct FakeAdapters {
  // Makes NCBENUM itself fail, before a single adapter is known.
  bool enumFails = false;
  std::vector<UCHAR> lanas;  // in the order NCBENUM gives them
  std::set<UCHAR> resetFails, statusFails;
  // Six bytes for each LANA that is to answer an adapter status; the fake copies exactly six from
  // here.
  std::map<UCHAR, std::vector<BYTE>> addresses;
  std::vector<UCHAR> resets;  // the LANAs reset, in order
};
FakeAdapters g_adapters;
SYSTEMTIME g_clock;

// Stands in for Netbios with the answers in g_adapters. As in the real call, the code is both
// returned and left in ncb_retcode, so a caller may look at either.
UCHAR FakeNetbios(PNCB ncb) {
  switch (ncb->ncb_command) {
    case NCBENUM:
      if (g_adapters.enumFails) return ncb->ncb_retcode = NRC_SYSTEM;
      // An enumeration answer is the count in the first byte and then one LANA number per byte:
      // {7, 5, 3} is written as 3, 7, 5, 3.
      ncb->ncb_buffer[0] = (UCHAR)g_adapters.lanas.size();
      for (size_t i = 0; i < g_adapters.lanas.size(); ++i) ncb->ncb_buffer[1 + i] = g_adapters.lanas[i];
      return ncb->ncb_retcode = NRC_GOODRET;
    case NCBRESET:
      // Logged before the outcome is decided, so a refused reset also shows in the list the tests
      // compare.
      g_adapters.resets.push_back(ncb->ncb_lana_num);
      return ncb->ncb_retcode = g_adapters.resetFails.count(ncb->ncb_lana_num) ? NRC_BRIDGE : NRC_GOODRET;
    case NCBASTAT: {
      // The status is refused unless the call name is an asterisk padded with blanks to 16
      // characters and the buffer holds at least the 60 bytes of an adapter status. A badly filled
      // request therefore looks like a failed adapter.
      if (g_adapters.statusFails.count(ncb->ncb_lana_num) || std::memcmp(ncb->ncb_callname, "*              ", 16) != 0 ||
          ncb->ncb_length < 60)
        return ncb->ncb_retcode = NRC_BRIDGE;
      const std::vector<BYTE>& a = g_adapters.addresses[ncb->ncb_lana_num];
      // An adapter status begins with the six bytes of the adapter's address, the only part filled
      // in here.
      std::memcpy(ncb->ncb_buffer, a.data(), 6);
      return ncb->ncb_retcode = NRC_GOODRET;
    }
    default:
      return ncb->ncb_retcode = NRC_ILLCMD;
  }
}
void FakeClock(LPSYSTEMTIME t) { *t = g_clock; }

// Both clock entries get the same fake, so the time part comes out the same whichever of them is
// read.
JobIdApis FixedApis() { return JobIdApis{nullptr, FakeNetbios, nullptr, FakeClock, FakeClock}; }

TEST(JobIdentifier, FixedClockAndAdapter) {
  // 9 February, 13:05:07.250. Month, day, hour, minute and second take two hex digits each and the
  // milliseconds four: 02 09 0D 05 07 00FA. The year and the weekday are left out. That makes 14
  // digits, and 15 characters with the end mark.
  g_clock = SYSTEMTIME{2026, 2, 1, 9, 13, 5, 7, 250};
  WCHAR time[15];
  FormatTimePart(g_clock, time);
  EXPECT_EQ(Utf16ToUtf8(time), "02090D050700FA");

  const std::vector<BYTE> a3 = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, a5 = {0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5};
  struct Case {
    const char* what;
    FakeAdapters adapters;
    // The twelve hex digits of the adapter that should answer, or null where the identifier must
    // begin with ACDE48 and go on with random digits.
    const char* machine;  // null: the random form
    // The LANAs that must have been reset, in order. This shows how far the lookup went: with {7,
    // 5, 3} and a failing status on 3, it resets 3, then 5, and stops there because 5 answers.
    std::vector<UCHAR> resets;
  } cases[] = {
      {"the lowest LANA answers", {false, {7, 5, 3}, {}, {}, {{3, a3}, {5, a5}, {7, a5}}}, "001B2C3D4E5F", {3}},
      {"a status that fails moves on", {false, {7, 5, 3}, {}, {3}, {{3, a3}, {5, a5}, {7, a5}}}, "F0E1D2C3B4A5", {3, 5}},
      {"a refused reset ends the lookup", {false, {5, 3}, {3}, {}, {{3, a3}, {5, a5}}}, nullptr, {3}},
      {"no LANA", {false, {}, {}, {}, {}}, nullptr, {}},
      {"the enumeration fails", {true, {3}, {}, {}, {{3, a3}}}, nullptr, {}},
      {"every status fails", {false, {3, 5}, {}, {3, 5}, {{3, a3}, {5, a5}}}, nullptr, {3, 5}},
  };
  const JobIdApis apis = FixedApis();
  for (const Case& c : cases) {
    // The copy also empties the log of resets left by the case before.
    g_adapters = c.adapters;
    WCHAR id[27] = {};
    // 27 characters hold the 26 digits and the end mark.
    ASSERT_EQ(MakeJobId(id, 27, &apis), 1) << c.what;
    const std::string text = Utf16ToUtf8(id);
    ASSERT_EQ(text.size(), 26u) << c.what;
    EXPECT_EQ(Hex(text), text) << c.what;
    EXPECT_EQ(text.substr(12), "02090D050700FA") << c.what;
    if (c.machine) {
      EXPECT_EQ(text.substr(0, 12), c.machine) << c.what;
    } else {
      EXPECT_EQ(text.substr(0, 6), "ACDE48") << c.what;
    }
    EXPECT_EQ(g_adapters.resets, c.resets) << c.what;
  }

  // The same millisecond on the same machine gives the same identifier, in both forms of text.
  g_adapters = cases[0].adapters;
  WCHAR first[27], second[27];
  char narrow[27];
  // The narrow copy is optional: the first call asks for both forms, the second passes null and
  // gets the wide one alone.
  ASSERT_EQ(MakeJobIdText(first, narrow, &apis), 1);
  ASSERT_EQ(MakeJobIdText(second, nullptr, &apis), 1);
  EXPECT_EQ(Utf16ToUtf8(first), Utf16ToUtf8(second));
  EXPECT_EQ(std::string(narrow), "001B2C3D4E5F02090D050700FA");

  // Without "Netbios" or "GetLocalTime" there is no identifier, and nothing is written.
  for (JobIdApis missing : {JobIdApis{nullptr, nullptr, nullptr, FakeClock, FakeClock},
                            JobIdApis{nullptr, FakeNetbios, nullptr, nullptr, FakeClock}}) {
    WCHAR id[27] = u"untouched";
    char idA[27] = "untouched";
    EXPECT_EQ(MakeJobId(id, 27, &missing), 0);
    // Returns 1 even though no identifier was made and both buffers are left as they were, unlike
    // MakeJobId, which returns 0. A caller cannot tell the two outcomes apart by this result.
    EXPECT_EQ(MakeJobIdText(id, idA, &missing), 1);
    EXPECT_EQ(Utf16ToUtf8(id), "untouched");
    EXPECT_EQ(std::string(idA), "untouched");
  }
}

// The first adapter as the kernel lists it; empty without one.
std::string FirstHostAdapter() {
  // The map is ordered by its integer key, so its first entry is the adapter with the lowest
  // number.
  const std::map<int, std::string> adapters = HostAdapters();
  return adapters.empty() ? "" : adapters.begin()->second;
}

// Runs with the real system functions, so the expected text depends on the host: its first
// adapter's address, or the random form where it has none. The second half holds netapi32.dll open
// on purpose to force the random form.
TEST(JobIdentifier, SystemFunctionsAndTheRandomForm) {
  SYSTEMTIME before, after;
  GetSystemTime(&before);
  WCHAR id[27] = {};
  ASSERT_EQ(MakeJobId(id, 27), 1);
  GetSystemTime(&after);
  std::string text = Utf16ToUtf8(id);
  ASSERT_EQ(text.size(), 26u);
  const std::string adapter = FirstHostAdapter();
  if (adapter.empty()) {
    EXPECT_EQ(text.substr(0, 6), "ACDE48");
  } else {
    EXPECT_EQ(text.substr(0, 12), adapter);
  }
  WCHAR day1[15], day2[15];
  FormatTimePart(before, day1);
  FormatTimePart(after, day2);
  // Month and day only, compared with a reading from before and one from after the call, because
  // the day may turn in between.
  const std::string month = text.substr(12, 4);
  EXPECT_TRUE(month == Utf16ToUtf8(day1).substr(0, 4) || month == Utf16ToUtf8(day2).substr(0, 4)) << text;
  EXPECT_EQ(GetModuleHandleW(u"netapi32.dll"), nullptr) << "the identifier frees what it loads";

  // A process that holds netapi32.dll gets the random form, from the system's random source:
  // all six digits are drawn, and two identifiers do not share them.
  HMODULE held = LoadLibraryW(u"netapi32.dll");
  ASSERT_NE(held, nullptr);
  std::set<std::string> machines;
  for (int i = 0; i < 4; ++i) {
    WCHAR random[27] = {};
    ASSERT_EQ(MakeJobId(random, 27), 1);
    std::string r = Utf16ToUtf8(random);
    ASSERT_EQ(r.size(), 26u);
    EXPECT_EQ(r.substr(0, 6), "ACDE48");
    EXPECT_EQ(Hex(r), r);
    machines.insert(r.substr(0, 12));
  }
  // The six free digits allow about 16.7 million values, so four draws rarely share one. One
  // repeat is tolerated to keep the test steady.
  EXPECT_GE(machines.size(), 3u);
  FreeLibrary(held);
}

// ---- the events over a printer ------------------------------------------------------------

// Pop-up answers the bound print-start operations give.
std::atomic<int> g_authAnswer{0}, g_secureAnswer{0};
// Gives the answer the test has set instead of opening a dialog. The answers are atomic because an
// event may be raised from another thread than the one that sets them.
int FakeAuthentication(const PrintStartContext&) { return g_authAnswer; }
int FakeUserSettingSecurity(const PrintStartContext&) { return g_secureAnswer; }

// What RecordEscape saw. The two lists grow together: jobAliveAtEscape[i] tells whether the job
// was still there, and not being deleted, when escapes[i] arrived.
struct EscapeLog {
  HANDLE printer = nullptr;
  std::vector<int> escapes;
  std::vector<bool> jobAliveAtEscape;
  DWORD jobId = 0;
};

// Shares one printer, one driver core, one default DEVMODE and one ticket among the tests, since
// setting them up is long. Tests raise events against real spooler jobs and read the results from
// three places: the returned ticket, the job's status and the per-job registry values. What a test
// changes outside the pop-up bindings and the first two answers it has to put back itself.
class DocEventTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The store is closed before the folder below it is emptied, so that it does not go on with
    // files that are gone.
    QxvStoreClose();
    EmptyTestRoot();
    UiPrinterFiles files;
    files.folder = QxvRootDir() + "/event-driver";
    InstallUiPrinter("Event Printer", files);
    // A fatal assertion inside a helper leaves that helper only; without this check the setup
    // would go on with no printer.
    if (HasFailure()) return;
    InstallGenerator("QXVPSRND.so");
    for (const char* f : {"QXVPJLMC.QDT", "QXVDRVR_.QDT", "QXVKEYS.INI"})
      fs::copy_file(Bin() + "/" + f, GeneratorFolder() + "/" + f, fs::copy_options::overwrite_existing);
    PluginAttach(GetModuleHandleW(nullptr));
    HRESULT hr = E_FAIL;
    // The pointer is taken out of its owner because the core lives as long as the suite;
    // TearDownTestSuite deletes it.
    core = QxvDriverCore::Open(kPrinter, &hr).release();
    ASSERT_TRUE(core) << std::hex << hr;
    ASSERT_EQ(core->DefaultDevMode(&devMode), S_OK);
    ComRef<IXMLDOMDocument2> ticket;
    // The conversion gets a copy, so the shared default DEVMODE stays as the core made it.
    std::vector<BYTE> dm = devMode;
    ASSERT_EQ(core->DevModeToTicket(dm, ticket.Out()), S_OK);
    std::vector<char> xml;
    ASSERT_EQ(QxvDriverCore::SaveDocument(ticket.Get(), &xml), S_OK);
    ticketXml.assign(xml.begin(), xml.end());
    std::u16string name = kPrinter;
    PRINTER_DEFAULTSW defaults{nullptr, reinterpret_cast<DEVMODEW*>(devMode.data()), PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &defaults));
  }
  static void TearDownTestSuite() {
    // Handles of the spooled jobs go first, then the printer's own, then the core, and the plug-in
    // is detached last.
    for (HANDLE h : spools) ClosePrinter(h);
    spools.clear();
    if (printer) ClosePrinter(printer);
    delete core;
    core = nullptr;
    PrintStartBindings() = PrintStartOperations{};
    PluginDetach();
  }
  void TearDown() override {
    PrintStartBindings() = PrintStartOperations{};
    g_authAnswer = 0;
    g_secureAnswer = 0;
  }

  // Whatever the source is called, the copy gets the one name QXVPSRND.so and overwrites what is
  // there. Another generator is put in place this way, and the real one is brought back by a
  // second call.
  static void InstallGenerator(const char* file) {
    fs::copy_file(Bin() + "/" + file, GeneratorFolder() + "/QXVPSRND.so", fs::copy_options::overwrite_existing);
  }

  // A job being spooled, with the driver's default DEVMODE or the one given.
  static DWORD NewJob(const std::u16string& document, std::vector<BYTE>* dm = nullptr) {
    // The job stays in the spooling state, because nothing ends the document and the handle is
    // kept in spools until the suite ends. Events can thus be raised for it, and a cancellation
    // seen, at any later point of the test.
    std::u16string name = kPrinter, doc = document;
    PRINTER_DEFAULTSW defaults{nullptr, reinterpret_cast<DEVMODEW*>((dm ? *dm : devMode).data()), PRINTER_ACCESS_USE};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &h, &defaults));
    DOC_INFO_1W info{doc.data(), nullptr, nullptr};
    DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(id, 0u);
    spools.push_back(h);
    return id;
  }

  // Asks for the size first and then for the data. 0xFFFFFFFF stands for a job the spooler no
  // longer knows.
  static DWORD JobStatus(DWORD jobId) {
    DWORD needed = 0;
    GetJobW(printer, jobId, 2, nullptr, 0, &needed);
    if (!needed) return 0xFFFFFFFF;
    std::vector<BYTE> b(needed);
    if (!GetJobW(printer, jobId, 2, b.data(), needed, &needed)) return 0xFFFFFFFF;
    return reinterpret_cast<JOB_INFO_2W*>(b.data())->Status;
  }
  static bool Cancelled(DWORD jobId) {
    DWORD s = JobStatus(jobId);
    // The missing job is tested first, since 0xFFFFFFFF would also have the deleting bit set. Both
    // count as cancelled, because the spooler may have removed the job by the time it is asked.
    return s == 0xFFFFFFFF || (s & JOB_STATUS_DELETING);
  }

  struct Event7 {
    HRESULT hr = E_FAIL;
    INT result = 0;
    bool output = false;
    std::string bytes;  // the returned ticket text
    // Kept apart from bytes, whose length comes from the end mark in the text, so that a test can
    // compare the two.
    DWORD count = 0;    // the returned byte count
    DWORD type = 0;
    std::string name;
  };
  static Event7 RaiseEvent7(DWORD jobId, const std::string& ticket, bool withJob = true) {
    // Builds the property collection the XPS path passes in, raises the event and copies the
    // answer into an Event7 before freeing it. The defaults of Event7 are a failure without
    // output, so a call that returns nothing is seen as such.
    std::u16string jobName = u"JobIdentifier", ticketName = u"PrintTicket";
    PrintNamedProperty entries[2] = {};
    entries[0].propertyName = ticketName.data();
    entries[0].propertyValue.ePropertyType = kPropertyTypeBuffer;
    entries[0].propertyValue.value.propertyBlob.cbBuf = (DWORD)ticket.size();
    entries[0].propertyValue.value.propertyBlob.pBuf = const_cast<char*>(ticket.data());
    entries[1].propertyName = jobName.data();
    entries[1].propertyValue.ePropertyType = kPropertyTypeInt32;
    entries[1].propertyValue.value.propertyInt32 = (LONG)jobId;
    // The ticket stands first so that a count of 1 hides the job identifier without building a
    // second array.
    PrintPropertiesCollection in{withJob ? 2u : 1u, entries};
    PrintPropertiesCollection* out = nullptr;
    Event7 e;
    // Event 7 is passed with bit 0x10000 set. The output argument is the address of a pointer,
    // which the event fills with a collection of its own.
    e.hr = DispatchDocumentEvent(printer, kXpsDocumentEventDC, 0x10007, sizeof in, &in, sizeof out, &out, &e.result);
    if (out) {
      e.output = true;
      EXPECT_EQ(out->numberOfProperties, 1u);
      PrintNamedProperty& p = out->propertiesCollection[0];
      e.name = Utf16ToUtf8(p.propertyName);
      e.type = p.propertyValue.ePropertyType;
      e.count = p.propertyValue.value.propertyBlob.cbBuf;
      // The length is taken from the end mark and not from the stated byte count, so the returned
      // text must end in a zero byte.
      const char* text = static_cast<const char*>(p.propertyValue.value.propertyBlob.pBuf);
      e.bytes.assign(text, std::strlen(text));
      // The caller owns four separate blocks: the text, the name, the entry array and the
      // collection. The inner ones go first, because their addresses are read from the outer ones.
      GlobalFree(p.propertyValue.value.propertyBlob.pBuf);
      GlobalFree(p.propertyName);
      GlobalFree(out->propertiesCollection);
      GlobalFree(out);
    }
    return e;
  }

  struct Value {
    bool present = false;
    DWORD type = 0;
    std::vector<BYTE> data;
    // 0xFFFFFFFF for a value that is missing or not four bytes long, so it cannot be mistaken for
    // the 0 or 1 the tests expect.
    DWORD Dword() const {
      DWORD d = 0xFFFFFFFF;
      if (data.size() == 4) std::memcpy(&d, data.data(), 4);
      return d;
    }
    std::string Text() const {
      // The stored size may count the end mark, so trailing zeros are dropped before the text is
      // compared.
      std::u16string w(data.size() / 2, 0);
      std::memcpy(w.data(), data.data(), w.size() * 2);
      while (!w.empty() && !w.back()) w.pop_back();
      return Utf16ToUtf8(w);
    }
  };
  static Value PerJob(const char16_t* name) {
    Value v;
    // Builds the same registry path as the plug-in, from the printer and the vendor name, and
    // opens it for the current user. A missing key and a missing value both come back as not
    // present.
    WCHAR path[kAuthPathChars];
    HKEY key = nullptr;
    if (!BuildAuthStoreKeyPath(printer, Plugin().vendorName, path) ||
        OpenUserRegKey(FALSE, path, &key, KEY_READ) != ERROR_SUCCESS)
      return v;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
      v.data.resize(size);
      v.present = RegQueryValueExW(key, name, nullptr, &v.type, v.data.data(), &size) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return v;
  }
  static void DeletePerJob(const char16_t* name) {
    // Used before an event to make sure that a value found afterwards was written by that event
    // and is no leftover.
    WCHAR path[kAuthPathChars];
    HKEY key = nullptr;
    if (BuildAuthStoreKeyPath(printer, Plugin().vendorName, path) &&
        OpenUserRegKey(FALSE, path, &key, KEY_ALL_ACCESS) == ERROR_SUCCESS) {
      RegDeleteValueW(key, name);
      RegCloseKey(key);
    }
  }

  static std::string Bom() { return "\xEF\xBB\xBF"; }

  static QxvDriverCore* core;
  static std::vector<BYTE> devMode;
  static std::string ticketXml;
  static HANDLE printer;
  static std::vector<HANDLE> spools;
};
QxvDriverCore* DocEventTest::core = nullptr;
std::vector<BYTE> DocEventTest::devMode;
std::string DocEventTest::ticketXml;
HANDLE DocEventTest::printer = nullptr;
std::vector<HANDLE> DocEventTest::spools;

TEST_F(DocEventTest, QueryFilterAnswersPerPath) {
  struct Case {
    // Chooses the path: the XPS constant leads to the XPS event list, a null DC to the GDI one.
    HDC dc;
    UINT allocated;
    // The two paths differ when the list does not fit. XPS reports the 13 places it needs; GDI,
    // given 3 places for 4 events, leaves this at 0 and returns none.
    UINT needed, returned;
    std::vector<DWORD> events;
  } cases[] = {
      {kXpsDocumentEventDC, 12, 13, 0, {}},
      {kXpsDocumentEventDC, 13, 0, 13, {7, 12, 1, 13, 2, 5, 8, 11, 3, 4, 9, 10, 6}},
      {kXpsDocumentEventDC, 20, 0, 13, {7, 12, 1, 13, 2, 5, 8, 11, 3, 4, 9, 10, 6}},
      {nullptr, 3, 0, 0, {}},
      {nullptr, 4, 0, 4, {1, 13, 6, 3}},
  };
  for (const Case& c : cases) {
    // Room for 20 events, filled with 0xCC so that a write beyond the answer, or in spite of a
    // refused one, can be seen.
    std::vector<BYTE> block(offsetof(DOCEVENT_FILTER, aDocEventCall) + 20 * sizeof(DWORD), 0xCC);
    auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(block.data());
    filter->cbSize = (UINT)block.size();
    filter->cElementsAllocated = c.allocated;
    filter->cElementsNeeded = 0;
    filter->cElementsReturned = 0;
    INT result = 0;
    EXPECT_EQ(DispatchDocumentEvent(printer, c.dc, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, (ULONG)block.size(),
                                    block.data(), &result),
              S_OK);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(filter->cElementsNeeded, c.needed) << c.allocated;
    EXPECT_EQ(filter->cElementsReturned, c.returned) << c.allocated;
    std::vector<DWORD> got(filter->aDocEventCall, filter->aDocEventCall + c.returned);
    EXPECT_EQ(got, c.events);
    if (c.returned == 0) {
      EXPECT_EQ(filter->aDocEventCall[0], 0xCCCCCCCCu) << "nothing else is written";
    }
  }
  // A block shorter than its own header is left alone.
  DWORD tiny[2] = {0, 0};
  INT result = 0;
  EXPECT_EQ(DispatchDocumentEvent(printer, kXpsDocumentEventDC, 14, 0, nullptr, sizeof tiny, tiny, &result), S_OK);
  EXPECT_EQ(tiny[1], 0u);
}

TEST_F(DocEventTest, EventsNotActedOnSucceedAndTouchNothing) {
  for (INT event : {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 15}) {
    // A made-up pointer that is never followed. If an event wrote an output, it would no longer be
    // 0x1234.
    PrintPropertiesCollection* out = reinterpret_cast<PrintPropertiesCollection*>(0x1234);
    INT result = 0;
    EXPECT_EQ(OnXpsDocumentEvent(printer, nullptr, event, 0, nullptr, sizeof out, &out, &result), S_OK) << event;
    EXPECT_EQ(result, 1) << event;
    EXPECT_EQ(out, reinterpret_cast<PrintPropertiesCollection*>(0x1234)) << event;
  }
}

TEST_F(DocEventTest, UnloadableTicketsAnswerFailure) {
  const DWORD job = NewJob(u"Unloadable");
  // Starts at the root element, which drops the XML declaration; the ticket is otherwise complete.
  const std::string body = ticketXml.substr(ticketXml.find("<psf:PrintTicket"));
  struct Case {
    const char* what;
    std::string ticket;
    DWORD jobId;
    bool withJob;
  } cases[] = {
      {"no \"<?\"", body, job, true},
      {"no closing tag", ticketXml.substr(0, ticketXml.rfind(":PrintTicket>") - 4), job, true},
      {"markup that is not well-formed", "<?xml version=\"1.0\"?><psf:PrintTicket><a></psf:PrintTicket>", job, true},
      {"a document type", "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"e\">]><psf:PrintTicket/>", job, true},
      {"job id 0", ticketXml, 0, true},
      {"no job identifier", ticketXml, job, false},
      {"empty", "", job, true},
  };
  for (const Case& c : cases) {
    // A ticket that cannot be loaded must give E_FAIL with -1 and no output, which sets it apart
    // from the unknown job below, where the result is 1.
    Event7 e = RaiseEvent7(c.jobId, c.ticket, c.withJob);
    EXPECT_EQ(e.hr, E_FAIL) << c.what;
    EXPECT_EQ(e.result, -1) << c.what;
    EXPECT_FALSE(e.output) << c.what;
  }
  // A job that does not exist is not an unloadable ticket: the event fails with result 1.
  Event7 e = RaiseEvent7(999999, ticketXml);
  EXPECT_EQ(e.hr, E_FAIL);
  EXPECT_EQ(e.result, 1);
}

TEST(DocEventFlags, FollowThePromptsAnswers) {
  struct Case {
    // The two answers act on separate bits over a base of 0x30. Authentication adds 3 when
    // confirmed (1) and 1 when cancelled (2); secure print adds 0xC for either. So 2 and 2 give
    // 0x30 + 0x01 + 0x0C = 0x3D, and answers outside 1 and 2, such as 5 and 3, leave 0x30.
    int auth, secure;
    DWORD flags;
  } cases[] = {{0, 0, 0x30}, {1, 0, 0x33}, {2, 0, 0x31}, {0, 1, 0x3C}, {0, 2, 0x3C},
               {1, 1, 0x3F}, {2, 2, 0x3D}, {1, 2, 0x3F}, {5, 3, 0x30}};
  for (const Case& c : cases) EXPECT_EQ(WpfDocEventFlags(c.auth, c.secure), c.flags) << c.auth << " " << c.secure;
}

// Follows one job through the whole event: the identifier in the registry must be the one written
// into the ticket, the name must be that of the job the event gave, and the byte order mark that
// came in must go out again.
TEST_F(DocEventTest, Event7RewritesTheTicketOfARealJob) {
  // Two jobs of the user: the event names the first, although the second is the queue's last.
  const DWORD job = NewJob(u"Quarterly Report");
  NewJob(u"Later Job");
  DeletePerJob(u"JOBID");
  Event7 e = RaiseEvent7(job, Bom() + ticketXml);
  ASSERT_EQ(e.hr, S_OK);
  EXPECT_EQ(e.result, 1);
  ASSERT_TRUE(e.output);
  EXPECT_EQ(e.name, "PrintTicket");
  EXPECT_EQ(e.type, (DWORD)kPropertyTypeBuffer);
  EXPECT_EQ(e.count, e.bytes.size()) << "the count is the text's length in bytes";
  ASSERT_EQ(e.bytes.substr(0, 3), Bom());
  const std::string markup = e.bytes.substr(3);
  EXPECT_EQ(XmllintProblems(markup), "");
  EXPECT_EQ(markup.substr(0, 5), "<?xml");

  const Value id = PerJob(u"JOBID");
  ASSERT_TRUE(id.present);
  EXPECT_EQ(id.type, (DWORD)REG_SZ);
  const std::string jobId = id.Text();
  ASSERT_EQ(jobId.size(), 26u);
  EXPECT_EQ(Hex(jobId), jobId);
  // Looks for the identifier with the markup around it, which proves that it stands in its own
  // entry as a typed string and not just somewhere in the text.
  EXPECT_NE(markup.find("NonUI1DriverJobId\"><psf:Value xsi:type=\"xsd:string\">" + jobId + "<"), std::string::npos);
  EXPECT_NE(markup.find("zv:JobName\"><psf:Value xsi:type=\"xsd:string\">Quarterly Report<"), std::string::npos);
  EXPECT_EQ(markup.find("Later Job"), std::string::npos);
  EXPECT_EQ(PerJob(u"UserAuthSet").Dword(), 0u);
  EXPECT_EQ(PerJob(u"UserSettingSet").Dword(), 0u);
  EXPECT_FALSE(Cancelled(job));

  // Without a prolog nothing is put in front.
  Event7 plain = RaiseEvent7(job, ticketXml);
  ASSERT_TRUE(plain.output);
  EXPECT_EQ(plain.bytes.substr(0, 5), "<?xml");
  EXPECT_EQ(plain.count, plain.bytes.size());
}

// A ticket as another writer lays it out: other prefixes, the framework as the default
// namespace of nothing, whitespace between elements.
TEST_F(DocEventTest, TicketsWithOtherPrefixes) {
  std::string other = ticketXml;
  auto replaceAll = [&](const std::string& from, const std::string& to) {
    // Steps past the text just put in, so a replacement is not searched again.
    for (size_t p = 0; (p = other.find(from, p)) != std::string::npos; p += to.size()) other.replace(p, from.size(), to);
  };
  // Element prefixes and their declarations are renamed in separate steps, because "psf:" does not
  // match "xmlns:psf=". Leaving out one of the two would give undeclared prefixes, which the check
  // below would report.
  replaceAll("psf:", "fw:");
  replaceAll("xmlns:psf=", "xmlns:fw=");
  replaceAll("psk:", "kw:");
  replaceAll("xmlns:psk=", "xmlns:kw=");
  replaceAll("ns0000:", "dev:");
  replaceAll("xmlns:ns0000=", "xmlns:dev=");
  replaceAll("><fw:Feature", ">\n  <fw:Feature");
  other = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n" + other.substr(other.find("<fw:PrintTicket"));
  ASSERT_EQ(XmllintProblems(other), "");
  const DWORD job = NewJob(u"Other Writer");
  Event7 e = RaiseEvent7(job, Bom() + other);
  ASSERT_EQ(e.hr, S_OK);
  ASSERT_TRUE(e.output);
  ASSERT_EQ(e.bytes.substr(0, 3), Bom());
  const std::string markup = e.bytes.substr(3);
  EXPECT_EQ(XmllintProblems(markup), "");
  const std::string jobId = PerJob(u"JOBID").Text();
  ASSERT_EQ(jobId.size(), 26u);
  EXPECT_NE(markup.find(jobId), std::string::npos);
  EXPECT_NE(markup.find(">Other Writer<"), std::string::npos);
  EXPECT_NE(markup.find("<fw:PrintTicket"), std::string::npos) << "the writer's prefixes stay";
}

TEST_F(DocEventTest, PromptAnswersDecideTheCancelAndThePerJobValues) {
  PrintStartBindings().runAuthentication = FakeAuthentication;
  PrintStartBindings().promptUserSettingSecurity = FakeUserSettingSecurity;
  struct Case {
    int auth, secure;
    bool cancelled;
    DWORD authSet, settingSet;
  } cases[] = {
      {1, 0, false, 1, 0},  // an authenticated job leaves its values...
      {0, 0, false, 0, 0},  // ...which the next job without a prompt removes
      {2, 0, true, 0, 0},   {1, 1, false, 1, 1}, {0, 2, true, 0, 0},
      {0, 1, false, 0, 1},  {1, 2, true, 1, 0},  {0, 0, false, 0, 0},
  };
  // The cases share the same registry key and run in order, so each one also shows what it does to
  // the values of the one before. In {1, 2} the authentication was confirmed before secure print
  // was cancelled: the job is cancelled, yet the authentication values stay.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "auth " << c.auth << " secure " << c.secure);
    g_authAnswer = c.auth;
    g_secureAnswer = c.secure;
    DeletePerJob(u"JOBID");
    const DWORD job = NewJob(u"Prompted");
    Event7 e = RaiseEvent7(job, ticketXml);
    EXPECT_EQ(e.hr, S_OK);
    EXPECT_EQ(e.result, 1);
    EXPECT_TRUE(e.output) << "the event completes also for a cancelled job";
    EXPECT_EQ(Cancelled(job), c.cancelled);
    EXPECT_EQ(PerJob(u"JOBID").Text().size(), 26u);
    EXPECT_EQ(PerJob(u"UserAuthSet").Dword(), c.authSet);
    EXPECT_EQ(PerJob(u"UserSettingSet").Dword(), c.settingSet);
    const Value auth = PerJob(u"UserAuth"), middle = PerJob(u"UserAuth_MiddleServer"),
                setting = PerJob(u"UserSettingInfo");
    // The two authentication values come and go together, and the secure-print value follows its
    // own flag.
    EXPECT_EQ(auth.present, c.authSet == 1);
    EXPECT_EQ(middle.present, c.authSet == 1);
    EXPECT_EQ(setting.present, c.settingSet == 1);
    if (auth.present) {
      EXPECT_EQ(auth.data.size(), 903u);
      EXPECT_EQ(auth.type, (DWORD)REG_BINARY);
      ASSERT_EQ(middle.data.size(), 4472u);
      EXPECT_EQ(std::count(middle.data.begin(), middle.data.end(), 0), 4472) << "no middle-server data stored";
    }
    if (setting.present) {
      EXPECT_EQ(setting.data.size(), 940u);
    }
  }
}

// The element of the entry `name` in a ticket: from its start tag to its end; empty without one.
std::string Entry(const std::string& ticket, const std::string& name) {
  // A plain text search: finds the name, goes back to the '<' of its element, and ends at the
  // first end tag of the same element name. An entry that holds a nested element of that name
  // would be cut at the inner end tag. The 3 accounts for the characters "</" and ">".
  const size_t at = ticket.find(" name=\"zv:" + name + "\"");
  if (at == std::string::npos) return "";
  const size_t start = ticket.rfind('<', at);
  const std::string tag = ticket.substr(start + 1, ticket.find_first_of(" >", start) - start - 1);
  const size_t end = ticket.find("</" + tag + ">", at);
  return end == std::string::npos ? "" : ticket.substr(start, end + tag.size() + 3 - start);
}

// The printer's device options with the printer's own authentication selected.
void SelectPrinterAuthentication(HANDLE printer) {
  // Starts from the default options and changes one row. The stored number is the position of the
  // wanted choice in the row's value list, which is found by its key so that the test does not
  // depend on the order in the table.
  DevOption options = DefaultDevOption();
  const DeviceOptionTable* table = Plugin().deviceOptions;
  const LONG place = FindDeviceOptionRow(table, "DevUserAuthentication");
  ASSERT_GE(place, 0);
  LONG value = -1;
  // The list of choices ends at the entry with an empty key.
  for (LONG i = 0; table[place].values[i].head.key[0]; ++i)
    if (std::strcmp(table[place].values[i].head.key, "DevUserAuthentic_Dev") == 0) value = i;
  ASSERT_GE(value, 0);
  options.nDeviceOptionValue[place] = value;
  // Stored with the printer, so it lasts beyond the test unless deleted.
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"), REG_BINARY, reinterpret_cast<BYTE*>(&options),
                            sizeof options),
            (DWORD)ERROR_SUCCESS);
}

// Stand-in prompts: each answers as the case says and, when it confirms, leaves what a user
// would have entered in the job's block.
std::atomic<int> g_nameAnswer{0};
// Writes into the job's block only when it confirms. After any other answer the block is as it
// was, which lets the test show that the ticket's entry is not touched.
int StandInAuthentication(const PrintStartContext& c) {
  if (g_authAnswer == kPopupConfirmed) {
    c.block->bRecipientUser = 1;
    lstrcpynW(c.block->szRecipientUserName, u"Ann Example", 81);
  }
  return g_authAnswer;
}
int StandInSecurePrint(const PrintStartContext& c) {
  if (g_secureAnswer == kPopupConfirmed) {
    c.block->nOutputMethod = 3;
    lstrcpynW(c.block->szSecurePrintId, u"4711", 17);
  }
  return g_secureAnswer;
}
int StandInDocumentName(const PrintStartContext& c) {
  if (g_nameAnswer == kPopupConfirmed) lstrcpynW(c.block->szJobDocumentName, u"Renamed \u00C9t\u00E9", 260);
  return g_nameAnswer;
}

// The prompts' answers decide the generator's flags, and so which entries of the ticket are
// written again from what the prompts left: the authentication entries, the output method with
// the secure-print id and its enciphered password, the job's name (confirmed, or the job's own
// when not asked, never an earlier job's).
TEST_F(DocEventTest, TheTicketFollowsThePromptsAnswers) {
  SelectPrinterAuthentication(printer);
  PrintStartBindings().runAuthentication = StandInAuthentication;
  PrintStartBindings().promptUserSettingSecurity = StandInSecurePrint;
  PrintStartBindings().promptDocumentName = StandInDocumentName;
  std::vector<BYTE> asking = devMode;
  DocDMode* block = FindWholePrivateBlock(reinterpret_cast<DEVMODEW*>(asking.data()));
  ASSERT_TRUE(block);
  // The document-name prompt is asked for in the job's own DEVMODE. The checksum is renewed after
  // the change, since a block with a stale one is not accepted as valid.
  block->bPopupDocNameDlg = 1;
  UpdateDModeChecksum(block);
  const std::string given = ticketXml;
  // Confirms the starting point: the given ticket has authentication off and normal printing, so
  // the entries compared later can only have changed through the event.
  ASSERT_NE(Entry(given, "UserAuthentication").find("zv:UserAuthenticationOFF"), std::string::npos);
  ASSERT_NE(Entry(given, "OutputMethod").find("zv:NormalPrint"), std::string::npos);
  struct Case {
    int auth, secure, name;
    bool cancelled;
    const char* jobName;  // in JOBNAME and the ticket
  } cases[] = {
      {1, 0, 1, false, "Renamed \u00C9t\u00E9"},
      {0, 0, 0, false, "Own Name"},  // the name confirmed for the job before is not this job's
      {0, 1, 0, false, "Own Name"},
      {1, 1, 1, false, "Renamed \u00C9t\u00E9"},
      {0, 0, 2, true, "Own Name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "auth " << c.auth << " secure " << c.secure << " name " << c.name);
    g_authAnswer = c.auth;
    g_secureAnswer = c.secure;
    g_nameAnswer = c.name;
    // Opened with the changed DEVMODE; with the default one the name prompt would not be
    // requested.
    const DWORD job = NewJob(u"Own Name", &asking);
    Event7 e = RaiseEvent7(job, given);
    ASSERT_TRUE(e.output);
    EXPECT_EQ(Cancelled(job), c.cancelled);
    const std::string& out = e.bytes;
    EXPECT_EQ(XmllintProblems(out), "");
    EXPECT_EQ(PerJob(u"JOBNAME").Text(), c.jobName);
    EXPECT_NE(Entry(out, "JobName").find(std::string(">") + c.jobName + "<"), std::string::npos) << Entry(out, "JobName");

    const std::string auth = Entry(out, "UserAuthentication");
    const std::string user = Entry(out, "UserAuthenticationRecipientUserName");
    if (c.auth == kPopupConfirmed) {
      EXPECT_NE(auth.find("zv:RecipientUser\""), std::string::npos) << auth;
      EXPECT_NE(user.find(">Ann Example<"), std::string::npos) << user;
    } else {
      EXPECT_EQ(auth, Entry(given, "UserAuthentication")) << "not asked: the entry stays as it was";
      EXPECT_EQ(user, "");
    }
    const std::string method = Entry(out, "OutputMethod");
    if (c.secure == kPopupConfirmed) {
      EXPECT_NE(method.find("zv:SecurePrint\""), std::string::npos) << method;
      EXPECT_NE(Entry(out, "OutputMethodSecurePrintId").find(">4711<"), std::string::npos);
      const std::string password = Entry(out, "OutputMethodSecPassword");
      const size_t value = password.find("xsd:string\">");
      ASSERT_NE(value, std::string::npos) << password;
      // Skips the 12 characters of the searched text to get to the value, which runs to the next
      // '<'. The enciphered password is 32 hex digits, that is 16 bytes, for the four-character
      // id.
      const std::string hex = password.substr(value + 12, password.find('<', value) - value - 12);
      EXPECT_EQ(hex.size(), 32u) << hex;
      EXPECT_EQ(Hex(hex), hex);
    } else {
      EXPECT_EQ(method, Entry(given, "OutputMethod"));
      EXPECT_EQ(Entry(out, "OutputMethodSecurePrintId"), "");
    }
  }
  // The device options and the third answer are not reset by TearDown, so they are cleared here
  // for the tests that follow.
  DeletePrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"));
  g_nameAnswer = 0;
}

// A stand-in secure-print prompt that confirms secure print with a password the user typed, stored
// enciphered in the block as the driver's pages store it.
int SecurePrintWithPassword(const PrintStartContext& c) {
  c.block->nOutputMethod = 3;
  lstrcpynW(c.block->szSecurePrintId, u"4711", 17);
  // The buffer is cleared first, so the four letters are followed by zeros when it is enciphered
  // in place. The function gets the full buffer size because the enciphered form takes more room
  // than the text.
  std::memset(c.block->bySecPassword, 0, sizeof c.block->bySecPassword);
  std::memcpy(c.block->bySecPassword, "pass", 4);
  int n = EncryptUiText(c.printer, reinterpret_cast<char*>(c.block->bySecPassword), (int)sizeof c.block->bySecPassword);
  // The length of the enciphered bytes is stored beside them. A failed encipherment stores 0 and
  // is not reported as confirmed.
  c.block->nSecPasswordLen = (int16_t)(n > 0 ? n : 0);
  return n > 0 ? kPopupConfirmed : 0;
}

// Without the key file beside the generator, a secret the user gave is left out of the ticket and
// the job, which must not print without it, is cancelled; an empty secret left out loses nothing
// and the job goes on. The event hands the ticket back either way.
TEST_F(DocEventTest, ASecretThatCannotBeEncipheredCancelsTheJob) {
  const std::string keys = GeneratorFolder() + "/QXVKEYS.INI", kept = keys + ".kept";
  // The pages encipher as the shipped model says (feature_model.txt), as the generator reads.
  const UiEncryptionSettings before = GetUiEncryptionSettings();
  // A setting of the whole process, so the earlier one is kept and put back at the end of the
  // test.
  SetUiEncryptionSettings(UiEncryptionSettings{2, 1, 5200});
  struct Case {
    const char* what;
    bool securePrint;
    bool keyFile;
    bool cancelled;
  } cases[] = {
      {"a secure-print password, no key file", true, false, true},
      {"only empty secrets, no key file", false, false, false},
      {"a secure-print password with the key file", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrintStartBindings().promptUserSettingSecurity = c.securePrint ? SecurePrintWithPassword : nullptr;
    if (!c.keyFile) fs::rename(keys, kept);
    const DWORD job = NewJob(u"Secrets");
    Event7 e = RaiseEvent7(job, ticketXml);
    // Moved back straight after the event and before the first assertion, so that a failing check
    // does not leave the other tests without the key file.
    if (!c.keyFile) fs::rename(kept, keys);
    ASSERT_EQ(e.hr, S_OK);
    ASSERT_TRUE(e.output);
    EXPECT_EQ(XmllintProblems(e.bytes), "");
    EXPECT_EQ(Cancelled(job), c.cancelled);
    EXPECT_NE(Entry(e.bytes, "JobName").find(">Secrets<"), std::string::npos) << "the other entries are written";
    // The presence of this entry follows the key file alone, whether or not secure print was
    // chosen; only the loss of the typed password cancels the job.
    EXPECT_EQ(Entry(e.bytes, "AccountTrackDepartmentPassword") != "", c.keyFile);
    if (c.securePrint) {
      EXPECT_NE(Entry(e.bytes, "OutputMethodSecurePrintId").find(">4711<"), std::string::npos);
      EXPECT_EQ(Entry(e.bytes, "OutputMethodSecPassword") != "", c.keyFile);
    }
  }
  SetUiEncryptionSettings(before);
}

TEST_F(DocEventTest, ARewriteThatLeavesNoTicketKeepsTheTicketItGot) {
  const DWORD job = NewJob(u"Broken Rewrite");
  // Puts in a generator that replaces the ticket by a lone Feature element. The real one is
  // brought back right after the event, ahead of the assertions that may end the test.
  InstallGenerator("QXVTSTBR.so");
  const std::string ticket = Bom() + ticketXml;
  Event7 e = RaiseEvent7(job, ticket);
  InstallGenerator("QXVPSRND.so");
  ASSERT_EQ(e.hr, S_OK);
  ASSERT_TRUE(e.output);
  // Byte for byte the ticket that was passed in, byte order mark included, and not what the
  // generator left behind.
  EXPECT_EQ(e.bytes, ticket);
  EXPECT_EQ(e.count, ticket.size());
  EXPECT_EQ(PerJob(u"JOBID").Text().size(), 26u) << "the job identity was still written";
}

TEST_F(DocEventTest, TheJobStartWaitsForTheSameUsersOtherJobStart) {
  const DWORD job = NewJob(u"Serialised");
  DeletePerJob(u"JOBID");
  std::atomic<bool> done{false};
  Event7 e;
  // Plays the other job start by holding the lock itself. It is kept behind a pointer so that it
  // can be released at a chosen moment instead of at the end of the test.
  auto other = std::make_unique<DocEventJobLock>(printer);
  ASSERT_TRUE(other->Held());
  std::thread starter([&] {
    e = RaiseEvent7(job, ticketXml);
    done = true;
  });
  // Gives the event time to run into the lock. That neither the flag nor the identifier has
  // appeared afterwards shows that it is waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_FALSE(done);
  EXPECT_FALSE(PerJob(u"JOBID").present) << "no job identity while another job start holds the lock";
  other.reset();
  // The result is written by the other thread, so it is read only after the join.
  starter.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(e.hr, S_OK);
  EXPECT_TRUE(e.output);
  EXPECT_EQ(PerJob(u"JOBID").Text().size(), 26u);
}

TEST(DocEventLock, NamesOnePrinterAndUser) {
  WCHAR a[300], b[300], c[300];
  // A backslash in the name of a Windows kernel object separates off a namespace, so the one from
  // a server path must not get into the lock's name. The server must still count: its Office and a
  // local Office are two printers.
  DocEventLockName(u"\\\\server\\Office", u"ann", a, 300);
  DocEventLockName(u"Office", u"ann", b, 300);
  DocEventLockName(u"\\\\server\\Office", u"bob", c, 300);
  EXPECT_EQ(std::u16string(a).find(u'\\'), std::u16string::npos);
  EXPECT_NE(std::u16string(a), std::u16string(b));
  EXPECT_NE(std::u16string(a), std::u16string(c));
}

int RecordEscape(void* context, int escape, int, const void*, int, void*) {
  // Looks the job up at the very moment of the escape, since afterwards the cancellation would
  // hide in what order the two happened.
  auto* log = static_cast<EscapeLog*>(context);
  log->escapes.push_back(escape);
  DWORD needed = 0;
  GetJobW(log->printer, log->jobId, 2, nullptr, 0, &needed);
  std::vector<BYTE> b(needed ? needed : 1);
  bool alive = needed && GetJobW(log->printer, log->jobId, 2, b.data(), needed, &needed) &&
               !(reinterpret_cast<JOB_INFO_2W*>(b.data())->Status & JOB_STATUS_DELETING);
  log->jobAliveAtEscape.push_back(alive);
  return 1;
}

TEST_F(DocEventTest, GdiStartOfDocument) {
  HDC dc = CreateCompatibleDC(nullptr);
  EscapeLog log;
  log.printer = printer;
  QxvSetEscapeReceiver(dc, RecordEscape, &log);

  INT result = 0;
  // A call without a job id, and then one with id 0, must both fail with -1 before a real job is
  // tried.
  EXPECT_EQ(DispatchDocumentEvent(printer, dc, DOCUMENTEVENT_STARTDOCPOST, 0, nullptr, 0, nullptr, &result), E_FAIL);
  EXPECT_EQ(result, -1);
  DWORD zero = 0;
  EXPECT_EQ(DispatchDocumentEvent(printer, dc, DOCUMENTEVENT_STARTDOCPOST, 4, &zero, 0, nullptr, &result), E_FAIL);
  EXPECT_EQ(result, -1);

  // No prompt: the job identity and the per-job values, the job goes on.
  DWORD job = NewJob(u"GDI Job");
  DeletePerJob(u"JOBID");
  EXPECT_EQ(DispatchDocumentEvent(printer, dc, DOCUMENTEVENT_STARTDOCPOST, 4, &job, 0, nullptr, &result), S_OK);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(PerJob(u"JOBID").Text().size(), 26u);
  EXPECT_EQ(PerJob(u"UserAuthSet").Dword(), 0u);
  EXPECT_FALSE(Cancelled(job));
  EXPECT_TRUE(log.escapes.empty());

  // A cancelled authentication: escape 0x40002 reaches the job's DC before the job is cancelled.
  PrintStartBindings().runAuthentication = FakeAuthentication;
  g_authAnswer = 2;
  job = NewJob(u"GDI Cancelled");
  log.jobId = job;
  EXPECT_EQ(DispatchDocumentEvent(printer, dc, DOCUMENTEVENT_STARTDOCPOST, 4, &job, 0, nullptr, &result), S_OK);
  EXPECT_EQ(result, 1);
  ASSERT_EQ(log.escapes, std::vector<int>{0x40002});
  EXPECT_TRUE(log.jobAliveAtEscape[0]);
  EXPECT_TRUE(Cancelled(job));
  EXPECT_EQ(PerJob(u"UserAuthSet").Dword(), 0u);
  DeleteDC(dc);
}

TEST_F(DocEventTest, GdiCreateDcAsksForTheEventsOnlyOnWindows2000) {
  std::vector<BYTE> dm = devMode;
  std::u16string driver = u"QXV", device = kPrinter;
  DOCEVENT_CREATEDCPRE pre{driver.data(), device.data(), reinterpret_cast<DEVMODEW*>(dm.data()), FALSE};
  INT result = 0;
  // Without the input structure the event succeeds with result 1, here and on the newer system
  // below.
  EXPECT_EQ(DispatchDocumentEvent(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, 0, nullptr, &result), S_OK);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(DispatchDocumentEvent(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, 0, nullptr, &result),
            S_OK);
  EXPECT_EQ(result, 1) << "not Windows 2000";

  OSVERSIONINFOEXW w2k{};
  w2k.dwOSVersionInfoSize = sizeof w2k;
  w2k.dwMajorVersion = 5;
  w2k.dwMinorVersion = 0;
  w2k.dwBuildNumber = 2195;
  w2k.dwPlatformId = VER_PLATFORM_WIN32_NT;
  w2k.wProductType = VER_NT_WORKSTATION;
  QxvSetOsVersion(&w2k);
  EXPECT_EQ(DispatchDocumentEvent(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, 0, nullptr, &result),
            E_NOTIMPL);
  EXPECT_EQ(result, 0) << "no overlay, authentication, secure print or encryption";
  // One reason is enough to ask for the events: with secure print needed, the same call turns from
  // E_NOTIMPL with 0 into S_OK with 1.
  PrintStartBindings().isUserSettingSecurityNeeded = [](const PrintStartContext&) -> BOOL { return TRUE; };
  EXPECT_EQ(DispatchDocumentEvent(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, 0, nullptr, &result),
            S_OK);
  EXPECT_EQ(result, 1);
  // A DEVMODE whose block is cut short is not read.
  std::vector<BYTE> cut(dm.begin(), dm.begin() + (long)(sizeof(DEVMODEW) + 16 + 5000));
  // The stated size agrees with the shortened buffer, so what is wrong is only that 5000 bytes
  // cannot hold the 11312-byte block.
  reinterpret_cast<DEVMODEW*>(cut.data())->dmDriverExtra = 16 + 5000;
  pre.pdm = reinterpret_cast<DEVMODEW*>(cut.data());
  EXPECT_EQ(DispatchDocumentEvent(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, 0, nullptr, &result),
            S_OK);
  EXPECT_EQ(result, 1);
  // The system version is global and not restored by TearDown, so later tests would otherwise run
  // as Windows 2000.
  QxvSetOsVersion(nullptr);
}

TEST_F(DocEventTest, QxvticketShowsTheJobStart) {
  const std::string in = QxvRootDir() + "/in.xml", out = QxvRootDir() + "/out.xml";
  // The stream is a temporary, so the file is written and closed before the tool starts.
  std::ofstream(in, std::ios::binary) << Bom() << ticketXml;
  ToolRun r = RunTool("qxvticket", "docevent --printer 'Event Printer' --ticket '" + in + "' --new-job 'From Tool' -o '" +
                                       out + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("\nevents 7 12 1 13 2 5 8 11 3 4 9 10 6\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nresult 1 S_OK\n"), std::string::npos) << r.out;
  // Neither user authentication nor account track in force: the authentication prompt answers 1
  // without a dialog, so the user values (empty) go to the generator.
  EXPECT_NE(r.out.find("\nflags 0x33\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nUserAuthSet 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nUserAuth_MiddleServer 4472 bytes\n"), std::string::npos) << r.out;
  const size_t at = r.out.find("\nJOBID ");
  ASSERT_NE(at, std::string::npos) << r.out;
  // The searched text is 7 characters long with its line break, so the identifier starts at at +
  // 7. The search for the end of the line begins at at + 1 to step over the break that was
  // matched.
  const std::string id = r.out.substr(at + 7, r.out.find('\n', at + 1) - at - 7);
  EXPECT_EQ(id.size(), 26u);
  EXPECT_EQ(Hex(id), id);
  std::ifstream written(out, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  ASSERT_EQ(text.substr(0, 3), Bom());
  EXPECT_EQ(XmllintProblems(text.substr(3)), "");
  EXPECT_NE(text.find(">From Tool<"), std::string::npos);
  EXPECT_NE(text.find(id), std::string::npos);
  // The account entry, which the conversion wrote and every event writes again, is in it once.
  const std::string account = "\"zv:AccountTrackDepartmentPassword\"";
  ASSERT_NE(ticketXml.find(account), std::string::npos);
  // Counts the entry in the finished text, because writing it again must replace the first one and
  // not add a second.
  size_t count = 0;
  for (size_t at = text.find(account); at != std::string::npos; at = text.find(account, at + 1)) ++count;
  EXPECT_EQ(count, 1u);

  ToolRun gdi = RunTool("qxvticket", "docevent --printer 'Event Printer' --ticket '" + in +
                                         "' --new-job 'GDI Tool' --gdi -o '" + out + "'");
  ASSERT_EQ(gdi.code, 0) << gdi.out;
  EXPECT_NE(gdi.out.find("\nevents 1 13 6 3\n"), std::string::npos) << gdi.out;
  EXPECT_NE(gdi.out.find("\nresult 1 S_OK\n"), std::string::npos) << gdi.out;
  EXPECT_NE(gdi.out.find("\nJOBID "), std::string::npos) << gdi.out;
  // With neither a new job nor an existing one named, the tool ends with code 1.
  EXPECT_EQ(RunTool("qxvticket", "docevent --printer 'Event Printer' --ticket '" + in + "' -o x").code, 1);
}

}  // namespace
