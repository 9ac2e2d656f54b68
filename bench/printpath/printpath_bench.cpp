// The print path: a 200-page Ghostscript document through the driver's whole filter chain with
// every filter at work (an overlay form behind each page, blank-page removal, a tab sheet, 4-in-1,
// a job header, fine patterns, text and graphics in black, host colour management, clean-up and
// ticket inheritance), against two floors measured in the same run: the package layer's own read
// and rewrite of the document, and Python's zipfile rewriting the same archive entry by entry.
// PrintPath reports both multiples (x_floor, x_python) and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "benchdir.h"
#include "packagefloor.h"
#include "qxvroot.h"
#include "winprocess.h"
#include "winsecurity.h"
#include "xpspackage.h"
#include "xpspipeline.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::string Workdir() {
  std::string d = fs::temp_directory_path().string() + "/qxv-printpath-bench";
  fs::create_directories(d);
  return d;
}

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    fprintf(stderr, "printpath_bench: failed: %s\n", command.c_str());
    std::abort();
  }
}

// A 200-page report made by Ghostscript: a heading, running text, a coloured chart and an image
// on every page.
const std::string& Input() {
  static std::string path = [] {
    std::string dir = Workdir(), ps = dir + "/report.ps", xps = dir + "/report-200.xps";
    if (!fs::exists(xps)) {
      std::ofstream f(ps);
      f << "%!PS\n/Times-Roman findfont 12 scalefont setfont\n";
      for (int i = 1; i <= 200; ++i) {
        f << "/Helvetica-Bold findfont 18 scalefont setfont 72 740 moveto (Quarterly report, page " << i << ") show\n"
          << "/Times-Roman findfont 12 scalefont setfont\n";
        for (int l = 0; l < 28; ++l)
          f << "72 " << 710 - l * 16 << " moveto (Paragraph " << l << ": figures, remarks and the outlook.) show\n";
        for (int b = 0; b < 6; ++b)
          f << 0.15 * b << " 0.4 " << 1 - 0.12 * b << " setrgbcolor " << 320 + b * 30 << " 120 24 " << 40 + b * 15
            << " rectfill\n";
        f << "0 setgray gsave 80 90 translate 96 96 scale 4 4 8 [4 0 0 4 0 0] "
             "{<00ff00ff0000ff00ffff000000ffff00ff00ff0000ff00ffff000000ffff00ff>} false 3 colorimage grestore\n"
          << "showpage\n";
      }
      f.close();
      Run("gs -q -dSAFER -sDEVICE=xpswrite -o '" + xps + "' '" + ps + "'");
    }
    return xps;
  }();
  return path;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every occurrence of `from` in `text` replaced by `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The job ticket turning every filter on: the sample tickets merged, the form-print ticket naming
// a letterhead form made by the form-create filter, and the printer profile put
// into the colour folder.
const std::string& JobTicket() {
  static std::string ticket = [] {
    std::string bin = BenchBinDir(), dir = Workdir(), form = dir + "/letterhead.QFM";
    const std::string tickets = bin + "/tickets/";
    if (!fs::exists(form)) {
      std::string create = ReplaceAll(ReadText(tickets + "form-create.xml"), "/home/user/forms/letterhead.QFM", form);
      std::ofstream(dir + "/form-create.xml") << create;
      std::ofstream(dir + "/letterhead.ps") << "%!PS\n/Helvetica-Bold findfont 20 scalefont setfont\n"
                                               "72 760 moveto (QXV Letterhead) show 72 750 moveto 468 0 rlineto stroke showpage\n";
      Run("gs -q -dSAFER -sDEVICE=xpswrite -o '" + dir + "/letterhead.xps' '" + dir + "/letterhead.ps'");
      // The form job ends cancelled by design, so its exit status is not looked at.
      std::string cmd = "'" + bin + "/qxvpipe' --config '" + bin + "/qxvpipe-formcreate.xml' --job-ticket '" + dir +
                        "/form-create.xml' '" + dir + "/letterhead.xps' '" + dir + "/form-job.xps' >/dev/null 2>&1";
      (void)std::system(cmd.c_str());
      if (!fs::exists(form)) Run("false  # the form-create filter made no form");
    }
    std::string print = ReplaceAll(ReplaceAll(ReadText(tickets + "form-print.xml"), "/home/user/forms/letterhead.QFM", form),
                                   "/home/user/forms/continuation.QFM", form);
    std::ofstream(dir + "/form-print.xml") << print;
    std::string merged = dir + "/merged.xml";
    Run("cp '" + tickets + "job-header.xml' '" + merged + "'");
    for (const char* t : {"tabs.xml", "4in1.xml", "delete-blank.xml", "pattern-fine.xml", "black.xml", "icm-host.xml"}) {
      Run("'" + bin + "/qxvticket' merge '" + merged + "' '" + tickets + t + "' --scope job > '" + merged +
          ".next' 2>/dev/null && mv '" + merged + ".next' '" + merged + "'");
    }
    Run("'" + bin + "/qxvticket' merge '" + merged + "' '" + dir + "/form-print.xml' --scope job > '" + merged +
        ".next' 2>/dev/null && mv '" + merged + ".next' '" + merged + "'");
    std::string colour = QxvHostPath(u"C:\\Windows\\System32\\spool\\drivers\\color");
    fs::create_directories(colour);
    fs::copy_file(bin + "/xdCMYKPrinter.icc", colour + "/printer.icc", fs::copy_options::overwrite_existing);
    return ReadText(merged);
  }();
  return ticket;
}

long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Python's zipfile: every entry read and written again, deflated.
void PythonRewrite(const std::string& in, const std::string& out) {
  Run("python3 -c \"import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1]) as a, zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as b:\n"
      "    [b.writestr(i, a.read(i)) for i in a.infolist()]\" '" + in + "' '" + out + "'");
}

xpshost::JobResult WholeChain(const std::string& in, const std::string& out, HANDLE token) {
  static xpshost::PipelineConfig config = xpshost::PipelineConfig::Load(BenchBinDir() + "/QXVPIPE.xml");
  xpshost::JobSettings settings;
  settings.jobTicket = JobTicket();
  settings.userToken = token;
  return xpshost::PipelineJob(config, settings).Run(in, out);
}

void Floor(benchmark::State& state) {
  const std::string& in = Input();
  for (auto _ : state) RewritePackage(in, Workdir() + "/floor-out.xps");
  state.counters["peak_KiB"] = static_cast<double>(PeakKiB());
}

void PrintPath(benchmark::State& state) {
  const std::string& in = Input();
  const std::string dir = Workdir();
  JobTicket();
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &token)) token = nullptr;
  state.SetLabel(FloorLabel("Floor"));
  double floor = 0, python = 0, chain = 0;
  size_t pages = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    RewritePackage(in, dir + "/floor-out.xps");
    floor += Seconds(t);
    t = Clock::now();
    PythonRewrite(in, dir + "/python-out.xps");
    python += Seconds(t);
    t = Clock::now();
    xpshost::JobResult r = WholeChain(in, dir + "/chain-out.xps", token);
    const double took = Seconds(t);
    chain += took;
    if (!r.ok()) {
      state.SkipWithError(r.Message(in).c_str());
      break;
    }
    pages += r.pagesWritten;
    state.SetIterationTime(took);
  }
  if (token) QxvCloseToken(token);
  if (chain > 0) {
    state.counters["x_floor"] = chain / floor;
    state.counters["x_python"] = chain / python;
    state.counters["sheets/s"] = benchmark::Counter(static_cast<double>(pages) / chain);
  }
  state.counters["peak_KiB"] = static_cast<double>(PeakKiB());
}

}  // namespace

BENCHMARK(Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PrintPath)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_MAIN();
