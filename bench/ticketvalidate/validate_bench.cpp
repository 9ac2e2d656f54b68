// What `qxvticket validate` does with a ticket (load it as an outside ticket, validate it, write
// it out), timed against the ticket's size and against the number of namespace declarations on
// its root, 1 to 10,000. Both should grow linearly: the reported complexity is fitted to N.
// BM_ValidateProcess runs the tool itself, as a whole process, on the same tickets.
//
// Run build/bin/ticket_validate_bench (or scripts/bench); it installs a printer of the shipped
// model, the whole driver as scripts/demo installs it, in a system root of its own (QXV_ROOT,
// default build/bench-root/validate).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "benchprinter.h"
#include "comref.h"
#include "qxvdrivercore.h"
#include "qxvroot.h"
#include "qxvstore.h"

namespace {


QxvDriverCore* Core() {
  static std::unique_ptr<QxvDriverCore> core = [] {
    if (!InstallBenchPrinter("validate", "Bench Printer")) return std::unique_ptr<QxvDriverCore>();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HRESULT hr;
    return QxvDriverCore::Open(u"Bench Printer", &hr);
  }();
  return core.get();
}

// The printer's default ticket as text.
const std::string& DefaultTicket() {
  static const std::string text = [] {
    std::vector<BYTE> dm;
    Core()->DefaultDevMode(&dm);
    ComRef<IXMLDOMDocument2> ticket;
    Core()->DevModeToTicket(dm, ticket.Out());
    std::vector<char> xml;
    QxvDriverCore::SaveDocument(ticket.Get(), &xml);
    return std::string(xml.begin(), xml.end());
  }();
  return text;
}

// The default ticket with n more namespace declarations on its root.
std::string WithDeclarations(int n) {
  std::string decl;
  for (int i = 0; i < n; ++i) decl += " xmlns:b" + std::to_string(i) + "=\"urn:example:bench:" + std::to_string(i) + "\"";
  std::string t = DefaultTicket();
  size_t at = t.find("<psf:PrintTicket") + std::string("<psf:PrintTicket").size();
  return t.insert(at, decl);
}

// The default ticket with n more features of a namespace of its own (about 130 bytes each),
// which the provider passes over.
std::string WithFeatures(int n) {
  std::string extra;
  for (int i = 0; i < n; ++i)
    extra += "<psf:Feature name=\"b:Feature" + std::to_string(i) + "\"><psf:Option name=\"b:Option" + std::to_string(i) +
             "\"/></psf:Feature>";
  std::string t = DefaultTicket();
  size_t root = t.find("<psf:PrintTicket") + std::string("<psf:PrintTicket").size();
  t.insert(root, " xmlns:b=\"urn:example:bench\"");
  return t.insert(t.rfind("</psf:PrintTicket>"), extra);
}

void Validate(benchmark::State& state, const std::string& text) {
  if (!Core()) return state.SkipWithError("no printer");
  std::vector<char> xml(text.begin(), text.end());
  for (auto _ : state) {
    ComRef<IXMLDOMDocument2> ticket;
    std::string reason;
    if (FAILED(QxvDriverCore::LoadTicket(xml, ticket.Out(), &reason))) return state.SkipWithError(reason.c_str());
    Core()->ValidateTicket(ticket.Get());
    std::vector<char> out;
    QxvDriverCore::SaveDocument(ticket.Get(), &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetComplexityN(state.range(0));
  state.counters["bytes"] = double(xml.size());
}

void BM_ValidateByDeclarations(benchmark::State& state) { Validate(state, WithDeclarations(int(state.range(0)))); }
BENCHMARK(BM_ValidateByDeclarations)->RangeMultiplier(10)->Range(1, 10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// 1,000 to 64,000 features more: the ticket grows from about 200 KB to about 8 MB.
void BM_ValidateBySize(benchmark::State& state) { Validate(state, WithFeatures(int(state.range(0)))); }
BENCHMARK(BM_ValidateBySize)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The tool as a process, declarations 1 to 10,000 (start-up included).
void BM_ValidateProcess(benchmark::State& state) {
  if (!Core()) return state.SkipWithError("no printer");
  std::string path = QxvRootDir() + "/bench-ticket.xml";
  std::ofstream(path) << WithDeclarations(int(state.range(0)));
  std::string cmd = "'" + BenchBinDir() + "/qxvticket' validate --printer 'Bench Printer' --ticket '" + path + "' > /dev/null";
  for (auto _ : state) {
    if (system(cmd.c_str()) != 0) return state.SkipWithError("qxvticket validate failed");
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ValidateProcess)->RangeMultiplier(10)->Range(1, 10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
