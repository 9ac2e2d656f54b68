// The device capabilities that depend on the installed options, and the printer's address.
#include <cstdio>
#include <cstring>

#include "ddprocexport.h"
#include "deviceoptions.h"
#include "featurerecord.h"
#include "printeraddress.h"
#include "winnls.h"
#include "wstr.h"

namespace {

constexpr WORD kBins = 6, kDuplex = 7, kBinNames = 12, kStaple = 30;
constexpr size_t kBinNameChars = 24;
// The address mode of the device options: 0 detects the address from the printer's port.
constexpr BYTE kDetectAddress = 0;

// The table ends at the row with an empty key. A null table holds no option, which makes
// TrayAvailable answer true.
bool HasOption(const DeviceOptionTable* options, LPCSTR key) {
  for (LONG i = 0; options && options[i].key[0]; ++i) {
    if (lstrcmpiA(options[i].key, key) == 0) return true;
  }
  return false;
}

// A tray is there unless its option "Op" + tray key selects a value other than an "EnaOpInTray"
// one; a choice outside the option's values selects nothing, so the tray is not there.
bool TrayAvailable(const DeviceOptionTable* options, const DevOption* devOption, LPCSTR trayKey) {
  // The prefix, at most 31 characters of the key and the null take 34 of the 40 bytes.
  CHAR optionKey[40];
  std::snprintf(optionKey, sizeof optionKey, "Op%.31s", trayKey);
  if (!HasOption(options, optionKey)) return true;
  LPCSTR selected = SelectedDeviceOptionValue(options, devOption, optionKey);
  return selected && _strnicmp(selected, "EnaOpInTray", 11) == 0;
}

// Walks the model's trays and counts the available ones, so a null output yields the count alone.
// Numbers and names come from the same walk, so entry i of one answer belongs to entry i of the
// other. The output must have room for that many entries.
LONG AnswerBins(const FeatureRecord* record, const DeviceOptionTable* options, const DevOption* devOption,
                WORD capability, LPVOID output) {
  LONG count = 0;
  for (const OptionRowS256* tray = record ? record->InTrayList : nullptr; tray && tray->head.key[0]; ++tray) {
    if (!TrayAvailable(options, devOption, tray->head.key)) continue;
    if (output && capability == kBins) {
      static_cast<WORD*>(output)[count] = static_cast<WORD>(tray->head.value);
    } else if (output) {
      // Names lie in fixed slots of 24 characters, so the third starts at character 48. The zero
      // fill and the bound of 23 copied characters keep a null at the end of each slot.
      WCHAR* slot = static_cast<WCHAR*>(output) + static_cast<size_t>(count) * kBinNameChars;
      std::memset(slot, 0, kBinNameChars * sizeof(WCHAR));
      for (size_t i = 0; i + 1 < kBinNameChars && i < 32 && tray->name[i]; ++i) slot[i] = tray->name[i];
    }
    ++count;
  }
  return count;
}

}  // namespace

// FALSE means that the capability is not answered here, and count is then left as it was. Only the
// low word of the capability selects the answer.
QXVDDPRC_EXPORT BOOL DDProc_DeviceCapabilities(const FeatureRecord* record, const DeviceOptionTable* options, LPVOID,
                                               const DevOption* devOption, DWORD capability, LPVOID output,
                                               LONG* count) {
  WORD index = LOWORD(capability);
  LONG answer;
  switch (index) {
    case kBins:
    case kBinNames: answer = AnswerBins(record, options, devOption, index, output); break;
    case kDuplex: answer = 1; break;
    case kStaple: {
      LPCSTR selected = SelectedDeviceOptionValue(options, devOption, "OpStaplerUnit");
      answer = selected && lstrcmpiA(selected, "DisOpStaplerUnit") != 0 ? 1 : 0;
      break;
    }
    default: return FALSE;
  }
  if (count) *count = answer;
  return TRUE;
}

QXVDDPRC_EXPORT BOOL DDProc_GetPrinterIPAddress(LPCWSTR printerName, const DevOption* devOption, LPSTR buffer,
                                                DWORD bufferSize, LPDWORD needed) {
  if (!devOption) return FALSE;
  if (devOption->byDestCustomize == kDetectAddress) return GetPrinterIPAddressByName(printerName, buffer, bufferSize, needed);
  // The extra element stays zero, so the text is terminated even when all 64 characters of the
  // field are used.
  WCHAR typed[65] = {};
  std::memcpy(typed, devOption->szDestAddress, sizeof(WCHAR) * 64);
  if (!typed[0]) return FALSE;
  // The length of -1 makes the result include the terminating null: eight single-byte characters
  // need 9 bytes.
  int length = WideCharToMultiByte(CP_ACP, 0, typed, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return FALSE;
  if (buffer && bufferSize >= static_cast<DWORD>(length))
    return WideCharToMultiByte(CP_ACP, 0, typed, -1, buffer, length, nullptr, nullptr) > 0;
  // Reached when the buffer is null or too small; the caller gets the size to allocate along with
  // FALSE.
  if (needed) *needed = static_cast<DWORD>(length);
  return FALSE;
}
