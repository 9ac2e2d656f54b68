// qxvprint: prints an XPS document on a printer through the whole driver, as the spooler runs a
// job on the XPS path.
//   qxvprint --printer NAME [--devmode FILE | --ticket PT.xml] [-o psk:NAME=VALUE ...]
//            [--set FIELD=VALUE ...] [--user NAME] IN.xps
// 1. The job's DEVMODE: the printer's default or the DEVMODE file made one of this driver; the
//    application's ticket (--ticket, with the -o keywords merged over it) converted onto it by
//    the driver's PrintTicket provider; then the --set fields (names as `qxvdevmode dump` prints
//    them) written as the driver's two sides write them and merged by the driver (jobsettings.h).
// 2. The job ticket: the DEVMODE converted by the provider (which holds its named mutex across
//    processes); with an application's ticket, merged over it, so that what the DEVMODE does not
//    hold stays as the application wrote it. A --set value the driver did not take is refused.
// 3. The spooler job, started by the print processor QXVLIBWP (data type "XPS_PASS").
// 4. The UI plug-in's document event at the document sequence's ticket (it may rewrite the ticket).
// 5. The filter chain of the driver's pipeline configuration (QXVPIPE.xml of the printer's driver
//    folder, else the one beside this program; the filter libraries beside this program), with
//    the ticket on the document sequence; one line per page the last filter writes.
// 6. The print processor takes the package to the printer's port; a cancelled or failed job
//    reaches no port.
// Exit 0 printed (or a form made in its place), 1 wrong usage, 2 failed or cancelled (with the
// reason the driver gave the job as its status text, when it gave one).
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "appticket.h"
#include "comref.h"
#include "devmodeset.h"
#include "documentevent.h"
#include "jobsettings.h"
#include "objbase.h"
#include "printticketmerger.h"
#include "privatedevmode.h"
#include "qxvdrivercore.h"
#include "qxvlibwp.h"
#include "qxvroot.h"
#include "winprocess.h"
#include "winsecurity.h"
#include "winspool.h"
#include "wstr.h"
#include "xpspipeline.h"

namespace fs = std::filesystem;

namespace {

constexpr int kUsage = 1;
constexpr int kFailed = 2;
const char kConfigName[] = "QXVPIPE.xml";

int Usage(const char* why = nullptr) {
  if (why) fprintf(stderr, "qxvprint: %s\n", why);
  fprintf(stderr,
          "usage: qxvprint --printer NAME [--devmode FILE | --ticket PT.xml] [-o psk:NAME=VALUE ...]\n"
          "                [--set FIELD=VALUE ...] [--user NAME] IN.xps\n"
          "  -o psk:NAME=VALUE   a public Print Schema keyword as an application writes it into its ticket\n"
          "                      (-o psk:PageMediaSize=psk:ISOA4, -o psk:JobNUpAllDocumentsContiguously=2,\n"
          "                      -o psk:JobDuplexAllDocumentsContiguously=psk:TwoSidedLongEdge, -o psk:JobCopiesAllDocuments=2)\n"
          "  --set FIELD=VALUE   a DEVMODE field by the name `qxvdevmode dump` prints: public (dmCopies=2) or\n"
          "                      private (bNup=1); both halves of the DEVMODE are made to agree by the driver\n");
  return kUsage;
}

struct Options {
  std::string printer, devmode, ticket, user, input;
  std::vector<std::string> sets;
  ApplicationTicket keywords;  // the -o settings
};

// False with the reason.
bool Parse(int argc, char** argv, Options* o, std::string* why) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--printer" || a == "--devmode" || a == "--ticket" || a == "--set" || a == "--user" || a == "-o") {
      if (i + 1 >= argc) {
        *why = a + " needs a value";
        return false;
      }
      std::string v = argv[++i];
      if (a == "--printer") o->printer = v;
      else if (a == "--devmode") o->devmode = v;
      else if (a == "--ticket") o->ticket = v;
      else if (a == "--user") o->user = v;
      else if (a == "--set") o->sets.push_back(v);
      else if (!o->keywords.Add(v, why)) {
        *why = "-o " + *why;
        return false;
      }
    } else if (!a.empty() && a[0] == '-') {
      *why = "unknown option " + a;
      return false;
    } else if (o->input.empty()) {
      o->input = a;
    } else {
      *why = "one document only: " + o->input + " and " + a;
      return false;
    }
  }
  if (o->printer.empty()) *why = "no printer (--printer NAME)";
  else if (o->input.empty()) *why = "no document to print";
  else if (!o->devmode.empty() && !o->ticket.empty()) *why = "--devmode and --ticket exclude each other";
  return why->empty();
}

bool ReadBytes(const std::string& path, std::vector<char>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return static_cast<bool>(in) || in.eof();
}

std::string Hex(HRESULT hr) {
  char code[16];
  snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  return code;
}

std::string ProgramDir() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  return n > 0 ? fs::path(std::string(self, static_cast<size_t>(n))).parent_path().string() : ".";
}

// The job's end, as the user reads it.
int Failed(DWORD jobId, const std::string& reason) {
  printf("job %u failed: %s\n", jobId, reason.c_str());
  return kFailed;
}
// The status text the driver gave the job (why it cancelled it, for one); empty without one.
std::string JobStatusText(HANDLE printer, DWORD jobId) {
  DWORD need = 0;
  GetJobW(printer, jobId, 1, nullptr, 0, &need);
  std::vector<BYTE> buf(need ? need : 1);
  if (!need || !GetJobW(printer, jobId, 1, buf.data(), need, &need)) return {};
  const JOB_INFO_1W* info = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
  return info->pStatus ? Utf16ToUtf8(info->pStatus) : std::string();
}
// `reason`: the job's status text, read before the job is ended (an ended job is gone).
int Cancelled(DWORD jobId, const std::string& reason) {
  if (reason.empty()) printf("job %u cancelled\n", jobId);
  else printf("job %u cancelled: %s\n", jobId, reason.c_str());
  return kFailed;
}

HRESULT StreamOf(const std::vector<char>& bytes, ComRef<IStream>* out) {
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, out->Out());
  if (SUCCEEDED(hr) && !bytes.empty()) hr = (*out)->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
  return hr;
}

std::string TextOf(IStream* stream) {
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  std::string text;
  char chunk[8192];
  for (ULONG n = 0; SUCCEEDED(stream->Read(chunk, sizeof chunk, &n)) && n;) text.append(chunk, n);
  return text;
}

// A delta ticket merged over a base at job scope; S_PT_NO_CONFLICT or a failure.
HRESULT MergeTickets(const std::vector<char>& base, const std::vector<char>& delta, std::string* merged) {
  ComRef<IStream> b, d, out;
  HRESULT hr = StreamOf(base, &b);
  if (SUCCEEDED(hr)) hr = StreamOf(delta, &d);
  if (SUCCEEDED(hr)) hr = CreateStreamOnHGlobal(nullptr, TRUE, out.Out());
  if (SUCCEEDED(hr)) hr = PrintTicketMerger(b.Get(), d.Get(), kScopeJob, out.Get());
  if (SUCCEEDED(hr)) *merged = TextOf(out.Get());
  return hr;
}

// The application's ticket: the --ticket file with the -o keywords merged over it, or the -o
// keywords alone. Empty when there is neither.
bool MakeApplicationTicket(const Options& o, std::vector<char>* ticket, std::string* why) {
  if (!o.ticket.empty() && !ReadBytes(o.ticket, ticket)) {
    *why = o.ticket + ": cannot read the PrintTicket";
    return false;
  }
  if (o.keywords.empty()) return true;
  const std::string keywords = o.keywords.Xml();
  if (ticket->empty()) {
    ticket->assign(keywords.begin(), keywords.end());
    return true;
  }
  std::string merged;
  HRESULT hr = MergeTickets(*ticket, std::vector<char>(keywords.begin(), keywords.end()), &merged);
  if (FAILED(hr)) {
    *why = o.ticket + ": the -o keywords could not be merged over the ticket [" + Hex(hr) + "]";
    return false;
  }
  ticket->assign(merged.begin(), merged.end());
  return true;
}

// The DEVMODE the job starts from, with the application's ticket read into it; false with the
// reason.
bool MakeDevMode(QxvDriverCore& core, const Options& o, std::vector<BYTE>* dm, std::vector<char>* appTicket,
                 std::string* why) {
  HRESULT hr = S_OK;
  if (!o.devmode.empty()) {
    std::vector<char> bytes;
    if (!ReadBytes(o.devmode, &bytes) || bytes.empty()) {
      *why = o.devmode + ": cannot read the DEVMODE";
      return false;
    }
    if (!IsValidPrivateBlock(bytes.data(), bytes.size()))
      fprintf(stderr, "qxvprint: %s: the DEVMODE carries no sound private block of this driver; "
                      "the driver's defaults stand in for it\n", o.devmode.c_str());
    hr = core.ConvertDevMode(bytes.data(), bytes.size(), dm);
    if (FAILED(hr)) {
      *why = o.devmode + ": the driver refused the DEVMODE [" + Hex(hr) + "]";
      return false;
    }
  } else {
    hr = core.DefaultDevMode(dm);
    if (FAILED(hr)) {
      *why = "the driver made no default DEVMODE [" + Hex(hr) + "]";
      return false;
    }
  }
  if (!MakeApplicationTicket(o, appTicket, why)) return false;
  if (appTicket->empty()) return true;
  ComRef<IXMLDOMDocument2> doc;
  std::string reason;
  const std::string source = o.ticket.empty() ? std::string("the -o keywords") : o.ticket;
  hr = QxvDriverCore::LoadTicket(*appTicket, doc.Out(), &reason);
  if (SUCCEEDED(hr)) hr = core.TicketToDevMode(doc.Get(), dm);
  if (FAILED(hr)) *why = source + ": " + (reason.empty() ? "the provider refused the ticket" : reason) + " [" + Hex(hr) + "]";
  return SUCCEEDED(hr);
}

// The job ticket: the provider's conversion of the DEVMODE, merged over the application's ticket
// when there is one.
bool MakeJobTicket(QxvDriverCore& core, std::vector<BYTE>& dm, const std::vector<char>& appTicket, std::string* ticket,
                   std::string* why) {
  ComRef<IXMLDOMDocument2> doc;
  std::vector<char> converted;
  HRESULT hr = core.DevModeToTicket(dm, doc.Out());
  if (SUCCEEDED(hr)) hr = QxvDriverCore::SaveDocument(doc.Get(), &converted);
  if (FAILED(hr)) {
    *why = "the provider made no job ticket [" + Hex(hr) + "]";
    return false;
  }
  if (appTicket.empty()) {
    ticket->assign(converted.begin(), converted.end());
    return true;
  }
  hr = MergeTickets(appTicket, converted, ticket);
  if (FAILED(hr)) {
    *why = "the job ticket could not be merged over the application's [" + Hex(hr) + "]";
    return false;
  }
  return true;
}

// The print processor, bound by name from the folder of this program.
struct PrintProcessor {
  HMODULE module = nullptr;
  PFN_OpenPrintProcessor open = nullptr;
  PFN_PrintDocumentOnPrintProcessor print = nullptr;
  PFN_ControlPrintProcessor control = nullptr;
  PFN_ClosePrintProcessor close = nullptr;
  bool Load() {
    module = LoadLibraryW(u"QXVLIBWP.DLL");
    if (!module) return false;
    open = reinterpret_cast<PFN_OpenPrintProcessor>(GetProcAddress(module, "OpenPrintProcessor"));
    print = reinterpret_cast<PFN_PrintDocumentOnPrintProcessor>(GetProcAddress(module, "PrintDocumentOnPrintProcessor"));
    control = reinterpret_cast<PFN_ControlPrintProcessor>(GetProcAddress(module, "ControlPrintProcessor"));
    close = reinterpret_cast<PFN_ClosePrintProcessor>(GetProcAddress(module, "ClosePrintProcessor"));
    return open && print && control && close;
  }
  ~PrintProcessor() {
    if (module) FreeLibrary(module);
  }
};

// The folder of the printer's plug-in (its configuration file), as a Windows path; empty when
// the printer's driver cannot be read.
std::u16string DriverFolder(HANDLE printer) {
  DWORD need = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &need);
  std::vector<BYTE> buf(need ? need : 1);
  if (!need || !GetPrinterDriverW(printer, nullptr, 2, buf.data(), need, &need)) return {};
  auto* info = reinterpret_cast<DRIVER_INFO_2W*>(buf.data());
  if (!info->pConfigFile) return {};
  std::u16string path = info->pConfigFile;
  size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// The pipeline configuration installed with the printer's driver, else the one beside this
// program. The filter libraries are looked for beside this program, the pipeline host's folder.
std::string ConfigPath(const std::u16string& driverFolder, const std::string& programDir) {
  if (!driverFolder.empty()) {
    fs::path installed = fs::path(QxvHostPath((driverFolder + u"\\").c_str())) / kConfigName;
    std::error_code ec;
    if (fs::is_regular_file(installed, ec)) return installed.string();
  }
  return programDir + "/" + kConfigName;
}

std::atomic<bool> gInterrupted{false};
void OnSignal(int) { gInterrupted = true; }

// Watches the job while the chain runs: an interrupt, or the job cancelled in the spooler,
// cancels the chain.
class CancelWatch {
 public:
  CancelWatch(xpshost::PipelineJob* job, HANDLE printer, DWORD jobId)
      : thread_([this, job, printer, jobId] {
          while (!done_) {
            if (gInterrupted || Deleting(printer, jobId)) {
              job->Cancel();
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
        }) {}
  ~CancelWatch() {
    done_ = true;
    thread_.join();
  }

 private:
  static bool Deleting(HANDLE printer, DWORD jobId) {
    BYTE buf[4096];
    DWORD need = 0;
    if (!GetJobW(printer, jobId, 1, buf, sizeof buf, &need)) return GetLastError() == ERROR_INVALID_PARAMETER;
    return reinterpret_cast<JOB_INFO_1W*>(buf)->Status & JOB_STATUS_DELETING;
  }
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// A private folder for the chain's output package, removed at the end.
class WorkFolder {
 public:
  WorkFolder() {
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "qxvprint-XXXXXX").string();
    if (!ec && mkdtemp(pattern.data())) path_ = pattern;
  }
  ~WorkFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct TokenCloser {
  HANDLE token = nullptr;
  ~TokenCloser() {
    if (token) QxvCloseToken(token);
  }
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
    Usage();
    return 0;
  }
  std::string why;
  if (!Parse(argc, argv, &o, &why)) return Usage(why.c_str());
  TokenCloser token;
  if (!o.user.empty()) {
    if (geteuid() != 0) return Usage("--user is for root only");
    if (!QxvLogonUserW(Utf8ToUtf16(o.user).c_str(), QXV_LOGON_INTERACTIVE, &token.token)) {
      fprintf(stderr, "qxvprint: %s: no such user\n", o.user.c_str());
      return kUsage;
    }
  } else if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &token.token)) {
    token.token = nullptr;
  }

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::u16string printerName = Utf8ToUtf16(o.printer);
  HRESULT hr = S_OK;
  std::unique_ptr<QxvDriverCore> core = QxvDriverCore::Open(printerName.c_str(), &hr);
  if (!core) {
    fprintf(stderr, "qxvprint: cannot open the printer %s and its driver [%s]\n", o.printer.c_str(), Hex(hr).c_str());
    return kFailed;
  }

  std::vector<BYTE> dm;
  std::vector<char> appTicket;
  if (!MakeDevMode(*core, o, &dm, &appTicket, &why)) {
    fprintf(stderr, "qxvprint: %s\n", why.c_str());
    return kFailed;
  }
  const std::u16string driverFolder = DriverFolder(core->Printer());
  JobSettings settings(*core, driverFolder, printerName);
  bool usage = false;
  if (!settings.Apply(o.sets, &dm, &why, &usage)) {
    if (usage) return Usage(("--set " + why).c_str());
    fprintf(stderr, "qxvprint: %s\n", why.c_str());
    return kFailed;
  }
  std::string ticket;
  if (!MakeJobTicket(*core, dm, appTicket, &ticket, &why)) {
    fprintf(stderr, "qxvprint: %s\n", why.c_str());
    return kFailed;
  }
  if (!settings.Check(dm, &why)) return Usage(("--set " + why).c_str());

  PrintProcessor processor;
  if (!processor.Load()) {
    fprintf(stderr, "qxvprint: cannot load the print processor QXVLIBWP (error %u)\n", GetLastError());
    return kFailed;
  }
  std::u16string document = Utf8ToUtf16(fs::path(o.input).filename().string());
  std::u16string datatype = u"XPS_PASS";
  PRINTPROCESSOROPENDATA open{};
  open.pDevMode = reinterpret_cast<PDEVMODEW>(dm.data());
  open.pDatatype = datatype.data();
  open.pDocumentName = document.data();
  HANDLE job = processor.open(printerName.data(), &open);
  if (!job) {
    fprintf(stderr, "qxvprint: the spooler started no job on %s (error %u)\n", o.printer.c_str(), GetLastError());
    return kFailed;
  }
  struct JobCloser {
    PrintProcessor& p;
    HANDLE h;
    ~JobCloser() { p.close(h); }
  } closeJob{processor, job};
  const DWORD jobId = open.JobId;

  DocumentEventResult event = RunTicketDocumentEvent(core->UI(), core->Printer(), jobId, ticket);
  switch (event.outcome) {
    case DocumentEventResult::kRewritten:
      ticket = std::move(event.ticket);
      break;
    case DocumentEventResult::kNotAvailable:
      fprintf(stderr, "qxvprint: the driver has no document event [%s]; the job keeps its ticket\n",
              Hex(event.hr).c_str());
      break;
    case DocumentEventResult::kUnchanged:
      break;
    case DocumentEventResult::kCancelled: {
      const std::string reason = JobStatusText(core->Printer(), jobId);
      processor.control(job, JOB_CONTROL_CANCEL);
      return Cancelled(jobId, reason);
    }
    case DocumentEventResult::kFailed:
      return Failed(jobId, event.reason);
  }

  xpshost::PipelineConfig pipeline;
  const std::string programDir = ProgramDir();
  try {
    pipeline = xpshost::PipelineConfig::Load(ConfigPath(driverFolder, programDir));
  } catch (const xpshost::ConfigError& e) {
    return Failed(jobId, e.what());
  }
  pipeline.folder = programDir;
  WorkFolder work;
  if (work.path().empty()) return Failed(jobId, "no folder for the job's package");
  const std::string package = work.path() + "/job.xps";

  xpshost::JobSettings run;
  run.printerName = printerName;
  run.jobTicket = ticket;
  run.jobId = jobId;
  run.printerHandle = core->Printer();
  run.userToken = token.token;
  run.onPage = [](size_t n) {
    printf("page %zu\n", n);
    fflush(stdout);
  };
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  xpshost::PipelineJob chain(pipeline, run);
  xpshost::JobResult r;
  {
    CancelWatch watch(&chain, core->Printer(), jobId);
    r = chain.Run(o.input, package);
  }
  if (r.endedByFilter) {
    // A filter did what the job asked for in place of printing (a form made from its page):
    // nothing goes to the port, and the job did what it was asked to.
    processor.control(job, JOB_CONTROL_CANCEL);
    printf("job %u: %s\n", jobId, r.Message(o.input).c_str());
    return 0;
  }
  if (!r.ok()) {
    const std::string reason = JobStatusText(core->Printer(), jobId);
    processor.control(job, JOB_CONTROL_CANCEL);
    if (r.hr == XPS_E_PRINT_CANCELLED) return Cancelled(jobId, reason);
    return Failed(jobId, r.Message(o.input));
  }
  std::u16string packagePath = Utf8ToUtf16(package);
  if (!processor.print(job, packagePath.data())) {
    DWORD e = GetLastError();
    if (e == ERROR_PRINT_CANCELLED) return Cancelled(jobId, std::string());
    return Failed(jobId, "the print processor could not take the job to the port (error " + std::to_string(e) + ")");
  }
  printf("job %u printed: %zu page%s\n", jobId, r.pagesWritten, r.pagesWritten == 1 ? "" : "s");
  return 0;
}
