#include "formrequest.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "featurerecord.h"
#include "ptfeaturemodel.h"
#include "settingstore.h"
#include "winbase.h"
#include "wstr.h"

namespace {

// The model kind whose overlay work is chosen by the overlay mode (FeatureRecord "Overlay_DlgType").
constexpr LONG kModeOverlayModel = 2;
// Form positions are 16-bit in the block; a stored count beyond them names no reachable form.
constexpr DWORD kMostForms = INT16_MAX;

std::u16string SelectedOption(CPTDocument* ticket, const WCHAR* feature) {
  Bstr name;
  if (ticket->GetSelectedOptionName(u"", feature, name.Out()) != S_OK || !name.Get()) return {};
  return name.Get();
}

// The file a feature names through its option's "Ref" parameter; empty without one.
std::u16string NamedFile(CPTDocument* ticket, const WCHAR* feature) {
  LONG kind = 0;
  Bstr text;
  if (ticket->GetParameterValue(u"", feature, &kind, text.Out()) != S_OK || !text.Get()) return {};
  return text.Get();
}

// The value of an option of the overlay mode keyword, as its option table gives it.
bool ModeValue(CDriverContext* context, const char* option, BYTE* value) {
  LONG v = -1;
  if (FAILED(context->OptionNameToValue("JobZVdmOverlayMode", option, &v)) || v < 0 || v > 0xFF) return false;
  *value = BYTE(v);
  return true;
}

// The overlay mode after the ticket's creation and print requests; `mode` as the block has it.
BYTE RequestedMode(CPTDocument* ticket, CDriverContext* context, BYTE mode) {
  BYTE none = 0, create = 0, createShared = 0, print = 0;
  if (!ModeValue(context, "Nosetting", &none) || !ModeValue(context, "HostCreate", &create) ||
      !ModeValue(context, "HostCreateShare", &createShared) || !ModeValue(context, "HostPrint", &print))
    return mode;
  const bool creating = mode == create || mode == createShared;
  const std::u16string creation = SelectedOption(ticket, u"JobZVdmOverlayCreate");
  if (creation == u"ON") return creating ? mode : create;
  if (creation == u"OFF" && creating) mode = none;
  const std::u16string printing = SelectedOption(ticket, u"JobZVdmOverlayPrint");
  if (printing == u"ON") return print;
  if (printing == u"OFF" && mode == print) return none;
  return mode;
}

// The position of the form a feature names by its file, unless the ticket selects it by its
// list position; false when the ticket names no file.
bool FormByFile(CPTDocument* ticket, CDriverContext* context, const WCHAR* fileFeature, const WCHAR* listFeature,
                int16_t* position) {
  if (!SelectedOption(ticket, listFeature).empty()) return false;
  const std::u16string file = NamedFile(ticket, fileFeature);
  if (file.empty()) return false;
  *position = int16_t(StoredFormPosition(context, file.c_str()));
  return true;
}

}  // namespace

LONG StoredFormPosition(CDriverContext* context, const WCHAR* path) {
  if (!context || !path || !path[0]) return -1;
  CPTListStore store(context->Printer(), context->PrinterKey(), context->VendorName(), CPTListStore::FORMS);
  DWORD count = 0;
  if (FAILED(store.GetFormCount(&count))) return -1;
  for (DWORD i = 0; i < std::min(count, kMostForms); ++i) {
    WCHAR stored[kFormPathBytes / sizeof(WCHAR) + 1] = {};
    DWORD size = kFormPathBytes;
    if (FAILED(store.GetForm(LONG(i), stored, &size)) || size > kFormPathBytes) continue;
    if (stored[0] && lstrcmpiW(stored, path) == 0) return LONG(i);
  }
  return -1;
}

BOOL ReadFormRequest(CPTDocument* ticket, CDriverContext* context, DocDMode* block) {
  if (!ticket || !context || !block) return FALSE;
  const FeatureRecord* record = GetTicketFeatureRecord();
  if (!record) return FALSE;
  const DocDMode before = *block;
  bool printing = false;
  if (record->Overlay_DlgType == kModeOverlayModel) {
    if (!SelectedOption(ticket, u"JobZVdmOverlayMode").empty()) return FALSE;  // the private side leads
    block->nOverlay_Switch_op = RequestedMode(ticket, context, block->nOverlay_Switch_op);
    BYTE print = 0;
    printing = ModeValue(context, "HostPrint", &print) && block->nOverlay_Switch_op == print;
  } else {
    // The other models keep creation and printing in switches the keyword groups read.
    printing = block->bOverlay != 0;
  }
  if (printing) {
    int16_t position = -1;
    if (FormByFile(ticket, context, u"JobZVdmOverlayFileName", u"JobZVdmOverlayList", &position))
      block->nFormListPos = position;
    if (block->bEnable2p &&
        FormByFile(ticket, context, u"JobZVdmOtherOverlayFileName", u"JobZVdmOtherOverlayList", &position))
      block->nFormListPos2p = position;
  }
  return before.nOverlay_Switch_op != block->nOverlay_Switch_op || before.nFormListPos != block->nFormListPos ||
         before.nFormListPos2p != block->nFormListPos2p;
}
