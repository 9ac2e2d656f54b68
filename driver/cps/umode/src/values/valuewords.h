// The words the composite values (covers, per-page entries) share: the tray text, the binding
// edge, the staple and punch words, and the media texts of a tray.
#pragma once

#include <string>

#include "featurerecord.h"
#include "paperlookups.h"
#include "privatedevmode.h"
#include "windows.h"

// The tray-table command text of a tray id without its namespace placeholders; "" when the id is
// not in the table.
std::string TrayText(LONG tray);
// The tray is the tray-table row "PITray1" or "PITray2".
bool IsPostInserterTray(LONG tray);
// A list row's command text without namespace placeholders, or the fallback for an unlisted id.
template <typename Row>
std::string ListWord(const Row* list, LONG id, const char* fallback) {
  std::string text;
  if (!OptionTextById(list, id, &text)) return fallback;
  return StripCommandText(text);
}
// 1, 5, 16 "RIGHT"; 2, 6, 17 "TOP"; else "LEFT".
const char* EdgeWord(LONG edge);
// A staple mode: 3 "LEFT1POINT", 4 "RIGHT1POINT", 5 to 7 "ANY2POINT", other "OFF".
const char* StapleModeWord(LONG mode);
// The document's staple: "CENTER" for a centre staple with fold, else its mode while stapling.
const char* DocStapleWord(const DocDMode* d);
// A punch number: 4 to 6 "2", 7 to 9 "3", 10 to 12 "4", 13 to 15 "10", other "OFF".
const char* PunchNumberWord(LONG number);
// The document's punch number while punching.
const char* DocPunchWord(const DocDMode* d);
