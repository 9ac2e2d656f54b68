// What the device reports about its installed options and input trays, and the printer pages'
// probe of the bidirectional path.
#include "deviceinformation.h"

#include <cstring>
#include <memory>

#include "bindingrules.h"
#include "ddprocbind.h"
#include "ddprocentries.h"
#include "devicecustompaper.h"
#include "packedfield.h"
#include "printerconnection.h"
#include "sheetdata.h"
#include "userkey.h"
#include "winspool.h"
#include "wstr.h"

namespace {

using AccessOkFn = BOOL (*)(LPCSTR address);

// ForEachInputTray passes over rows with this value, so the automatic source gets no record in the
// request and no slot in the settings' tray array.
constexpr LONG kAutomaticSource = TRAY_AUTO;
constexpr int kKeyAnswerBytes = 64;

// The twelve services, all required.
struct Services {
  GetStatusUsbFn getStatusUsb = nullptr;
  DeleteStatusUsbFn deleteStatusUsb = nullptr;
  SupportModelUsbFn supportModelUsb = nullptr;
  EnableBdcFn enableBdc = nullptr;
  OptionRequestUsbFn optionRequestUsb = nullptr;
  TrayStatusUsbFn trayStatusUsb = nullptr;
  // Held as a bare address because nothing here calls it; Bind still fails when the export is
  // absent. The other FARPROC members work the same way.
  FARPROC infoMib = nullptr;
  InfoMib2Fn infoMib2 = nullptr;
  AccessOkFn accessOk = nullptr;
  FARPROC entryPaperStatus = nullptr;
  InfinitePaperFn infinitePaper = nullptr;
  FARPROC postCardStatus = nullptr;

  // Looks up the exports by name in the given module and succeeds only if none is missing. After a
  // FALSE some members may already be set, so the structure must not be used then.
  BOOL Bind(HMODULE m) {
    auto get = [m](const char* name) { return GetProcAddress(m, name); };
    getStatusUsb = reinterpret_cast<GetStatusUsbFn>(get("DDProc_GetPrinterStatus_USB"));
    deleteStatusUsb = reinterpret_cast<DeleteStatusUsbFn>(get("DDProc_DeletePrinterStatus_USB"));
    supportModelUsb = reinterpret_cast<SupportModelUsbFn>(get("DDProc_IsSupportModel_USB"));
    enableBdc = reinterpret_cast<EnableBdcFn>(get("DDProc_IsEnableBdcLib"));
    optionRequestUsb = reinterpret_cast<OptionRequestUsbFn>(get("DDProc_OptionRequest_USB"));
    trayStatusUsb = reinterpret_cast<TrayStatusUsbFn>(get("DDProc_InputTrayStatus_USB"));
    infoMib = get("DDProc_GetPrinterInfo_MIB");
    infoMib2 = reinterpret_cast<InfoMib2Fn>(get("DDProc_GetPrinterInfo_MIB2"));
    accessOk = reinterpret_cast<AccessOkFn>(get("MIB_IsAccessOK"));
    entryPaperStatus = get("DDProc_EntryPaperNameStatus");
    infinitePaper = reinterpret_cast<InfinitePaperFn>(get("DDProc_InfinitePaperStatus"));
    postCardStatus = get("DDProc_FBPostCardStatus");
    return getStatusUsb && deleteStatusUsb && supportModelUsb && enableBdc && optionRequestUsb && trayStatusUsb &&
           infoMib && infoMib2 && accessOk && entryPaperStatus && infinitePaper && postCardStatus;
  }
};

// Everything the run holds, released on every way out.
struct Run {
  // The members start out empty and the destructor tests them, so a return at any step releases
  // just what had been obtained by then.
  HANDLE printer = nullptr;
  OptionRequestBlock block{};
  PrinterStatusBlock* status = nullptr;
  // Set before the status block is requested, because the destructor can give the block back only
  // through this function.
  DeleteStatusUsbFn deleteStatus = nullptr;
  ~Run() {
    // The status block was obtained through the printer handle, so it goes back first and the
    // handle is closed last.
    if (status && deleteStatus) deleteStatus(status);
    OptionRequestBlock::Free(&block);
    if (printer) ClosePrinter(printer);
  }
};

// GPTR memory is fixed and zero-filled, so the result is used directly as a pointer and freed with
// GlobalFree. A request for zero bytes gives null without allocating.
void* ZeroedGlobal(size_t bytes) { return bytes ? GlobalAlloc(GPTR, bytes) : nullptr; }

// Copies up to a terminator or room - 1 characters and then terminates. room counts the terminator
// and must be at least 1. Callers pass the source field's size plus one when the field may be
// filled to its last byte without a terminator: such a field of 32 bytes with room 33 yields at
// most 32 characters.
void CopyKey(CHAR* to, const CHAR* from, size_t room) {
  size_t n = 0;
  for (; n + 1 < room && from[n]; ++n) to[n] = from[n];
  to[n] = 0;
}

// The table ends at the first row with an empty key; a null table counts as 0.
LONG CountOptions(const DeviceOptionTable* table) {
  LONG n = 0;
  for (const DeviceOptionRow* row = table; row && row->key[0]; ++row) ++n;
  return n;
}

// The input trays of the model but the automatic source, in list order.
template <typename Visit>
void ForEachInputTray(const FeatureRecord* record, Visit visit) {
  LONG n = 0;
  for (const OptionRowS256* row = record ? record->InTrayList : nullptr; row && row->head.key[0]; ++row) {
    // The number handed to the visitor advances only for visited rows: with automatic, upper and
    // lower in the list, upper is 0 and lower is 1. Build and the tray answers rely on this
    // numbering.
    if (row->head.value == kAutomaticSource) continue;
    visit(n++, *row);
  }
}

// The position of the entry whose key is `key` (whole, without regard to case), or -1.
const MediaTypeListEntry* FindByKey(const MediaTypeListEntry* list, const CHAR* key) {
  // A field the device left blank arrives as an empty key and finds nothing, so the caller leaves
  // its setting alone.
  if (!list || !key || !key[0]) return nullptr;
  for (; list->head.key[0]; ++list)
    if (_strnicmp(list->head.key, key, sizeof list->head.key) == 0) return list;
  // The result is the entry itself, or null when no key matches.
  return nullptr;
}

// The open itself is the test: it succeeds only if the caller is granted administer access, and
// the handle is closed at once. The name is copied because OpenPrinterW takes a writable string.
BOOL HoldsAdministerRights(LPCWSTR printerName) {
  WCHAR name[260];
  lstrcpynW(name, printerName, 260);
  PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name, &printer, &rights)) return FALSE;
  ClosePrinter(printer);
  return TRUE;
}

// The device's custom papers: rebuilt from its answer, each tray's paper recorded, and written
// as printer data by a caller who may administer the printer.
BOOL RebuildCustomPapers(InfinitePaperFn infinitePaper, LPCSTR address, const OptionRequestBlock& block) {
  // count goes in as the room in items, which starts zeroed, so entries the device does not fill
  // stay zero.
  DeviceCustomPaperItem items[DEVICE_CUSTOM_PAPER_COUNT] = {};
  LONG count = DEVICE_CUSTOM_PAPER_COUNT;
  if (!infinitePaper || !infinitePaper(address, &count, items)) return FALSE;
  // The data is built from the items before any tray is added to it.
  BuildDeviceCustomPaperData(items);
  for (LONG i = 0; i < block.trayCount; ++i) {
    CHAR name[sizeof block.trays[i].trayText + 1] = {};
    CopyKey(name, block.trays[i].trayText, sizeof name);
    // Trays are numbered from 1 by position. A tray without text is skipped but keeps its number:
    // if the second is blank, the third is still added as 3.
    if (name[0]) AddTrayToDeviceCustomPaper(i + 1, name);
  }
  return TRUE;
}

// The rebuild comes first and stands even when the caller may not administer the printer; only the
// save needs that right. Nothing is reported back, so the main run ends the same whether or not
// the papers were obtained or saved.
void CollectCustomPapers(const Services& s, LPCSTR address, LPCWSTR printerName, const OptionRequestBlock& block) {
  if (!RebuildCustomPapers(s.infinitePaper, address, block)) return;
  if (!HoldsAdministerRights(printerName)) return;
  WCHAR own[260];
  lstrcpynW(own, printerName, 260);
  PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(own, &printer, &rights)) return;
  SaveDeviceCustomPaperData(printer);
  ClosePrinter(printer);
}

}  // namespace

// Prepares the request: option and tray keys go in, and the answer fields are left for the device
// services to fill. Arrays already present are reused without a size check, so a block may be
// built again only for a record and table that need no more room. After a FALSE the block can be
// partly filled, and the caller still has to call Free.
BOOL OptionRequestBlock::Build(OptionRequestBlock* block, TrayRecord* trayScratch, const FeatureRecord* record,
                               const DeviceOptionTable* table) {
  if (!block) return FALSE;
  const LONG options = CountOptions(table);
  if (options > 0 && !block->options) {
    block->options = static_cast<OptionRequestEntry*>(ZeroedGlobal(sizeof(OptionRequestEntry) * options));
    if (!block->options) return FALSE;
  }
  // The count is set only once the array exists, so a failed allocation never leaves a new count
  // without memory behind it.
  block->optionCount = options;
  for (LONG i = 0; i < options; ++i) CopyKey(block->options[i].feature, table[i].key, sizeof block->options[i].feature);

  LONG trays = 0;
  ForEachInputTray(record, [&](LONG, const OptionRowS256&) { ++trays; });
  // Trays past the limit are dropped, which also keeps the writes to trayScratch inside an array
  // of kDeviceInfoTrayRecords entries.
  if (trays > kDeviceInfoTrayRecords) trays = kDeviceInfoTrayRecords;
  if (trays > 0 && !block->trays) {
    block->trays = static_cast<InputTrayRecord*>(ZeroedGlobal(sizeof(InputTrayRecord) * trays));
    if (!block->trays) return FALSE;
  }
  block->trayCount = trays;
  ForEachInputTray(record, [&](LONG i, const OptionRowS256& row) {
    // The walk cannot be stopped early, so trays beyond the capped count are ignored here.
    if (i >= trays) return;
    CopyKey(block->trays[i].tray, row.head.key, sizeof block->trays[i].tray);
    if (trayScratch) {
      CopyKey(trayScratch[i].szTrayKey, row.head.key, sizeof trayScratch[i].szTrayKey);
      trayScratch[i].nTrayValue = row.head.value;
    }
  });
  if (!block->keyAnswer) {
    block->keyAnswer = static_cast<BYTE*>(ZeroedGlobal(kKeyAnswerBytes));
    if (!block->keyAnswer) return FALSE;
  }
  return TRUE;
}

// Frees the arrays but not the block itself. Pointers and counts are reset, so a second call finds
// nothing to free and Build can start afresh.
void OptionRequestBlock::Free(OptionRequestBlock* block) {
  if (!block) return;
  if (block->options) GlobalFree(block->options);
  if (block->trays) GlobalFree(block->trays);
  if (block->keyAnswer) GlobalFree(block->keyAnswer);
  block->options = nullptr;
  block->trays = nullptr;
  block->keyAnswer = nullptr;
  block->optionCount = block->trayCount = 0;
  block->keyAnswerLength = 0;
}

// Answers and table rows are paired by index, so answers must be in the order Build wrote the
// keys. The result says whether a setting changed; FALSE does not mean failure.
BOOL ApplyOptionAnswers(const DeviceOptionTable* table, const OptionRequestEntry* answers, LONG count, DevOption* dev) {
  if (!table || !answers || !dev) return FALSE;
  BOOL changed = FALSE;
  const LONG rows = CountOptions(table);
  for (LONG i = 0; i < count && i < rows && i < 64; ++i) {
    CHAR answer[sizeof answers[i].value + 1] = {};
    CopyKey(answer, answers[i].value, sizeof answer);
    if (!answer[0]) continue;
    LONG position = 0;
    // What is stored is the position in the value list, not the value: an answer matching the
    // third entry stores 2. An answer that matches no entry leaves the setting as it was.
    for (const OptionRowS144* value = table[i].values; value && value->head.key[0]; ++value, ++position) {
      if (_strnicmp(value->head.key, answer, sizeof value->head.key) != 0) continue;
      if (dev->nDeviceOptionValue[i] != position) {
        dev->nDeviceOptionValue[i] = position;
        changed = TRUE;
      }
      break;
    }
  }
  return changed;
}

// Answer i goes to Tray[i], the order ForEachInputTray gives. Unlike the option answers, a
// recognised field counts as a change even when it equals the stored value.
BOOL ApplyTrayAnswers(const FeatureRecord* record, const MediaTypeLists* lists, const InputTrayRecord* answers,
                      LONG count, DevOption* dev) {
  if (!lists || !answers || !dev) return FALSE;
  BOOL changed = FALSE;
  for (LONG i = 0; i < count && i < kDeviceInfoTrayRecords; ++i) {
    const InputTrayRecord& a = answers[i];
    TrayRecord& t = dev->Tray[i];
    struct Field {
      const CHAR* answer;
      MediaTypeListKind list;
      int16_t* field;
    } fields[] = {
        {a.size, MEDIA_LIST_SIZE, &t.PaperSize},   {a.orientation, MEDIA_LIST_ORIENTATION, &t.PaperDir},
        {a.mediaType, MEDIA_LIST_TYPE, &t.PaperType}, {a.weight, MEDIA_LIST_WEIGHT, &t.PaperWeight},
        {a.colour, MEDIA_LIST_COLOR, &t.PaperColor},
    };
    for (const Field& f : fields) {
      CHAR key[33] = {};
      CopyKey(key, f.answer, sizeof key);
      if (const MediaTypeListEntry* e = FindByKey(lists->lists[f.list], key)) {
        // The list entry's value is cut to 16 bits and stored through the helper because the tray
        // record's fields are packed and may not be aligned.
        StorePackedField<int16_t>(f.field, static_cast<int16_t>(e->head.value));
        changed = TRUE;
      }
    }
    CHAR hole[33] = {};
    CopyKey(hole, a.hole, sizeof hole);
    if (const MediaTypeListEntry* e = FindByKey(lists->lists[MEDIA_LIST_HOLE], hole)) {
      // Only the low byte is kept and it is widened without sign, so 0x0102 is stored as 2 and -1
      // as 255.
      t.PaperPrePunched = static_cast<int16_t>(static_cast<BYTE>(e->head.value));
      changed = TRUE;
    }
    if (record && record->MediaPaperProfile) {
      t.nPaperProfileNumber = static_cast<int16_t>(a.profileNumber);
      // The limit of 64 includes the terminator, so a longer profile name is cut to 63 characters.
      lstrcpynW(t.szPaperProfileName, a.profileName, 64);
      changed = TRUE;
    }
    if (record && record->Dlg_DefaultMediaType == 2) {
      CHAR unit[33] = {};
      CopyKey(unit, a.weightUnit, sizeof unit);
      const LONG index = FindWeightUnitIndex(unit);
      // A unit the lookup does not know gives a negative index and leaves the tray's unit
      // unchanged.
      if (index >= 0) {
        t.byTrayWeightUnit = static_cast<uint8_t>(index);
        changed = TRUE;
      }
    }
  }
  return changed;
}

// Runs in a fixed order: bind the services, open the printer, build the request, ask the device
// over USB or the network, then translate the answers. Each failure returns its own step's code,
// though several steps share kDeviceInfoUnreachable, and leaves dev and the two changed flags
// untouched.
int CollectDeviceInformation(LONG mode, LONG reserved, BOOL usb, LPCSTR address, HMODULE ddproc, LPCWSTR printerName,
                             BOOL withOptions, BOOL withTrays, const FeatureRecord* record,
                             const DeviceOptionTable* table, const MediaTypeLists* lists, DevOption* dev,
                             BOOL* optionsChanged, BOOL* traysChanged, BOOL withCustomPapers) {
  if (!record || !printerName || !ddproc || !dev || (withOptions && !table) || (withTrays && !lists))
    return kDeviceInfoMissingArgument;
  Services s;
  if (!s.Bind(ddproc)) return kDeviceInfoMissingExport;
  Run run;
  run.deleteStatus = s.deleteStatusUsb;
  // Reading the device's information needs no more than use rights.
  WCHAR name[260];
  lstrcpynW(name, printerName, 260);
  PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(name, &run.printer, &rights)) return kDeviceInfoCannotOpen;
  // The answers are applied to this copy, which replaces *dev only at the end, so a run that fails
  // halfway leaves the caller's settings whole.
  auto work = std::make_unique<DevOption>(*dev);

  if (!usb && !s.accessOk(address ? address : "")) return kDeviceInfoUnreachable;
  TrayRecord keyed[kDeviceInfoTrayRecords] = {};
  if (!OptionRequestBlock::Build(&run.block, keyed, record, withOptions ? table : nullptr))
    return kDeviceInfoOutOfMemory;
  // Build fills the trays in any case; a zero count keeps them out of the device request and the
  // custom-paper step, while the array is still freed by Run.
  if (!withTrays) run.block.trayCount = 0;
  for (LONG i = 0; i < run.block.trayCount; ++i) {
    CopyKey(work->Tray[i].szTrayKey, keyed[i].szTrayKey, sizeof work->Tray[i].szTrayKey);
    work->Tray[i].nTrayValue = keyed[i].nTrayValue;
  }

  if (usb) {
    run.status = s.getStatusUsb(run.printer);
    if (!run.status) return kDeviceInfoUnreachable;
    if (!s.supportModelUsb(run.printer, run.status)) return kDeviceInfoNotSupported;
    if (run.block.optionCount > 0 &&
        !s.optionRequestUsb(run.printer, run.status, run.block.optionCount, run.block.options))
      return kDeviceInfoUsbOptionsFailed;
    if (run.block.trayCount > 0 && !s.trayStatusUsb(run.printer, run.status, run.block.trayCount, run.block.trays))
      return kDeviceInfoUsbTraysFailed;
  } else {
    if (!s.enableBdc()) return kDeviceInfoNoBidiLibrary;
    DWORD answered = 0;
    if (!s.infoMib2(mode, reserved, address, &answered, run.block.optionCount, run.block.options,
                    run.block.trayCount, run.block.trays))
      return kDeviceInfoUnreachable;
    // The call can succeed with nothing answered, which counts as an unsupported device rather
    // than an unreachable one.
    if (!answered) return kDeviceInfoNotSupported;
  }

  const BOOL options = withOptions && ApplyOptionAnswers(table, run.block.options, run.block.optionCount, work.get());
  const BOOL trays = withTrays && ApplyTrayAnswers(record, lists, run.block.trays, run.block.trayCount, work.get());
  if (withCustomPapers && record->AutoAcquireCustomPaper && record->SetCustomPaper_Device)
    CollectCustomPapers(s, address, printerName, run.block);
  if (optionsChanged) *optionsChanged = options;
  if (traysChanged) *traysChanged = trays;
  *dev = *work;
  return kDeviceInfoDone;
}

// Rebuilds the data without saving it to the printer. The block must already hold the device's
// tray answers, since the tray names are taken from there.
BOOL RebuildDeviceCustomPapers(LPCSTR address, const OptionRequestBlock* block) {
  if (!block) return FALSE;
  return RebuildCustomPapers(reinterpret_cast<InfinitePaperFn>(DDProc().DDProc_InfinitePaperStatus),
                             address ? address : "", *block);
}

void ProbeBidirectionalPath(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui) return;
  // Both flags are cleared before anything can fail, so an early return leaves the device marked
  // unreachable.
  ui->bDeviceReachable = 0;
  ui->bAcquisitionDone = 0;
  WCHAR name[260] = {};
  if (!GetPrinterNameOfHandle(GetSheetPrinterHandle(context), name, 260)) return;
  int usb = 0;
  const int result = QueryPrinterConnection(TRUE, GetDDProcInst(), name, GetDevOption(context), &usb,
                                            ui->szPrinterAddress, sizeof ui->szPrinterAddress);
  ui->szPrinterAddress[sizeof ui->szPrinterAddress - 1] = 0;
  if (result != kConnectionFound) return;
  ui->bDeviceOnUsb = usb;
  auto enableBdc = reinterpret_cast<EnableBdcFn>(DDProc().DDProc_IsEnableBdcLib);
  // The condition groups as usb or library enabled: a USB device counts as reachable without
  // asking the library, and a network one needs the export to be present and to answer yes.
  ui->bDeviceReachable = usb || (enableBdc && enableBdc()) ? 1 : 0;
}
