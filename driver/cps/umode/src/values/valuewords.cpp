// The words the composite values share.
#include "valuewords.h"

#include <cstring>

#include "inputtrays.h"

// Turns tray ids and binding, staple and punch settings into the words that composite values are
// built from. Values that are not recognised raise no error: they give an empty text, false,
// "LEFT" or "OFF".
std::string TrayText(LONG tray) {
  const InputTrayRow* row = FindTrayRow(tray);
  return row ? StripCommandText(std::string(row->text, strnlen(row->text, sizeof row->text))) : std::string();
}

bool IsPostInserterTray(LONG tray) {
  const InputTrayRow* row = FindTrayRow(tray);
  return row && (std::strcmp(row->trayKey, "PITray1") == 0 || std::strcmp(row->trayKey, "PITray2") == 0);
}

const char* EdgeWord(LONG edge) {
  if (edge == 1 || edge == 5 || edge == 16) return "RIGHT";
  if (edge == 2 || edge == 6 || edge == 17) return "TOP";
  return "LEFT";
}

const char* StapleModeWord(LONG m) {
  return m == 3 ? "LEFT1POINT" : m == 4 ? "RIGHT1POINT" : m >= 5 && m <= 7 ? "ANY2POINT" : "OFF";
}

// The centre staple wins even when bStaple is off. Otherwise a mode left over in nStapleMode is
// replaced by 0, giving "OFF", while stapling is off.
const char* DocStapleWord(const DocDMode* d) {
  if (d->bCenterStapleFold) return "CENTER";
  return StapleModeWord(d->bStaple ? d->nStapleMode : 0);
}

const char* PunchNumberWord(LONG n) {
  return n >= 4 && n <= 6 ? "2" : n >= 7 && n <= 9 ? "3" : n >= 10 && n <= 12 ? "4" : n >= 13 && n <= 15 ? "10" : "OFF";
}

const char* DocPunchWord(const DocDMode* d) { return PunchNumberWord(d->bPunch ? d->nPunchNum : 0); }
