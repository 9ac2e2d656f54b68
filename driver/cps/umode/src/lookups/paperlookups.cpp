// Paper rows, option texts and user papers of the value formatters.
#include "paperlookups.h"

#include <cstring>
#include <vector>

#include "inputtrays.h"
#include "rndmodule.h"
#include "userpaper.h"
#include "templateexpand.h"
#include "winnls.h"
#include "winspool.h"
#include "wstr.h"

namespace {

// The custom bit 0x1000 plus the first form index, 1.
constexpr LONG kFirstUserPaper = 0x1001;

// The user papers of the job-command call under way, read once at its set-up.
struct CallUserPapers {
  HANDLE printer = nullptr;
  // Tells a list that was read and is empty from one that was never read.
  bool loaded = false;
  UserPaperList list;
};
CallUserPapers& CallPapers() {
  static CallUserPapers papers;
  return papers;
}

UserPaperList CollectUserPapers(HANDLE printer) {
  UserPaperList list;
  if (!printer) return list;
  UserPaperSource source(printer, nullptr, nullptr, Render().record);
  // A failed collection may have left some entries, so the list is emptied rather than used in
  // part.
  if (FAILED(source.CollectUserPapers(&list, false))) list.clear();
  return list;
}

// The user paper of a code, as the ticket side lists the printer's user papers; false without one.
bool FindUserPaper(HANDLE printer, LONG code, UserPaperEntry* paper) {
  // Ordinary paper codes leave here, before any printer is asked.
  if (!(code & kCustomPaperBit)) return false;
  const CallUserPapers& call = CallPapers();
  UserPaperList read;
  // The list held for the call serves only its own printer; for another handle, or outside a call,
  // the papers are read afresh each time.
  if (!call.loaded || call.printer != printer) read = CollectUserPapers(printer);
  const UserPaperList& list = read.empty() && call.loaded && call.printer == printer ? call.list : read;
  for (const UserPaperEntry& u : list)
    if (u.paperId == code) {
      *paper = u;
      return true;
    }
  return false;
}

}  // namespace

const PaperSizeRow* FindPaperRow(const FeatureRecord* record, LONG code) {
  if (!record || !record->PaperSizeList) return nullptr;
  for (const PaperSizeRow* row = record->PaperSizeList; row->head.key[0]; ++row)
    if (row->head.value == code) return row;
  return nullptr;
}

std::string PaperCommandText(const PaperSizeRow* row) {
  if (!row) return {};
  // The length is bounded by the array, so a name that fills it without a terminator is still read
  // correctly.
  return std::string(row->commandName, strnlen(row->commandName, sizeof row->commandName));
}

std::string UserPaperName(LONG code) {
  std::string prefix = Utf16ToUtf8(GetNamespacePrefix(kNsZvpsd));
  // Code 0x1001 gives UserForm0 and 0x1003 gives UserForm2; a code below 0x1001 would give a
  // negative number.
  return prefix + "UserForm" + std::to_string(code - kFirstUserPaper);
}

LONG UserPaperDisplayValue1(HANDLE printer, LONG code) {
  UserPaperEntry paper;
  return FindUserPaper(printer, code, &paper) ? paper.width : 0;
}

LONG UserPaperDisplayValue2(HANDLE printer, LONG code) {
  UserPaperEntry paper;
  return FindUserPaper(printer, code, &paper) ? paper.length : 0;
}

void LoadUserPapers(HANDLE printer) {
  CallUserPapers& call = CallPapers();
  call.printer = printer;
  call.list = CollectUserPapers(printer);
  // Set even if no papers were found, so that FindUserPaper does not read them again for each
  // value.
  call.loaded = true;
}

// A fresh object also resets the loaded mark, so the next lookup goes back to the printer.
void ClearUserPapers() { CallPapers() = CallUserPapers(); }

// The placeholders are stripped in UTF-16, so the text goes there and back through the ANSI code
// page. Lengths are passed explicitly, so no terminator is counted; a failed conversion gives an
// empty text.
std::string StripCommandText(const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), nullptr, 0);
  std::u16string wide((size_t)(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), wide.data(), n);
  StripNamespacePlaceholders(wide);
  if (wide.empty()) return {};
  int m = WideCharToMultiByte(CP_ACP, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
  std::string out((size_t)(m > 0 ? m : 0), '\0');
  if (m > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), (int)wide.size(), out.data(), m, nullptr, nullptr);
  return out;
}

const InputTrayRow* FindTrayRow(LONG tray) {
  const InputTrayRow* row = FindTrayByPaperSource((WORD)tray);
  // The row found is checked against the tray asked for. Both sides are cut to 16 bits, so 0x8001
  // and -32767 name the same tray.
  return row && (SHORT)row->paperSource == (SHORT)tray ? row : nullptr;
}
