// Check boxes and combos bound to fields of the document block.
#include "docfieldbindings.h"

#include <cstdint>
#include <cstring>

#include "commctrl.h"
#include "optioncombos.h"
#include "pageframe.h"
#include "winuser.h"

// Moves values between dialog controls and fields of the document block. Bindings name a field by
// byte offset, which is resolved against the block afresh on each call, so no field pointer
// outlives a call. A null binding or an absent block turns the call into a no-op.
BYTE* DocFieldAt(PageContext* context, size_t offset) {
  DocDMode* doc = GetDocDMode(context);
  return doc ? reinterpret_cast<BYTE*>(doc) + offset : nullptr;
}

// Two-byte fields are sign-extended and other widths read one unsigned byte: a stored 0xFF comes
// back as 255, not -1. Copying the bytes avoids an unaligned read.
LONG ReadDocField(const BYTE* field, size_t bytes) {
  if (bytes == 2) {
    int16_t v = 0;
    std::memcpy(&v, field, 2);
    return v;
  }
  return *field;
}

// A value too wide for the field loses its high bits: 300 written to a one-byte field reads back
// as 44.
void WriteDocField(BYTE* field, size_t bytes, LONG value) {
  if (bytes == 2) {
    const int16_t v = static_cast<int16_t>(value);
    std::memcpy(field, &v, 2);
  } else {
    *field = static_cast<BYTE>(value);
  }
}

void ShowBoundCheck(HWND window, PageContext* context, const DocCheckBinding* binding) {
  if (const BYTE* f = binding ? DocFieldAt(context, binding->offset) : nullptr)
    ShowFieldAsCheck(window, binding->control, f, 1);
}

void StoreBoundCheck(HWND window, PageContext* context, const DocCheckBinding* binding) {
  if (BYTE* f = binding ? DocFieldAt(context, binding->offset) : nullptr)
    StoreCheckToField(window, binding->control, f, 1);
}

void FillBoundCombo(HWND window, const DocComboBinding* binding, const FeatureRecord& record) {
  if (binding) FillOptionCombo(window, binding->control, binding->list(record));
}

void SelectBoundCombo(HWND window, PageContext* context, const DocComboBinding* binding) {
  if (const BYTE* f = binding ? DocFieldAt(context, binding->offset) : nullptr)
    SelectOptionComboValue(window, binding->control, ReadDocField(f, binding->bytes));
}

BOOL StoreBoundCombo(HWND window, PageContext* context, const DocComboBinding* binding) {
  BYTE* f = binding ? DocFieldAt(context, binding->offset) : nullptr;
  // A page without this combo counts as stored. FALSE is kept for a combo that is present but has
  // no selected row.
  if (!f || !GetDlgItem(window, binding->control)) return TRUE;
  const OptionEntry* row = GetSelectedOptionRow(window, binding->control);
  if (!row) return FALSE;
  WriteDocField(f, binding->bytes, row->value);
  return TRUE;
}

void SetSpinWithEcho(HWND window, int spin, LONG value, BOOL* echo) {
  // One flag serves the spins of all windows. A handler that calls back in during the send returns
  // at once, and it can see from echo that the change came from code.
  static BOOL moving = FALSE;
  if (moving) return;
  moving = TRUE;
  *echo = TRUE;
  SendDlgItemMessageW(window, spin, UDM_SETPOS32, 0, value);
  *echo = FALSE;
  moving = FALSE;
}
