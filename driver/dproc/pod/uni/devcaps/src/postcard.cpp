// Full-bleed post cards: whether the device can print them, and whether the document's papers
// are post-card sizes the device prints without margins.
#include <cstring>

#include "attach.h"
#include "ddprocbind.h"
#include "devicerecords.h"
#include "neighbours.h"
#include "outpaper.h"
#include "pageadjusters.h"
#include "sheetpaperlist.h"

// The printer pages' connection query: 0 when the connection is known (the USB flag or the
// network address filled), else a failure code.
QXV_WEAK int QueryPrinterConnection(BOOL askUsb, HMODULE ddproc, LPCWSTR printerName, const DevOption* dev, int* usb,
                                    LPSTR address, int addressSize);

namespace {

constexpr LONG kPostCardInfoGroup = 887;

typedef PrinterStatusBlock* (*GetStatusUsbProc)(HANDLE);
typedef void (*DeleteStatusUsbProc)(PrinterStatusBlock*);
typedef BOOL (*GetInfoMib2Proc)(LONG, LONG, LPCSTR, DWORD*, LONG, LONG, LONG, void*);
typedef BOOL (*PostCardStatusProc)(LPCSTR);

// Both ends of each range count as inside.
struct Range {
  LONG minWidth, maxWidth, minLength, maxLength;
  bool Holds(LONG w, LONG l) const { return w >= minWidth && w <= maxWidth && l >= minLength && l <= maxLength; }
};
// Sizes are tenths of a millimetre, so an input card may be 100 to 117 mm wide and 148 to 164 mm
// long.
constexpr Range kInputCard = {1000, 1170, 1480, 1640};
constexpr Range kOutputCard = {1000, 1070, 1480, 1540};

// Records the outcome for the page and hands it back, so a check can end in one return. A failure
// also switches full bleed off in the document; a success leaves that setting as it was.
LONG Store(const PageContext* context, LONG status) {
  if (SheetUiState* ui = GetSheetUiState(context)) ui->nPostCardStatusEntry = status;
  if (status != POSTCARD_OK) {
    if (DocDMode* doc = GetDocDMode(context)) doc->bFullBleed_PostCard = 0;
  }
  return status;
}

bool HasPostCardUnit(const PrinterStatusBlock* block) {
  if (!block || !block->entries) return false;
  for (LONG i = 0; i < block->count; ++i) {
    const PrinterStatusEntry& e = block->entries[i];
    // The key is compared within its field size, as it may fill the field without a terminator.
    // The value needs only to start with ENABLE and one matching seventh character, which is the
    // terminator, so a longer word fails.
    if (strncmp(e.key, "POSTCARDUNIT", sizeof(e.key)) == 0 && strncmp(e.value, "ENABLE", 7) == 0) return true;
  }
  return false;
}

bool UsbDeviceHasUnit(HANDLE printer) {
  auto get = reinterpret_cast<GetStatusUsbProc>(DDProc().DDProc_GetPrinterStatus_USB);
  auto release = reinterpret_cast<DeleteStatusUsbProc>(DDProc().DDProc_DeletePrinterStatus_USB);
  if (!get) return false;
  PrinterStatusBlock* block = get(printer);
  // The block is read before it is released, since the entries belong to it.
  bool unit = HasPostCardUnit(block);
  if (block && release) release(block);
  return unit;
}

// A query that cannot be made or fails means unreachable. A zero value, a missing card function or
// a refusal from it means the device answered but has no unit.
LONG NetworkDeviceStatus(LPCSTR address) {
  auto mib = reinterpret_cast<GetInfoMib2Proc>(DDProc().DDProc_GetPrinterInfo_MIB2);
  auto card = reinterpret_cast<PostCardStatusProc>(DDProc().DDProc_FBPostCardStatus);
  DWORD value = 0;
  if (!mib || !mib(kPostCardInfoGroup, 0, address, &value, 0, 0, 0, nullptr)) return POSTCARD_UNREACHABLE;
  if (!value || !card || !card(address)) return POSTCARD_NO_UNIT;
  return POSTCARD_OK;
}

// User and custom codes are ruled out before the lookup, so a data-file row for the user size does
// not count as a model paper.
bool IsModelPaper(const FeatureRecord* record, LONG code) {
  return code != PAPER_USER && !IsCustomPaperCode(code) && FindPaperSizeEntry(record, code);
}

// When the code is not listed, or the list is null, the two outputs keep their old values.
bool EntrySize(const SheetPaperList* list, LONG count, LONG code, LONG* w, LONG* l) {
  for (LONG i = 0; list && i < count; ++i) {
    if (list->entries[i].code == code) {
      *w = list->entries[i].width;
      *l = list->entries[i].length;
      return true;
    }
  }
  return false;
}

}  // namespace

LONG CheckFBPostCardStatus(const PageContext* context) { return CheckFBPostCardStatusWith(GetFeatureRecord(), context); }

// Asks the device first and goes on to the papers only when it has the unit.
LONG CheckFBPostCardStatusWith(const FeatureRecord* record, const PageContext* context) {
  WCHAR name[260] = {};
  HANDLE printer = GetSheetPrinterHandle(context);
  int usb = 0;
  CHAR address[64] = {};
  // Starts as a failure, so a missing function, handle or printer name ends as unreachable.
  LONG failure = 1;
  // QueryPrinterConnection is declared weak, so its address is tested before the call.
  if (&QueryPrinterConnection && printer != INVALID_HANDLE_VALUE && &GetPrinterNameOfHandle &&
      GetPrinterNameOfHandle(printer, name, 260))
    failure = QueryPrinterConnection(TRUE, GetDDProcInst(), name, GetDevOption(context), &usb, address, 64);
  if (failure != 0) return Store(context, POSTCARD_UNREACHABLE);
  // The query may fill all 64 bytes, so the end is set here before the address is used as a
  // string.
  address[63] = 0;
  LONG status = usb ? (UsbDeviceHasUnit(printer) ? POSTCARD_OK : POSTCARD_NO_UNIT) : NetworkDeviceStatus(address);
  if (status != POSTCARD_OK) return Store(context, status);
  // Stored before the paper check, which would otherwise return a device failure left from an
  // earlier run.
  Store(context, POSTCARD_OK);
  return CheckFBPostCardPaperWith(record, context);
}

LONG CheckFBPostCardPaper(const PageContext* context) { return CheckFBPostCardPaperWith(GetFeatureRecord(), context); }

// Refuses model papers first, then unsuitable profiles, then checks the input size, the output
// size and last the two against each other. The first test that fails gives the status.
LONG CheckFBPostCardPaperWith(const FeatureRecord* record, const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  DocDMode* doc = GetDocDMode(context);
  if (!ui || !doc) return POSTCARD_UNREACHABLE;
  if (!record) return ui->nPostCardStatusEntry;  // no model: no paper to check
  // The paper check follows a device check that passed: a device status stands as it is.
  if (ui->nPostCardStatusEntry == POSTCARD_UNREACHABLE || ui->nPostCardStatusEntry == POSTCARD_NO_UNIT)
    return ui->nPostCardStatusEntry;
  // A paper failure stored earlier does not stop the check, so a changed paper is judged afresh.
  LONG out = doc->nOutPaperSize;
  if (IsModelPaper(record, out)) return Store(context, POSTCARD_MODEL_PAPER);
  if (out == OUT_PAPER_USE_PAPER_SIZE && IsModelPaper(record, doc->nPaperSize)) return Store(context, POSTCARD_MODEL_PAPER);
  LONG outW = 0, outL = 0;
  if (out == OUT_PAPER_PROFILE) {
    const PPFValue& profile = doc->InTrayPPFValue;
    // A profile counts only when it has a name and a user-defined paper.
    if (!profile.szPPFName[0] || profile.nPPFPaper != PAPER_USER) return Store(context, POSTCARD_PROFILE_PAPER);
    // Profile sizes are rounded to tenths of a millimetre, the unit of the lists and ranges:
    // 100049 gives 1000, 100050 gives 1001.
    outW = (profile.szPPFPaperSize_cx + 50) / 100;
    outL = (profile.szPPFPaperSize_cy + 50) / 100;
    // A profile size that is one of the sheet's listed output papers is not a user size.
    LONG w, l;
    for (LONG i = 0; i < GetSheetOutPaperSizeCount(context); ++i) {
      const SheetPaperEntry& e = GetSheetOutPaperSizeList(context)->entries[i];
      w = e.width, l = e.length;
      if (w == outW && l == outL) return Store(context, POSTCARD_PROFILE_PAPER);
    }
  }
  LONG inW = 0, inL = 0;
  if (doc->nPaperSize == PAPER_USER) {
    inW = doc->sizInUserDefPaperMM_cx, inL = doc->sizInUserDefPaperMM_cy;
  } else if (!EntrySize(GetSheetPaperSizeList(context), GetSheetPaperSizeCount(context), doc->nPaperSize, &inW, &inL)) {
    return Store(context, POSTCARD_INPUT_SIZE);
  }
  if (!kInputCard.Holds(inW, inL)) return Store(context, POSTCARD_INPUT_SIZE);
  // A profile's size is already in outW and outL from above; an output that follows the input
  // paper keeps 0 there and is refused at the end.
  if (out == PAPER_USER) {
    outW = doc->sizOutUserDefPaperMM_cx, outL = doc->sizOutUserDefPaperMM_cy;
  } else if (out != OUT_PAPER_PROFILE && out != OUT_PAPER_USE_PAPER_SIZE &&
             !EntrySize(GetSheetOutPaperSizeList(context), GetSheetOutPaperSizeCount(context), out, &outW, &outL)) {
    return Store(context, POSTCARD_OUTPUT_SIZE);
  }
  if (out != OUT_PAPER_USE_PAPER_SIZE && !kOutputCard.Holds(outW, outL)) return Store(context, POSTCARD_OUTPUT_SIZE);
  // The output must be smaller in both directions: 1000 x 1480 from an input of 1040 x 1520
  // passes, while the same width or length on both sides does not.
  if (out == OUT_PAPER_USE_PAPER_SIZE || outW >= inW || outL >= inL) return Store(context, POSTCARD_NOT_SMALLER);
  return Store(context, POSTCARD_OK);
}
