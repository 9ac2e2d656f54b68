// The three kinds of part endpoint of a chain: the package source (the first filter's reader),
// the bounded queue between two filters, and the package sink (the last filter's writer).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "filterpipeline.h"
#include "jobstate.h"
#include "xpspackage.h"

namespace xpshost {

// An endpoint that can be stopped: every later or blocked call answers hr.
class Abortable {
 public:
  virtual void Abort(HRESULT hr) = 0;

 protected:
  ~Abortable() = default;
};

struct SourceHandle {
  IXpsDocumentProvider* provider;  // one reference
  Abortable* control;              // lives as long as the provider
};
// jobTicket: when not empty, the PrintTicket the sequence is handed with in place of its own.
SourceHandle NewPackageSource(std::shared_ptr<const xpspkg::InputPackage> package, std::shared_ptr<JobState> job,
                              std::string jobTicket = {});

struct QueueHandle {
  IXpsDocumentConsumer* writer;    // one reference
  IXpsDocumentProvider* reader;    // one reference
  Abortable* control;              // lives as long as either end
};
// At most `capacity` parts and `byteCapacity` bytes held in memory by them (0: no bound by bytes).
QueueHandle NewPartQueue(size_t capacity, uint64_t byteCapacity, std::shared_ptr<JobState> job);

struct SinkHandle {
  IXpsDocumentConsumer* consumer;  // one reference
  Abortable* control;
  // Moves the written package into place; false (with the detail in the job) when the parts
  // did not end properly or the archive could not be finished.
  std::function<bool()> commit;
  // Drops what was written (the temporary archive is removed at once).
  std::function<void()> discard;
};
SinkHandle NewPackageSink(std::unique_ptr<xpspkg::OutputPackage> output, std::shared_ptr<JobState> job);

}  // namespace xpshost
