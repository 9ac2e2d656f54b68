/*
 * Checks the lookups of the host process name, the printer and driver names behind a handle, and
 * the installed fonts, together with their answers to bad arguments and short buffers.
 * OpenTestPrinter finds or installs the printer whose handle feeds the name lookups. The same
 * handle then goes to CPTDocument, whose entries are read back from the XML text of its DOM
 * document.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "hostinfo.h"
#include "ptdocument.h"
#include "qxvroot.h"
#include "winspool.h"
#include "wstr.h"

namespace fs = std::filesystem;

namespace {

// OpenPrinterW takes a mutable name, hence the copy. The caller owns the returned handle and must
// close it with ClosePrinter; null means that the printer could not be opened.
HANDLE Open(const char16_t* name) {
  std::u16string printer = name;
  HANDLE h = nullptr;
  return OpenPrinterW(printer.data(), &h, nullptr) ? h : nullptr;
}

// A driver, a file port and one printer in this test's own system root (kept from an earlier
// run when it is there).
HANDLE OpenTestPrinter() {
  if (HANDLE h = Open(u"Ticket Printer")) return h;
  {
    std::string drv = QxvRootDir() + "/driver-src";
    fs::create_directories(drv);
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before its path goes to AddPrinterDriverW.
    std::ofstream(drv + "/QXVPSUIP.DLL") << "driver";
    std::u16string name = u"QXV Ticket Driver", env = u"Windows x64", path = Utf8ToUtf16(drv + "/QXVPSUIP.DLL");
    DRIVER_INFO_3W di{3, name.data(), env.data(), path.data(), path.data(), path.data(), nullptr, nullptr,
                      nullptr, nullptr};
    // The driver and the port come first because the printer entry below refers to both by name.
    // EXPECT is used since the ASSERT macros cannot stand in a function that returns a value.
    EXPECT_TRUE(AddPrinterDriverW(nullptr, 3, (LPBYTE)&di)) << GetLastError();
    EXPECT_TRUE(QxvAddPortW(u"TicketPort", QXV_MONITOR_LOCAL, Utf8ToUtf16(QxvRootDir() + "/out.prn").c_str(), nullptr));
    std::u16string printer = u"Ticket Printer", port = u"TicketPort";
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = printer.data();
    pi.pPortName = port.data();
    pi.pDriverName = name.data();
    HANDLE h = AddPrinterW(nullptr, 2, (LPBYTE)&pi);
    EXPECT_NE(h, nullptr) << GetLastError();
    if (h) ClosePrinter(h);
  }
  HANDLE h = Open(u"Ticket Printer");
  EXPECT_NE(h, nullptr) << GetLastError();
  return h;
}

TEST(HostInformation, ProcessName) {
  WCHAR buffer[MAX_PATH];
  ASSERT_EQ(GetHostProcessName(buffer, MAX_PATH, FALSE), S_OK);
  std::u16string path(buffer);
  const std::u16string program = Utf8ToUtf16(fs::read_symlink("/proc/self/exe").filename().string());
  // Without this check the unsigned subtraction below could wrap and make substr throw. Being
  // strictly longer also shows that something, such as a directory, precedes the program name.
  ASSERT_GT(path.size(), program.size());
  EXPECT_EQ(path.substr(path.size() - program.size()), program);
  // The test program has no extension: asked for name and extension, nothing is given.
  buffer[0] = u'x';
  buffer[1] = 0;
  EXPECT_EQ(GetHostProcessName(buffer, MAX_PATH, TRUE), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"x");
  EXPECT_EQ(GetHostProcessName(buffer, 10, FALSE), E_FAIL);
  EXPECT_EQ(std::u16string(buffer), u"x");
  EXPECT_EQ(GetHostProcessName(nullptr, MAX_PATH, FALSE), E_INVALIDARG);
  EXPECT_EQ(GetHostProcessName(buffer, 0, FALSE), E_INVALIDARG);
}

TEST(HostInformation, PrinterAndDriverNames) {
  HANDLE h = OpenTestPrinter();
  ASSERT_NE(h, nullptr);
  WCHAR buffer[MAX_PATH] = u"untouched";
  ASSERT_EQ(GetPrinterNameFromHandle(h, buffer, MAX_PATH), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"Ticket Printer");
  ASSERT_EQ(GetDriverNameFromHandle(h, buffer, MAX_PATH), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"QXV Ticket Driver");
  // A name that does not fit copies nothing and still succeeds.
  WCHAR small[5] = u"keep";
  // "Ticket Printer" needs 15 characters with its terminator and only 5 are offered. A size of 0
  // is treated differently: it is refused with E_INVALIDARG.
  EXPECT_EQ(GetPrinterNameFromHandle(h, small, 5), S_OK);
  EXPECT_EQ(std::u16string(small), u"keep");
  EXPECT_EQ(GetDriverNameFromHandle(h, small, 0), E_INVALIDARG);
  EXPECT_EQ(GetPrinterNameFromHandle(nullptr, buffer, MAX_PATH), E_INVALIDARG);

  // The ticket records the printer's name and the given parent process name.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) >= 0, true);
  ComRef<IXMLDOMDocument2> dom;
  ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2, dom.OutVoid()), S_OK);
  Bstr markup(u"<psf:PrintTicket xmlns:psf=\"" QXV_NS_PSF "\" xmlns:xsi=\"" QXV_NS_XSI "\" xmlns:xsd=\"" QXV_NS_XSD
              "\" xmlns:zvdm=\"" QXV_NS_ZVDM "\"/>");
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(dom->loadXML(markup, &ok), S_OK);
  CPTDocument doc(dom.Get());
  EXPECT_EQ(doc.WritePrinterName(h), S_OK);
  EXPECT_EQ(doc.WritePrinterName(nullptr), E_INVALIDARG);
  EXPECT_EQ(doc.WriteParentProcessName(u"winword.exe"), S_OK);
  EXPECT_EQ(doc.WriteParentProcessName(u""), E_FAIL);  // this host gives no name with extension
  Bstr xml;
  dom->get_xml(xml.Out());
  std::string text = Utf16ToUtf8(xml.Get());
  EXPECT_NE(text.find("name=\"zvdm:ZVdmPrinterName\"><psf:Value xsi:type=\"xsd:string\">Ticket Printer<"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("name=\"zvdm:ZVdmParentProcessName\"><psf:Value xsi:type=\"xsd:string\">winword.exe<"),
            std::string::npos);
  ClosePrinter(h);
}

TEST(HostInformation, InstalledFontsAreNumberedFromTheFirstEntry) {
  // The call keeps an entry that is already in the list but renames it: "old" becomes Font0001,
  // and the first font added after it becomes Font0002.
  OptionRecordList list = {{"old", "Earlier", ""}};
  ASSERT_EQ(EnumerateInstalledFonts(&list), S_OK);
  ASSERT_GT(list.size(), 1u);  // the test machine has TrueType families installed
  EXPECT_EQ(list[0].name, "Font0001");
  EXPECT_EQ(list[0].displayName, "Earlier");
  EXPECT_EQ(list[1].name, "Font0002");
  for (const OptionRecord& r : list) {
    EXPECT_FALSE(r.displayName.empty());
    // Windows marks the vertical-writing variant of a font with a leading @; such names must not
    // appear in the list.
    EXPECT_NE(r.displayName[0], '@');
    EXPECT_TRUE(r.standardOption.empty());
  }
  EXPECT_EQ(EnumerateInstalledFonts(nullptr), E_INVALIDARG);
}

}  // namespace
