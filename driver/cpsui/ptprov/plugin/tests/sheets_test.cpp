// The plug-in's property sheets and common-UI item: the pages and their order as the sheet shows
// them (through qxvui, as an application opens the sheets), the sheet's libraries missing, the
// titles of the data file, the common-UI item and the core items it hides, and the callbacks'
// writes on apply, read back with qxvadmin and Python.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commonuiprop.h"
#include "propsheets.h"
#include "qxvroot.h"
#include "qxvstore.h"
#include "qxvui.h"
#include "qxvtesttool.h"
#include "qxvuiprinter.h"
#include "sheetprinterdata.h"
#include "pluginmodule.h"
#include "winspool.h"
#include "wstr.h"
#include "qxvtestroot.h"
#include "qxvmodelvariant.h"

namespace {

namespace fs = std::filesystem;

std::string Bin() {
  const char* b = getenv("QXV_BIN_DIR");
  return b ? b : ".";
}

std::string CompileModel(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& edits) {
  return CompileShippedModel(folder, edits);
}

std::string DriverFolder(const std::string& printer);

// A printer whose driver folder holds QXVPSUIP with the given companions and data file.
void AddPrinter(const std::string& printer, const std::vector<std::string>& companions, const std::string& qdt) {
  UiPrinterFiles files;
  files.companions = companions;
  files.dataFile = qdt;
  files.driver = printer + " Driver";
  files.folder = DriverFolder(printer);
  InstallUiPrinter(printer, files);
}

struct SetResultLog {
  int calls = 0;
  LPARAM last = -1;
};
SetResultLog g_log;
LONG_PTR CALLBACK RecordingSheetFunction(HANDLE, UINT function, LPARAM, LPARAM b) {
  if (function == CPSFUNC_SET_RESULT) {
    ++g_log.calls;
    g_log.last = b;
  }
  return 1;
}

const std::vector<std::string> kCompanions = {"QXVUIPRC.so", "QXVLIBWS.so", "QXVUIRES.so"};

// ---- the common-UI item and the callbacks, called as the core calls them ----

struct CoreItems {
  std::vector<OPTITEM> items;
  CoreItems() {
    // One item per setting of the core, and three named by resource id.
    for (BYTE id = 1; id <= 17; ++id) {
      OPTITEM i{};
      i.cbSize = sizeof i;
      i.DMPubID = id;
      items.push_back(i);
    }
    for (ULONG_PTR name : {459, 464, 471, 470}) {
      OPTITEM i{};
      i.cbSize = sizeof i;
      i.pName = reinterpret_cast<LPCWSTR>(name);
      items.push_back(i);
    }
  }
};

TEST(CommonUi, CountQuestionHiddenCoreItemsAndApply) {
  auto session = std::make_unique<SheetSession>();
  auto dm = std::make_unique<DocDMode>(DefaultDocDMode());
  CoreItems core;
  HANDLE heap = HeapCreate(0, 0, 0);
  OEMCUIPPARAM p{};
  p.cbSize = sizeof p;
  p.hOEMHeap = heap;
  p.pOEMDM = dm.get();
  p.pDrvOptItems = core.items.data();
  p.cDrvOptItems = (DWORD)core.items.size();
  for (DWORD mode : {OEMCUIP_DOCPROP, OEMCUIP_PRNPROP}) {
    p.cOEMOptItems = 0;
    EXPECT_EQ(RunCommonUIProp(session.get(), nullptr, mode, &p), S_OK);
    EXPECT_EQ(p.cOEMOptItems, 1u) << "one item for either sheet";
  }
  EXPECT_EQ(RunCommonUIProp(session.get(), nullptr, 3, &p), E_FAIL);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

  OPTITEM mine{};
  p.pOEMOptItems = &mine;
  p.cOEMOptItems = 1;
  dm->bPassthruOff = 0;
  ASSERT_EQ(RunCommonUIProp(session.get(), nullptr, OEMCUIP_DOCPROP, &p), S_OK);
  EXPECT_EQ(mine.Flags, (DWORD)(OPTIF_HIDE | OPTIF_CALLBACK));
  EXPECT_EQ(mine.Level, 1);
  EXPECT_EQ(mine.Sel, 1) << "pass-through on";
  ASSERT_TRUE(mine.pOptType && mine.pOptType->Count == 2 && mine.pName);
  EXPECT_EQ(std::u16string(mine.pName), u"Application Settings Passthrough");
  EXPECT_EQ(std::u16string(mine.pOptType->pOptParam[0].pData), u"Off");
  EXPECT_EQ(std::u16string(mine.pOptType->pOptParam[1].pData), u"On");
  EXPECT_EQ(p.OEMCUIPCallback, &OEMDocUICallBack);
  // Hidden: settings 1 to 12, 15, 16, 17 and the names 459, 464, 471; dither type, output bin
  // and another name stay.
  for (const OPTITEM& i : core.items) {
    const ULONG_PTR name = reinterpret_cast<ULONG_PTR>(i.pName);
    const bool hidden = (i.DMPubID >= 1 && i.DMPubID <= 12) || i.DMPubID == 15 || i.DMPubID == 16 ||
                        i.DMPubID == 17 || name == 459 || name == 464 || name == 471;
    EXPECT_EQ((i.Flags & OPTIF_HIDE) != 0, hidden) << "setting " << (int)i.DMPubID << " name " << name;
  }

  // Apply: the item's choice 0 turns pass-through off, the block gets a valid checksum, and the
  // common UI hears the plug-in's OK.
  session->doc.hComPropSheet = reinterpret_cast<HANDLE>(1);
  session->doc.pfnComPropSheet = RecordingSheetFunction;
  mine.Sel = 0;
  dm->nCopies = 7;  // as a page would have changed it
  g_log = {};
  CPSUICBPARAM cb{};
  cb.cbSize = sizeof cb;
  cb.Reason = CPSUICB_REASON_APPLYNOW;
  EXPECT_FALSE(VerifyDModeChecksum(dm.get()));
  EXPECT_EQ(OEMDocUICallBack(&cb, &p), CPSUICB_ACTION_NONE);
  EXPECT_EQ(dm->bPassthruOff, 1);
  EXPECT_TRUE(VerifyDModeChecksum(dm.get()));
  EXPECT_EQ(g_log.calls, 1);
  EXPECT_EQ(g_log.last, CPSUI_OK);
  cb.Reason = CPSUICB_REASON_SETACTIVE;
  EXPECT_EQ(OEMDocUICallBack(&cb, &p), CPSUICB_ACTION_OPTIF_CHANGED);
  HeapDestroy(heap);
}

TEST(CommonUi, DeviceStateBlockFromTheDevicesAnswer) {
  auto dev = std::make_unique<DevOption>();
  std::memset(dev.get(), 0, sizeof(DevOption));
  BYTE* raw = reinterpret_cast<BYTE*>(dev.get());
  raw[0] = 0x5A;
  raw[5639] = 0xA5;  // last byte of the tray records
  const int32_t count = 3, ids[3] = {11, 22, 33};
  std::memcpy(raw + 5852, &count, 4);
  std::memcpy(raw + 5856, ids, sizeof ids);
  BYTE block[kSheetDeviceTrayBytes];
  std::memset(block, 0xEE, sizeof block);
  FillDeviceStateBlock(block, *dev);
  int32_t v[5];
  std::memcpy(v, block, sizeof v);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 3);
  EXPECT_EQ(v[2], 11);
  EXPECT_EQ(v[4], 33);
  EXPECT_EQ(block[264], 0x5A);
  EXPECT_EQ(block[5903], 0xA5);
  // A count beyond the block's 64 ids is held to 64.
  const int32_t many = 1000;
  std::memcpy(raw + 5852, &many, 4);
  FillDeviceStateBlock(block, *dev);
  std::memcpy(v, block, sizeof v);
  EXPECT_EQ(v[1], 64);
}

// ---- the sheets as an application opens them ----

class Sheets : public testing::Test {
 public:
  void SetUp() override { UseDriverFiles(kCompanions, ""); }

 protected:
  static void SetUpTestSuite() {
    QxvStoreClose();
    EmptyTestRoot();
    // My Tab alone, and no My Tab with two titles changed; the shipped model shows it with the
    // other pages.
    const std::string only = CompileModel("only", {{"MyTab_Open", "MyTab_Open \"only\""}});
    // Ordinary users without My Tab (administrators and connections keep the shipped "on").
    const std::string noUserTab = CompileModel("nousertab", {{"MyTab_Open_User", "MyTab_Open_User \"off\""}});
    // Printer connections without My Tab, or with My Tab alone (the other classes keep "on").
    const std::string noClientTab =
        CompileModel("noclienttab", {{"MyTab_Open_Client", "MyTab_Open_Client \"off\""}});
    const std::string clientOnly = CompileModel("clientonly", {{"MyTab_Open_Client", "MyTab_Open_Client \"only\""}});
    const std::string noTitles =
        CompileModel("notitles", {{"MyTab_Open", "MyTab_Open \"off\""},
                                  {"Prop_Basic", ""},
                                  {"Prop_Layout", "Prop_Layout \"Layout Of The File\""}});
    AddPrinter("Sheet Printer", kCompanions, "");
    AddPrinter("Device Printer", {"QXVTSTDV.so=QXVUIPRC.so", "QXVLIBWS.so", "QXVUIRES.so"}, "");
    qdts_ = {{"only", only},
             {"notitles", noTitles},
             {"nousertab", noUserTab},
             {"noclienttab", noClientTab},
             {"clientonly", clientOnly}};
  }

  static std::map<std::string, std::string> qdts_;

  // Printers share the spooler's driver folder: a scenario puts its own files there.
  static void UseDriverFiles(const std::vector<std::string>& companions, const std::string& qdt) {
    const std::string store = QxvRootDir() + "/C/Windows/System32/spool/drivers/x64/3";
    ASSERT_TRUE(fs::exists(store + "/QXVPSUIP.so"));
    for (const char* f : {"QXVUIPRC.so", "QXVLIBWS.so", "QXVUIRES.so"}) fs::remove(store + "/" + f);
    for (const std::string& f : companions) {
      const size_t eq = f.find('=');
      const std::string from = f.substr(0, eq), to = eq == std::string::npos ? f : f.substr(eq + 1);
      fs::copy_file(Bin() + "/" + from, store + "/" + to, fs::copy_options::overwrite_existing);
    }
    fs::copy_file(qdt.empty() ? Bin() + "/QXVDDPRC.QDT" : qdts_[qdt], store + "/QXVDDPRC.QDT",
                  fs::copy_options::overwrite_existing);
  }

  static ToolRun Sheet(const std::string& printer, const std::string& script, const std::string& extra = "") {
    return RunTool("qxvui", "sheet --printer '" + printer + "' " + extra + " --script " + WriteRootFile("s.txt", script));
  }
};

std::string DriverFolder(const std::string& printer) {
  return QxvRootDir() + "/drv-" + std::to_string(std::hash<std::string>()(printer));
}

std::map<std::string, std::string> Sheets::qdts_;

std::string PagesLine(const std::string& out) {
  size_t at = out.find("pages: ");
  if (at == std::string::npos) return "";
  return out.substr(at, out.find('\n', at) - at);
}

TEST_F(Sheets, DocumentPagesInOrderPerMyTabMode) {
  const std::string seven = "Basic | Layout | Finishing | Cover/Insert | Stamp/Composition | Quality | Other";
  struct Case {
    const char* model;
    std::string pages;
  } cases[] = {
      {"", "pages: My Tab | " + seven},  // the shipped model: "on"
      {"only", "pages: My Tab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    UseDriverFiles(kCompanions, c.model);
    ToolRun r = Sheet("Sheet Printer", "sheet\n  press cancel\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("result IDCANCEL"), std::string::npos) << r.out;
    EXPECT_EQ(PagesLine(r.out), c.pages) << r.out;
  }
}

TEST_F(Sheets, DocumentSheetOkLeavesAValidChecksum) {
  const std::string out = QxvRootDir() + "/ok.dm";
  ToolRun r = Sheet("Sheet Printer", "sheet\n  press apply\n  press ok\n", "-o " + out);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("result IDOK"), std::string::npos) << r.out;
  ToolRun dump = RunTool("qxvdevmode", "dump " + out);
  EXPECT_NE(dump.out.find("checksum correct"), std::string::npos) << dump.out;
}

TEST_F(Sheets, TitlesMissingFromTheDataFileLeaveTheTemplatesCaptions) {
  UseDriverFiles(kCompanions, "notitles");
  ToolRun r = Sheet("Sheet Printer", "sheet\n  press cancel\n");
  ASSERT_EQ(r.code, 0) << r.out;
  // Seven pages, no My Tab. Basic has no title in the data file: the tab shows its template's
  // caption; Layout's title is the data file's.
  EXPECT_EQ(PagesLine(r.out),
            "pages: Basic | Layout Of The File | Finishing | Cover/Insert | Stamp/Composition | Quality | Other")
      << r.out;
}

TEST_F(Sheets, WithoutItsLibrariesTheSheetStillOpens) {
  // No QXVUIPRC (no procedures, no titles, no device query) and no QXVLIBWS (no templates).
  UseDriverFiles({}, "");
  ToolRun r = Sheet("Sheet Printer", "sheet\n  press ok\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("result IDOK"), std::string::npos) << r.out;
  // Empty pages under the names of the pages, no title of the data file ("Cover/Insert").
  EXPECT_EQ(PagesLine(r.out), "pages: My Tab | Basic | Layout | Finishing | Cover | Stamp/Composition | Quality | Other");
  ToolRun p = Sheet("Sheet Printer", "sheet\n  press ok\n", "--printer-sheet");
  EXPECT_EQ(p.code, 0) << p.out;
  EXPECT_NE(p.out.find("result IDOK"), std::string::npos) << p.out;
}

TEST_F(Sheets, HeaderTitleAndPrinterSheetWrites) {
  // Values other than the ones the apply writes, so that each write shows.
  for (const char* value : {"LDCol --dword 7", "Host --text old", "ChargeNumber --text 0", "DevOption --hex 00"})
    ASSERT_EQ(RunTool("qxvadmin", std::string("set-data 'Sheet Printer' ") + value).code, 0) << value;
  ToolRun r = Sheet("Sheet Printer", "dialog \"OEM UI Page\"\n  press ok\n", "--printer-sheet");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(PagesLine(r.out), "pages: Configure | Settings") << r.out;
  EXPECT_NE(r.out.find("result IDOK"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("printer data: "), std::string::npos) << r.out;
  for (const char* written : {"LDCol REG_DWORD ", "DevOption REG_BINARY 6684", "Host", "ChargeNumber"})
    EXPECT_NE(r.out.find(written), std::string::npos) << written << "\n" << r.out;
  // The stored block read by an independent reader: its full size, and the device-communication
  // switch (16 bits at 5,720) of the one-byte block it replaced, which reads as zero-filled.
  ToolRun data = RunTool("qxvadmin", "get-data 'Sheet Printer' DevOption");
  ASSERT_EQ(data.code, 0) << data.out;
  const std::string py = WriteRootFile("devoption.py",
                               "import struct,sys\n"
                               "t=sys.stdin.read().split(None,1)\n"
                               "b=bytes.fromhex(t[1])\n"
                               "print(t[0], len(b), struct.unpack_from('<h', b, 5720)[0])\n");
  const std::string hex = WriteRootFile("devoption.txt", data.out);
  ToolRun parsed = RunCommandLine("python3 " + py + " < " + hex);
  EXPECT_EQ(parsed.out, "REG_BINARY 6684 0\n");
  ToolRun host = RunTool("qxvadmin", "get-data 'Sheet Printer' Host");
  EXPECT_EQ(host.code, 0) << host.out;
}

// The printer callback on apply over a handle that may write and one that may not: the writes,
// the plug-in's OK to the common UI, and for a refused write the message and no OK.
TEST_F(Sheets, PrinterApplyWritesOrShowsTheRefusalAndKeepsTheOldValues) {
  auto session = std::make_unique<SheetSession>();
  auto record = std::make_unique<SheetDataPrinter>();
  std::memset(record.get(), 0, sizeof(SheetDataPrinter));
  record->devOption = DefaultDevOption();
  record->devOption.nEMFSpool = 1;  // a setting of the page
  const char16_t host[] = u"print.example";
  std::memcpy(record->hostRecord + kHostTextOffset, host, sizeof host);
  std::memcpy(record->hostRecord + kChargeNumberOffset, "12345", 5);
  session->printer = record.get();
  session->doc.hComPropSheet = reinterpret_cast<HANDLE>(1);
  session->doc.pfnComPropSheet = RecordingSheetFunction;
  PrinterCallbackData data{nullptr, nullptr, session.get()};
  CPSUICBPARAM cb{};
  cb.cbSize = sizeof cb;
  cb.Reason = CPSUICB_REASON_APPLYNOW;
  OEMCUIPPARAM p{};
  p.cbSize = sizeof p;
  p.pOEMUserData = &data;

  const std::string before = RunTool("qxvadmin", "get-data 'Sheet Printer' DevOption").out;
  HANDLE use = nullptr;
  PRINTER_DEFAULTSW useOnly{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Sheet Printer"), &use, &useOnly));
  p.hPrinter = use;
  g_log = {};
  qxvui::Script script;
  {
    qxvui::ScopedScript running(script);
    OEMPrinterUICallBack(&cb, &p);
  }
  ClosePrinter(use);
  int refusals = 0;
  for (const qxvui::Event& e : script.Events())
    refusals += e.kind == qxvui::Event::MessageBox && e.text.find(u"could not be saved") != std::u16string::npos;
  EXPECT_EQ(refusals, 4) << "one message for each of LDCol, ChargeNumber, Host and DevOption";
  EXPECT_EQ(g_log.calls, 0) << "a refused apply is not reported done";
  EXPECT_EQ(RunTool("qxvadmin", "get-data 'Sheet Printer' DevOption").out, before);

  HANDLE all = nullptr;
  PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Sheet Printer"), &all, &admin));
  p.hPrinter = all;
  EXPECT_EQ(OEMPrinterUICallBack(&cb, &p), CPSUICB_ACTION_NONE);
  ClosePrinter(all);
  EXPECT_EQ(g_log.calls, 1);
  EXPECT_EQ(g_log.last, CPSUI_OK);
  // Host as 17 UTF-16 units, the text's and the rest zero.
  EXPECT_EQ(RunTool("qxvadmin", "get-data 'Sheet Printer' Host").out.rfind("REG_SZ print.example", 0), 0u);
  EXPECT_EQ(RunTool("qxvadmin", "get-data 'Sheet Printer' ChargeNumber").out, "REG_SZ 12345\n");
  EXPECT_NE(RunTool("qxvadmin", "get-data 'Sheet Printer' DevOption").out, before);

  // The other reasons: a change of the item 102 asks for the items again, activation for a
  // refresh, anything else for nothing; none of them writes.
  OPTITEM item102{};
  item102.DMPubID = 0x66;
  OPTITEM other{};
  other.DMPubID = 3;
  struct Reason {
    WORD reason;
    OPTITEM* current;
    LONG action;
  } reasons[] = {{CPSUICB_REASON_SEL_CHANGED, &item102, CPSUICB_ACTION_REINIT_ITEMS},
                 {CPSUICB_REASON_PUSHBUTTON, &item102, CPSUICB_ACTION_REINIT_ITEMS},
                 {CPSUICB_REASON_SEL_CHANGED, &other, CPSUICB_ACTION_NONE},
                 {CPSUICB_REASON_SETACTIVE, nullptr, CPSUICB_ACTION_OPTIF_CHANGED},
                 {CPSUICB_REASON_OPTITEM_SETFOCUS, nullptr, CPSUICB_ACTION_NONE}};
  g_log = {};
  for (const Reason& r : reasons) {
    cb.Reason = r.reason;
    cb.pCurItem = r.current;
    EXPECT_EQ(OEMPrinterUICallBack(&cb, &p), r.action) << "reason " << r.reason;
  }
  EXPECT_EQ(g_log.calls, 0);
}

// What the sheet function was asked by a document sheet's INIT.
struct SheetCalls {
  int startPage = 0;
  LPARAM startGroup = 0;
  LONG_PTR group = 0x6000;
};
SheetCalls g_calls;
LONG_PTR CALLBACK CountingSheetFunction(HANDLE, UINT function, LPARAM a, LPARAM b) {
  if (function == CPSFUNC_ADD_HPROPSHEETPAGE) DestroyPropertySheetPage(reinterpret_cast<HPROPSHEETPAGE>(b));
  if (function == CPSFUNC_INSERT_PSUIPAGEW) return g_calls.group;
  if (function == CPSFUNC_SET_HSTARTPAGE) {
    ++g_calls.startPage;
    g_calls.startGroup = a;
  }
  return 1;
}

TEST_F(Sheets, DocumentInitPermissionStartPageAndTheDeviceUserRecord) {
  // A stored device user text of an older driver (plain) is read into the sheet and wiped at
  // DESTROY.
  BYTE stored[76] = {};
  std::memcpy(stored, "secret", 6);
  stored[74] = 6;
  std::string hex;
  for (BYTE b : stored) {
    char two[3];
    snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  ASSERT_EQ(RunTool("qxvadmin", "set-data 'Sheet Printer' VexlinkDrvUserPass --hex " + hex).code, 0);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Sheet Printer"), &printer, nullptr));
  for (DWORD flags : {0u, (DWORD)DM_NOPERMISSION}) {
    SCOPED_TRACE(flags);
    auto session = std::make_unique<SheetSession>();
    OEMUIPSPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = printer;
    param.dwFlags = DM_IN_PROMPT | flags;
    DOCUMENTPROPERTYHEADER request{};
    request.cbSize = sizeof request;
    request.fMode = DM_IN_PROMPT | DM_NOPERMISSION;
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.Version = 0x0100;
    info.hComPropSheet = reinterpret_cast<HANDLE>(0x5000);
    info.pfnComPropSheet = CountingSheetFunction;
    info.lParamInit = (LPARAM)&param;
    info.Reason = PROPSHEETUI_REASON_INIT;
    g_calls = {};
    ASSERT_EQ(RunDocumentPropertySheets(session.get(), &info, (LPARAM)&request), S_OK);
    EXPECT_EQ(request.fMode, (DWORD)DM_IN_PROMPT) << "the request's no-permission bit is cleared";
    EXPECT_EQ(info.hComPropSheet, reinterpret_cast<HANDLE>(0x5000)) << "the core's handle is given back";
    EXPECT_EQ(session->doc.hComPropSheet, reinterpret_cast<HANDLE>(0x5000));
    // Without permission the pages are added but the start page stays the core's.
    EXPECT_EQ(g_calls.startPage, flags ? 0 : 1);
    if (!flags) {
      EXPECT_EQ(g_calls.startGroup, g_calls.group);
    }
    const DeviceUserRecord& user = session->doc.uiState.state.deviceUser;
    EXPECT_EQ(std::u16string(user.szText), u"secret");
    EXPECT_EQ(user.nTextLength, 6);
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    PROPSHEETUI_INFO_HEADER header{};
    EXPECT_EQ(RunDocumentPropertySheets(session.get(), &info, (LPARAM)&header), S_OK);
    EXPECT_EQ(std::u16string(header.pTitle ? header.pTitle : u""), u"OEM UI Page");
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(RunDocumentPropertySheets(session.get(), &info, 0), S_OK);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&user);
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof user, [](BYTE b) { return b == 0; }))
        << "the deciphered text does not outlive the sheet";
    EXPECT_EQ(session->doc.hPageLibrary, nullptr);
  }
  ClosePrinter(printer);
  {
    // An info record of another version, or none.
    PROPSHEETUI_INFO bad{};
    bad.Version = 0x0200;
    auto session = std::make_unique<SheetSession>();
    EXPECT_EQ(RunDocumentPropertySheets(session.get(), &bad, 0), E_FAIL);
    EXPECT_EQ(RunDevicePropertySheets(session.get(), nullptr, 0), E_FAIL);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
}

// ---- the start-up device query over the stand-in device ----

// The stored device-option block read by Python: size, option count and the first two ids.
std::string DevOptionByPython(const std::string& printer) {
  ToolRun data = RunTool("qxvadmin", "get-data '" + printer + "' DevOption");
  const std::string py = WriteRootFile("devcount.py",
                               "import struct,sys\n"
                               "t=sys.stdin.read().split(None,1)\n"
                               "b=bytes.fromhex(t[1])\n"
                               "print(len(b), *struct.unpack_from('<iii', b, 5852))\n");
  return RunCommandLine("python3 " + py + " < " + WriteRootFile("devcount.txt", data.out)).out;
}

TEST_F(Sheets, PrinterSheetQueryRewritesTheDeviceOptionsUnlessItFails) {
  UseDriverFiles({"QXVTSTDV.so=QXVUIPRC.so", "QXVLIBWS.so", "QXVUIRES.so"}, "");
  const std::string before = DevOptionByPython("Device Printer");
  std::ofstream(QxvRootDir() + "/device-fails") << "";
  ToolRun failed = Sheet("Device Printer", "sheet\n  press cancel\n", "--printer-sheet");
  fs::remove(QxvRootDir() + "/device-fails");
  EXPECT_EQ(failed.code, 0) << failed.out;
  EXPECT_EQ(DevOptionByPython("Device Printer"), before) << "a failed query leaves the printer data alone";
  ToolRun r = Sheet("Device Printer", "sheet\n  press cancel\n", "--printer-sheet");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(DevOptionByPython("Device Printer"), "6684 2 41 42\n");
}

// The sheet function of a core that takes every page and group.
LONG_PTR CALLBACK TakingSheetFunction(HANDLE, UINT function, LPARAM, LPARAM b) {
  if (function == CPSFUNC_ADD_HPROPSHEETPAGE) DestroyPropertySheetPage(reinterpret_cast<HPROPSHEETPAGE>(b));
  return 1;
}

TEST_F(Sheets, TwoDocumentSheetsOnTwoThreadsQueryTheDeviceOneAfterTheOther) {
  // The plug-in code of this program runs as the module in the stand-in's folder.
  const std::u16string folder = Utf8ToUtf16(DriverFolder("Device Printer"));
  HMODULE self = LoadLibraryW((folder + u"/QXVPSUIP.so").c_str());
  HMODULE device = LoadLibraryW((folder + u"/QXVUIPRC.so").c_str());
  ASSERT_TRUE(self && device);
  PluginAttach(reinterpret_cast<HINSTANCE>(self));
  auto mostAtOnce = reinterpret_cast<int (*)()>(GetProcAddress(device, "StandIn_MostQueriesAtOnce"));
  auto queries = reinterpret_cast<int (*)()>(GetProcAddress(device, "StandIn_Queries"));
  ASSERT_TRUE(mostAtOnce && queries);
  const int queriesBefore = queries();

  auto run = [](SheetSession* session, bool* ok) {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(u"Device Printer"), &printer, nullptr)) return;
    OEMUIPSPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = printer;
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.Version = 0x0100;
    info.hComPropSheet = reinterpret_cast<HANDLE>(1);
    info.pfnComPropSheet = TakingSheetFunction;
    info.lParamInit = (LPARAM)&param;
    info.Reason = PROPSHEETUI_REASON_INIT;
    *ok = RunDocumentPropertySheets(session, &info, 0) == S_OK;
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    RunDocumentPropertySheets(session, &info, 0);
    ClosePrinter(printer);
  };
  auto a = std::make_unique<SheetSession>(), b = std::make_unique<SheetSession>();
  bool okA = false, okB = false;
  std::thread ta(run, a.get(), &okA), tb(run, b.get(), &okB);
  ta.join();
  tb.join();
  EXPECT_TRUE(okA && okB);
  EXPECT_EQ(queries() - queriesBefore, 2);
  EXPECT_EQ(mostAtOnce(), 1) << "the sheet lock keeps the two queries apart";
  for (SheetSession* s : {a.get(), b.get()}) {
    DeviceStateBlock state;
    std::memcpy(&state, s->doc.deviceTray, sizeof state);
    EXPECT_EQ(state.bValid, 1);
    EXPECT_EQ(state.nOptionIds, 2);
    EXPECT_EQ(state.optionIds[1], 42);
    EXPECT_EQ(state.trays[36], 4);
    EXPECT_EQ(s->doc.devOption.nDeviceOptionCount, 2) << "the device's block becomes the sheet's";
    EXPECT_EQ(s->doc.uiState.state.pVxlkComRecord, nullptr) << "the device-link record goes at DESTROY";
  }
  // A failed query leaves the block cleared and the options as the printer data hold them.
  std::ofstream(QxvRootDir() + "/device-fails") << "";
  auto c = std::make_unique<SheetSession>();
  std::memset(c->doc.deviceTray, 0x77, sizeof c->doc.deviceTray);
  bool okC = false;
  run(c.get(), &okC);
  fs::remove(QxvRootDir() + "/device-fails");
  EXPECT_TRUE(okC);
  DeviceStateBlock cleared;
  std::memcpy(&cleared, c->doc.deviceTray, sizeof cleared);
  EXPECT_EQ(cleared.bValid, 0);
  EXPECT_EQ(cleared.nOptionIds, 0);
  PluginDetach();
  Plugin().instance = nullptr;
  FreeLibrary(device);
  FreeLibrary(self);
}

// ---- who opens the sheet, and what the apply leaves of the layouts ----

// The administrators of the test's system root: a setting that names only `users`.
void SetAdministrators(const char* users) {
  const std::string path = QxvRootDir() + "/security.ini";
  std::ofstream(path) << "[Administrators]\nUsers=" << users << "\nGroup=\n";
  fs::permissions(path, fs::perms(0644));  // only a setting nobody else may change is read
}

// A stored DevOption as the printer pages write it: no device link (the 16-bit switch at 5,720
// is 0) and the four My Tab management bytes at 6,132 ("MT_MngOpen", "MT_MngShare",
// "MT_MngEdit", "MT_MngGuide").
std::string DevOptionHex(int open, int share, int edit, int guide) {
  std::vector<unsigned> bytes(6684, 0);
  bytes[6132] = open;
  bytes[6133] = share;
  bytes[6134] = edit;
  bytes[6135] = guide;
  std::string hex;
  char two[3];
  for (unsigned b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

TEST_F(Sheets, DocumentPagesPerUserClassAndThePrintersMyTabManagement) {
  const std::string seven = "Basic | Layout | Finishing | Cover/Insert | Stamp/Composition | Quality | Other";
  UseDriverFiles(kCompanions, "nousertab");
  struct Case {
    const char* what;
    bool administrator;
    int open, share;
    std::string pages;
  } cases[] = {
      {"administrator, managed, not shared", true, 1, 0, "pages: My Tab | " + seven},
      {"user: the data file gives users no My Tab", false, 1, 0, "pages: " + seven},
      {"user: not managed by the printer, sharing is not looked at", false, 0, 1, "pages: " + seven},
      {"user: the administrator's arrangement is shared with users", false, 1, 1, "pages: My Tab | " + seven},
      {"administrator, shared", true, 1, 1, "pages: My Tab | " + seven},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(QxvRootDir() + "/security.ini");
    ASSERT_EQ(RunTool("qxvadmin", "set-data 'Sheet Printer' DevOption --hex " + DevOptionHex(c.open, c.share, 1, 1)).code,
              0);
    if (!c.administrator) SetAdministrators("nobody-here");
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    const bool opened = OpenPrinterW(const_cast<LPWSTR>(u"Sheet Printer"), &h, &admin);
    if (opened) ClosePrinter(h);
    ASSERT_EQ(opened, c.administrator) << "the test runs as the class it names";
    ToolRun r = Sheet("Sheet Printer", "sheet\n  press cancel\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(PagesLine(r.out), c.pages) << r.out;
  }
  fs::remove(QxvRootDir() + "/security.ini");
  ASSERT_EQ(RunTool("qxvadmin", "set-data 'Sheet Printer' DevOption --hex 00").code, 0);
}

// Shares a printer, as the administrator of a print server does, so that users connect to it.
void SharePrinter(const std::u16string& printer) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, &all));
  DWORD need = 0;
  GetPrinterW(h, 2, nullptr, 0, &need);
  std::vector<BYTE> info(need);
  ASSERT_TRUE(GetPrinterW(h, 2, info.data(), need, &need));
  reinterpret_cast<PRINTER_INFO_2W*>(info.data())->Attributes |= PRINTER_ATTRIBUTE_SHARED;
  ASSERT_TRUE(SetPrinterW(h, 2, info.data(), 0)) << GetLastError();
  ClosePrinter(h);
}

TEST_F(Sheets, DocumentPagesOfAPrinterConnectionFollowTheClientsMyTabMode) {
  const std::string seven = "Basic | Layout | Finishing | Cover/Insert | Stamp/Composition | Quality | Other";
  const std::string connection = "\\\\localhost\\Sheet Printer";
  SharePrinter(u"Sheet Printer");
  ASSERT_TRUE(AddPrinterConnectionW(const_cast<LPWSTR>(u"\\\\localhost\\Sheet Printer"))) << GetLastError();
  struct Case {
    const char* what;
    const char* model;
    bool administrator;
    std::string printer;
    int open, share;
    std::string pages;
  } cases[] = {
      {"connection: the data file gives connections no My Tab", "noclienttab", true, connection, 1, 0,
       "pages: " + seven},
      {"the same printer by its own name: the administrator's mode", "noclienttab", true, "Sheet Printer", 1, 0,
       "pages: My Tab | " + seven},
      {"an ordinary user's connection takes the connection's mode, not the user's", "noclienttab", false, connection,
       1, 0, "pages: " + seven},
      {"connection: the administrator's arrangement is shared", "noclienttab", false, connection, 1, 1,
       "pages: My Tab | " + seven},
      {"connection: the data file gives connections My Tab alone", "clientonly", true, connection, 0, 0,
       "pages: My Tab"},
      {"connection: managed, not shared, the data file's mode stands", "clientonly", false, connection, 1, 0,
       "pages: My Tab"},
      {"connection: My Tab alone, the shared arrangement shows the other pages", "clientonly", true, connection, 1,
       1, "pages: My Tab | " + seven},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseDriverFiles(kCompanions, c.model);
    fs::remove(QxvRootDir() + "/security.ini");
    ASSERT_EQ(RunTool("qxvadmin", "set-data 'Sheet Printer' DevOption --hex " + DevOptionHex(c.open, c.share, 1, 1)).code,
              0);
    if (!c.administrator) SetAdministrators("nobody-here");
    ToolRun r = Sheet(c.printer, "sheet\n  press cancel\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("result IDCANCEL"), std::string::npos) << r.out;
    EXPECT_EQ(PagesLine(r.out), c.pages) << r.out;
  }
  fs::remove(QxvRootDir() + "/security.ini");
  EXPECT_TRUE(DeletePrinterConnectionW(const_cast<LPWSTR>(u"\\\\localhost\\Sheet Printer")));
  ASSERT_EQ(RunTool("qxvadmin", "set-data 'Sheet Printer' DevOption --hex 00").code, 0);
}

// The private block of a DEVMODE file, found by its header words (size 11,312, "SPLX", version 1).
size_t PrivateBlockAt(const std::vector<BYTE>& dm) {
  const BYTE header[12] = {0x30, 0x2C, 0, 0, 'S', 'P', 'L', 'X', 1, 0, 0, 0};
  for (size_t at = 0; at + 11312 <= dm.size(); ++at)
    if (std::memcmp(dm.data() + at, header, sizeof header) == 0) return at;
  return std::string::npos;
}

// The block's checksum: the sum of the 2,826 little-endian words before it, stored at 11,304.
void Reseal(std::vector<BYTE>& dm, size_t at) {
  uint32_t sum = 0;
  for (size_t i = 0; i < 2826; ++i) {
    uint32_t w;
    std::memcpy(&w, dm.data() + at + i * 4, 4);
    sum += w;
  }
  std::memcpy(dm.data() + at + 11304, &sum, 4);
}

TEST_F(Sheets, ApplyPutsBackAPosterTheModelCannotPrint) {
  // The shipped model has no posters: a DEVMODE asking for one keeps it through the merge and
  // loses it at the apply, before the block is sealed.
  const std::string in = QxvRootDir() + "/poster-in.dm", out = QxvRootDir() + "/poster-out.dm";
  ASSERT_EQ(RunTool("qxvdevmode", "default --printer 'Sheet Printer' -o " + in).code, 0);
  std::vector<BYTE> dm;
  {
    std::ifstream f(in, std::ios::binary);
    dm.assign(std::istreambuf_iterator<char>(f), {});
  }
  const size_t at = PrivateBlockAt(dm);
  ASSERT_NE(at, std::string::npos);
  const BYTE defaultNup = dm[at + 2098];
  dm[at + 2098] = 8;  // nNup: a 3 x 3 poster
  Reseal(dm, at);
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(dm.data()), (std::streamsize)dm.size());

  ToolRun r = Sheet("Sheet Printer", "sheet\n  press ok\n", "--devmode " + in + " -o " + out);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("result IDOK"), std::string::npos) << r.out;
  std::ifstream f(out, std::ios::binary);
  std::vector<BYTE> after{std::istreambuf_iterator<char>(f), {}};
  const size_t outAt = PrivateBlockAt(after);
  ASSERT_NE(outAt, std::string::npos);
  EXPECT_EQ(after[outAt + 2098], defaultNup) << r.out;
  EXPECT_NE(r.out.find("nNup: 8 -> " + std::to_string(defaultNup) + "\n"), std::string::npos) << r.out;
  EXPECT_NE(RunTool("qxvdevmode", "dump " + out).out.find("checksum correct"), std::string::npos);
}

}  // namespace
