// Run from build/bin: datafile_bench. Reports the open-and-read-everything time and the time
// of a plain read of the file into memory; their ratio is the reader's overhead.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driverdatafile.h"

namespace {

const char16_t* kPath = u"QXVDDPRC.QDT";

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
  size_t texts = 0;
  for (auto _ : state) {
    DriverDataFile* f = OpenDriverDataFileW(kPath);
    if (!f) {
      state.SkipWithError("QXVDDPRC.QDT not found in the working folder");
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
    std::ifstream in("QXVDDPRC.QDT", std::ios::binary | std::ios::ate);
    std::vector<char> bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_ReadFileIntoMemory);

}  // namespace

BENCHMARK_MAIN();
