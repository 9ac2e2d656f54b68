// Makers of the job-level objects of the pipeline host; each returns one reference.
#pragma once

#include <functional>
#include <string>

#include "filterpipeline.h"

namespace xpshost {

IPrintPipelinePropertyBag* NewPropertyBag();
IPrintReadStreamFactory* NewTicketStreamFactory(std::string xml);
IPrintPipelineManagerControl* NewManagerControl(std::function<void(HRESULT)> onShutdown, std::function<void()> onFinished);
IInterFilterCommunicator* NewCommunicator(IXpsDocumentProvider* reader, IXpsDocumentConsumer* writer);

}  // namespace xpshost
