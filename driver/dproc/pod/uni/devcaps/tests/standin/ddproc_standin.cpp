// A stand-in of the device library for the capability and post-card tests: it answers the bins
// and overrides the copies, and reports device states chosen by the printer handle (USB) or the
// address (network).
#include <cstring>

#include "devicerecords.h"
#include "windows.h"

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The print-path status block: its header, then the entries.
struct StatusBlock {
  PrinterStatusBlock header;
  PrinterStatusEntry entries[2];
};

int g_deleted = 0;

StatusBlock* NewBlock(const char* key, const char* value) {
  auto* b = new StatusBlock{};
  b->header.entries = b->entries;
  b->header.count = 2;
  std::strcpy(b->entries[0].key, "TRAY1");
  std::strcpy(b->entries[0].value, "READY");
  std::strcpy(b->entries[1].key, key);
  std::strcpy(b->entries[1].value, value);
  return b;
}

}  // namespace

STANDIN_EXPORT BOOL DDProc_DeviceCapabilities(const void*, const void*, const void*, const void*, WORD capability,
                                              void* output, LONG* result) {
  if (*result != -1) return FALSE;  // the caller presets the result
  if (capability == 6) {            // bins
    if (output) {
      static_cast<WORD*>(output)[0] = 7;
      static_cast<WORD*>(output)[1] = 257;
    }
    *result = 2;
    return TRUE;
  }
  if (capability == 18) {  // copies: the device's own limit
    *result = 42;
    return TRUE;
  }
  return FALSE;
}

// Handle 1: the unit is there; 2: it is off; 3: the reply lacks it; 4: no reply.
STANDIN_EXPORT StatusBlock* DDProc_GetPrinterStatus_USB(HANDLE printer) {
  switch (reinterpret_cast<uintptr_t>(printer)) {
    case 1: return NewBlock("POSTCARDUNIT", "ENABLE");
    case 2: return NewBlock("POSTCARDUNIT", "DISABLE");
    case 3: return NewBlock("FINISHER", "ENABLE");
    default: return nullptr;
  }
}

STANDIN_EXPORT void DDProc_DeletePrinterStatus_USB(StatusBlock* block) {
  delete block;
  ++g_deleted;
}

STANDIN_EXPORT int StandinDeletedStatusBlocks() { return g_deleted; }

// 198.51.100.1 has the unit; .2 answers the group with 0; .3 answers but refuses post cards;
// any other address does not answer.
STANDIN_EXPORT BOOL DDProc_GetPrinterInfo_MIB2(LONG group, LONG, const char* address, DWORD* value, LONG, LONG, LONG,
                                               void*) {
  if (group != 887 || !address) return FALSE;
  if (!std::strcmp(address, "198.51.100.1") || !std::strcmp(address, "198.51.100.3")) *value = 1;
  else if (!std::strcmp(address, "198.51.100.2")) *value = 0;
  else return FALSE;
  return TRUE;
}

STANDIN_EXPORT BOOL DDProc_FBPostCardStatus(const char* address) {
  return address && !std::strcmp(address, "198.51.100.1");
}
