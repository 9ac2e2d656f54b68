// qxvdevice view: the printer view the device services draw for a printer's installed options,
// with the paper tray and output tray a document would use, written as a PNG.
#include "printerview.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "deviceoptions.h"
#include "driverdatafile.h"
#include "featurerecord.h"
#include "printerviewrequest.h"
#include "wingdi.h"
#include "winmodule.h"
#include "winspool.h"
#include "wstr.h"

namespace {

// These types must match the exports DrawPrinterView and QxvPrinterViewPlan exactly, as the cast
// from GetProcAddress checks nothing.
typedef BOOL (*DrawPrinterViewFn)(HDC, const RECT*, const PrinterViewRequest*);
typedef int (*PlanFn)(const PrinterViewRequest*, DWORD*, WORD*, int);

// The device data file beside the device services library.
std::u16string DataFileBeside(HMODULE library) {
  WCHAR path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(library, path, MAX_PATH);
  // A length of MAX_PATH means the path was cut short. An empty name is returned then, not one
  // built from part of a path.
  if (n == 0 || n >= MAX_PATH) return {};
  std::u16string p(path, n);
  size_t cut = p.find_last_of(u"\\/");
  // Keeps the separator: for C:\X\QXVDDPRC.DLL the cut is at 4, and the first five characters,
  // C:\X\, go before the file name.
  return (cut == std::u16string::npos ? std::u16string() : p.substr(0, cut + 1)) + u"QXVDDPRC.QDT";
}

// The printer's installed options: printer data "DevOption" when it holds a whole block, else the
// model's defaults.
bool ReadInstalledOptions(HANDLE printer, DevOption* dev) {
  DWORD type = 0, needed = 0;
  // A block larger than DevOption makes the call fail, and a smaller one succeeds but is caught by
  // the size comparison, so true means exactly one whole block was read.
  return GetPrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"), &type, reinterpret_cast<BYTE*>(dev),
                         sizeof(DevOption), &needed) == ERROR_SUCCESS &&
         needed == sizeof(DevOption);
}

// OPTION=VALUE: the option's value becomes the position of VALUE in its list.
bool SetOption(const DeviceOptionTable* table, DevOption* dev, const std::string& assignment) {
  // Splits at the first equals sign, so "A=B=C" sets option A to "B=C". Without one it returns
  // false and prints nothing.
  size_t eq = assignment.find('=');
  if (eq == std::string::npos) return false;
  const std::string option = assignment.substr(0, eq), value = assignment.substr(eq + 1);
  // The option's place in the table is also its index in nDeviceOptionValue. Keys and values are
  // compared without regard to case.
  for (DWORD place = 0; table[place].key[0] && place < DEVICE_OPTION_SLOTS; ++place) {
    if (lstrcmpiA(table[place].key, option.c_str()) != 0) continue;
    // The value list ends at an empty key. An option with no list at all goes straight to the "has
    // no value" message.
    for (LONG i = 0; table[place].values && table[place].values[i].head.key[0]; ++i)
      if (lstrcmpiA(table[place].values[i].head.key, value.c_str()) == 0) {
        // The third value in the list is stored as 2. If the option is at place 7 and the count
        // was 5, the count becomes 8, which brings in places 5 and 6 with whatever they already
        // hold.
        dev->nDeviceOptionValue[place] = i;
        if (dev->nDeviceOptionCount <= static_cast<LONG>(place)) dev->nDeviceOptionCount = static_cast<LONG>(place) + 1;
        return true;
      }
    std::fprintf(stderr, "qxvdevice: option %s has no value %s\n", option.c_str(), value.c_str());
    return false;
  }
  std::fprintf(stderr, "qxvdevice: the model has no option %s\n", option.c_str());
  return false;
}

}  // namespace

// Draws the view into a memory bitmap and saves it as a PNG. Returns 0 when done, 1 for wrong
// arguments or a refused --set, and 2 when the library, printer, data file, drawing or output
// fails.
int RunPrinterView(int argc, char** argv, HMODULE library) {
  std::string printer, tray, out;
  std::vector<std::string> sets;
  int outputTray = 0;
  for (int i = 2; i < argc; ++i) {
    std::string o = argv[i];
    if (i + 1 >= argc) return 1;
    std::string v = argv[++i];
    if (o == "--printer") printer = v;
    else if (o == "--set") sets.push_back(v);
    else if (o == "--tray") tray = v;
    else if (o == "--output-tray") {
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      // "12x" is refused because parsing stops at the x, and an empty value because it reads as 0.
      if (!end || *end || n < 1 || n > 13) return 1;
      outputTray = static_cast<int>(n);
    } else if (o == "-o") out = v;
    else return 1;
  }
  // The limit on the tray key matters to the memcpy below, which copies no terminator and relies
  // on the zeroed request to end the text.
  if (printer.empty() || out.empty() || tray.size() > 31) return 1;
  auto draw = reinterpret_cast<DrawPrinterViewFn>(GetProcAddress(library, "DrawPrinterView"));
  auto plan = reinterpret_cast<PlanFn>(GetProcAddress(library, "QxvPrinterViewPlan"));
  if (!draw || !plan) {
    std::fprintf(stderr, "qxvdevice: QXVDDPRC draws no printer view\n");
    return 2;
  }
  std::u16string name = Utf8ToUtf16(printer);
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) {
    std::fprintf(stderr, "qxvdevice: cannot open printer %s (%lu)\n", printer.c_str(),
                 static_cast<unsigned long>(GetLastError()));
    return 2;
  }
  DriverDataFile* file = OpenDriverDataFileW(DataFileBeside(library).c_str());
  FeatureRecord* record = file ? LoadFeatureRecord(file) : nullptr;
  auto dev = std::make_unique<DevOption>(BuiltinDevOption());
  DeviceOptionTable* table = record ? LoadDeviceOptionTable(file, record, dev.get()) : nullptr;
  // The file is needed only for loading; the record and the table are used after it is closed.
  if (file) CloseDriverDataFile(file);
  int code = 0;
  if (!table) {
    std::fprintf(stderr, "qxvdevice: the device data file beside QXVDDPRC gives no device options\n");
    code = 2;
  }
  // The order decides who wins: the printer's stored options are read over the values already in
  // dev, and the --set assignments come after them.
  if (!code) ReadInstalledOptions(h, dev.get());
  for (const std::string& s : sets)
    if (!code && !SetOption(table, dev.get(), s)) code = 1;
  if (!code) {
    PrinterViewRequest request{};
    request.bDocumentSettings = tray.empty() ? 0 : 1;
    request.pDeviceOptions = table;
    request.pDevOption = dev.get();
    std::memcpy(request.szPaperSourceKey, tray.c_str(), tray.size());
    // Trays are numbered from 1 on the command line and from 0 in the request, so 13 marks
    // outputBin[12]; 0 means none was given.
    if (outputTray) request.outputBin[outputTray - 1] = 1;
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made to match the screen and not dc, because a new memory DC holds a monochrome bitmap and
    // would give a monochrome canvas.
    HBITMAP canvas = CreateCompatibleBitmap(screen, 600, 400);
    HGDIOBJ old = SelectObject(dc, canvas);
    const RECT view{0, 0, 600, 400};
    const BOOL drawn = draw(dc, &view, &request);
    DWORD mask = 0;
    WORD bitmaps[64] = {};
    // The plan is asked about the same request that was drawn, and it is printed even when the
    // drawing failed. The loop below stops at 64, the size of the array, whatever count says.
    const int count = plan(&request, &mask, bitmaps, 64);
    std::printf("mask 0x%06lX\nbitmaps", static_cast<unsigned long>(mask));
    for (int i = 0; i < count && i < 64; ++i) std::printf(" %u", static_cast<unsigned>(bitmaps[i]));
    std::printf("\n");
    if (!drawn) {
      std::fprintf(stderr, "qxvdevice: the printer view drew nothing\n");
      code = 2;
    } else if (!QxvWriteDCToPng(dc, out.c_str())) {
      std::fprintf(stderr, "qxvdevice: cannot write %s\n", out.c_str());
      code = 2;
    }
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    DeleteDC(screen);
  }
  // Once the printer is open nothing returns early, so the success and failure paths alike release
  // the table, the record and the handle here.
  FreeDeviceOptionTable(table);
  FreeFeatureRecord(record);
  ClosePrinter(h);
  return code;
}
