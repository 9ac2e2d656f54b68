// The media-type control of the Basic page and the document's per-tray media table.
#include "mediatypecontrols.h"

#include "bindingrules.h"
#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "featurerecord.h"
#include "optionrows.h"
#include "qxvlibws_ids.h"
#include "winuser.h"

namespace {

const FeatureRecord* Record() { return DialogRecord(); }

// The media code of the document's tray, FALSE when the combo is to be left as it is.
BOOL MediaCodeOfTray(const FeatureRecord* record, const DocDMode* doc, LONG* code) {
  // A tray has a media code of its own only when the record has PaperSourceTraySetting and a tray
  // other than TRAY_AUTO is chosen. In the other cases the document-wide nMediaType counts.
  if (record->PaperSourceTraySetting && doc->nDefaultSource != TRAY_AUTO) {
    const LONG index = GetTrayIndex(record, doc->nDefaultSource, doc);
    // An index outside 0 to 9 has no entry in PTInfoEach, so the caller gets FALSE and keeps the
    // combo's present selection.
    if (index < 0 || index > 9) return FALSE;
    *code = doc->PTInfoEach[index].nPaperType2;
    return TRUE;
  }
  *code = doc->nMediaType;
  return TRUE;
}

}  // namespace

void SelectMediaTypeComboEntry(HWND window, const PageContext* context) {
  const FeatureRecord* record = Record();
  const DocDMode* doc = GetDocDMode(context);
  HWND combo = GetDlgItem(window, IDC_MediaType);
  LONG code = 0;
  if (!record || !doc || !combo || !MediaCodeOfTray(record, doc, &code)) return;
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  // Stays -1 when no row carries the code. CB_SETCURSEL then clears the selection instead of
  // leaving a stale entry.
  LRESULT selected = -1;
  for (LRESULT i = 0; i < count && selected < 0; ++i) {
    auto* row = reinterpret_cast<const OptionEntry*>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    // CB_GETITEMDATA reports failure as CB_ERR, which is not null as a pointer, so both values are
    // ruled out before the row is read.
    if (row && reinterpret_cast<LRESULT>(row) != CB_ERR && row->value == code) selected = i;
  }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void UpdateMediaTypeControlsForTray(HWND window, const PageContext* context) {
  const FeatureRecord* record = Record();
  const DocDMode* doc = GetDocDMode(context);
  if (!record || !doc || !record->PaperSourceTraySetting) return;
  const BOOL bypass = doc->nDefaultSource == TRAY_AUTO;
  const int media = record->MediaTypeDetail ? IDC_PaperSettingAuto : IDC_MediaType;
  ShowWindow(GetDlgItem(window, IDC_INFO_PaperSettingAuto), bypass ? SW_HIDE : SW_SHOW);
  EnableDlgItemIfShown(window, media, bypass);
}

// Writes the document-wide code back into the tray's entry, the same field MediaCodeOfTray reads.
// With MediaTypeDetail set the table is left untouched here.
void StoreTrayMediaType(const PageContext* context) {
  const FeatureRecord* record = Record();
  DocDMode* doc = GetDocDMode(context);
  if (!record || !doc || record->MediaTypeDetail || !record->PaperSourceTraySetting) return;
  const LONG index = GetTrayIndex(record, doc->nDefaultSource, doc);
  if (index >= 0 && index <= 9) doc->PTInfoEach[index].nPaperType2 = doc->nMediaType;
}
