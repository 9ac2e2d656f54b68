// The pipeline host: runs an XPS package through the chain of filters that a pipeline
// configuration names, one thread per filter, connected by bounded queues, and writes the
// package the last filter produces.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "filterpipeline.h"

namespace xpshost {

// One filter of a chain: the library (a file name, looked for beside the configuration) and
// the class id it serves.
struct FilterEntry {
  std::string name;     // for messages
  std::string library;  // file name as written ("QXVFLTAB.DLL" or "QXVFLTAB.so")
  GUID clsid{};
};

class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PipelineConfig {
  std::string folder;  // where the filter libraries are looked for
  std::vector<FilterEntry> filters;
  // Reads a configuration file:
  //   <Filters><Filter name="..." dll="NAME.DLL" clsid="{...}"/>...</Filters>
  // A dll is a plain file name (no folder); throws ConfigError.
  static PipelineConfig Load(const std::string& path);
};

// The values a job puts into the property bag.
struct JobSettings {
  std::u16string printerName = u"QXV Printer";
  std::string userTicket;  // the per-user default PrintTicket (XML); empty: a minimal ticket
  std::string jobTicket;   // the job's PrintTicket (XML) in place of the sequence's own; empty: the package's
  ULONG jobId = 1;
  HANDLE printerHandle = nullptr;  // not in the bag when null
  HANDLE userToken = nullptr;      // not in the bag when null
  bool isPrintPreview = false;
  std::u16string previewPrinterName;
  size_t queueDepth = 4;  // parts in flight between two filters
  // Bytes the parts in flight between two filters hold in memory (what filters wrote into them;
  // 0: no bound). A part above it passes alone.
  uint64_t queueBytes = uint64_t(16) << 20;
  // Called on the writing thread after each page is written (pages so far).
  std::function<void(size_t)> onPage;
};

struct JobResult {
  HRESULT hr = S_OK;
  std::string part;      // the part the failure concerns, if known
  std::string reason;    // what was wrong, in words (said for every failure)
  std::string filter;    // the filter that reported the failure, if any
  size_t pagesWritten = 0;
  // A filter ended the job on purpose once its work was done (a form made from the job's
  // page): nothing is printed and no output is written, yet nothing went wrong. The reason says
  // what the filter did; hr is XPS_E_PRINT_CANCELLED.
  bool endedByFilter = false;
  bool ok() const { return SUCCEEDED(hr); }
  // "FILE: part P: REASON (reported by filter F) [0x...]", or for a job a filter ended on
  // purpose "FILE: REASON (filter F)".
  std::string Message(const std::string& file) const;
};

// The words for a failure whose reporter gave none.
std::string FailureDescription(HRESULT hr);

// Creates a filter object by class id from a library; used by the chain, open for tests.
// The library handle stays loaded for the life of the process.
HRESULT CreateFilter(const std::string& libraryPath, REFCLSID clsid, IPrintPipelineFilter** filter, std::string* error);

class PipelineJob {
 public:
  PipelineJob(PipelineConfig config, JobSettings settings);
  ~PipelineJob();
  // Runs the whole job; the output exists only when the result is a success.
  JobResult Run(const std::string& inputPath, const std::string& outputPath);
  // Cancels a running job from another thread: every filter sees 0x8007003F.
  void Cancel();

 private:
  struct Running;
  PipelineConfig config_;
  JobSettings settings_;
  std::mutex lock_;
  std::shared_ptr<Running> running_;
  bool cancelled_ = false;
};

}  // namespace xpshost
