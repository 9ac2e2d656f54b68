// datafile_bench (from any folder; it reads QXVDDPRC.QDT beside itself). Reports the
// open-and-read-everything time and the time of a plain read of the file into memory; their
// ratio is the reader's overhead.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "benchdir.h"
#include "driverdatafile.h"

namespace {

const std::string& ModelPath() {
  static const std::string path = BenchBinDir() + "/QXVDDPRC.QDT";
  return path;
}

// Every section: header, descriptor, and for chained sections every node with its key and text.
void ReadEverySection(DriverDataFile* f, size_t* texts) {
  DriverDataFileHead head = {};
  ReadDriverDataBytes(f, &head, sizeof head, 0);
  DWORD at = sizeof head;
  while (at && at < head.end) {
    DriverDataSectionHeader h = {};
    DriverDataSectionDescriptor d = {};
    if (!ReadSectionHeader(f, at, &h) || !ReadSectionDescriptor(f, at + sizeof h, &d)) break;
    if (FindDriverDataSection(f, h.name) != at) break;
    DWORD node = h.firstNode;
    for (DWORD i = 0; i < d.count && node; ++i) {
      DriverDataListNode n = {};
      if (!ReadEntryNode(f, node, &n)) break;
      CHAR key[128];
      WCHAR text[290];
      *texts += ReadDriverDataString(f, n.key, key, sizeof key);
      if (n.value) *texts += ReadDriverDataWString(f, n.value, text, 290);
      node = n.next;
    }
    if (h.next <= at) break;
    at = h.next;
  }
}

void BM_OpenAndReadEverySection(benchmark::State& state) {
  const std::u16string path = QxvWindowsPath(ModelPath());
  size_t texts = 0;
  state.SetLabel(FloorLabel("BM_ReadFileIntoMemory"));
  for (auto _ : state) {
    DriverDataFile* f = OpenDriverDataFileW(path.c_str());
    if (!f) {
      state.SkipWithError(("cannot open " + ModelPath()).c_str());
      return;
    }
    ReadEverySection(f, &texts);
    CloseDriverDataFile(f);
  }
  benchmark::DoNotOptimize(texts);
}
BENCHMARK(BM_OpenAndReadEverySection);

void BM_ReadFileIntoMemory(benchmark::State& state) {
  for (auto _ : state) {
    // One sized read, as the reader does when it loads the file whole.
    std::ifstream in(ModelPath(), std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : std::streamoff(-1);
    if (size < 0) {
      state.SkipWithError(("cannot read " + ModelPath()).c_str());
      return;
    }
    std::vector<char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_ReadFileIntoMemory);

}  // namespace

BENCHMARK_MAIN();
