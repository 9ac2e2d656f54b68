// The table of dialog services the device library's dialogs bind by name.
#include "dialogservices.h"

#include "dlgcontrols.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "droplisttips.h"
#include "exportdecl.h"
#include "ownerdraw.h"
#include "unitcontrols.h"
#include "userregistry.h"

// Returns the address of one static table, the same on each call, so callers must not free it. The
// structure's size comes first, and the function entries must keep the order in which
// DialogServiceTable declares them.
extern "C" QXVUIPRC_EXPORT const DialogServiceTable* QxvDialogServices() {
  static const DialogServiceTable table = {
      sizeof(DialogServiceTable), FillItemBackground,    DrawItemIconAndText, DrawItemFocusFrame,
      ShowDriverHelp,             EnableDlgItemIfShown,  ShowDlgItem,         FocusDlgItemIfNeeded,
      LoadSheetDefaultDMode,      SetWeightUnitLabel,    GetComboWeightUnitText,
  };
  return &table;
}
