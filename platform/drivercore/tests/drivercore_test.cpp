// The driver core over a printer of the shipped model: the plug-in found among the driver's
// files, DocumentPropertiesW answered through it, and the core's own helper and ticket features.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>

#include "comref.h"
#include "privatedevmode.h"
#include "qxvdrivercore.h"
#include "qxvroot.h"
#include "qxvstore.h"
#include "winbase.h"
#include "qxvtestroot.h"

namespace {

namespace fs = std::filesystem;

// Runs a command through the system shell and gives its exit code, 0 to 255. When the shell does
// not exit normally, or cannot be started, the answer is -1, which no exit code can equal, so a
// check against 0 fails in those cases too.
int Shell(const std::string& cmd) {
  int status = system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The fixture holds no members. What the tests share is the pair of printers made once for the
// suite, so whatever a test stores on a printer outlives it and has to be removed again before it
// ends. Each test opens its own printer handle or core.
class DriverCoreTest : public testing::Test {
 protected:
  // Builds two driver directories and a printer on each: one directory with the plug-in and its
  // data file, one with the data file alone. The store is closed before the test root is emptied,
  // so that nothing opened earlier in this process carries on over files that are gone.
  static void SetUpTestSuite() {
    QxvStoreClose();
    EmptyTestRoot();
    // QXV_BIN_DIR must be set and name the directory that holds the plug-in, its data file and the
    // qxvadmin tool.
    std::string bin = getenv("QXV_BIN_DIR"), drv = QxvRootDir() + "/core-driver", bare = QxvRootDir() + "/bare-driver";
    fs::create_directories(drv);
    fs::create_directories(bare);
    // copy_file without options throws when the target exists, so these copies rely on the root
    // having been emptied above.
    for (const char* f : {"QXVPSUIP.so", "QXVDDPRC.QDT"}) fs::copy_file(bin + "/" + f, drv + "/" + f);
    // The bare directory exists and has its data file, so opening its printer can fail only over
    // the plug-in and not over a missing directory.
    fs::copy_file(bin + "/QXVDDPRC.QDT", bare + "/QXVDDPRC.QDT");
    // The printers are added by the admin tool in a process of its own. The single quotes keep a
    // name or path with spaces in one argument, and the exit code is asserted because every test
    // below needs these printers.
    ASSERT_EQ(Shell(bin + "/qxvadmin add-printer 'Core Printer' --driver-dir '" + drv +
                  "' --config-file QXVPSUIP.so --file '" + QxvRootDir() + "/p.prn' >/dev/null"), 0);
    // The data file is named as the configuration file here, so the printer can be registered
    // although its directory has no library to load.
    ASSERT_EQ(Shell(bin + "/qxvadmin add-printer 'Bare Printer' --driver-dir '" + bare + "' --config-file QXVDDPRC.QDT --file '" +
                  QxvRootDir() + "/b.prn' >/dev/null"), 0);
  }
};

// A printer that exists but has no plug-in must report exactly ERROR_MOD_NOT_FOUND, which callers
// can tell apart. For an unknown printer name only some failure code is asked for.
TEST_F(DriverCoreTest, PrinterWithoutPlugInIsRefused) {
  HRESULT hr = S_OK;
  EXPECT_FALSE(QxvDriverCore::Open(u"Bare Printer", &hr));
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(QxvDriverCore::Open(u"No Such Printer", &hr));
  EXPECT_TRUE(FAILED(hr));
}

TEST_F(DriverCoreTest, DocumentPropertiesGoesThroughThePlugIn) {
  // The core is installed before the first DocumentPropertiesW call, so that the calls below are
  // answered by it.
  QxvInstallDriverCore();
  HANDLE printer = nullptr;
  std::u16string name = u"Core Printer";
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  // With mode 0 and no buffers, DocumentPropertiesW only answers the number of bytes that a full
  // DEVMODE of this printer takes. The buffers below are sized by that answer.
  LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
  // The sizes of the private parts are written as plain numbers, so that a change to the layout
  // fails here instead of moving along with a constant.
  ASSERT_EQ(size, (LONG)(sizeof(DEVMODEW) + 16 + 11312));
  std::vector<BYTE> out(size), changed;
  DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(out.data());
  // With a mode other than 0 the result is a button code: 1 is IDOK, and a negative value would be
  // an error.
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), dm, nullptr, DM_OUT_BUFFER), 1);
  const DocDMode* block = FindOEMDevPtrBounded(out.data(), out.size());
  ASSERT_TRUE(block);
  EXPECT_TRUE(VerifyDModeChecksum(block));
  // dmDeviceName has room for 31 characters and a terminator, so this short printer name must come
  // back whole.
  EXPECT_EQ(std::u16string(dm->dmDeviceName), name);

  // A DEVMODE with changed copies merged onto the default.
  changed = out;
  DEVMODEW* in = reinterpret_cast<DEVMODEW*>(changed.data());
  // Only the copies are marked as meant. The private block in this buffer still holds the
  // default's count under a valid checksum, so the two sides disagree on purpose and the merge has
  // to settle it.
  in->dmFields = DM_COPIES;
  in->dmCopies = 4;
  std::vector<BYTE> merged(size);
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(merged.data()), in,
                                DM_IN_BUFFER | DM_OUT_BUFFER), 1);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(merged.data())->dmCopies, 4);
  // The 4 was written to the public field alone. Finding it in the block shows that the merge
  // carries a public change over to the private side.
  EXPECT_EQ(FindOEMDevPtrBounded(merged.data(), merged.size())->nCopies, 4);
  // The plug-in's document sheet is shown; with nobody to press OK it is cancelled.
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), dm, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER), 2);  // IDCANCEL
  ClosePrinter(printer);
}

// The current default is the one stored for the printer: the user's own first, else the
// printer's; a stored DEVMODE that is not sound gives way to the driver's own default.
TEST_F(DriverCoreTest, DocumentPropertiesAnswersTheStoredDefault) {
  QxvInstallDriverCore();
  std::u16string name = u"Core Printer";
  // Replacing the printer-wide default through SetPrinterW needs administrative access to the
  // printer, which a handle opened with null defaults need not have.
  PRINTER_DEFAULTSW full{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &full));
  LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
  ASSERT_GT(size, 0);
  // Taken before anything is stored, so this is the driver's own default. It is the base of each
  // stored DEVMODE below and what the last step compares with.
  std::vector<BYTE> builtIn(size);
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(builtIn.data()), nullptr,
                                DM_OUT_BUFFER), 1);
  // Makes a DEVMODE to store, with copies and duplex set alike in the public part and in the
  // block, so that it counts as sound. It handles duplex 1 and 2 only: 2 becomes DMDUP_VERTICAL in
  // the public part and any other value becomes simplex.
  auto stored = [&](int copies, uint8_t duplex) {
    std::vector<BYTE> dm = builtIn;
    DocDMode* block = FindOEMDevPtrBounded(dm.data(), dm.size());
    block->nCopies = static_cast<uint16_t>(copies);
    block->nDuplex = duplex;
    block->bWmk = 1;  // a setting of the block alone
    // The checksum is renewed after the last write to the block; a later change to the block would
    // leave it stale. The public fields set next lie outside the block.
    UpdateDModeChecksum(block);
    reinterpret_cast<DEVMODEW*>(dm.data())->dmCopies = static_cast<short>(copies);
    reinterpret_cast<DEVMODEW*>(dm.data())->dmDuplex = duplex == 2 ? DMDUP_VERTICAL : DMDUP_SIMPLEX;
    return dm;
  };
  // Asks for the current default afresh on each call, with no input DEVMODE, so the answer rests
  // only on what is stored at that moment. It uses EXPECT because an ASSERT cannot stand in a
  // function that returns a value.
  auto current = [&] {
    std::vector<BYTE> out(size);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                  DM_OUT_BUFFER), 1);
    return out;
  };
  // Pairs the public count with the block's count, so that one comparison checks both the value
  // and that the two sides agree.
  auto copiesOf = [](std::vector<BYTE>& dm) {
    return std::pair{reinterpret_cast<DEVMODEW*>(dm.data())->dmCopies,
                     (int)FindOEMDevPtrBounded(dm.data(), dm.size())->nCopies};
  };
  // The two differ in copies and duplex, so the answer shows which of them was used: 3 copies for
  // the printer's, 7 for the user's.
  std::vector<BYTE> global = stored(3, 1), user = stored(7, 2);
  PRINTER_INFO_8W machine{reinterpret_cast<DEVMODEW*>(global.data())};
  // Level 8 stores the default for all users of the printer, level 9 the one of the current user.
  // With only level 8 stored, the answer must be 3 copies.
  ASSERT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<BYTE*>(&machine), 0));
  std::vector<BYTE> got = current();
  EXPECT_EQ(copiesOf(got), (std::pair<short, int>{3, 3}));
  // This holds a pointer into the user buffer and no copy. The buffer must therefore stay alive,
  // and an edit made to it later is stored by passing the same structure again.
  PRINTER_INFO_9W own{reinterpret_cast<DEVMODEW*>(user.data())};
  // The printer's default of 3 copies stays stored, so the 7 that comes back shows the user's own
  // taking precedence over it.
  ASSERT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<BYTE*>(&own), 0));
  got = current();
  EXPECT_EQ(copiesOf(got), (std::pair<short, int>{7, 7}));
  EXPECT_EQ(FindOEMDevPtrBounded(got.data(), got.size())->nDuplex, 2);
  // This setting has no public counterpart. A 1 here proves that the stored block itself came
  // back, and not a default block with the public fields laid over it.
  EXPECT_EQ(FindOEMDevPtrBounded(got.data(), got.size())->bWmk, 1);
  EXPECT_TRUE(VerifyDModeChecksum(FindOEMDevPtrBounded(got.data(), got.size())));
  // A public DEVMODE merged in takes the stored default as its base.
  DEVMODEW in{};
  // dmDriverExtra stays 0, so this DEVMODE has no private block at all. Its dmCopies is 0 too, but
  // DM_COPIES is not set in dmFields, so that 0 must not count.
  in.dmSize = sizeof in;
  in.dmFields = DM_ORIENTATION;
  in.dmOrientation = DMORIENT_LANDSCAPE;
  std::vector<BYTE> merged(size);
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(merged.data()), &in,
                                DM_IN_BUFFER | DM_OUT_BUFFER), 1);
  // Orientation comes from the input, while the 7 copies can come only from the user's stored
  // default: the built-in default was never given that count.
  EXPECT_EQ(copiesOf(merged), (std::pair<short, int>{7, 7}));
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(merged.data())->dmOrientation, DMORIENT_LANDSCAPE);
  // A stored block whose checksum is stale is the driver's default block again; its sound public
  // fields still count.
  FindOEMDevPtrBounded(user.data(), user.size())->nCopies = 9;
  // The block now says 9 copies under a checksum made for 7, while the public field still says 7.
  // The 9 must vanish with the rejected block, and the public 7 must then be carried into the
  // default block, which gives 7 on both sides.
  ASSERT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<BYTE*>(&own), 0));
  got = current();
  // The stored block had this setting at 1. Getting the built-in value back shows that the whole
  // block was replaced, not just its count.
  EXPECT_EQ(FindOEMDevPtrBounded(got.data(), got.size())->bWmk,
            FindOEMDevPtrBounded(builtIn.data(), builtIn.size())->bWmk);
  EXPECT_EQ(copiesOf(got), (std::pair<short, int>{7, 7}));
  // Without stored DEVMODEs the built-in default stands again.
  PRINTER_INFO_9W noUser{nullptr};
  PRINTER_INFO_8W noMachine{nullptr};
  // A null DEVMODE pointer removes the stored default. Both levels have to go before the query,
  // since either one left behind would still answer, here and in later tests on this printer.
  ASSERT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<BYTE*>(&noUser), 0));
  ASSERT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<BYTE*>(&noMachine), 0));
  got = current();
  EXPECT_EQ(copiesOf(got), copiesOf(builtIn));
  ClosePrinter(printer);
}

TEST_F(DriverCoreTest, CoreHelperAnswersItsOwnFeatures) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ComRef<IUnknown> helper(QxvCreateCoreHelper(), false);
  ComRef<IPrintCoreHelper> core;
  ComRef<IPrintOemDriverUI> ui;
  // One object answers both interfaces, and both work on the same DEVMODE below, so a change made
  // through one is seen through the other.
  ASSERT_EQ(helper.As(core, IID_IPrintCoreHelper), S_OK);
  ASSERT_EQ(helper.As(ui, IID_IPrintOemDriverUI), S_OK);
  // A bare public DEVMODE, without a private block or a printer: the helper's own features are
  // read from and written to the public fields alone.
  DEVMODEW dm{};
  dm.dmSize = sizeof(dm);
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  dm.dmDuplex = DMDUP_VERTICAL;
  PCSTR option = nullptr;
  ASSERT_EQ(core->GetOption(&dm, sizeof(dm), "Orientation", &option), S_OK);
  EXPECT_STREQ(option, "LANDSCAPE_CC90");
  // Duplex starts as VERTICAL and collate as 0, so both pairs make a visible change. The count
  // written must be 2, one for each pair.
  PRINT_FEATURE_OPTION pairs[] = {{"Duplex", "HORIZONTAL"}, {"Collate", "ON"}};
  DWORD written = 0, result = 1;
  ASSERT_EQ(core->SetOptions(&dm, sizeof(dm), TRUE, pairs, 2, &written, &result), S_OK);
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(dm.dmDuplex, DMDUP_HORIZONTAL);
  EXPECT_EQ(dm.dmCollate, DMCOLLATE_TRUE);
  // A known feature with an unknown option is refused in the same way as an unknown feature, both
  // with E_INVALIDARG.
  PRINT_FEATURE_OPTION bad[] = {{"Duplex", "SIDEWAYS"}};
  EXPECT_EQ(core->SetOptions(&dm, sizeof(dm), TRUE, bad, 1, &written, &result), E_INVALIDARG);
  EXPECT_EQ(core->GetOption(&dm, sizeof(dm), "NoSuchFeature", &option), E_INVALIDARG);
  PCSTR* list = nullptr;
  DWORD count = 0;
  ASSERT_EQ(core->EnumFeatures(&list, &count), S_OK);
  // The number of features the core answers by itself is fixed here; adding one to the helper
  // means changing this count.
  EXPECT_EQ(count, 4u);
  ComRef<IXMLDOMDocument2> doc;
  EXPECT_EQ(core->CreateInstanceOfMSXMLObject(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IXMLDOMDocument2, doc.OutVoid()),
            S_OK);
  char setting[32] = {};
  DWORD needed = 0, returned = 0;
  // Reads duplex as text into the caller's buffer. HORIZONTAL was set through the other interface,
  // and it also shows that the refused SIDEWAYS left the field alone.
  ASSERT_EQ(ui->DrvGetDriverSetting(&dm, "Duplex", setting, sizeof(setting), &needed, &returned), S_OK);
  EXPECT_STREQ(setting, "HORIZONTAL");
}

// The standard features the core writes come back as they went in.
TEST_F(DriverCoreTest, CoreTicketFeaturesRoundTrip) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Paper sizes are in tenths of a millimetre, as in DEVMODE: A4 is 2100 by 2970. The other
  // columns hold DEVMODE's own numbers, for example duplex 2 for long edge and 3 for short edge.
  // The last row is a custom paper, whose size has to travel as numbers because no standard name
  // implies it.
  struct Case {
    short paper, width, length, orientation, duplex, color, copies, collate;
  } cases[] = {
      {DMPAPER_A4, 2100, 2970, 1, 1, 2, 1, 0},
      {DMPAPER_LETTER, 2159, 2794, 2, 2, 1, 5, 1},
      {DMPAPER_USER, 1234, 2345, 1, 3, 2, 999, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    DEVMODEW in{}, out{};
    // Apart from its size, the output starts as zeros, so any value found in it came from the
    // ticket. The input's dmFields stays 0 as well: the writer has to take the members as they
    // stand and not ask the field bits first.
    in.dmSize = out.dmSize = sizeof(DEVMODEW);
    in.dmPaperSize = c.paper;
    in.dmPaperWidth = c.width;
    in.dmPaperLength = c.length;
    in.dmOrientation = c.orientation;
    in.dmDuplex = c.duplex;
    in.dmColor = c.color;
    in.dmCopies = c.copies;
    in.dmCollate = c.collate;
    in.dmPrintQuality = in.dmYResolution = 1200;
    in.dmDefaultSource = DMBIN_AUTO;
    ComRef<IXMLDOMDocument2> ticket;
    ASSERT_EQ(QxvDriverCore::NewDocument(ticket.Out()), S_OK);
    // The ampersand in this text is not allowed raw in XML, so it has to be escaped wherever it
    // goes into markup.
    ASSERT_EQ(WriteCoreTicketFeatures(in, ticket.Get(), {u"urn:a&b"}), S_OK);
    ASSERT_EQ(ReadCoreTicketFeatures(ticket.Get(), &out), S_OK);
    EXPECT_EQ(out.dmPaperSize, c.paper);
    EXPECT_EQ(out.dmPaperWidth, c.width);
    EXPECT_EQ(out.dmPaperLength, c.length);
    EXPECT_EQ(out.dmOrientation, c.orientation);
    EXPECT_EQ(out.dmDuplex, c.duplex);
    EXPECT_EQ(out.dmColor, c.color);
    EXPECT_EQ(out.dmCopies, c.copies);
    EXPECT_EQ(out.dmCollate, c.collate);
    EXPECT_EQ(out.dmPrintQuality, 1200);
    EXPECT_EQ(out.dmDefaultSource, DMBIN_AUTO);
  }
}

// Only the features directly under the ticket root count; of two with one name, the first that
// has what is read gives it.
TEST_F(DriverCoreTest, CoreTicketFeaturesAreReadFromUnderTheRoot) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Each part sets one trap: an orientation nested inside another feature's option, an empty
  // duplex feature ahead of the real one, a resolution option without a name that only carries two
  // numbers, and a copy count too large for a short.
  const char* xml =
      "<psf:PrintTicket xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'"
      " xmlns:psk='http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords'"
      " xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns:xsd='http://www.w3.org/2001/XMLSchema'>"
      "<psf:Feature name='other'><psf:Option name='x'>"
      "<psf:Feature name='psk:PageOrientation'><psf:Option name='psk:Landscape'/></psf:Feature>"
      "</psf:Option></psf:Feature>"
      "<psf:Feature name='psk:JobDuplexAllDocumentsContiguously'/>"
      "<psf:Feature name='psk:JobDuplexAllDocumentsContiguously'><psf:Option name='psk:TwoSidedShortEdge'/></psf:Feature>"
      "<psf:Feature name='psk:PageResolution'><psf:Option>"
      "<psf:ScoredProperty name='psk:ResolutionX'><psf:Value xsi:type='xsd:integer'>600</psf:Value></psf:ScoredProperty>"
      "<psf:ScoredProperty name='psk:ResolutionY'><psf:Value xsi:type='xsd:integer'>300</psf:Value></psf:ScoredProperty>"
      "</psf:Option></psf:Feature>"
      "<psf:ParameterInit name='psk:JobCopiesAllDocuments'><psf:Value xsi:type='xsd:integer'>70000</psf:Value>"
      "</psf:ParameterInit></psf:PrintTicket>";
  // The bytes end before the terminating null, which is not part of the document.
  std::vector<char> bytes(xml, xml + strlen(xml));
  ComRef<IXMLDOMDocument2> ticket;
  ASSERT_EQ(QxvDriverCore::LoadDocument(bytes, ticket.Out()), S_OK);
  DEVMODEW dm{};
  dm.dmSize = sizeof(DEVMODEW);
  // Set to the opposite of the nested Landscape, so that reading the nested feature by mistake
  // would show.
  dm.dmOrientation = DMORIENT_PORTRAIT;
  ASSERT_EQ(ReadCoreTicketFeatures(ticket.Get(), &dm), S_OK);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);  // the nested one is not the ticket's
  // The first duplex feature has no option and so gives nothing; the second one's
  // TwoSidedShortEdge is what counts.
  EXPECT_EQ(dm.dmDuplex, DMDUP_HORIZONTAL);
  // The horizontal resolution goes to dmPrintQuality and the vertical one to dmYResolution. The
  // two numbers differ so that a swap would be noticed.
  EXPECT_EQ(dm.dmPrintQuality, 600);
  EXPECT_EQ(dm.dmYResolution, 300);
  // Plain truncation of 70000 to 16 bits would give 4464, a believable but wrong count; the limit
  // has to be applied before the value is narrowed.
  EXPECT_EQ(dm.dmCopies, SHRT_MAX);  // clamped
}

// Tickets from outside: what the core takes and what it refuses, each refusal with its reason.
TEST_F(DriverCoreTest, OutsideTicketsAreCheckedBeforeUse) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::string psf = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
  const std::string psk = "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
  struct Case {
    const char* what;
    std::string xml;
    const char* reason;  // null: taken
  } cases[] = {
      {"other prefixes", "<t:PrintTicket xmlns:t='" + psf + "' xmlns:k='" + psk +
                             "' version='1'><t:Feature name='k:PageOrientation'><t:Option name='k:Landscape'/></t:Feature></t:PrintTicket>",
       nullptr},
      {"framework as the default namespace", "<PrintTicket xmlns='" + psf + "' version='1'/>", nullptr},
      {"not well-formed", "<?xml version='1.0'?>\n<psf:PrintTicket xmlns:psf='" + psf + "'>\n  <psf:Feature name='a'>\n</psf:PrintTicket>",
       "line 4, column"},
      {"not XML", "PageOrientation=Landscape", "line 1, column"},
      {"empty", "", "empty"},
      {"external DTD", "<!DOCTYPE t SYSTEM 'file:///etc/passwd'><psf:PrintTicket xmlns:psf='" + psf + "'/>", "DOCTYPE"},
      {"capabilities instead", "<psf:PrintCapabilities xmlns:psf='" + psf + "' version='1'/>",
       "PrintCapabilities, not a Print Schema PrintTicket"},
      {"no namespace", "<PrintTicket version='1'/>", "{}PrintTicket, not a Print Schema PrintTicket"},
      {"another namespace", "<p:PrintTicket xmlns:p='urn:example:tickets'/>", "{urn:example:tickets}PrintTicket"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reason;
    ComRef<IXMLDOMDocument2> ticket;
    // The vector is built from the string's length, so the empty case really passes zero bytes.
    HRESULT hr = QxvDriverCore::LoadTicket(std::vector<char>(c.xml.begin(), c.xml.end()), ticket.Out(), &reason);
    if (!c.reason) {
      EXPECT_EQ(hr, S_OK) << reason;
      EXPECT_TRUE(ticket);
      continue;
    }
    // A refusal has three parts that must come together: the format error code, no document handed
    // out, and a reason that names the cause.
    EXPECT_EQ(hr, E_PRINTTICKET_FORMAT);
    EXPECT_FALSE(ticket);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }

  // Above the bound, a stream is refused by its size, before a byte is parsed (this one is not
  // even XML).
  ComRef<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), S_OK);
  // One byte more than the bound, so the test sits right at the edge: 16777216 is allowed and
  // 16777217 is not.
  std::vector<char> blank(kMaxTicketSize + 1, ' ');
  ASSERT_EQ(stream->Write(blank.data(), ULONG(blank.size()), nullptr), S_OK);
  LARGE_INTEGER zero{};
  // Writing leaves the position at the end of the stream. Without the rewind a reader starting at
  // the current position would find nothing, and the size check would not be what refuses it.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  std::string reason;
  ComRef<IXMLDOMDocument2> ticket;
  EXPECT_EQ(QxvDriverCore::LoadTicket(stream.Get(), ticket.Out(), &reason), E_PRINTTICKET_FORMAT);
  EXPECT_NE(reason.find("above the bound of 16777216 bytes"), std::string::npos) << reason;
  // The overload that takes bytes must hold to the same bound as the one that reads a stream.
  EXPECT_EQ(QxvDriverCore::LoadTicket(blank, ticket.Out(), &reason), E_PRINTTICKET_FORMAT);

  // A document that is not a ticket, handed over as a DOM, gives no DEVMODE, no validation and
  // no capabilities; the DEVMODE stays as it was.
  HRESULT hr = S_OK;
  auto core = QxvDriverCore::Open(u"Core Printer", &hr);
  ASSERT_TRUE(core) << std::hex << hr;
  ComRef<IXMLDOMDocument2> caps;
  // The document is filled through loadXML and so never passes LoadTicket. The three calls below
  // have to check the root element themselves.
  ASSERT_EQ(QxvDriverCore::NewDocument(caps.Out()), S_OK);
  VARIANT_BOOL ok = VARIANT_FALSE;
  std::u16string text = u"<psf:PrintCapabilities xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'/>";
  Bstr markup(text.c_str());
  ASSERT_EQ(caps->loadXML(markup, &ok), S_OK);
  std::vector<BYTE> dm;
  ASSERT_EQ(core->DefaultDevMode(&dm), S_OK);
  // Kept to compare the whole buffer byte for byte: a refused ticket must not leave a half-changed
  // DEVMODE behind.
  std::vector<BYTE> before = dm;
  EXPECT_EQ(core->TicketToDevMode(caps.Get(), &dm), E_PRINTTICKET_FORMAT);
  EXPECT_EQ(dm, before);
  EXPECT_EQ(core->ValidateTicket(caps.Get()), E_PRINTTICKET_FORMAT);
  ComRef<IXMLDOMDocument2> answer;
  EXPECT_EQ(core->Capabilities(caps.Get(), answer.Out()), E_PRINTTICKET_FORMAT);
}

}  // namespace

namespace {

constexpr char kPsfUri[] = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
constexpr char kPskUri[] = "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";

// A ticket as an application writes it: orientation, media size, duplex, resolution and copies,
// with the framework under `f` ("" for the default namespace), the keywords under `k`; with
// `inner`, the keywords' namespace is declared on each feature instead of on the root.
std::string HandWrittenTicket(const std::string& f, const std::string& k, bool inner) {
  // Element names take the framework prefix, or none at all when the framework is the default
  // namespace.
  auto e = [&](const std::string& name) { return f.empty() ? name : f + ":" + name; };
  // Keywords stand inside attribute values, where a default namespace does not apply, so they
  // carry a prefix in every case.
  auto kw = [&](const std::string& name) { return k + ":" + name; };
  // Exactly one of the two declarations is filled. With k as the prefix and inner set, the root
  // has no xmlns:k and each feature and the parameter declare it for themselves.
  std::string decl = inner ? "" : " xmlns:" + k + "='" + kPskUri + "'";
  std::string local = inner ? " xmlns:" + k + "='" + kPskUri + "'" : "";
  // An empty framework prefix gives xmlns='...', any other gives xmlns:f='...' with that prefix.
  // The schema instance and data type namespaces also get unusual prefixes, so nothing in the
  // ticket can be found by relying on xsi or xsd.
  std::string xml = "<" + e("PrintTicket") + (f.empty() ? " xmlns='" : " xmlns:" + f + "='") + kPsfUri + "'" + decl +
                    " xmlns:i='http://www.w3.org/2001/XMLSchema-instance' xmlns:d='http://www.w3.org/2001/XMLSchema'"
                    " version='1'>";
  xml += "<" + e("Feature") + local + " name='" + kw("PageOrientation") + "'><" + e("Option") + " name='" +
         kw("Landscape") + "'/></" + e("Feature") + ">";
  // The paper is given by its name alone, without width or height, so a reader has to supply the
  // size of Legal itself.
  xml += "<" + e("Feature") + local + " name='" + kw("PageMediaSize") + "'><" + e("Option") + " name='" +
         kw("NorthAmericaLegal") + "'/></" + e("Feature") + ">";
  xml += "<" + e("Feature") + local + " name='" + kw("JobDuplexAllDocumentsContiguously") + "'><" + e("Option") +
         " name='" + kw("TwoSidedShortEdge") + "'/></" + e("Feature") + ">";
  // Only the horizontal resolution is given here, so the test checks dmPrintQuality and leaves
  // dmYResolution out.
  xml += "<" + e("Feature") + local + " name='" + kw("PageResolution") + "'><" + e("Option") + "><" +
         e("ScoredProperty") + " name='" + kw("ResolutionX") + "'><" + e("Value") + " i:type='d:integer'>1200</" +
         e("Value") + "></" + e("ScoredProperty") + "></" + e("Option") + "></" + e("Feature") + ">";
  xml += "<" + e("ParameterInit") + local + " name='" + kw("JobCopiesAllDocuments") + "'><" + e("Value") +
         " i:type='d:integer'>4</" + e("Value") + "></" + e("ParameterInit") + ">";
  return xml + "</" + e("PrintTicket") + ">";
}

// Parses without the ticket check of LoadTicket. A failure is recorded with the XML but does not
// stop the test, since a function with a result cannot use ASSERT; callers that go on to use the
// document check it first.
ComRef<IXMLDOMDocument2> Load(const std::string& xml) {
  ComRef<IXMLDOMDocument2> doc;
  std::vector<char> bytes(xml.begin(), xml.end());
  EXPECT_EQ(QxvDriverCore::LoadDocument(bytes, doc.Out()), S_OK) << xml;
  return doc;
}

// One way to bind the two namespaces, in the order of HandWrittenTicket's parameters. An empty
// framework prefix stands for the default namespace.
struct PrefixCase {
  const char* framework;
  const char* keywords;
  bool inner;
};
const PrefixCase kPrefixCases[] = {
    {"psf", "psk", false}, {"f", "k", false}, {"psf", "k", true}, {"", "psk", false}, {"", "k", true},
    {"psk", "psf", false},  // the two standard prefixes swapped
};

}  // namespace

// The core's features are read by namespace: the same hand-written ticket gives the same public
// fields under any prefixes, and a name in another namespace is not one of them.
TEST_F(DriverCoreTest, StandardFeaturesAreReadByNamespace) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  for (const PrefixCase& c : kPrefixCases) {
    std::string xml = HandWrittenTicket(c.framework, c.keywords, c.inner);
    SCOPED_TRACE(xml);
    ComRef<IXMLDOMDocument2> ticket = Load(xml);
    ASSERT_TRUE(ticket);
    // The fields start as zeros and none of the expected values is 0, so each one must have been
    // read from the ticket.
    DEVMODEW dm{};
    dm.dmSize = sizeof(DEVMODEW);
    ASSERT_EQ(ReadCoreTicketFeatures(ticket.Get(), &dm), S_OK);
    EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(dm.dmPaperSize, DMPAPER_LEGAL);
    EXPECT_EQ(dm.dmPaperWidth, 2159);
    EXPECT_EQ(dm.dmPaperLength, 3556);
    EXPECT_EQ(dm.dmDuplex, DMDUP_HORIZONTAL);
    EXPECT_EQ(dm.dmPrintQuality, 1200);
    EXPECT_EQ(dm.dmCopies, 4);
  }
  // "psk:" bound to another namespace names nothing of the Print Schema.
  std::string other = std::string("<psf:PrintTicket xmlns:psf='") + kPsfUri +
                      "' xmlns:psk='urn:not-the-keywords' version='1'><psf:Feature name='psk:PageOrientation'>"
                      "<psf:Option name='psk:Landscape'/></psf:Feature></psf:PrintTicket>";
  // With the prefix bound elsewhere, the feature is foreign and is passed over without an error:
  // the read still succeeds and the portrait set beforehand stays.
  ComRef<IXMLDOMDocument2> ticket = Load(other);
  DEVMODEW dm{};
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmOrientation = DMORIENT_PORTRAIT;
  ASSERT_EQ(ReadCoreTicketFeatures(ticket.Get(), &dm), S_OK);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);
  // A feature of the same local name in another namespace ahead of the real one does not hide it.
  std::string decoy = std::string("<psf:PrintTicket xmlns:psf='") + kPsfUri + "' xmlns:psk='" + kPskUri +
                      "' version='1'><psf:Feature xmlns:o='urn:not-the-keywords' name='o:PageOrientation'>"
                      "<psf:Option name='psk:ReversePortrait'/></psf:Feature><psf:Feature name='psk:PageOrientation'>"
                      "<psf:Option name='psk:Landscape'/></psf:Feature></psf:PrintTicket>";
  // The decoy's option is a genuine keyword, so only the namespace of the feature's name rules it
  // out. A reader that matched local names would stop at ReversePortrait and never reach
  // Landscape.
  ticket = Load(decoy);
  ASSERT_TRUE(ticket);
  // Set again so that the landscape expected below can come only from this second ticket.
  dm.dmOrientation = DMORIENT_PORTRAIT;
  ASSERT_EQ(ReadCoreTicketFeatures(ticket.Get(), &dm), S_OK);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
}

// Through the plug-in: every prefix case validates and gives a DEVMODE whose public and private
// copies and orientation agree; copies beyond the model's maximum are held to it on both sides.
TEST_F(DriverCoreTest, HandWrittenTicketsReachThePlugIn) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HRESULT hr = S_OK;
  std::unique_ptr<QxvDriverCore> core = QxvDriverCore::Open(u"Core Printer", &hr);
  ASSERT_TRUE(core) << std::hex << hr;
  for (const PrefixCase& c : kPrefixCases) {
    std::string xml = HandWrittenTicket(c.framework, c.keywords, c.inner);
    SCOPED_TRACE(xml);
    ComRef<IXMLDOMDocument2> ticket = Load(xml);
    ASSERT_TRUE(ticket);
    EXPECT_EQ(core->ValidateTicket(ticket.Get()), S_PT_NO_CONFLICT);
    std::vector<BYTE> dm;
    ASSERT_EQ(core->DefaultDevMode(&dm), S_OK);
    // Validation may rewrite the document it is given into the core's canonical form. A fresh copy
    // keeps the prefixes of this case, so that the conversion has to cope with them by itself.
    ComRef<IXMLDOMDocument2> again = Load(xml);
    ASSERT_EQ(core->TicketToDevMode(again.Get(), &dm), S_OK);
    const DEVMODEW* pub = reinterpret_cast<const DEVMODEW*>(dm.data());
    const DocDMode* block = FindOEMDevPtrBounded(dm.data(), dm.size());
    ASSERT_TRUE(block);
    EXPECT_TRUE(VerifyDModeChecksum(block));
    EXPECT_EQ(pub->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(block->nOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(pub->dmCopies, 4);
    EXPECT_EQ(block->nCopies, 4);
  }
  // The three counts reach different limits: 0 lies below the model's range, 12000 fits a short
  // but is above 9999, and 40000 does not even fit a short and would turn into -25536 if it were
  // cut down before being limited.
  for (int copies : {0, 12000, 40000}) {
    SCOPED_TRACE(copies);
    std::string xml = std::string("<psf:PrintTicket xmlns:psf='") + kPsfUri + "' xmlns:psk='" + kPskUri +
                      "' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns:xsd='http://www.w3.org/2001/XMLSchema'"
                      " version='1'><psf:ParameterInit name='psk:JobCopiesAllDocuments'><psf:Value xsi:type='xsd:integer'>" +
                      std::to_string(copies) + "</psf:Value></psf:ParameterInit></psf:PrintTicket>";
    ComRef<IXMLDOMDocument2> ticket = Load(xml);
    std::vector<BYTE> dm;
    ASSERT_EQ(core->DefaultDevMode(&dm), S_OK);
    ASSERT_EQ(core->TicketToDevMode(ticket.Get(), &dm), S_OK);
    const DocDMode* block = FindOEMDevPtrBounded(dm.data(), dm.size());
    ASSERT_TRUE(block);
    short want = copies == 0 ? 1 : 9999;  // 0 is no count at all; the shipped model allows 1..9999
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(dm.data())->dmCopies, want);
    EXPECT_EQ(block->nCopies, want);
  }
}

// The default DEVMODE says one thing on both sides: the public paper is the block's with its size.
TEST_F(DriverCoreTest, DefaultDevModeAgreesWithItsBlock) {
  HRESULT hr = S_OK;
  std::unique_ptr<QxvDriverCore> core = QxvDriverCore::Open(u"Core Printer", &hr);
  ASSERT_TRUE(core);
  std::vector<BYTE> dm;
  ASSERT_EQ(core->DefaultDevMode(&dm), S_OK);
  const DEVMODEW* pub = reinterpret_cast<const DEVMODEW*>(dm.data());
  const DocDMode* block = FindOEMDevPtrBounded(dm.data(), dm.size());
  ASSERT_TRUE(block);
  EXPECT_EQ(pub->dmPaperSize, block->nPaperSize);
  EXPECT_EQ(pub->dmPaperWidth, block->sizPaper_cx);
  EXPECT_EQ(pub->dmPaperLength, block->sizPaper_cy);
  EXPECT_EQ(pub->dmOrientation, block->nOrientation);
  // The block's count is unsigned and the public one is a short, so the cast compares them in the
  // public type.
  EXPECT_EQ(pub->dmCopies, (short)block->nCopies);
  EXPECT_EQ(pub->dmPrintQuality, block->nResoH);
  EXPECT_EQ(pub->dmDefaultSource, block->nDefaultSource);
  // The en-US default paper is Letter, 215.9 by 279.4 mm.
  EXPECT_EQ(pub->dmPaperSize, DMPAPER_LETTER);
  // In tenths of a millimetre an inch is 254, so 8.5 by 11 inches gives 2159 by 2794.
  EXPECT_EQ(pub->dmPaperWidth, 2159);
  EXPECT_EQ(pub->dmPaperLength, 2794);
}

// A ticket the plug-in would misread is handed to it in the core's canonical form: the framework
// as default namespace, the keywords declared on a feature, the plug-in's namespace under a
// prefix of the application's own and a QName value under yet another: the private setting
// reaches the block, and the validated ticket declares each namespace once on the root.
TEST_F(DriverCoreTest, MisreadableTicketsReachThePlugInInCanonicalForm) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HRESULT hr = S_OK;
  std::unique_ptr<QxvDriverCore> core = QxvDriverCore::Open(u"Core Printer", &hr);
  ASSERT_TRUE(core);
  std::string xml =
      std::string("<PrintTicket xmlns='") + kPsfUri + "' xmlns:dev='urn:qxv:printschema:device:1' version='1'"
      " xmlns:t='http://www.w3.org/2001/XMLSchema-instance'>"
      "<Feature xmlns:kw='" + kPskUri + "' name='kw:PageOrientation'><Option name='kw:Landscape'/></Feature>"
      "<Feature name='dev:JobZVdmCollate'><Option name='dev:ON'/></Feature>"
      "<ParameterInit xmlns:kw='" + kPskUri + "' name='kw:JobCopiesAllDocuments'>"
      "<Value xmlns:s='http://www.w3.org/2001/XMLSchema' t:type='s:integer'>2</Value></ParameterInit>"
      "<ParameterInit name='dev:Unused'><Value xmlns:s='http://www.w3.org/2001/XMLSchema' xmlns:o='" + kPskUri +
      "' t:type='s:QName'>o:Unconditional</Value></ParameterInit>"
      "</PrintTicket>";
  std::vector<BYTE> dm;
  ASSERT_EQ(core->DefaultDevMode(&dm), S_OK);
  // The default must have collate off, or the 1 expected after the conversion would prove nothing
  // about the ticket.
  ASSERT_EQ(FindOEMDevPtrBounded(dm.data(), dm.size())->bCollate, 0);
  ComRef<IXMLDOMDocument2> ticket = Load(xml);
  ASSERT_EQ(core->TicketToDevMode(ticket.Get(), &dm), S_OK);
  // The block is looked up again because the conversion was handed the vector itself and may have
  // replaced its storage, which would leave an earlier pointer dangling.
  const DocDMode* block = FindOEMDevPtrBounded(dm.data(), dm.size());
  EXPECT_EQ(block->bCollate, 1);
  EXPECT_EQ(block->nOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(block->nCopies, 2);

  // Validation gets its own copy of the ticket, since the canonical form is to be seen in the very
  // document that was passed in.
  ComRef<IXMLDOMDocument2> validated = Load(xml);
  ASSERT_EQ(core->ValidateTicket(validated.Get()), S_PT_NO_CONFLICT);
  std::vector<char> out;
  ASSERT_EQ(QxvDriverCore::SaveDocument(validated.Get(), &out), S_OK);
  std::string text(out.begin(), out.end());
  // Finds the end of the root's start tag. If the root is not written with the psf prefix, the
  // inner search gives npos, the outer one then finds nothing either, and the assertion below
  // catches both cases.
  size_t rootEnd = text.find('>', text.find("<psf:PrintTicket"));
  ASSERT_NE(rootEnd, std::string::npos) << text;
  EXPECT_EQ(text.find("xmlns", rootEnd), std::string::npos) << "a declaration below the root: " << text;
  EXPECT_NE(text.find("name=\"psk:PageOrientation\""), std::string::npos) << text;
  // The application's dev prefix is gone: the plug-in's namespace now has the prefix ns0000, in
  // the option's name as well as in the feature's.
  EXPECT_NE(text.find("name=\"ns0000:JobZVdmCollate\"><psf:Option name=\"ns0000:ON\""), std::string::npos) << text;
  // Here the prefix stands in the element's text, so renaming it in attributes alone would leave
  // o: pointing to a declaration that no longer exists. The type attribute says the text is a
  // QName, which tells that it has to be rewritten too.
  EXPECT_NE(text.find("xsi:type=\"xsd:QName\">psk:Unconditional<"), std::string::npos) << text;
}
