// The info-icon and hint tables that a run updates. The tables belong to the dialog services;
// the walk reaches them through this view (none: the run leaves icons and hints alone).
#pragma once

#include "windows.h"

class WalkIcons {
 public:
  virtual ~WalkIcons() = default;
  // Clears the shown flag, kind flags and tip text of every icon whose control is on the dialog.
  virtual void ResetInfoIconFlags(HWND dialog) = 0;
  // Sets the shown flag of every icon row of that control.
  virtual void SetInfoIconShown(LONG iconControl, BOOL shown) = 0;
  // Every hint row unused and empty.
  virtual void ResetHintLists() = 0;
  // Adds message numbers to every hint row of the page (no repeats, at most 100 a row).
  virtual void AddHintMessages(LONG pageId, const LONG* numbers, LONG count) = 0;
  // Forgets the tips of the dropped-list entries; the run's icon texts register them again for
  // the options that are still restricted.
  virtual void ClearDropListTipTexts() = 0;
  // Recomputes and draws the icons of the dialog after the run.
  virtual void UpdateInfoIcons(HWND dialog, HWND tooltip, UINT changedControl, BOOL printerSheet) = 0;
};

void SetWalkIcons(WalkIcons* icons);
WalkIcons* GetWalkIcons();
