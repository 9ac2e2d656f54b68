// The print path: a 200-page document through the driver's whole filter chain with every filter
// at work (an overlay form behind each page, blank-page removal, a tab sheet, 4-in-1, a job
// header, fine patterns, text and graphics in black, host colour management, clean-up and ticket
// inheritance), against two floors measured in the same run: the package layer's own read and
// rewrite of the document (qxv_package_floor), and Python's zipfile rewriting the same archive
// entry by entry, deflating every entry at the package writer's level as the chain's writer does.
// Two inputs: a report Ghostscript turned into XPS (its text drawn as 1-unit rectangles and
// images) and a report of Glyphs text made by the project's text toolkit (qxvtext). The chain
// (qxvpipe), the floor and Python each run as a process of their own, so that each peak memory
// is that process's alone; PrintPath reports its multiples of the floor's wall time, CPU time and
// peak memory, and of Python's wall time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "benchdir.h"
#include "childrun.h"
#include "glyphsreport.h"
#include "qxvroot.h"

namespace fs = std::filesystem;

namespace {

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

const std::string& GlyphsInput() {
  static std::string path = MakeGlyphsReport(Workdir());
  return path;
}

// Python's zipfile: every entry read and written again, deflated at the package writer's level
// (the fastest) whatever the entry was stored as, as the chain's writer does.
ChildRun PythonRewrite(const std::string& in, const std::string& out) {
  return RunChild({"/usr/bin/python3", "-c",
                   "import sys, zipfile\n"
                   "with zipfile.ZipFile(sys.argv[1]) as a, zipfile.ZipFile(sys.argv[2], 'w') as b:\n"
                   "    [b.writestr(i.filename, a.read(i), zipfile.ZIP_DEFLATED, 1) for i in a.infolist()]\n",
                   in, out});
}

ChildRun PackageFloor(const std::string& in, const std::string& out) {
  return RunChild({BenchBinDir() + "/qxv_package_floor", in, out});
}

// qxvpipe with the driver's chain and the every-filter job ticket.
ChildRun WholeChain(const std::string& in, const std::string& out) {
  const std::string ticket = Workdir() + "/every-filter.xml";
  if (!fs::exists(ticket)) std::ofstream(ticket) << JobTicket();
  const std::string bin = BenchBinDir();
  return RunChild({bin + "/qxvpipe", "--config", bin + "/QXVPIPE.xml", "--job-ticket", ticket, in, out});
}

using InputMaker = const std::string& (*)();

void Floor(benchmark::State& state, InputMaker input) {
  const std::string& in = input();
  ChildRun last;
  for (auto _ : state) {
    last = PackageFloor(in, Workdir() + "/floor-out.xps");
    if (!last.ok) {
      state.SkipWithError("qxv_package_floor failed");
      return;
    }
    state.SetIterationTime(last.seconds);
  }
  state.counters["cpu_s"] = last.cpuSeconds;
  state.counters["peak_KiB"] = double(last.peakKiB);
}

void PrintPath(benchmark::State& state, InputMaker input, const char* floorName) {
  const std::string& in = input();
  const std::string dir = Workdir();
  JobTicket();
  state.SetLabel(FloorLabel(floorName, 3));
  double floor = 0, floorCpu = 0, python = 0, chain = 0, chainCpu = 0;
  long floorPeak = 0, chainPeak = 0;
  for (auto _ : state) {
    // Interleaved, so that the floors and the chain meet the same load of the machine.
    ChildRun f = PackageFloor(in, dir + "/floor-out.xps");
    ChildRun p = PythonRewrite(in, dir + "/python-out.xps");
    ChildRun c = WholeChain(in, dir + "/chain-out.xps");
    if (!f.ok || !p.ok || !c.ok) {
      state.SkipWithError(!c.ok ? "qxvpipe failed on the every-filter job" : "a floor failed");
      return;
    }
    floor += f.seconds, floorCpu += f.cpuSeconds, python += p.seconds, chain += c.seconds, chainCpu += c.cpuSeconds;
    floorPeak = std::max(floorPeak, f.peakKiB), chainPeak = std::max(chainPeak, c.peakKiB);
    state.SetIterationTime(c.seconds);
  }
  state.counters["x_floor"] = chain / floor;
  state.counters["x_floor_cpu"] = chainCpu / floorCpu;
  state.counters["x_floor_peak"] = double(chainPeak) / double(floorPeak);
  state.counters["x_python"] = chain / python;
  state.counters["cpu_s"] = chainCpu / double(state.iterations());
  state.counters["peak_KiB"] = double(chainPeak);
}

}  // namespace

// Names without arguments: scripts/bench finds a floor by the name in the label.
int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("Floor/ghostscript", Floor, &Input)->Unit(benchmark::kMillisecond)->UseManualTime();
  benchmark::RegisterBenchmark("PrintPath/ghostscript", PrintPath, &Input, "Floor/ghostscript")
      ->Unit(benchmark::kMillisecond)->UseManualTime();
  benchmark::RegisterBenchmark("Floor/glyphs", Floor, &GlyphsInput)->Unit(benchmark::kMillisecond)->UseManualTime();
  benchmark::RegisterBenchmark("PrintPath/glyphs", PrintPath, &GlyphsInput, "Floor/glyphs")
      ->Unit(benchmark::kMillisecond)->UseManualTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
