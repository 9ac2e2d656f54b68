/*
 * Runs one print job through a chain of filters, from an input package to an output package. Run
 * checks the settings, creates the filters, links them with queues, initializes them in order, and
 * then gives each a thread of its own. The Running object holds what must be reachable from other
 * threads; Run publishes it under lock_ so that Cancel can find it. Failures and cancellation meet
 * in the shared JobState, and the endpoints are aborted so that blocked filters wake. Once the
 * threads are joined, the output is either committed or discarded.
 */
#include <thread>

#include "endpoints.h"
#include "hostobjects.h"
#include "parts.h"
#include "xpspipeline.h"

namespace xpshost {
namespace {

constexpr char kMinimalTicket[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><psf:PrintTicket "
    "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" version=\"1\"/>";

void PutString(IPrintPipelinePropertyBag* bag, LPCWSTR name, const std::u16string& text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  // The length is passed along, so a null character inside the text does not cut it short.
  // VariantClear below frees this string once AddProperty has returned.
  v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  bag->AddProperty(name, &v);
  VariantClear(&v);
}

// Handles travel as VT_BYREF | VT_UI1 with the handle as the reference.
void PutHandle(IPrintPipelinePropertyBag* bag, LPCWSTR name, HANDLE h) {
  // Not cleared afterwards: a by-reference variant owns nothing, and the handle stays the
  // caller's.
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_UI1;
  v.byref = h;
  bag->AddProperty(name, &v);
}

void FillPropertyBag(IPrintPipelinePropertyBag* bag, const JobSettings& s) {
  ComRef<IPrintReadStreamFactory> ticket(NewTicketStreamFactory(s.userTicket.empty() ? kMinimalTicket : s.userTicket), false);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  v.punkVal = ticket.Get();
  bag->AddProperty(XPS_PROPERTY_PER_USER_PRINT_TICKET, &v);
  PutString(bag, XPS_PROPERTY_PRINTER_NAME, s.printerName);
  // VariantInit, not VariantClear: v only borrowed the ticket factory's pointer, and clearing it
  // would release a reference that ticket still holds and releases itself.
  VariantInit(&v);
  v.vt = VT_UI4;
  v.ulVal = s.jobId;
  bag->AddProperty(XPS_PROPERTY_PRINT_JOB_ID, &v);
  if (s.printerHandle) PutHandle(bag, XPS_PROPERTY_PRINTER_HANDLE, s.printerHandle);
  if (s.userToken) PutHandle(bag, XPS_PROPERTY_USER_SECURITY_TOKEN, s.userToken);
  VariantInit(&v);
  v.vt = VT_BOOL;
  // VARIANT_TRUE is -1, so the C++ bool, which converts to 1, is not stored directly.
  v.boolVal = s.isPrintPreview ? VARIANT_TRUE : VARIANT_FALSE;
  bag->AddProperty(XPS_PROPERTY_IS_PRINT_PREVIEW, &v);
  if (!s.previewPrinterName.empty()) PutString(bag, XPS_PROPERTY_PRINT_PREVIEW_PRINTER_NAME, s.previewPrinterName);
}

}  // namespace

// The endpoints and filters of a job while it runs, so that Cancel can reach them.
struct PipelineJob::Running {
  std::shared_ptr<JobState> job = std::make_shared<JobState>();
  // These pointers own nothing. The references that Run holds in its readers and writers keep the
  // source and the queues alive while the filters work.
  std::vector<Abortable*> endpoints;
  std::vector<ComRef<IPrintPipelineFilter>> filters;

  void AbortEndpoints(HRESULT hr) {
    for (auto* e : endpoints) e->Abort(hr);
  }
  // A failure stops the whole chain: every other filter is told to shut down and every
  // endpoint stops, so no filter stays blocked on a queue.
  void Stop(HRESULT hr, int filter, const ShutdownDetail& detail = {}) {
    // The failure is recorded before anything is aborted, so the errors that other filters return
    // from their aborted calls come after the one that caused them.
    if (!job->Fail(hr, detail.part, detail.reason, filter, detail.endedByFilter)) return;
    for (size_t i = 0; i < filters.size(); ++i)
      if (static_cast<int>(i) != filter) filters[i]->ShutdownOperation();
    AbortEndpoints(XPS_E_PRINT_CANCELLED);
  }
};

PipelineJob::PipelineJob(PipelineConfig config, JobSettings settings) : config_(std::move(config)), settings_(std::move(settings)) {}
PipelineJob::~PipelineJob() = default;

void PipelineJob::Cancel() {
  std::shared_ptr<Running> r;
  {
    std::lock_guard<std::mutex> g(lock_);
    cancelled_ = true;
    // The reference is copied out so that the endpoints are aborted without holding lock_.
    r = running_;
  }
  if (!r) return;
  // Cancellation travels through the chain: each filter sees 0x8007003F from its reader or
  // writer and passes it on.
  r->job->Fail(XPS_E_PRINT_CANCELLED, "", "the job was cancelled");
  r->AbortEndpoints(XPS_E_PRINT_CANCELLED);
}

JobResult PipelineJob::Run(const std::string& inputPath, const std::string& outputPath) {
  JobResult result;
  // Leaves result.filter alone, so a caller can name the filter first, as the creation loop does.
  auto fail = [&](HRESULT hr, std::string part, std::string reason) {
    result.hr = hr;
    result.part = std::move(part);
    result.reason = std::move(reason);
    return result;
  };
  if (config_.filters.empty()) return fail(E_INVALIDARG, "", "the pipeline configuration names no filter");

  // The tickets given for the run are held to the bound of a package's tickets.
  if (settings_.jobTicket.size() > xpspkg::kMaxTicketPartSize)
    return fail(HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), "", xpspkg::TicketSizeReason(settings_.jobTicket.size(), "the job's PrintTicket"));
  if (settings_.userTicket.size() > xpspkg::kMaxTicketPartSize)
    return fail(HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), "",
                xpspkg::TicketSizeReason(settings_.userTicket.size(), "the per-user PrintTicket"));

  std::shared_ptr<const xpspkg::InputPackage> input;
  try {
    input = xpspkg::InputPackage::Open(inputPath);
  } catch (const xpspkg::PackageError& e) {
    return fail(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), e.part(), e.reason());
  }

  auto running = std::make_shared<Running>();
  for (const auto& f : config_.filters) {
    ComRef<IPrintPipelineFilter> filter;
    std::string error;
    HRESULT hr = CreateFilter(config_.folder + "/" + f.library, f.clsid, filter.Out(), &error);
    if (FAILED(hr)) {
      result.filter = f.name;
      return fail(hr, "", "cannot create filter \"" + f.name + "\" from " + f.library + ": " + error);
    }
    running->filters.push_back(filter);
  }

  // Made only after the input has opened and the filters exist, so a bad package or a missing
  // library ends the run before this.
  std::unique_ptr<xpspkg::OutputPackage> output;
  try {
    output = std::make_unique<xpspkg::OutputPackage>(outputPath);
  } catch (const xpspkg::PackageError& e) {
    return fail(HRESULT_FROM_WIN32(ERROR_CANNOT_MAKE), outputPath, e.reason());
  }

  auto job = running->job;
  size_t pages = 0;
  // Captures locals of Run by reference, which holds because the filter threads are joined before
  // Run returns.
  job->onPage = [&](size_t n) {
    pages = n;
    if (settings_.onPage) settings_.onPage(n);
  };
  SourceHandle source = NewPackageSource(input, job, settings_.jobTicket);
  ComRef<IXpsDocumentProvider> sourceRef(source.provider, false);
  SinkHandle sink = NewPackageSink(std::move(output), job);
  ComRef<IXpsDocumentConsumer> sinkRef(sink.consumer, false);
  running->endpoints.push_back(source.control);
  running->endpoints.push_back(sink.control);

  // Reader and writer of every filter: the source, the queues between neighbours, the sink.
  size_t n = running->filters.size();
  std::vector<ComRef<IXpsDocumentProvider>> readers{sourceRef};
  std::vector<ComRef<IXpsDocumentConsumer>> writers;
  // Makes n - 1 queues, so readers[i] and writers[i] belong to filter i. With three filters,
  // readers are source, queue 0, queue 1 and writers are queue 0, queue 1, sink; a single filter
  // gets source and sink directly.
  for (size_t i = 0; i + 1 < n; ++i) {
    QueueHandle q = NewPartQueue(settings_.queueDepth, settings_.queueBytes, job);
    writers.emplace_back(q.writer, false);
    readers.emplace_back(q.reader, false);
    running->endpoints.push_back(q.control);
  }
  writers.push_back(sinkRef);

  ComRef<IPrintPipelinePropertyBag> bag(NewPropertyBag(), false);
  FillPropertyBag(bag.Get(), settings_);

  {
    // Publishing running_ and reading cancelled_ under one lock leaves no gap: a Cancel before
    // this is seen here, and a later one finds running_.
    std::lock_guard<std::mutex> g(lock_);
    running_ = running;
    if (cancelled_) job->Fail(XPS_E_PRINT_CANCELLED, "", "the job was cancelled");
  }

  std::vector<std::thread> threads;
  for (size_t i = 0; i < n; ++i) {
    int index = static_cast<int>(i);
    // Weak, because Running holds the filters and a filter may keep its control; a strong
    // reference in the callback would then close a cycle that is never freed.
    std::weak_ptr<Running> weak = running;
    ComRef<IPrintPipelineManagerControl> control(
        NewManagerControl([weak, index](HRESULT hr, const ShutdownDetail& detail) {
          if (auto r = weak.lock()) r->Stop(hr, index, detail);
        },
                          [] {}),
        false);
    ComRef<IInterFilterCommunicator> comm(NewCommunicator(readers[i].Get(), writers[i].Get()), false);
    HRESULT hr = running->filters[i]->InitializeFilter(comm.Get(), bag.Get(), control.Get());
    if (FAILED(hr)) {
      running->Stop(hr, index);
      break;
    }
  }
  // A cancellation found when running_ was published has only been recorded so far; this carries
  // it to the endpoints before any filter starts.
  if (job->failed()) running->AbortEndpoints(job->result());
  for (size_t i = 0; i < n; ++i) {
    // The queues are bounded, so the filters must run side by side: run in turn, the first could
    // block on a full queue that nobody reads.
    threads.emplace_back([running, i] {
      HRESULT hr = running->filters[i]->StartOperation();
      if (FAILED(hr)) running->Stop(hr, static_cast<int>(i));
    });
  }
  for (auto& t : threads) t.join();

  // Reached only after the join, when every StartOperation has returned. A failed job skips
  // commit, and a commit that answers false leads to discard as well.
  bool committed = !job->failed() && sink.commit();
  if (!committed) sink.discard();
  {
    std::lock_guard<std::mutex> g(lock_);
    running_.reset();
  }
  result.pagesWritten = pages;
  if (committed) return result;
  result.hr = job->result();
  result.part = job->part();
  result.reason = job->reason();
  result.endedByFilter = job->endedByFilter();
  // A negative index means that no filter is to blame, and the name stays empty.
  if (job->filter() >= 0) result.filter = config_.filters[static_cast<size_t>(job->filter())].name;
  running->filters.clear();
  return result;
}

}  // namespace xpshost
