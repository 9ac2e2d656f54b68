// 4-in-1 of a 200-page document: the layout filter in qxvpipe (between the two pass-through
// filters of its layout chain) against the floor, the bare library calls of the same work on the
// same pages (qxv_saxdeflate_floor: inflate, libxml2 SAX parse, zlib deflate), and against
// cups-filters' pdftopdf with number-up=4 on the same document as a PDF, for comparison. Two
// inputs: the XPS Ghostscript makes from that PDF, and the Glyphs report of glyphsreport.h. Each
// program runs as a process of its own, so that each peak memory is that process's alone.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "benchdir.h"
#include "childrun.h"
#include "glyphsreport.h"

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

const std::string& GlyphsXps() {
  static std::string path = MakeGlyphsReport(Workdir());
  return path;
}

void Pdftopdf4Up(benchmark::State& state) {
  if (!std::filesystem::exists(kPdftopdf)) {
    state.SkipWithError("cups-filters' pdftopdf is not installed");
    return;
  }
  const Inputs& in = Input();
  ChildRun last;
  for (auto _ : state) {
    last = RunChild({kPdftopdf, "1", "bench", "bench", "1", "number-up=4", in.pdf}, Workdir() + "/pdftopdf-out.pdf");
    if (!last.ok) {
      state.SkipWithError("pdftopdf failed");
      return;
    }
    state.SetIterationTime(last.seconds);
  }
  state.counters["pages/s"] = benchmark::Counter(200.0 * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["cpu_s"] = last.cpuSeconds;
  state.counters["peak_KiB"] = double(last.peakKiB);
}

using XpsInput = const std::string& (*)();
const std::string& GhostscriptXps() { return Input().xps; }

// The bare library calls of a 4-in-1 over the same XPS: inflate, SAX parse, deflate.
void SaxDeflateFloor(benchmark::State& state, XpsInput input) {
  const std::string& in = input();
  ChildRun last;
  for (auto _ : state) {
    last = RunChild({BenchBinDir() + "/qxv_saxdeflate_floor", in, Workdir() + "/saxdeflate-out"});
    if (!last.ok) {
      state.SkipWithError("qxv_saxdeflate_floor failed");
      return;
    }
    state.SetIterationTime(last.seconds);
  }
  state.counters["cpu_s"] = last.cpuSeconds;
  state.counters["peak_KiB"] = double(last.peakKiB);
}

// qxvpipe with the layout chain and the 4-in-1 ticket; the 200 pages make 50 sheets.
void LayoutFilter4in1(benchmark::State& state, XpsInput input, const char* floorName) {
  const std::string& in = input();
  const std::string bin = BenchBinDir(), out = Workdir() + "/layout-out.xps", log = Workdir() + "/layout-out.txt";
  state.SetLabel(FloorLabel(floorName, 1.3));
  ChildRun last;
  for (auto _ : state) {
    last = RunChild({bin + "/qxvpipe", "--config", bin + "/qxvpipe-layout.xml", "--job-ticket", bin + "/tickets/4in1.xml", in, out},
                    log);
    if (!last.ok) {
      state.SkipWithError("qxvpipe failed on the 4-in-1 job");
      return;
    }
    state.SetIterationTime(last.seconds);
  }
  if (ReadFile(log).find(": 50 pages ") == std::string::npos) state.SkipWithError("the 200 pages did not make 50 sheets");
  state.counters["pages/s"] = benchmark::Counter(200.0 * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["cpu_s"] = last.cpuSeconds;
  state.counters["peak_KiB"] = double(last.peakKiB);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("Pdftopdf4Up", Pdftopdf4Up)->Unit(benchmark::kMillisecond)->UseManualTime();
  benchmark::RegisterBenchmark("SaxDeflate/ghostscript", SaxDeflateFloor, &GhostscriptXps)
      ->Unit(benchmark::kMillisecond)->UseManualTime();
  benchmark::RegisterBenchmark("LayoutFilter4in1/ghostscript", LayoutFilter4in1, &GhostscriptXps, "SaxDeflate/ghostscript")
      ->Unit(benchmark::kMillisecond)->UseManualTime();
  benchmark::RegisterBenchmark("SaxDeflate/glyphs", SaxDeflateFloor, &GlyphsXps)->Unit(benchmark::kMillisecond)->UseManualTime();
  benchmark::RegisterBenchmark("LayoutFilter4in1/glyphs", LayoutFilter4in1, &GlyphsXps, "SaxDeflate/glyphs")
      ->Unit(benchmark::kMillisecond)->UseManualTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
