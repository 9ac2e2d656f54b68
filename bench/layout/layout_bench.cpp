// 4-in-1 of a 200-page document: the layout filter in the pipeline host (between the two
// pass-through filters of qxvpipe's layout chain) against cups-filters' pdftopdf with
// number-up=4 on the same document as a PDF, the floor. The XPS is made from that PDF by
// Ghostscript. Peak memory is reported with each (the host's own, pdftopdf's as a child).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "benchdir.h"
#include "xpspipeline.h"

namespace {

std::string Workdir() {
  std::string d = std::filesystem::temp_directory_path().string() + "/qxv-layout-bench";
  std::filesystem::create_directories(d);
  return d;
}

constexpr const char* kPdftopdf = "/usr/lib/cups/filter/pdftopdf";

// The 200-page PDF (running text, a filled box and an image on each page) and its XPS.
struct Inputs {
  std::string pdf, xps;
};
const Inputs& Input() {
  static Inputs in = [] {
    std::string dir = Workdir(), ps = dir + "/bench.ps";
    Inputs r{dir + "/bench-200.pdf", dir + "/bench-200.xps"};
    if (!std::filesystem::exists(r.xps)) {
      std::ofstream f(ps);
      f << "%!PS\n/Helvetica findfont 14 scalefont setfont\n";
      for (int i = 1; i <= 200; ++i) {
        f << "<< /PageSize [595 842] >> setpagedevice 72 780 moveto (Benchmark page " << i << ") show\n";
        for (int l = 0; l < 34; ++l) f << "72 " << 740 - l * 20 << " moveto (Line " << l << " of a page of running text.) show\n";
        f << "0.3 0.5 0.7 setrgbcolor 300 100 200 120 rectfill 0 setgray\n";
        f << "gsave 100 80 translate 80 80 scale 4 4 8 [4 0 0 4 0 0] {<ff0000ff00ff00ff00ff0000ffff00ff00ff00ff0000ffff00ff00ff00ff0000>} false 3 colorimage grestore\n";
        f << "showpage\n";
      }
      f.close();
      std::string pdf = "gs -q -dSAFER -sDEVICE=pdfwrite -o '" + r.pdf + "' '" + ps + "'";
      std::string xps = "gs -q -dSAFER -sDEVICE=xpswrite -o '" + r.xps + "' '" + r.pdf + "'";
      if (std::system(pdf.c_str()) != 0 || std::system(xps.c_str()) != 0) std::abort();
    }
    return r;
  }();
  return in;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

long PeakKiB(int who) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_maxrss;
}

void Pdftopdf4Up(benchmark::State& state) {
  if (!std::filesystem::exists(kPdftopdf)) {
    state.SkipWithError("cups-filters' pdftopdf is not installed");
    return;
  }
  const Inputs& in = Input();
  std::string out = Workdir() + "/pdftopdf-out.pdf";
  std::string cmd = std::string(kPdftopdf) + " 1 bench bench 1 'number-up=4' '" + in.pdf + "' > '" + out + "' 2>/dev/null";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("pdftopdf failed");
      return;
    }
  }
  state.counters["pages/s"] = benchmark::Counter(200.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_KiB"] = static_cast<double>(PeakKiB(RUSAGE_CHILDREN));
}

void LayoutFilter4in1(benchmark::State& state) {
  const Inputs& in = Input();
  std::string out = Workdir() + "/layout-out.xps";
  xpshost::PipelineConfig config = xpshost::PipelineConfig::Load(BenchBinDir() + "/qxvpipe-layout.xml");
  xpshost::JobSettings settings;
  settings.jobTicket = ReadFile(BenchBinDir() + "/tickets/4in1.xml");
  state.SetLabel(FloorLabel("Pdftopdf4Up", 1));
  size_t pages = 0;
  for (auto _ : state) {
    xpshost::JobResult r = xpshost::PipelineJob(config, settings).Run(in.xps, out);
    if (!r.ok()) {
      state.SkipWithError(r.Message(in.xps).c_str());
      return;
    }
    if (r.pagesWritten != 50) {
      state.SkipWithError("the 200 pages did not make 50 sheets");
      return;
    }
    pages += 200;
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  state.counters["peak_KiB"] = static_cast<double>(PeakKiB(RUSAGE_SELF));
}

}  // namespace

BENCHMARK(Pdftopdf4Up)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LayoutFilter4in1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
