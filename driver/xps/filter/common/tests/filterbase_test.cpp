/*
 * Loads a pass-through filter library at run time, checks its two exported entries and then drives
 * one filter object through a whole job. A harness wires the filter to fake pipeline parts that
 * write into one shared log, and the tests compare that log with what the job should have sent,
 * closed and reported. InitializeFilter has to succeed before StartOperation, which runs the part
 * loop on the calling thread, so the log can be read as soon as the run returns. The last test
 * adds a queued spooler job and a pretended system version to see when a failure deletes the job.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "comref.h"
#include "comunknown.h"
#include "filterclassids.h"
#include "filterpipeline.h"
#include "objbase.h"
#include "fakepipeline.h"
#include "qxvroot.h"
#include "qxvstore.h"
#include "windows.h"
#include "winsecurity.h"
#include "winspool.h"
#include "winversion.h"
#include "wstr.h"
#include "qxvtestroot.h"

namespace {

// --- the library entry --------------------------------------------------------------------------

QXV_DEFINE_GUID(CLSID_PassThroughTest, 0x6943F470, 0x15D2, 0x42FA, 0x97, 0x87, 0xFD, 0xB4, 0x08, 0x39, 0x47, 0x31);

// The build's output folder: QXV_BIN_DIR, else the folder of this program (which lies there), so
// the test finds its library from any working folder.
std::string BinFolder() {
  if (const char* bin = std::getenv("QXV_BIN_DIR")) return bin;
  std::error_code ec;
  // The form with an error code does not throw, so an unreadable link falls back to the current
  // folder instead of ending the test program.
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

// The library stays loaded until the process ends, because nothing closes the handle. Filter code
// therefore stays mapped in whatever order a test lets go of its objects.
struct Library {
  using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
  using CanUnload = HRESULT (*)();
  void* handle = nullptr;
  GetClassObject get = nullptr;
  CanUnload canUnload = nullptr;
  std::string error;  // why the library or its entries are missing
  explicit Library(const char* name) {
    std::string path = BinFolder() + "/" + name;
    // Resolving all functions at load time turns a missing symbol into a load error with a message
    // here, not a crash in the middle of a test.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      // dlerror clears its message when it is read, so it is called once and kept. It may also be
      // null, which must not reach the string concatenation.
      const char* why = dlerror();
      error = path + ": " + (why ? why : "cannot be loaded");
      return;
    }
    get = reinterpret_cast<GetClassObject>(dlsym(handle, "DllGetClassObject"));
    canUnload = reinterpret_cast<CanUnload>(dlsym(handle, "DllCanUnloadNow"));
    if (!get || !canUnload) error = path + ": the filter entries are not exported";
  }
};

TEST(FilterEntry, HandsOutTheOneFilterObjectByClassId) {
  Library lib("QXVTSTPT.so");
  ASSERT_TRUE(lib.get && lib.canUnload) << lib.error;
  // Starts as a non-null value, so the null checks below prove that the entry cleared it.
  void* out = reinterpret_cast<void*>(1);
  // The ids in the table belong to other filter libraries. This one must refuse them, as each
  // library answers for its own class only.
  for (const auto& row : kFilterClasses) EXPECT_EQ(lib.get(*row.clsid, IID_IUnknown, &out), CLASS_E_CLASSNOTAVAILABLE) << row.library;
  EXPECT_EQ(lib.get(CLSID_PassThroughTest, IID_IUnknown, nullptr), E_POINTER);

  // No class factory, and an interface the filter does not answer leaves no object behind.
  for (const IID* iid : {&IID_IClassFactory, &IID_IXpsDocumentProvider}) {
    EXPECT_EQ(lib.get(CLSID_PassThroughTest, *iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // S_OK means no object is alive, so the object made for the refused request was destroyed
    // again.
    EXPECT_EQ(lib.canUnload(), S_OK);
  }

  for (const IID* iid : {&IID_IUnknown, &IID_IPrintPipelineFilter}) {
    IUnknown* filter = nullptr;
    ASSERT_EQ(lib.get(CLSID_PassThroughTest, *iid, reinterpret_cast<void**>(&filter)), S_OK);
    ASSERT_NE(filter, nullptr);
    // A live object keeps the library from being unloaded. The same question after the last
    // Release must give S_OK.
    EXPECT_EQ(lib.canUnload(), S_FALSE);
    EXPECT_EQ(filter->QueryInterface(IID_IPrintPipelineFilter, nullptr), E_POINTER);
    EXPECT_EQ(filter->AddRef(), 2u) << "handed out with one reference; a failed QueryInterface added none";
    EXPECT_EQ(filter->Release(), 1u);
    EXPECT_EQ(filter->Release(), 0u);
    EXPECT_EQ(lib.canUnload(), S_OK);
  }
}

// --- the part loop, driven through fakes of the pipeline --------------------------------------

// One filter object of the pass-through test library wired to fakes.
struct Harness {
  Library lib{"QXVTSTPT.so"};
  // Declared before the filter and so destroyed after it. The fakes hold plain pointers to the log
  // and may still be called while the filter is being released.
  Log log;
  ComRef<IPrintPipelineFilter> filter;
  // The plain pointers give tests access to the fakes' settings, while the references declared
  // below own the objects. Passing false takes over the first reference instead of adding one, and
  // the pointers must be declared first because members are initialised in order.
  FakeProvider* provider = new FakeProvider();
  FakeBag* bag = new FakeBag();
  ComRef<IXpsDocumentProvider> providerRef{provider, false};
  ComRef<IPrintPipelinePropertyBag> bagRef{bag, false};
  ComRef<IInterFilterCommunicator> comm;
  ComRef<IPrintPipelineManagerControl> manager;

  Harness() {
    provider->log = &log;
    auto* consumer = new FakeConsumer();
    consumer->log = &log;
    auto* c = new FakeCommunicator();
    // The communicator shares the provider with the harness, but it is the only owner of the
    // consumer.
    c->reader = providerRef;
    c->writer = ComRef<IXpsDocumentConsumer>(consumer, false);
    comm = ComRef<IInterFilterCommunicator>(c, false);
    auto* m = new FakeManager();
    m->log = &log;
    manager = ComRef<IPrintPipelineManagerControl>(m, false);
    // Without its library the harness has no filter, and each test fails on that, not on a
    // call through a null entry.
    if (lib.get) lib.get(CLSID_PassThroughTest, IID_IPrintPipelineFilter, filter.OutVoid());
    // Five parts with the resource between two pages, so a filter that sorts or drops by kind
    // shows up in the log. Index 2, used by the failure tests, is the first page.
    provider->parts = {ComRef<IUnknown>(static_cast<IFixedDocumentSequence*>(new FakeSequence()), false),
                       ComRef<IUnknown>(static_cast<IFixedDocument*>(new FakeDocument()), false),
                       ComRef<IUnknown>(static_cast<IFixedPage*>(new FakePage()), false),
                       ComRef<IUnknown>(static_cast<IPartColorProfile*>(new FakeResource()), false),
                       ComRef<IUnknown>(static_cast<IFixedPage*>(new FakePage()), false)};
  }
  // A failed InitializeFilter is returned as it is and the filter is not started, so a test sees
  // the first failure whichever call it came from.
  HRESULT Run() {
    if (!filter) return E_UNEXPECTED;
    HRESULT hr = filter->InitializeFilter(comm.Get(), bagRef.Get(), manager.Get());
    if (FAILED(hr)) return hr;
    return filter->StartOperation();
  }
};

TEST(PartLoop, PassesEveryPartOnInOrderAndReportsOnce) {
  Harness h;
  ASSERT_TRUE(h.filter) << h.lib.error;
  EXPECT_EQ(h.Run(), S_OK);
  EXPECT_EQ(h.log.sent, (std::vector<std::string>{"sequence", "document", "page", "unknown", "page"}));
  EXPECT_EQ(h.log.closed, 1);
  EXPECT_EQ(h.log.finished, 1);
  EXPECT_TRUE(h.log.shutdowns.empty());
  h.filter->ShutdownOperation();
  // Drops the harness's reference while the log still exists, so a report made by the destructor
  // would be counted by the next check.
  h.filter.Reset();
  EXPECT_EQ(h.log.finished, 1) << "neither a late shutdown nor the destructor reports a second time";
}

TEST(PartLoop, ShutdownFromAnotherThreadStopsBeforeTheNextPart) {
  Harness h;
  ASSERT_TRUE(h.filter) << h.lib.error;
  IPrintPipelineFilter* f = h.filter.Get();
  // Joining inside the read makes the outcome certain: the shutdown is complete before part 2 is
  // handed over, so that part is read but not sent. It would also hang a filter that held a lock
  // during the read which ShutdownOperation needs.
  h.provider->onRead = [&](size_t at) {
    if (at == 2) std::thread([f] { f->ShutdownOperation(); }).join();
  };
  // A requested stop is a normal end: success, the writer closed, and no shutdown asked of the
  // manager.
  EXPECT_EQ(h.Run(), S_OK);
  EXPECT_EQ(h.log.sent, (std::vector<std::string>{"sequence", "document"}));
  EXPECT_EQ(h.log.closed, 1);
  EXPECT_EQ(h.log.finished, 1);
  EXPECT_TRUE(h.log.shutdowns.empty());
}

TEST(PartLoop, FailuresFollowTheErrorPolicy) {
  struct Case {
    const char* label;
    HRESULT readFailure;
    HRESULT expected;
    std::vector<HRESULT> shutdowns;
    bool drained;
  } cases[] = {
      {"cancelled print", XPS_E_PRINT_CANCELLED, XPS_E_PRINT_CANCELLED, {XPS_E_PRINT_CANCELLED}, true},
      {"other failure", E_FAIL, E_FAIL, {E_FAIL}, false},
  };
  for (const auto& c : cases) {
    Harness h;
    ASSERT_TRUE(h.filter) << h.lib.error;
    // The sequence and the document go through, then the read of the first page fails.
    h.provider->failAt = 2;
    h.provider->failHr = c.readFailure;
    EXPECT_EQ(h.Run(), c.expected) << c.label;
    EXPECT_EQ(h.log.shutdowns, c.shutdowns) << c.label;
    // The failed read leaves the index at 3. Draining after a cancel reads parts 3 and 4 and ends
    // at 5, the number of parts; after another failure the index stays at 3.
    EXPECT_EQ(h.provider->at >= h.provider->parts.size(), c.drained) << c.label << ": the rest of the parts is read and dropped only on cancel";
    EXPECT_EQ(h.log.closed, 1) << c.label;
    EXPECT_EQ(h.log.finished, 1) << c.label;
  }
}

TEST(PartLoop, MissingPerUserTicketOrPrinterNameStopsBeforeTheFirstPart) {
  // The job ends: the pipeline is asked to shut down with the failure and the writer is closed,
  // so the next filter does not wait for parts that never come.
  for (int variant = 0; variant < 2; ++variant) {
    Harness h;
    ASSERT_TRUE(h.filter) << h.lib.error;
    // The two variants fail differently: the ticket is absent from the bag, while the printer name
    // is present but empty.
    if (variant == 0) h.bag->withTicket = false;
    else h.bag->printer.clear();
    const HRESULT hr = h.Run();
    EXPECT_TRUE(FAILED(hr)) << variant;
    EXPECT_EQ(h.log.reads, 0) << variant;
    // The manager must hear the same code that the caller gets, and hear it once.
    EXPECT_EQ(h.log.shutdowns, std::vector<HRESULT>{hr}) << variant;
    EXPECT_EQ(h.log.closed, 1) << variant;
    EXPECT_EQ(h.log.finished, 1) << variant;
  }
}

TEST(PartLoop, InitializeFilterWithANullArgumentKeepsNothing) {
  Harness h;
  ASSERT_TRUE(h.filter) << h.lib.error;
  // The manager passed here is valid, yet it hears nothing, because a refused call stores none of
  // its arguments.
  EXPECT_EQ(h.filter->InitializeFilter(nullptr, h.bagRef.Get(), h.manager.Get()), E_POINTER);
  EXPECT_TRUE(h.log.shutdowns.empty()) << "no manager control was known yet";
  ASSERT_EQ(h.filter->InitializeFilter(h.comm.Get(), h.bagRef.Get(), h.manager.Get()), S_OK);
  EXPECT_EQ(h.filter->InitializeFilter(h.comm.Get(), nullptr, h.manager.Get()), E_POINTER);
  EXPECT_EQ(h.log.shutdowns, (std::vector<HRESULT>{E_POINTER})) << "the known manager control hears of it";
}

// --- deleting the job after a failure -----------------------------------------------------------

// A printer on a file port in this test's system root, with one queued (paused) job.
struct QueuedJob {
  HANDLE printer = nullptr;
  DWORD id = 0;
  QueuedJob() {
    // The printer is installed once per process and shared by later objects. The flag is set
    // before the work, so a failed installation is not tried again for each job.
    static bool installed = false;
    if (!installed) {
      installed = true;
      // Start from an empty system root, whatever an earlier run left.
      QxvStoreClose();
      EmptyTestRoot();
      std::string drv = QxvRootDir() + "/driver-src";
      std::filesystem::create_directories(drv);
      std::ofstream(drv + "/QXVPSUIP.DLL") << "driver";
      std::u16string name = u"Filter Test Driver", env = u"Windows x64", path = Utf8ToUtf16(drv + "/QXVPSUIP.DLL");
      // One dummy file stands for the driver, its data file and its configuration file.
      DRIVER_INFO_3W di{3, name.data(), env.data(), path.data(), path.data(), path.data(), nullptr, nullptr, nullptr, nullptr};
      EXPECT_TRUE(AddPrinterDriverW(nullptr, 3, (LPBYTE)&di)) << GetLastError();
      EXPECT_TRUE(QxvAddPortW(u"FilterTestPort", QXV_MONITOR_LOCAL, Utf8ToUtf16(QxvRootDir() + "/out.prn").c_str(), nullptr));
      std::u16string p = u"Filter Test Printer", port = u"FilterTestPort";
      PRINTER_INFO_2W pi{};
      pi.pPrinterName = p.data();
      pi.pPortName = port.data();
      pi.pDriverName = name.data();
      HANDLE h = AddPrinterW(nullptr, 2, (LPBYTE)&pi);
      EXPECT_NE(h, nullptr) << GetLastError();
      if (h) ClosePrinter(h);
    }
    std::u16string p = u"Filter Test Printer";
    EXPECT_TRUE(OpenPrinterW(p.data(), &printer, nullptr)) << GetLastError();
    std::u16string doc = u"Filtered", type = u"RAW";
    DOC_INFO_1W info{doc.data(), nullptr, type.data()};
    id = StartDocPrinterW(printer, 1, (LPBYTE)&info);
    EXPECT_NE(id, 0u);
    // Paused before any data is written, so the job is not printed and removed from the queue
    // before the test looks for it.
    EXPECT_TRUE(SetJobW(printer, id, 0, nullptr, JOB_CONTROL_PAUSE));
    DWORD written;
    EXPECT_TRUE(WritePrinter(printer, (LPVOID) "job", 3, &written));
    EXPECT_TRUE(EndDocPrinter(printer));
  }
  // Also runs when the filter has already deleted the job, so the result of the delete is not
  // checked.
  ~QueuedJob() {
    SetJobW(printer, id, 0, nullptr, JOB_CONTROL_DELETE);
    ClosePrinter(printer);
  }
  // Asks for the job with no buffer. A job that exists fails for lack of space, while a deleted
  // one fails with another error, so the error code tells the two apart without reading any data.
  bool InStore() const {
    DWORD need = 0;
    GetJobW(printer, id, 1, nullptr, 0, &need);
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
  }
};

// Sets the reported system version for one scope.
struct OsVersion {
  OsVersion(DWORD major, const char16_t* servicePack) {
    OSVERSIONINFOEXW v{};
    v.dwOSVersionInfoSize = sizeof v;
    v.dwMajorVersion = major;
    v.dwMinorVersion = 1;
    v.dwBuildNumber = 7600;
    v.dwPlatformId = VER_PLATFORM_WIN32_NT;
    v.wProductType = VER_NT_WORKSTATION;
    StringCchCopyW(v.szCSDVersion, 128, servicePack);
    // The override reaches beyond this object, so it must be in place while the filter runs and be
    // taken back before the next case. The destructor does that with null.
    QxvSetOsVersion(&v);
  }
  ~OsVersion() { QxvSetOsVersion(nullptr); }
};

TEST(PartLoop, AFailureDeletesTheJobWhereTheSystemDoesSo) {
  HANDLE self = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_IMPERSONATE, &self));
  // A made-up value that no call handed out, so using it as the user's identity has to fail.
  HANDLE bogusToken = reinterpret_cast<HANDLE>(0x7777);
  struct Case {
    const char* label;
    DWORD major;
    const char16_t* servicePack;
    bool withToken;
    HANDLE token;
    HRESULT expected;
    bool deleted;
  } cases[] = {
      {"6.x without a service pack", 6, u"", true, self, S_FALSE, true},
      {"10 without a service pack", 10, u"", true, self, S_FALSE, true},
      {"6.x with a service pack", 6, u"Service Pack 1", true, self, E_FAIL, false},
      {"5.x", 5, u"", true, self, E_FAIL, false},
      // Without the user's identity nothing is deleted, and the failure is still reported.
      {"token not usable", 6, u"", true, bogusToken, E_FAIL, false},
      {"no printer handle", 6, u"", false, self, E_FAIL, false},
  };
  for (const auto& c : cases) {
    QueuedJob job;
    ASSERT_TRUE(job.InStore()) << c.label;
    // Set before the harness is built, so the filter sees this version whether it asks at creation
    // or during the run.
    OsVersion version(c.major, c.servicePack);
    Harness h;
    ASSERT_TRUE(h.filter) << h.lib.error;
    h.bag->userToken = c.token;
    h.bag->jobId = job.id;
    // The job id is in the bag in each case. The row without a printer handle therefore shows that
    // the id alone is not enough to delete.
    if (c.withToken) h.bag->printerHandle = job.printer;
    h.provider->failAt = 2;
    h.provider->failHr = E_FAIL;
    // S_FALSE tells the caller that the failure was settled by deleting the job. Otherwise the
    // read's own E_FAIL comes back.
    EXPECT_EQ(h.Run(), c.expected) << c.label;
    EXPECT_EQ(!job.InStore(), c.deleted) << c.label;
    // Deleting the job takes the place of the shutdown request: a case has one or the other, not
    // both.
    EXPECT_EQ(h.log.shutdowns, c.deleted ? std::vector<HRESULT>{} : std::vector<HRESULT>{E_FAIL}) << c.label;
    EXPECT_EQ(h.log.closed, 1) << c.label;
    EXPECT_EQ(h.log.finished, 1) << c.label;
  }
  QxvCloseToken(self);
}

}  // namespace
