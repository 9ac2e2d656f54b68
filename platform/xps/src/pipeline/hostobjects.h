// Makers of the job-level objects of the pipeline host; each returns one reference.
#pragma once

#include <functional>
#include <string>

#include "filterpipeline.h"

namespace xpshost {

IPrintPipelinePropertyBag* NewPropertyBag();
IPrintReadStreamFactory* NewTicketStreamFactory(std::string xml);
// What a filter's shutdown request says besides its HRESULT (from the error object it hands).
struct ShutdownDetail {
  std::string part;     // the part the failure concerns; empty when not named
  std::string reason;   // what is wrong with it, in words; empty when not said
  bool endedByFilter = false;  // the filter ended the job on purpose, its work done
};
IPrintPipelineManagerControl* NewManagerControl(std::function<void(HRESULT, const ShutdownDetail&)> onShutdown,
                                                std::function<void()> onFinished);
IInterFilterCommunicator* NewCommunicator(IXpsDocumentProvider* reader, IXpsDocumentConsumer* writer);

}  // namespace xpshost
