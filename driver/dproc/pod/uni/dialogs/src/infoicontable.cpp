// The process-wide info-icon and hint tables as data: the icon control ids in table order with
// their bitmap pairs (an image and its mask, the mask's id one more), and the hint ids.
#include <cstring>
#include <utility>

#include "infoicons.h"
#include "qxvlibws_ids.h"

namespace {

// The rows come from the row sources of the pages and dialogs (infoicons.def): each icon's row
// number and bitmap pair is bound to its id where the id is named.
constexpr LONG kIconIds[] = {
#define INFO_ICON(control, bitmap) control,
#define HINT_ROW(id)
#include "infoicons.def"
#undef INFO_ICON
#undef HINT_ROW
};
constexpr WORD kIconImages[] = {
#define INFO_ICON(control, bitmap) bitmap,
#define HINT_ROW(id)
#include "infoicons.def"
#undef INFO_ICON
#undef HINT_ROW
};
constexpr LONG kHintIds[] = {
#define INFO_ICON(control, bitmap)
#define HINT_ROW(id) id,
#include "infoicons.def"
#undef INFO_ICON
#undef HINT_ROW
};
static_assert(sizeof kIconIds / sizeof kIconIds[0] == INFO_ICON_ROWS,
              "the info-icon table has its fixed number of rows");
static_assert(sizeof kHintIds / sizeof kHintIds[0] == HINT_ROWS, "the hint table has its fixed number of rows");

// The tables are built by the compiler: the icon table is large (its rows carry their tool-tip
// texts) and mostly empty, so filling it at load would touch every page of it; as constant data
// only the pages a caller reads or writes are ever brought in.
template <size_t... I>
constexpr auto MakeIconRows(std::index_sequence<I...>) {
  struct Rows {
    InfoIconEntry row[sizeof...(I) + 1];
  };
  return Rows{{InfoIconEntry{{}, kIconIds[I], kIconImages[I], static_cast<WORD>(kIconImages[I] + 1), 0, 0,
                             nullptr, {}}...,
               InfoIconEntry{}}};
}

template <size_t... I>
constexpr auto MakeHintRows(std::index_sequence<I...>) {
  struct Rows {
    HintMessageEntry row[sizeof...(I) + 1];
  };
  return Rows{{HintMessageEntry{kHintIds[I], 0, nullptr, 0, nullptr}..., HintMessageEntry{}}};
}

constinit auto g_iconRows = MakeIconRows(std::make_index_sequence<INFO_ICON_ROWS>());
constinit auto g_hintRows = MakeHintRows(std::make_index_sequence<HINT_ROWS>());
InfoIconEntry* const g_icons = g_iconRows.row;
HintMessageEntry* const g_hints = g_hintRows.row;

}  // namespace

InfoIconEntry* GetInfoIconTable() { return g_icons; }
HintMessageEntry* GetHintMessageTable() { return g_hints; }

InfoIconEntry* FindInfoIconRow(InfoIconEntry* table, LONG controlId) {
  if (!table) return nullptr;
  for (InfoIconEntry* e = table; e->controlId; ++e)
    if (e->controlId == controlId) return e;
  return nullptr;
}

void AllocateHintMessageBlocks() {
  for (HintMessageEntry* h = g_hints; h->id; ++h) {
    if (!h->messages) h->messages = GlobalAlloc(GHND, HINT_MESSAGES * sizeof(LONG));
    if (!h->imageRecord) h->imageRecord = GlobalAlloc(GHND, sizeof(HintImageRecord));
  }
}

void FreeHintMessageBlocks() {
  for (HintMessageEntry* h = g_hints; h->id; ++h) {
    if (h->messages) GlobalFree(h->messages);
    if (h->imageRecord) GlobalFree(h->imageRecord);
    h->messages = h->imageRecord = nullptr;
    h->active = h->count = 0;
  }
}

void ResetHintMessages() {
  for (HintMessageEntry* h = g_hints; h->id; ++h) h->active = h->count = 0;
}

void AddHintMessage(LONG hintId, LONG entry) {
  for (HintMessageEntry* h = g_hints; h->id; ++h) {
    if (h->id != hintId) continue;
    LONG* list = h->messages ? static_cast<LONG*>(GlobalLock(h->messages)) : nullptr;
    if (!list) return;
    bool known = false;
    for (LONG i = 0; i < h->count; ++i)
      if (list[i] == entry) known = true;
    if (!known && h->count < HINT_MESSAGES) list[h->count++] = entry;
    h->active = 1;
    GlobalUnlock(h->messages);
    return;
  }
}

void ResetInfoIconFlags(HWND dialog, InfoIconEntry* table) {
  for (InfoIconEntry* e = table; e && e->controlId; ++e) {
    if (!GetDlgItem(dialog, e->controlId)) continue;
    e->shown = 0;
    e->headerFlags = 0;
    e->text[0] = 0;
  }
}
