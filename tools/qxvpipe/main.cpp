// qxvpipe: runs an XPS document through the filter chain of a pipeline configuration.
//   qxvpipe [--config FILE] [--printer NAME] [--ticket PT.xml] [--job-ticket PT.xml] [--document NAME]
//           [--job-id N] [--user NAME] IN.xps OUT.xps
// The filters get the caller's token as the job user's ("UserSecurityToken"); --user, for root
// only, gives them that user's token instead.
// When the printer is installed, the run is a spooler job of that printer (named after the
// document, IN.xps's file name unless --document gives one): the filters get the printer handle
// and the job id, and the job is removed again when the run ends.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "winprocess.h"
#include "winsecurity.h"
#include "winspool.h"
#include "wstr.h"
#include "xpspackage.h"
#include "xpspipeline.h"

namespace {

int Usage() {
  fprintf(stderr,
          "usage: qxvpipe [--config FILE] [--printer NAME] [--ticket PT.xml] [--job-ticket PT.xml] [--document NAME]\n"
          "               [--job-id N] [--user NAME] IN.xps OUT.xps\n");
  return 2;
}

std::string DefaultConfig() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::filesystem::path(std::string(self, static_cast<size_t>(n))).parent_path().string() : ".";
  return dir + "/QXVPIPE.xml";
}

bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  *text = ss.str();
  return true;
}

// The spooler job the run belongs to; removed when the run ends.
class SpoolerJob {
 public:
  SpoolerJob(const std::u16string& printer, const std::u16string& document) {
    std::u16string name = printer;
    if (!OpenPrinterW(name.data(), &printer_, nullptr)) {
      printer_ = nullptr;
      return;
    }
    std::u16string doc = document, datatype = u"XPS_PASS";
    DOC_INFO_1W info{doc.data(), nullptr, datatype.data()};
    job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
  }
  ~SpoolerJob() {
    if (job_) {
      SetJobW(printer_, job_, 0, nullptr, JOB_CONTROL_DELETE);
      EndDocPrinter(printer_);
    }
    if (printer_) ClosePrinter(printer_);
  }
  HANDLE printer() const { return printer_; }
  DWORD job() const { return job_; }

 private:
  HANDLE printer_ = nullptr;
  DWORD job_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::string config = DefaultConfig(), ticket, jobTicket;
  std::u16string document;
  bool jobIdGiven = false;
  std::string user;
  xpshost::JobSettings settings;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--config" || a == "--printer" || a == "--ticket" || a == "--job-ticket" || a == "--document" || a == "--job-id" ||
        a == "--user") {
      const char* v = value();
      if (!v) return Usage();
      if (a == "--config") config = v;
      else if (a == "--printer") settings.printerName = Utf8ToUtf16(v);
      else if (a == "--ticket") ticket = v;
      else if (a == "--job-ticket") jobTicket = v;
      else if (a == "--document") document = Utf8ToUtf16(v);
      else if (a == "--user") user = v;
      else {
        char* end = nullptr;
        unsigned long id = strtoul(v, &end, 10);
        if (!*v || *end || id == 0 || id > 0xFFFFFFFFul) {
          fprintf(stderr, "qxvpipe: --job-id needs a positive number\n");
          return 2;
        }
        settings.jobId = static_cast<ULONG>(id);
        jobIdGiven = true;
      }
    } else if (a == "-h" || a == "--help") {
      Usage();
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) return Usage();
  if (settings.printerName.empty()) {
    fprintf(stderr, "qxvpipe: the printer name must not be empty\n");
    return 2;
  }
  if (!ticket.empty() && !ReadFile(ticket, &settings.userTicket)) {
    fprintf(stderr, "qxvpipe: %s: cannot read the PrintTicket\n", ticket.c_str());
    return 1;
  }
  if (!jobTicket.empty() && (!ReadFile(jobTicket, &settings.jobTicket) || settings.jobTicket.empty())) {
    fprintf(stderr, "qxvpipe: %s: cannot read the job PrintTicket\n", jobTicket.c_str());
    return 1;
  }

  HANDLE token = nullptr;
  if (!user.empty()) {
    if (geteuid() != 0) {
      fprintf(stderr, "qxvpipe: --user is for root only\n");
      return 2;
    }
    if (!QxvLogonUserW(Utf8ToUtf16(user).c_str(), QXV_LOGON_INTERACTIVE, &token)) {
      fprintf(stderr, "qxvpipe: %s: no such user\n", user.c_str());
      return 1;
    }
  } else if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &token)) {
    token = nullptr;
  }
  settings.userToken = token;
  struct TokenCloser {
    HANDLE token;
    ~TokenCloser() {
      if (token) QxvCloseToken(token);
    }
  } closeToken{token};

  xpshost::PipelineConfig pipeline;
  try {
    pipeline = xpshost::PipelineConfig::Load(config);
  } catch (const xpshost::ConfigError& e) {
    fprintf(stderr, "qxvpipe: %s\n", e.what());
    return 1;
  }

  size_t total = 0;
  try {
    total = xpspkg::InputPackage::Open(files[0])->pageCount();
  } catch (const xpspkg::PackageError&) {
    // The job reports the damage with its part and reason below.
  }
  bool terminal = isatty(STDERR_FILENO);
  settings.onPage = [&](size_t n) {
    if (terminal) fprintf(stderr, "\rqxvpipe: page %zu of %zu", n, total);
  };
  if (document.empty()) document = Utf8ToUtf16(std::filesystem::path(files[0]).filename().string());
  SpoolerJob spooled(settings.printerName, document);
  if (spooled.printer()) settings.printerHandle = spooled.printer();
  if (spooled.job() && !jobIdGiven) settings.jobId = spooled.job();
  xpshost::PipelineJob job(pipeline, settings);
  xpshost::JobResult r = job.Run(files[0], files[1]);
  if (terminal && r.pagesWritten) fprintf(stderr, "\n");
  if (r.endedByFilter) {
    // A filter did what the job asked for in place of printing (a form made from its page).
    printf("%s; nothing printed, %s not written\n", r.Message(files[0]).c_str(), files[1].c_str());
    return 0;
  }
  if (!r.ok()) {
    fprintf(stderr, "qxvpipe: %s\n", r.Message(files[0]).c_str());
    return 1;
  }
  printf("%s: %zu pages through %zu filters\n", files[1].c_str(), r.pagesWritten, pipeline.filters.size());
  return 0;
}
