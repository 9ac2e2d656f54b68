// DEVMODE to PrintTicket and back for the shipped model through the driver core, against the
// floor: parsing and serialising the same ticket XML alone.
//
// Run build/bin/ticket_bench with QXV_BIN_DIR=build/bin; it installs a printer of the shipped
// model in a system root of its own (QXV_ROOT, default build/bench-root/ticket).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "comref.h"
#include "qxvdrivercore.h"
#include "qxvroot.h"
#include "qxvstore.h"

namespace {

namespace fs = std::filesystem;

QxvDriverCore* Core() {
  static std::unique_ptr<QxvDriverCore> core = [] {
    const char* bin = getenv("QXV_BIN_DIR");
    std::string binDir = bin ? bin : ".";
    if (!getenv("QXV_ROOT")) setenv("QXV_ROOT", (binDir + "/../bench-root/ticket").c_str(), 1);
    QxvStoreClose();
    fs::remove_all(QxvRootDir());
    fs::create_directories(QxvRootDir() + "/driver");
    for (const char* f : {"QXVPSUIP.so", "QXVDDPRC.QDT", "QXVPSUIP.QDT"})
      fs::copy_file(binDir + "/" + f, QxvRootDir() + "/driver/" + f);
    std::string cmd = binDir + "/qxvadmin add-printer 'Bench Printer' --driver-dir '" + QxvRootDir() +
                      "/driver' --config-file QXVPSUIP.so --file '" + QxvRootDir() + "/port.prn' > /dev/null";
    if (system(cmd.c_str()) != 0) return std::unique_ptr<QxvDriverCore>();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HRESULT hr;
    return QxvDriverCore::Open(u"Bench Printer", &hr);
  }();
  return core.get();
}

std::vector<char> DefaultTicketXml() {
  std::vector<BYTE> dm;
  Core()->DefaultDevMode(&dm);
  ComRef<IXMLDOMDocument2> ticket;
  Core()->DevModeToTicket(dm, ticket.Out());
  std::vector<char> xml;
  QxvDriverCore::SaveDocument(ticket.Get(), &xml);
  return xml;
}

void BM_DevModeToTicketAndBack(benchmark::State& state) {
  if (!Core()) return state.SkipWithError("no printer");
  std::vector<BYTE> dm;
  Core()->DefaultDevMode(&dm);
  for (auto _ : state) {
    ComRef<IXMLDOMDocument2> ticket;
    Core()->DevModeToTicket(dm, ticket.Out());
    std::vector<char> xml;
    QxvDriverCore::SaveDocument(ticket.Get(), &xml);
    ComRef<IXMLDOMDocument2> parsed;
    QxvDriverCore::LoadDocument(xml, parsed.Out());
    std::vector<BYTE> back = dm;
    Core()->TicketToDevMode(parsed.Get(), &back);
    benchmark::DoNotOptimize(back.data());
  }
}
BENCHMARK(BM_DevModeToTicketAndBack)->Unit(benchmark::kMillisecond);

// The floor: the same ticket's XML parsed and serialised, twice per round as the conversion does.
void BM_ParseAndSerialiseFloor(benchmark::State& state) {
  if (!Core()) return state.SkipWithError("no printer");
  std::vector<char> xml = DefaultTicketXml();
  for (auto _ : state) {
    for (int i = 0; i < 2; ++i) {
      ComRef<IXMLDOMDocument2> doc;
      QxvDriverCore::LoadDocument(xml, doc.Out());
      std::vector<char> out;
      QxvDriverCore::SaveDocument(doc.Get(), &out);
      benchmark::DoNotOptimize(out.data());
    }
  }
}
BENCHMARK(BM_ParseAndSerialiseFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
