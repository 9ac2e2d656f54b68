// qxvcaps: prints the device capabilities of a printer as DeviceCapabilities answers them,
// through QXVUIPRC's Prc_DeviceCapabilities (loaded from the program's folder) over the
// printer's default document settings and its device-option block.
//
//   qxvcaps --printer NAME [INDEX...]     INDEX: a number or a name such as DC_PAPERS
//   qxvcaps --printer NAME --plugin [INDEX...]
//                                         the same through the printer's driver-core plug-in, as
//                                         the core asks it first ("not answered": the core's own)
//   qxvcaps --printer NAME --query CODE [--raw FILE]
//                                         the plug-in's list of that function code: its count,
//                                         the result, one line per entry (fields tab-separated);
//                                         FILE takes the entries' bytes
#include <cstdio>
#include <memory>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "devmode.h"
#include "query.h"
#include "privatedevmode.h"
#include "qxvdrivercore.h"
#include "winbase.h"
#include "winmodule.h"
#include "winspool.h"
#include "wstr.h"

namespace {

typedef LONG (*DeviceCapabilitiesProc)(const DEVMODEW*, const DocDMode*, const DevDMode*, LPVOID, DWORD, LPVOID,
                                       HANDLE);
typedef LONG (*ResetDocDModeProc)(DEVMODEW*, DocDMode*, LPVOID, LPCWSTR);
typedef LONG (*DriverVersionProc)();

// How an index's output is laid out.
enum class Shape { Value, Words, Pairs, Names64, Names24, Dwords, Extent };
struct Capability {
  int index;
  const char* name;
  Shape shape;
};
const Capability kCapabilities[] = {
    {1, "DC_FIELDS", Shape::Value},         {2, "DC_PAPERS", Shape::Words},
    {3, "DC_PAPERSIZE", Shape::Pairs},      {4, "DC_MINEXTENT", Shape::Extent},
    {5, "DC_MAXEXTENT", Shape::Extent},     {6, "DC_BINS", Shape::Words},
    {7, "DC_DUPLEX", Shape::Value},         {8, "DC_SIZE", Shape::Value},
    {9, "DC_EXTRA", Shape::Value},          {10, "DC_VERSION", Shape::Value},
    {11, "DC_DRIVER", Shape::Value},        {12, "DC_BINNAMES", Shape::Names24},
    {13, "DC_ENUMRESOLUTIONS", Shape::Pairs}, {15, "DC_TRUETYPE", Shape::Value},
    {16, "DC_PAPERNAMES", Shape::Names64},  {17, "DC_ORIENTATION", Shape::Value},
    {18, "DC_COPIES", Shape::Value},        {22, "DC_COLLATE", Shape::Value},
    {26, "DC_PRINTRATE", Shape::Value},     {27, "DC_PRINTRATEUNIT", Shape::Value},
    {29, "DC_MEDIAREADY", Shape::Names64},  {30, "DC_STAPLE", Shape::Value},
    {31, "DC_PRINTRATEPPM", Shape::Value},  {32, "DC_COLORDEVICE", Shape::Value},
    {34, "DC_MEDIATYPENAMES", Shape::Names64}, {35, "DC_MEDIATYPES", Shape::Dwords},
};

int Usage() {
  fprintf(stderr, "usage: qxvcaps --printer NAME [INDEX...]\n"
                  "       qxvcaps --printer NAME --plugin [INDEX...]\n"
                  "       qxvcaps --printer NAME --query CODE [--raw FILE]\n");
  return 2;
}

const Capability* FindCapability(const std::string& word) {
  char* end = nullptr;
  long n = std::strtol(word.c_str(), &end, 10);
  for (const Capability& c : kCapabilities) {
    if ((end && *end == 0 && n == c.index) || strcasecmp(word.c_str(), c.name) == 0) return &c;
  }
  return nullptr;
}

std::string Name(const WCHAR* text, size_t chars) {
  return Utf16ToUtf8(std::u16string(text, wcsnlen(text, chars)));
}

// The capability's answer, as DeviceCapabilities prints it: the count or value, then the list.
// Asks for one capability: the answer without an output buffer, or with one.
typedef std::function<LONG(DWORD index, LPVOID output)> Ask;

void Print(const Capability& c, const Ask& caps) {
  LONG count = caps(static_cast<DWORD>(c.index), nullptr);
  if (c.shape == Shape::Extent && count >= 0) {
    // The answer packs the extent: width (x) in the low word, length (y) in the high word, in
    // tenths of a millimetre.
    printf("%s (%d): %u x %u\n", c.name, c.index, static_cast<unsigned>(LOWORD(count)),
           static_cast<unsigned>(HIWORD(count)));
    return;
  }
  printf("%s (%d): %d\n", c.name, c.index, static_cast<int>(count));
  if (c.shape == Shape::Value || c.shape == Shape::Extent || count < 0) return;
  size_t n = static_cast<size_t>(count);
  std::vector<BYTE> out((n + 1) * 64 * sizeof(WCHAR), 0);
  caps(static_cast<DWORD>(c.index), out.data());
  for (size_t i = 0; i < n; ++i) {
    switch (c.shape) {
      case Shape::Words: printf("  %u\n", reinterpret_cast<WORD*>(out.data())[i]); break;
      case Shape::Dwords: printf("  %u\n", reinterpret_cast<DWORD*>(out.data())[i]); break;
      case Shape::Pairs: {
        const LONG* p = reinterpret_cast<LONG*>(out.data()) + 2 * i;
        printf("  %d x %d\n", static_cast<int>(p[0]), static_cast<int>(p[1]));
        break;
      }
      case Shape::Names64: printf("  %s\n", Name(reinterpret_cast<WCHAR*>(out.data()) + 64 * i, 64).c_str()); break;
      case Shape::Names24: printf("  %s\n", Name(reinterpret_cast<WCHAR*>(out.data()) + 24 * i, 24).c_str()); break;
      case Shape::Value:
      case Shape::Extent: break;
    }
  }
}

// Through the plug-in over the printer's default document settings.
int PrintThroughPlugin(const std::u16string& name, const std::vector<const Capability*>& wanted) {
  HRESULT hr = E_FAIL;
  std::unique_ptr<QxvDriverCore> core = QxvDriverCore::Open(name.c_str(), &hr);
  if (!core) {
    fprintf(stderr, "qxvcaps: cannot load the printer's plug-in: 0x%08x\n", static_cast<unsigned>(hr));
    return 1;
  }
  std::vector<BYTE> devMode;
  if (FAILED(hr = core->DefaultDevMode(&devMode))) {
    fprintf(stderr, "qxvcaps: no default settings: 0x%08x\n", static_cast<unsigned>(hr));
    return 1;
  }
  auto* dm = reinterpret_cast<DEVMODEW*>(devMode.data());
  BYTE* block = QxvDriverCore::PluginBlock(dm, devMode.size());
  std::u16string device = name;
  for (const Capability* c : wanted) {
    HRESULT first = S_OK;
    bool asked = false;
    Print(*c, [&](DWORD index, LPVOID output) -> LONG {
      DWORD result = 0;
      HRESULT h = core->UI()->DeviceCapabilities(nullptr, core->Printer(), device.data(), static_cast<WORD>(index),
                                                 output, dm, block, 0, &result);
      if (!asked) first = h, asked = true;
      return h == E_NOTIMPL && !output ? -1 : static_cast<LONG>(result);
    });
    if (first == E_NOTIMPL) printf("  not answered by the plug-in\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string printerName;
  std::vector<const Capability*> wanted;
  std::string query, raw;
  bool plugin = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--printer" && i + 1 < argc) {
      printerName = argv[++i];
    } else if (a == "--query" && i + 1 < argc) {
      query = argv[++i];
    } else if (a == "--plugin") {
      plugin = true;
    } else if (a == "--help" || a == "-h") {
      return Usage();
    } else if (a == "--raw" && i + 1 < argc) {
      raw = argv[++i];
    } else if (const Capability* c = FindCapability(a)) {
      wanted.push_back(c);
    } else {
      fprintf(stderr, "qxvcaps: unknown capability %s\n", a.c_str());
      return Usage();
    }
  }
  if (printerName.empty()) return Usage();
  if (!query.empty()) {
    char* end = nullptr;
    long code = std::strtol(query.c_str(), &end, 10);
    if (!end || *end || !wanted.empty()) return Usage();
    std::u16string wide = Utf8ToUtf16(printerName);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(wide.data(), &printer, nullptr)) {
      fprintf(stderr, "qxvcaps: cannot open printer %s: error %u\n", printerName.c_str(), GetLastError());
      return 1;
    }
    int status = RunQuery(printer, code, raw);
    ClosePrinter(printer);
    return status;
  }
  if (wanted.empty()) {
    for (const Capability& c : kCapabilities) wanted.push_back(&c);
  }
  if (plugin) return PrintThroughPlugin(Utf8ToUtf16(printerName), wanted);
  std::u16string name = Utf8ToUtf16(printerName);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) {
    fprintf(stderr, "qxvcaps: cannot open printer %s: error %u\n", printerName.c_str(), GetLastError());
    return 1;
  }
  HMODULE uiprc = LoadLibraryW(u"QXVUIPRC.DLL");
  auto caps = uiprc ? reinterpret_cast<DeviceCapabilitiesProc>(GetProcAddress(uiprc, "Prc_DeviceCapabilities")) : nullptr;
  auto reset = uiprc ? reinterpret_cast<ResetDocDModeProc>(GetProcAddress(uiprc, "Prc_ResetDocDMode")) : nullptr;
  auto version = uiprc ? reinterpret_cast<DriverVersionProc>(GetProcAddress(uiprc, "Prc_GetDriverVersion")) : nullptr;
  if (!caps || !reset || !version) {
    fprintf(stderr, "qxvcaps: QXVUIPRC or its capability functions are missing beside the program\n");
    ClosePrinter(printer);
    return 1;
  }
  // The printer's default settings: a public DEVMODE carrying the private block after the
  // driver core's own private part.
  constexpr WORD kCorePrivate = 16;
  std::vector<BYTE> block(sizeof(DEVMODEW) + kCorePrivate + sizeof(DocDMode), 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(block.data());
  dm->dmSpecVersion = DM_SPECVERSION;
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverVersion = static_cast<WORD>(version());
  dm->dmDriverExtra = kCorePrivate + sizeof(DocDMode);
  dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_DUPLEX |
                 DM_YRESOLUTION | DM_TTOPTION | DM_MEDIATYPE;
  std::memcpy(block.data() + sizeof(DEVMODEW) + 8, &kCorePrivate, sizeof(kCorePrivate));
  auto* doc = reinterpret_cast<DocDMode*>(block.data() + sizeof(DEVMODEW) + kCorePrivate);
  reset(dm, doc, nullptr, name.c_str());
  // The printer's device-option block when it stores one at its exact size.
  DevDMode dev{};
  ResetDevDMode(&dev);
  DevOption stored{};
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"), &type, reinterpret_cast<LPBYTE>(&stored),
                      sizeof(stored), &needed) == ERROR_SUCCESS &&
      needed == sizeof(stored))
    dev.Option = stored;
  for (const Capability* c : wanted)
    Print(*c, [&](DWORD index, LPVOID output) { return caps(dm, doc, &dev, nullptr, index, output, printer); });
  FreeLibrary(uiprc);
  ClosePrinter(printer);
  return 0;
}
