// Lookups of the value formatters over the model's lists and the user papers.
#pragma once

#include <string>

#include "featurerecord.h"
#include "windows.h"

// The "PaperSize" row of a paper code, or null (also without a model or list).
const PaperSizeRow* FindPaperRow(const FeatureRecord* record, LONG code);
// The row's job-command text.
std::string PaperCommandText(const PaperSizeRow* row);

// A user paper (code with bit 0x1000, the spooler form index + 1 in the low bits): its markup
// name (the private prefix, "UserForm" and its number from 0), and its width and height in
// thousandths of a millimetre (0 when the printer has no such user paper). The user papers are
// those the ticket side offers for the printer (its user paper source), so a job's commands name
// the sizes of the papers its ticket could carry.
std::string UserPaperName(LONG code);
LONG UserPaperDisplayValue1(HANDLE printer, LONG code);
LONG UserPaperDisplayValue2(HANDLE printer, LONG code);
// The user papers of the printer, read once for a job-command call (its set-up) and forgotten at
// its close; without a call they are read for each value.
void LoadUserPapers(HANDLE printer);
void ClearUserPapers();

// The command text of the first row of an option list whose id is `value`; false (and "") when
// the list is missing or has no such row. Rows of any shape with a `text` member.
template <typename Row>
bool OptionTextById(const Row* list, LONG value, std::string* text) {
  text->clear();
  if (!list) return false;
  for (; list->head.key[0]; ++list)
    if (list->head.value == value) {
      text->assign(list->text, strnlen(list->text, sizeof list->text));
      return true;
    }
  return false;
}

// A command text without its namespace placeholders, as a composite value carries it.
std::string StripCommandText(const std::string& text);
// The tray-table row of a tray id, or null.
const struct InputTrayRow* FindTrayRow(LONG tray);
