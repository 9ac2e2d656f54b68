// DEVMODE to PrintTicket and back for the shipped model through the driver core, against the
// floor: parsing and serialising the same ticket XML alone. And the cold start: a whole
// `qxvticket to-ticket` process, against the floor of a whole `xmllint --format` process over the
// same ticket.
//
// Run build/bin/ticket_bench (or scripts/bench); it installs a printer of the shipped model, the
// whole driver as scripts/demo installs it, in a system root of its own (QXV_ROOT, default
// build/bench-root/ticket).
//
// Wall times of the cold start swing with the machine's load; its steady measure is the count
// of instructions of both whole processes, over the root the benchmark installed:
//   QXV_ROOT=build/bench-root/ticket valgrind --tool=callgrind
//       build/bin/qxvticket to-ticket --printer 'Bench Printer' > ticket.xml   (one command line)
//   valgrind --tool=callgrind xmllint --format ticket.xml > /dev/null
// ("Collected" in valgrind's summary; the goal is at most three times xmllint's count).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "benchdir.h"
#include "benchprinter.h"
#include "comref.h"
#include "qxvdrivercore.h"
#include "qxvroot.h"
#include "qxvstore.h"
#include "winmodule.h"

namespace {


QxvDriverCore* Core() {
  static std::unique_ptr<QxvDriverCore> core = [] {
    if (!InstallBenchPrinter("ticket", "Bench Printer")) return std::unique_ptr<QxvDriverCore>();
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

// The floor: the same ticket's XML parsed and serialised, twice per round as the conversion does.
// Registered first, so that it runs on a heap the conversions have not been through yet.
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

void BM_DevModeToTicketAndBack(benchmark::State& state) {
  if (!Core()) return state.SkipWithError("no printer");
  state.SetLabel(FloorLabel("BM_ParseAndSerialiseFloor", 3));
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

// What a conversion spends on the job ticket generator before it writes a thing: each call of the
// plug-in loads the generator from the driver's "3" folder and frees it again, and the generator's
// attach loads the user-interface library. Nothing else holds either here, so every round loads,
// attaches, detaches and unloads both, as a conversion does.
void BM_GeneratorLoadCycle(benchmark::State& state) {
  if (!Core()) return state.SkipWithError("no printer");
  const char16_t* path = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXVPSRND.dll";
  for (auto _ : state) {
    HMODULE generator = LoadLibraryW(path);
    if (!generator) return state.SkipWithError("the generator does not load");
    FreeLibrary(generator);
  }
}
BENCHMARK(BM_GeneratorLoadCycle)->Unit(benchmark::kMillisecond);

extern "C" char** environ;

// Runs a program to its end with its output thrown away; its exit status, -1 when it could not run.
int RunQuietly(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> ToTicketCommand() { return {BenchBinDir() + "/qxvticket", "to-ticket", "--printer", "Bench Printer"}; }

// The ticket a cold process writes, in a file for the floor to read.
const std::string& TicketFile() {
  static const std::string path = [] {
    std::string file = QxvRootDir() + "/cold-ticket.xml";
    std::vector<char> xml = DefaultTicketXml();
    std::ofstream(file, std::ios::binary).write(xml.data(), std::streamsize(xml.size()));
    return file;
  }();
  return path;
}

// A whole process: start, load the driver, convert the printer's default DEVMODE, write the ticket.
void BM_ColdToTicketProcess(benchmark::State& state) {
  if (!Core()) return state.SkipWithError("no printer");
  state.SetLabel(FloorLabel("BM_XmllintFormatFloor", 3));
  for (auto _ : state)
    if (RunQuietly(ToTicketCommand()) != 0) return state.SkipWithError("qxvticket to-ticket failed");
}
BENCHMARK(BM_ColdToTicketProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: a whole xmllint process reading and writing the same ticket.
void BM_XmllintFormatFloor(benchmark::State& state) {
  if (!Core()) return state.SkipWithError("no printer");
  const std::string& ticket = TicketFile();
  for (auto _ : state)
    if (RunQuietly({"xmllint", "--format", ticket}) != 0) return state.SkipWithError("xmllint --format failed");
}
BENCHMARK(BM_XmllintFormatFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
