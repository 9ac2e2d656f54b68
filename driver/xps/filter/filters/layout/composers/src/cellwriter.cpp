#include "cellwriter.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <typeinfo>

#include "cellbuffers.h"
#include "failuredetail.h"
#include "objbase.h"
#include "unknownimpl.h"

namespace {

// Keeps what is written: a cell's markup until it is its turn on the sheet, in a buffer of the
// pool sized for the source page.
class CHeldWriteStream : public CUnknownImpl<IPrintWriteStream> {
 public:
  explicit CHeldWriteStream(size_t expected)
      : CUnknownImpl(IID_IPrintWriteStream), bytes(CCellBufferPool::Shared().Take(expected)) {}
  ~CHeldWriteStream() { CCellBufferPool::Shared().Give(std::move(bytes)); }
  STDMETHODIMP WriteBytes(const void* buffer, ULONG count, ULONG* written) override {
    if (!buffer && count) return E_POINTER;
    const BYTE* b = static_cast<const BYTE*>(buffer);
    try {
      bytes.insert(bytes.end(), b, b + count);
    } catch (const std::bad_alloc&) {
      if (written) *written = 0;
      return E_OUTOFMEMORY;
    }
    if (written) *written = count;
    return S_OK;
  }
  STDMETHODIMP_(void) Close() override {}
  std::vector<BYTE> bytes;
};

// The room a cell's rewritten markup is expected to take: the source page's markup as it stands
// plus the canvas around it and a little for changed attributes. 0 when the size is not known.
size_t ExpectedMarkupSize(CSheetComposer& cell) {
  IFixedPage* page = cell.GetSourcePage();
  ComRef<IPrintReadStream> in;
  ULONGLONG size = 0;
  if (!page || FAILED(page->GetStream(in.Out())) || !in || FAILED(in->Seek(0, STREAM_SEEK_END, &size))) return 0;
  // The rewrite opens its own stream from the start; this one is left at its end.
  constexpr ULONGLONG kLargest = ULONGLONG{1} << 31;
  if (size > kLargest) size = kLargest;
  return static_cast<size_t>(size + size / 16 + 4096);
}

// A cell whose content is the base rewrite of its source page, so the rewrite can run apart.
bool RewritesApart(CSheetComposer& cell) {
  return typeid(cell) == typeid(CSheetComposer) || typeid(cell) == typeid(CPageComposer);
}

HRESULT WriteHeld(IPrintWriteStream* stream, const std::vector<BYTE>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ULONG chunk = static_cast<ULONG>(std::min<size_t>(bytes.size() - done, 1u << 30)), written = 0;
    HRESULT hr = stream->WriteBytes(bytes.data() + done, chunk, &written);
    if (SUCCEEDED(hr) && written != chunk) hr = E_FAIL;
    if (FAILED(hr)) return hr;
    done += chunk;
  }
  return S_OK;
}

// A cell's failure names the cell's own page: the cells of a sheet are pages held back until the
// sheet is written, so the part being handled then is another page, or none.
HRESULT CellFailure(HRESULT hr, CSheetComposer& cell) {
  if (IFixedPage* page = cell.GetSourcePage()) NameFailedPart(page);
  return hr;
}

}  // namespace

HRESULT WriteCells(const std::vector<std::unique_ptr<CSheetComposer>>& cells, IPrintWriteStream* stream,
                   IFixedPage* outputPage, LayoutPartContext* context, bool flag) {
  if (!stream || !outputPage) return E_POINTER;
  std::vector<size_t> apart;
  bool others = false;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (RewritesApart(*cells[i])) apart.push_back(i);
    else if (typeid(*cells[i]) != typeid(CBlankSheet)) others = true;  // a blank cell writes nothing
  }
  if (others || apart.size() < 2) {
    for (const auto& cell : cells) {
      HRESULT hr = cell->WritePageContent(stream, outputPage, context, flag);
      if (FAILED(hr)) return CellFailure(hr, *cell);
    }
    return S_OK;
  }

  std::vector<ComRef<CHeldWriteStream>> held;
  std::vector<HRESULT> results(apart.size(), E_FAIL);
  // The reason a rewrite posted on the thread that ran it, taken to the calling thread.
  std::vector<ComRef<IErrorInfo>> reasons(apart.size());
  for (size_t k = 0; k < apart.size(); ++k)
    held.emplace_back(new CHeldWriteStream(ExpectedMarkupSize(*cells[apart[k]])), false);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < apart.size();) {
      ClearPostedFailure();
      results[k] = cells[apart[k]]->RewriteSourceMarkup(held[k].Get());
      if (FAILED(results[k])) GetErrorInfo(0, reasons[k].Out());
    }
  };
  unsigned machine = std::max(1u, std::thread::hardware_concurrency());
  size_t helpers = std::min<size_t>(apart.size(), machine) - 1;
  std::vector<std::thread> threads;
  try {
    for (size_t t = 0; t < helpers; ++t)
      threads.emplace_back([&] {
        // The rewrite makes its reader through COM: each helper thread joins the apartment.
        HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (SUCCEEDED(init)) work();
        if (SUCCEEDED(init)) CoUninitialize();
      });
  } catch (const std::system_error&) {
    // No more threads: the calling thread does the rest.
  }
  work();
  for (auto& t : threads) t.join();

  for (size_t k = 0; k < apart.size(); ++k) {
    HRESULT hr = results[k];
    if (FAILED(hr)) {
      SetErrorInfo(0, reasons[k].Get());
      return CellFailure(hr, *cells[apart[k]]);
    }
    hr = WriteHeld(stream, held[k]->bytes);
    if (SUCCEEDED(hr)) hr = cells[apart[k]]->AttachSourceResources(outputPage);
    if (FAILED(hr)) return CellFailure(hr, *cells[apart[k]]);
    // The buffer goes back to the pool for the next sheet now, not when the last cell is done.
    CCellBufferPool::Shared().Give(std::move(held[k]->bytes));
  }
  return S_OK;
}
