// qxvticket docevent --printer P --ticket t.xml (--job-id N | --new-job NAME) [--gdi]
//                    [--script FILE] -o out.xml
// XPS path: event 14, then event 7 with the job's id and the ticket (as the spooler hands them);
// the ticket the plug-in hands back, prolog included, goes to -o. With --gdi: event 14, event 1
// with the printer's default DEVMODE and event 13 with the job id on a device context whose
// private escapes are printed; -o then gets the ticket unchanged. Then the events the plug-in
// wanted, its answer, the flags the job ticket generator was given as the per-job values show
// them, "JOBID" and every other per-job value written (ciphers as their lengths).
#include "doceventcmd.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "authrecords.h"
#include "authstore.h"
#include "docevent.h"
#include "driverdatafile.h"
#include "objbase.h"
#include "qxvdrivercore.h"
#include "qxvui.h"
#include "vendorname.h"
#include "wingdi.h"
#include "winreg.h"
#include "winspool.h"
#include "wstr.h"

namespace {

// Wrong usage gives 1, as does a script that does not load; failures while running give 2.
int Usage() {
  std::fprintf(stderr,
               "usage: qxvticket docevent --printer P --ticket t.xml (--job-id N | --new-job NAME) [--gdi] "
               "[--script FILE] -o out.xml\n");
  return 1;
}

// Codes without a case of their own print as the plain word HRESULT.
const char* HresultName(HRESULT hr) {
  switch (hr) {
    case S_OK: return "S_OK";
    case S_FALSE: return "S_FALSE";
    case E_FAIL: return "E_FAIL";
    case E_NOTIMPL: return "E_NOTIMPL";
    default: return "HRESULT";
  }
}

// Filled by RecordEscape in order of arrival, and read once the events are over.
struct Escapes {
  std::vector<std::pair<int, int>> seen;  // escape, input size
};
// context is the Escapes object registered with the device context. A positive return tells the
// caller of an escape that it was carried out.
int RecordEscape(void* context, int escape, int cbInput, const void*, int, void*) {
  static_cast<Escapes*>(context)->seen.emplace_back(escape, cbInput);
  return 1;
}

// Expects a block as made by QueryFilter: the header followed by the event numbers. Such a block
// starts out zeroed, so if the call writes nothing the line is just the word events.
void PrintFilter(const std::vector<BYTE>& block) {
  const auto* filter = reinterpret_cast<const DOCEVENT_FILTER*>(block.data());
  std::printf("events");
  for (UINT i = 0; i < filter->cElementsReturned; ++i) std::printf(" %u", (unsigned)filter->aDocEventCall[i]);
  std::printf("\n");
}

std::vector<BYTE> QueryFilter(QxvDriverCore& core, HDC dc) {
  constexpr UINT kRoom = 32;
  // The structure ends in an array that is longer than declared, so the size is the array's offset
  // plus 32 event numbers of 4 bytes each, 128 bytes.
  std::vector<BYTE> block(offsetof(DOCEVENT_FILTER, aDocEventCall) + kRoom * sizeof(DWORD), 0);
  auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(block.data());
  filter->cbSize = (UINT)block.size();
  filter->cElementsAllocated = kRoom;
  INT result = 0;
  core.DocumentEvent(dc, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, (ULONG)block.size(), block.data(), &result);
  return block;
}

// The vendor name the per-user key begins with, from the printer's device data file.
std::u16string VendorName(HANDLE printer) {
  // This first text is the answer when the driver information or its data file cannot be had.
  WCHAR vendor[256] = u"TERVANE";
  DWORD needed = 0;
  // The first call has no buffer and only yields the size. If it yields none, the second call is
  // skipped and the single byte below merely keeps the vector from being empty.
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> info(needed ? needed : 1);
  if (needed && GetPrinterDriverW(printer, nullptr, 3, info.data(), needed, &needed)) {
    // The strings of the structure lie in info as well, so info has to live until the data file
    // has been opened.
    const auto* di = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
    if (di->pDataFile)
      if (DriverDataFile* file = OpenDriverDataFileW(di->pDataFile)) {
        LoadVendorName(file, vendor);
        CloseDriverDataFile(file);
      }
  }
  return vendor;
}

// Type and bytes as the registry gave them; decoding is left to DwordOf and PrintValue.
struct PerJobValue {
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};

// An empty result can mean that the key could not be opened or that it holds none of the names.
std::vector<PerJobValue> ReadPerJobValues(HANDLE printer) {
  std::vector<PerJobValue> values;
  WCHAR path[kAuthPathChars];
  std::u16string vendor = VendorName(printer);
  HKEY key = nullptr;
  if (!BuildAuthStoreKeyPath(printer, vendor.c_str(), path) || OpenUserRegKey(FALSE, path, &key, KEY_READ) != ERROR_SUCCESS)
    return values;
  // The output follows this order. A value that is absent or cannot be read is left out, so an
  // entry in the result means that it was there.
  for (const char16_t* name : {u"JOBID", u"JOBNAME", u"UserAuth", u"UserAuth_MiddleServer", u"UserAuthSet",
                               u"UserSettingInfo", u"UserSettingSet", u"FormCount", u"CreateFormPath_XPS",
                               u"CreateFormName_XPS"}) {
    PerJobValue v;
    v.name = name;
    DWORD size = 0;
    // Asks for the size first and the data second. A value that grew between the two calls fails
    // the second and is left out; one that shrank is cut to its new size by the resize.
    if (RegQueryValueExW(key, name, nullptr, &v.type, nullptr, &size) != ERROR_SUCCESS) continue;
    v.data.assign(size, 0);
    if (RegQueryValueExW(key, name, nullptr, &v.type, v.data.data(), &size) != ERROR_SUCCESS) continue;
    v.data.resize(size);
    values.push_back(std::move(v));
  }
  RegCloseKey(key);
  return values;
}

// 0 stands for a missing value, a wrong type or a wrong size as well as for a stored 0, so only a
// nonzero answer says that the value is there.
DWORD DwordOf(const std::vector<PerJobValue>& values, const char16_t* name) {
  for (const PerJobValue& v : values)
    if (v.name == name && v.type == REG_DWORD && v.data.size() == 4) {
      DWORD d;
      std::memcpy(&d, v.data.data(), 4);
      return d;
    }
  return 0;
}

std::string Text(const std::vector<BYTE>& data) {
  // The division drops an odd last byte, 7 bytes giving 3 characters. Registry strings usually
  // carry their terminator, so trailing nulls are removed before the conversion.
  std::u16string w(data.size() / 2, u'\0');
  std::memcpy(w.data(), data.data(), w.size() * 2);
  while (!w.empty() && w.back() == 0) w.pop_back();
  return Utf16ToUtf8(w);
}

// The type is tested before the name. A record is decoded only if its size matches the structure
// exactly, and otherwise just its byte count is printed. Of the passwords only the lengths are
// shown.
void PrintValue(const PerJobValue& v) {
  const std::string name = Utf16ToUtf8(v.name);
  if (v.type == REG_SZ) {
    std::printf("%s %s\n", name.c_str(), Text(v.data).c_str());
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    DWORD d;
    std::memcpy(&d, v.data.data(), 4);
    std::printf("%s %u\n", name.c_str(), (unsigned)d);
  } else if (v.name == u"UserAuth" && v.data.size() == sizeof(UserAuthRecord)) {
    UserAuthRecord r;
    std::memcpy(&r, v.data.data(), sizeof r);
    // Takes the whole fields, 81 and 13 characters, and then cuts each at its first null. The
    // string adds a terminator of its own, so a field filled to the end is still measured within
    // bounds.
    std::u16string user(r.userName, 81), department(r.departmentName, 13);
    user.resize(std::char_traits<char16_t>::length(user.c_str()));
    department.resize(std::char_traits<char16_t>::length(department.c_str()));
    std::printf("UserAuth %zu bytes: user \"%s\" password %d bytes, department \"%s\" password %d bytes, expense "
                "code password %d bytes\n",
                v.data.size(), Utf16ToUtf8(user).c_str(), (int)r.userPassLen, Utf16ToUtf8(department).c_str(),
                (int)r.departmentPassLen, (int)r.expenseCodePassLen);
  } else if (v.name == u"UserSettingInfo" && v.data.size() == sizeof(PersonalInfoRecord)) {
    PersonalInfoRecord r;
    std::memcpy(&r, v.data.data(), sizeof r);
    std::u16string id(r.securePrintId, 17);
    id.resize(std::char_traits<char16_t>::length(id.c_str()));
    std::printf("UserSettingInfo %zu bytes: secure print id \"%s\" password %d bytes\n", v.data.size(),
                Utf16ToUtf8(id).c_str(), (int)r.securePrintPassLen);
  } else {
    std::printf("%s %zu bytes\n", name.c_str(), v.data.size());
  }
}

bool ReadFile(const std::string& path, std::vector<char>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

// Returns -1 when the arguments are not for this command, so that the caller can try another; any
// other value is the exit code.
int RunDocEventCommand(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) != "docevent") return -1;
  std::string printerName, ticketFile, outFile, jobIdText, newJob, scriptFile;
  bool gdi = false;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* to) {
      if (i + 1 >= argc) return false;
      *to = argv[++i];
      return true;
    };
    // value runs only after its option's name has matched, so no option takes another's argument.
    // An unknown word or a missing value makes the whole chain false and ends in the usage text.
    if (a == "--gdi") gdi = true;
    else if (!((a == "--printer" && value(&printerName)) || (a == "--ticket" && value(&ticketFile)) ||
               (a == "-o" && value(&outFile)) || (a == "--job-id" && value(&jobIdText)) ||
               (a == "--new-job" && value(&newJob)) || (a == "--script" && value(&scriptFile))))
      return Usage();
  }
  // The last comparison is true when both or neither of --job-id and --new-job are given; exactly
  // one is needed.
  if (printerName.empty() || ticketFile.empty() || outFile.empty() || jobIdText.empty() == newJob.empty())
    return Usage();
  DWORD jobId = 0;
  if (!jobIdText.empty()) {
    char* end = nullptr;
    unsigned long n = std::strtoul(jobIdText.c_str(), &end, 10);
    // The id is later passed as a signed LONG, hence the upper limit. 0 is refused because it
    // stands for no job.
    if (!end || *end || n == 0 || n > 0x7FFFFFFFul) return Usage();
    jobId = (DWORD)n;
  }
  std::vector<char> ticket;
  if (!ReadFile(ticketFile, &ticket)) {
    std::fprintf(stderr, "qxvticket: cannot read %s\n", ticketFile.c_str());
    return 2;
  }
  qxvui::Script script;
  std::string why;
  if (!scriptFile.empty() && !script.LoadFile(scriptFile, &why)) {
    std::fprintf(stderr, "qxvticket: %s: %s\n", scriptFile.c_str(), why.c_str());
    return 1;
  }
  // Declared after script, so it is destroyed first and the script outlives its use. Without
  // --script an empty script is in force.
  qxvui::ScopedScript useScript(script);

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::u16string printer = Utf8ToUtf16(printerName);
  HRESULT hr = E_FAIL;
  std::unique_ptr<QxvDriverCore> core = QxvDriverCore::Open(printer.c_str(), &hr);
  if (!core) {
    std::fprintf(stderr, "qxvticket: opening the printer and its driver failed (0x%08X)\n", (unsigned)hr);
    return 2;
  }
  // Serves twice: as the defaults of a new job and as the DEVMODE of the create event under --gdi.
  std::vector<BYTE> devMode;
  if (FAILED(hr = core->DefaultDevMode(&devMode))) {
    std::fprintf(stderr, "qxvticket: the default DEVMODE failed (0x%08X)\n", (unsigned)hr);
    return 2;
  }
  // A new job of this process's user, spooled with the driver's default DEVMODE.
  HANDLE spool = nullptr;
  if (!newJob.empty()) {
    PRINTER_DEFAULTSW defaults{nullptr, reinterpret_cast<DEVMODEW*>(devMode.data()), PRINTER_ACCESS_USE};
    std::u16string name = printer, document = Utf8ToUtf16(newJob);
    if (!OpenPrinterW(name.data(), &spool, &defaults)) {
      std::fprintf(stderr, "qxvticket: cannot open %s (error %u)\n", printerName.c_str(), (unsigned)GetLastError());
      return 2;
    }
    DOC_INFO_1W doc{document.data(), nullptr, nullptr};
    // The new id takes the place of one given with --job-id, and 0 means failure. The job stays
    // open during the events and is ended near the bottom of this function.
    jobId = StartDocPrinterW(spool, 1, reinterpret_cast<LPBYTE>(&doc));
    if (!jobId) {
      std::fprintf(stderr, "qxvticket: cannot add a job (error %u)\n", (unsigned)GetLastError());
      ClosePrinter(spool);
      return 2;
    }
    std::printf("job %u\n", (unsigned)jobId);
  }

  // Starts as the input, so -o gets the same bytes if the plug-in hands back no ticket.
  std::vector<char> outTicket = ticket;
  INT result = 0;
  Escapes escapes;
  if (!gdi) {
    PrintFilter(QueryFilter(*core, kXpsDocumentEventDC));
    std::u16string jobName = u"JobIdentifier", ticketName = u"PrintTicket";
    PrintNamedProperty entries[2] = {};
    entries[0].propertyName = jobName.data();
    entries[0].propertyValue.ePropertyType = kPropertyTypeInt32;
    // The type set beside each value says which member of the union holds it: the job id travels
    // as a 32-bit number, the ticket as a counted buffer that stays owned by this function.
    entries[0].propertyValue.value.propertyInt32 = (LONG)jobId;
    entries[1].propertyName = ticketName.data();
    entries[1].propertyValue.ePropertyType = kPropertyTypeBuffer;
    entries[1].propertyValue.value.propertyBlob.cbBuf = (DWORD)ticket.size();
    entries[1].propertyValue.value.propertyBlob.pBuf = ticket.data();
    PrintPropertiesCollection in{2, entries};
    PrintPropertiesCollection* out = nullptr;
    // The plug-in returns a pointer to a collection it allocated, so the output buffer is the
    // pointer variable out and its size that of a pointer.
    hr = core->DocumentEvent(kXpsDocumentEventDC, DOCUMENTEVENT_XPS_ADDFIXEDDOCUMENTSEQUENCEPRINTTICKETPRE,
                             sizeof in, &in, sizeof out, &out, &result);
    if (out) {
      for (ULONG i = 0; i < out->numberOfProperties; ++i) {
        PrintNamedProperty& p = out->propertiesCollection[i];
        if (p.propertyName && Utf16ToUtf8(p.propertyName) == "PrintTicket") {
          const char* bytes = static_cast<const char*>(p.propertyValue.value.propertyBlob.pBuf);
          // Copied now, because the block that holds these bytes is freed a few lines below, as
          // are the names, the array and the collection itself.
          outTicket.assign(bytes, bytes + p.propertyValue.value.propertyBlob.cbBuf);
          std::printf("ticket %u bytes\n", (unsigned)p.propertyValue.value.propertyBlob.cbBuf);
        }
        GlobalFree(p.propertyValue.value.propertyBlob.pBuf);
        GlobalFree(p.propertyName);
      }
      GlobalFree(out->propertiesCollection);
      GlobalFree(out);
    } else {
      std::printf("ticket unchanged\n");
    }
  } else {
    HDC dc = CreateCompatibleDC(nullptr);
    // Registered before the first event, so that escapes sent during any of them are recorded.
    QxvSetEscapeReceiver(dc, RecordEscape, &escapes);
    PrintFilter(QueryFilter(*core, dc));
    DOCEVENT_CREATEDCPRE pre{};
    std::u16string driverName = u"QXV", device = printer;
    pre.pszDriver = driverName.data();
    pre.pszDevice = device.data();
    pre.pdm = reinterpret_cast<DEVMODEW*>(devMode.data());
    INT created = 0;
    // This event has its own result variables; result and hr at the end belong to the
    // start-of-document event.
    HRESULT createdHr = core->DocumentEvent(dc, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, 0, nullptr, &created);
    std::printf("createdc %d %s\n", created, HresultName(createdHr));
    hr = core->DocumentEvent(dc, DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId, 0, nullptr, &result);
    for (const auto& [escape, size] : escapes.seen) std::printf("escape 0x%X %d bytes\n", (unsigned)escape, size);
    DeleteDC(dc);
  }
  std::printf("result %d %s\n", result, HresultName(hr));

  // Read only after the events, as the plug-in writes these values while handling them.
  std::vector<PerJobValue> values = ReadPerJobValues(core->Printer());
  // The generator's flags as the values and escapes show the prompts' answers.
  DWORD flags = 0x30;
  bool authCancelled = false;
  for (const auto& e : escapes.seen) authCancelled = authCancelled || e.first == 0x40002;
  // Worked through from the start value 0x30: with UserSettingSet and UserAuthSet both 1 the sum
  // is 0x30 + 0x0C + 3 = 0x3F, and with UserAuthSet alone it is 0x33.
  if (DwordOf(values, u"UserSettingSet") == 1) flags += 0x0C;
  if (authCancelled) flags += 1;
  else if (DwordOf(values, u"UserAuthSet") == 1) flags += 3;
  if (!gdi) std::printf("flags 0x%X\n", (unsigned)flags);
  for (const PerJobValue& v : values) PrintValue(v);

  std::ofstream out(outFile, std::ios::binary);
  out.write(outTicket.data(), (std::streamsize)outTicket.size());
  // Null when --job-id was given; that job belongs to someone else and is not ended here.
  if (spool) {
    EndDocPrinter(spool);
    ClosePrinter(spool);
  }
  // Tested only after the job has been ended, so a failed write does not leave it open.
  if (!out) {
    std::fprintf(stderr, "qxvticket: cannot write %s\n", outFile.c_str());
    return 2;
  }
  // hr comes from the ticket event or, under --gdi, from the start-of-document event. S_FALSE
  // counts as success too.
  return SUCCEEDED(hr) ? 0 : 2;
}
