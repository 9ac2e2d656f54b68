// The check boxes and combos of a page that each write one field of the document block: where
// the field lies, how wide it is (one byte, or a signed 16-bit value) and, for a combo, the
// option rows of the model it offers. A page keeps its bindings as tables and finds a control's
// binding there.
#pragma once

#include <cstddef>

#include "featurerecord.h"
#include "optionrows.h"
#include "pagecontext.h"
#include "windows.h"

struct DocCheckBinding {
  int control;
  size_t offset;
};

struct DocComboBinding {
  int control;
  size_t offset;
  size_t bytes;
  OptionEntry* (*list)(const FeatureRecord& record);
};

// The first row of a model option list as the option-row shape the combos take.
template <typename Row>
OptionEntry* OptionRowsHead(Row* rows) {
  return rows ? &rows->head : nullptr;
}

// The binding of the control in the table; null when it has none.
template <typename Binding, size_t N>
const Binding* FindDocBinding(const Binding (&table)[N], LONG control) {
  for (const Binding& b : table)
    if (b.control == control) return &b;
  return nullptr;
}

// The field at the offset of the context's document block; null without a block.
BYTE* DocFieldAt(PageContext* context, size_t offset);
LONG ReadDocField(const BYTE* field, size_t bytes);
void WriteDocField(BYTE* field, size_t bytes, LONG value);

void ShowBoundCheck(HWND window, PageContext* context, const DocCheckBinding* binding);
void StoreBoundCheck(HWND window, PageContext* context, const DocCheckBinding* binding);
void FillBoundCombo(HWND window, const DocComboBinding* binding, const FeatureRecord& record);
void SelectBoundCombo(HWND window, PageContext* context, const DocComboBinding* binding);
// Writes the selected row's value; FALSE when the combo is there without a selection.
BOOL StoreBoundCombo(HWND window, PageContext* context, const DocComboBinding* binding);

// Moves a spinner with `echo` set while it writes its buddy, so that the buddy's change
// notification can tell the spinner's echo from a typed change; a move started from inside
// that notification is not made again.
void SetSpinWithEcho(HWND window, int spin, LONG value, BOOL* echo);
