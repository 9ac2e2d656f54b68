// qxvpipe: runs an XPS document through the filter chain of a pipeline configuration.
//   qxvpipe [--config FILE] [--printer NAME] [--ticket PT.xml] [--job-ticket PT.xml] [--job-id N] IN.xps OUT.xps
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "wstr.h"
#include "xpspackage.h"
#include "xpspipeline.h"

namespace {

int Usage() {
  fprintf(stderr, "usage: qxvpipe [--config FILE] [--printer NAME] [--ticket PT.xml] [--job-ticket PT.xml] [--job-id N] IN.xps OUT.xps\n");
  return 2;
}

std::string DefaultConfig() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::filesystem::path(std::string(self, static_cast<size_t>(n))).parent_path().string() : ".";
  return dir + "/qxvpipe.xml";
}

}  // namespace

int main(int argc, char** argv) {
  std::string config = DefaultConfig(), ticket, jobTicket;
  xpshost::JobSettings settings;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--config" || a == "--printer" || a == "--ticket" || a == "--job-ticket" || a == "--job-id") {
      const char* v = value();
      if (!v) return Usage();
      if (a == "--config") config = v;
      else if (a == "--printer") settings.printerName = Utf8ToUtf16(v);
      else if (a == "--ticket") ticket = v;
      else if (a == "--job-ticket") jobTicket = v;
      else {
        char* end = nullptr;
        unsigned long id = strtoul(v, &end, 10);
        if (!*v || *end || id == 0 || id > 0xFFFFFFFFul) {
          fprintf(stderr, "qxvpipe: --job-id needs a positive number\n");
          return 2;
        }
        settings.jobId = static_cast<ULONG>(id);
      }
    } else if (a == "-h" || a == "--help") {
      Usage();
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) return Usage();
  if (settings.printerName.empty()) {
    fprintf(stderr, "qxvpipe: the printer name must not be empty\n");
    return 2;
  }
  // The per-user default ticket, and the job's own ticket that goes on the document sequence.
  for (auto [file, target] : {std::pair{&ticket, &settings.userTicket}, std::pair{&jobTicket, &settings.jobTicket}}) {
    if (file->empty()) continue;
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
      fprintf(stderr, "qxvpipe: %s: cannot read the PrintTicket\n", file->c_str());
      return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    *target = ss.str();
  }

  xpshost::PipelineConfig pipeline;
  try {
    pipeline = xpshost::PipelineConfig::Load(config);
  } catch (const xpshost::ConfigError& e) {
    fprintf(stderr, "qxvpipe: %s\n", e.what());
    return 1;
  }

  size_t total = 0;
  try {
    total = xpspkg::InputPackage::Open(files[0])->pageCount();
  } catch (const xpspkg::PackageError&) {
    // The job reports the damage with its part and reason below.
  }
  bool terminal = isatty(STDERR_FILENO);
  settings.onPage = [&](size_t n) {
    if (terminal) fprintf(stderr, "\rqxvpipe: page %zu of %zu", n, total);
  };
  xpshost::PipelineJob job(pipeline, settings);
  xpshost::JobResult r = job.Run(files[0], files[1]);
  if (terminal && r.pagesWritten) fprintf(stderr, "\n");
  if (!r.ok()) {
    fprintf(stderr, "qxvpipe: %s\n", r.Message(files[0]).c_str());
    return 1;
  }
  printf("%s: %zu pages through %zu filters\n", files[1].c_str(), r.pagesWritten, pipeline.filters.size());
  return 0;
}
