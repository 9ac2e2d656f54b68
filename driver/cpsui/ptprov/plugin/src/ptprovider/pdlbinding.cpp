#include "pdlbinding.h"

#include <cstring>
#include <memory>

#include "drivercontext.h"
#include "pluginmodule.h"
#include "settingstore.h"
#include "wstr.h"

namespace {

constexpr size_t kOemPdevSize = 704;
// The selected watermark's record is kept in the block from WmkInfo_szKey on, laid out as the
// store's record: its title and text stand where the block's fields put them.
constexpr size_t kWatermarkListOffset = offsetof(DocDMode, wWmkListPos);
constexpr size_t kWatermarkRecordOffset = offsetof(DocDMode, WmkInfo_szKey);
constexpr size_t kRecordNameOffset = offsetof(DocDMode, WmkInfo_szWmkTitle) - kWatermarkRecordOffset;
constexpr size_t kRecordNameChars = sizeof(DocDMode::WmkInfo_szWmkTitle) / sizeof(WCHAR);
constexpr size_t kRecordTextOffset = offsetof(DocDMode, WmkInfo_szWmkStr) - kWatermarkRecordOffset;
constexpr size_t kRecordTextChars = sizeof(DocDMode::WmkInfo_szWmkStr) / sizeof(WCHAR);

typedef void (*DeletePrintTicketFn)(IXMLDOMDocument2*);
typedef void (*OutputPjlStartCommandFn)(DEVOBJ*, DWORD, IXMLDOMDocument2*);
typedef void (*DeleteCapabilitiesFn)(IXMLDOMDocument2*);
typedef HRESULT (*OutputPcStartCommandFn)(IXMLDOMDocument2*, HANDLE);

HMODULE LoadGenerator() {
  WCHAR path[MAX_PATH + 32];
  if (!JobTicketGeneratorPath(path, MAX_PATH + 32)) return nullptr;
  return LoadLibraryW(path);
}

bool SameWideField(const BYTE* a, const BYTE* b, size_t chars) {
  for (size_t i = 0; i < chars; ++i) {
    char16_t x, y;
    std::memcpy(&x, a + 2 * i, 2);
    std::memcpy(&y, b + 2 * i, 2);
    if (x != y) return false;
    if (x == 0) return true;
  }
  return true;
}

}  // namespace

bool JobTicketGeneratorPath(WCHAR* path, DWORD capacity) {
  WCHAR dir[MAX_PATH] = {};
  DWORD needed = 0;
  GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof(dir), &needed);
  if (needed == 0 || dir[0] == 0) return false;
  return SUCCEEDED(StringCchPrintfW(path, capacity, u"%s\\3\\QXVPSRND.dll", dir));
}

HRESULT CPdlCommandBinding::WriteJobTicket(ULONG, PDEVMODEW devMode, ULONG, PVOID privateBlock,
                                           IXMLDOMDocument2* ticket, HANDLE printer, CDriverContext* context) {
  // The per-device state holds pointers: it is laid out at their alignment.
  alignas(void*) BYTE pdev[kOemPdevSize];
  std::memset(pdev, 0, sizeof(pdev));
  DEVOBJ devObj;
  std::memset(&devObj, 0, sizeof(devObj));
  devObj.pdevOEM = pdev;
  devObj.hPrinter = printer;
  devObj.pPublicDM = devMode;
  devObj.pOEMDM = privateBlock;
  DModeChecksumKeeper checksum(privateBlock);

  // The watermark is brought in line with the store first, so that the job commands the
  // generator writes carry the watermark the ticket's keywords name.
  RefreshSelectedWatermark(&devObj, context);
  HRESULT hr = S_OK;
  if (HMODULE generator = LoadGenerator()) {
    hr = ticket ? ticket->put_preserveWhiteSpace(VARIANT_TRUE) : E_POINTER;
    if (auto del = reinterpret_cast<DeletePrintTicketFn>(GetProcAddress(generator, "DeletePrintTicket"))) del(ticket);
    if (auto start = reinterpret_cast<OutputPjlStartCommandFn>(GetProcAddress(generator, "OutputPJL_StartCommand")))
      start(&devObj, 0, ticket);
    FreeLibrary(generator);
  }
  return hr;
}

HRESULT CPdlCommandBinding::WriteCapabilities(IXMLDOMDocument2*, IXMLDOMDocument2* capabilities, HANDLE printer) {
  HMODULE generator = LoadGenerator();
  if (!generator) return S_OK;
  HRESULT hr = S_OK;
  if (auto del = reinterpret_cast<DeleteCapabilitiesFn>(GetProcAddress(generator, "DeleteCapabilities")))
    del(capabilities);
  if (auto start = reinterpret_cast<OutputPcStartCommandFn>(GetProcAddress(generator, "OutputPC_StartCommand")))
    hr = start(capabilities, printer);
  FreeLibrary(generator);
  return hr;
}

void RefreshSelectedWatermark(const DEVOBJ* devObj, CDriverContext* given) {
  if (!devObj || !devObj->hPrinter || !devObj->pOEMDM) return;
  try {
    std::unique_ptr<CDeviceModel> model;
    std::unique_ptr<CDriverContext> own;
    CDriverContext* context = given;
    if (!context || context->Printer() != devObj->hPrinter) {
      model = NewDeviceModel();
      own = std::make_unique<CDriverContext>(model.get());
      own->BindPrinter(devObj->hPrinter);
      context = own.get();
    }
    CWatermarkStore store(devObj->hPrinter, context->PrinterKey(), context->VendorName());
    LONG mode = 0, count = 0;
    store.GetReadMode(&mode);
    store.GetTotalCount(&count);
    BYTE* block = static_cast<BYTE*>(devObj->pOEMDM);
    WORD selected;
    std::memcpy(&selected, block + kWatermarkListOffset, 2);
    // The block is the caller's: whatever changes in it keeps its checksum right, or the next
    // reader would take the whole block for damaged and drop it.
    struct ChecksumOnChange {
      BYTE* block;
      bool changed = false;
      ~ChecksumOnChange() {
        if (changed) UpdateDModeChecksum(block);
      }
    } guard{block};
    if ((LONG)selected >= count) {
      selected = 0;
      std::memcpy(block + kWatermarkListOffset, &selected, 2);
      guard.changed = true;
    }
    BYTE record[kWatermarkRecordSize];
    for (LONG i = 0; i <= (LONG)selected; ++i) {
      std::memset(record, 0, sizeof(record));
      HRESULT hr = mode ? store.ReadWatermarkOrdered(i, record) : store.ReadWatermarkUnordered(i, record);
      if (FAILED(hr)) return;
    }
    BYTE* current = block + kWatermarkRecordOffset;
    if (!SameWideField(record + kRecordNameOffset, current + kRecordNameOffset, kRecordNameChars) ||
        !SameWideField(record + kRecordTextOffset, current + kRecordTextOffset, kRecordTextChars)) {
      std::memcpy(current, record, kWatermarkRecordSize);
      guard.changed = true;
    }
  } catch (...) {
    // The refresh is best-effort: the block keeps what it had.
  }
}
