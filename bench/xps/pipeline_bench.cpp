// Pages per second through a chain of three pass-through filters, against the floor: the same
// package read and written again by the package layer alone. Peak memory is reported with each.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "benchdir.h"
#include "packagefloor.h"
#include "xpspackage.h"
#include "xpspipeline.h"

namespace {

// Each call creates the directory if it is missing and does nothing when it exists, so callers can
// build paths under it at once.
std::string Workdir() {
  std::string d = std::filesystem::temp_directory_path().string() + "/qxv-xps-bench";
  std::filesystem::create_directories(d);
  return d;
}

// A 200-page package made by Ghostscript (text, vector graphics and an image on each page).
const std::string& Input() {
  static std::string path = [] {
    std::string dir = Workdir(), ps = dir + "/bench.ps", xps = dir + "/bench-200.xps";
    // A package left by an earlier run is used again, so after a change to the page content below
    // the old bench-200.xps must be deleted to take effect.
    if (!std::filesystem::exists(xps)) {
      std::ofstream f(ps);
      f << "%!PS\n/Helvetica findfont 14 scalefont setfont\n";
      for (int i = 1; i <= 200; ++i) {
        f << "72 740 moveto (Benchmark page " << i << ") show\n";
        // The 30 baselines run from y = 700 down to 700 - 29 * 20 = 120.
        for (int l = 0; l < 30; ++l) f << "72 " << 700 - l * 20 << " moveto (Line " << l << " of a page of running text for the chain.) show\n";
        f << "0.3 0.5 0.7 setrgbcolor 300 100 200 120 rectfill 0 setgray\n";
        f << "gsave 100 80 translate 80 80 scale 4 4 8 [4 0 0 4 0 0] {<ff0000ff00ff00ff00ff0000ffff00ff00ff00ff0000ffff00ff00ff00ff0000>} false 3 colorimage grestore\n";
        f << "showpage\n";
      }
      // Closing flushes the stream, without which gs could read a truncated program.
      f.close();
      std::string cmd = "gs -q -dSAFER -sDEVICE=xpswrite -o '" + xps + "' '" + ps + "'";
      // Without an input there is nothing to measure, so a non-zero exit status ends the whole
      // run.
      if (std::system(cmd.c_str()) != 0) std::abort();
    }
    return xps;
  }();
  return path;
}

// ru_maxrss is the high-water mark of the whole process, in KiB on Linux. It never falls, so a
// benchmark that runs later in the same process reports at least the peak of the earlier ones.
long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void Floor(benchmark::State& state) {
  // Called before the timed loop, so making the package does not count.
  const std::string& in = Input();
  std::string out = Workdir() + "/floor-out.xps";
  size_t pages = 0;
  for (auto _ : state) pages += RewritePackage(in, out);
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  state.counters["peak_KiB"] = static_cast<double>(PeakKiB());
}

void ThreePassThroughFilters(benchmark::State& state) {
  const std::string& in = Input();
  std::string out = Workdir() + "/chain-out.xps";
  // The configuration is loaded once outside the loop, while each iteration builds and runs its
  // own job.
  xpshost::PipelineConfig config = xpshost::PipelineConfig::Load(BenchBinDir() + "/qxvpipe-passthrough.xml");
  state.SetLabel(FloorLabel("Floor"));
  size_t pages = 0;
  for (auto _ : state) {
    xpshost::JobResult r = xpshost::PipelineJob(config, {}).Run(in, out);
    if (!r.ok()) {
      // The early return leaves the timed loop and sets no counters, so a failed job yields an
      // error instead of a rate.
      state.SkipWithError(r.Message(in).c_str());
      return;
    }
    pages += r.pagesWritten;
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  state.counters["peak_KiB"] = static_cast<double>(PeakKiB());
}

}  // namespace

// Wall-clock time also serves as the divisor of the pages/s rate.
BENCHMARK(Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ThreePassThroughFilters)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
