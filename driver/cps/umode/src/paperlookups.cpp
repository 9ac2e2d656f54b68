// Paper rows, option texts and user papers of the value formatters.
#include "paperlookups.h"

#include <cstring>
#include <vector>

#include "inputtrays.h"
#include "templateexpand.h"
#include "winnls.h"
#include "winspool.h"
#include "wstr.h"

namespace {

// Turns paper and tray codes into rows, names and sizes. Model papers come from the feature
// record's table, which ends at an empty key, while user papers are read from the printer's form
// list on each call. The code of a user paper carries its position in that list, counted from this
// first code.
constexpr LONG kFirstUserPaper = 0x1001;

bool UserFormSize(HANDLE printer, LONG code, LONG* width, LONG* height) {
  // The low 12 bits count from one: 0x1003 gives index 2, and 0x1000 gives -1 and is refused.
  LONG index = (code & 0xFFF) - 1;
  if (!printer || index < 0 || !(code & 0x1000)) return false;
  DWORD needed = 0, count = 0;
  EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count) || (DWORD)index >= count) return false;
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  // The index runs over the full form list, so it can land on a form that the user did not define;
  // that one has no user size.
  if (forms[index].Flags != FORM_USER) return false;
  *width = forms[index].Size.cx;
  *height = forms[index].Size.cy;
  return true;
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
  // The length is bounded by the field, which may be full and have no terminator.
  return std::string(row->commandName, strnlen(row->commandName, sizeof row->commandName));
}

std::string UserPaperName(LONG code) {
  std::string prefix = Utf16ToUtf8(GetNamespacePrefix(kNsZvpsd));
  // The same zero-based index as in UserFormSize: 0x1003 gives "UserForm2" after the prefix.
  return prefix + "UserForm" + std::to_string(code - kFirstUserPaper);
}

LONG UserPaperDisplayValue1(HANDLE printer, LONG code) {
  LONG w = 0, h = 0;
  return UserFormSize(printer, code, &w, &h) ? w : 0;
}

LONG UserPaperDisplayValue2(HANDLE printer, LONG code) {
  LONG w = 0, h = 0;
  return UserFormSize(printer, code, &w, &h) ? h : 0;
}

std::string StripCommandText(const std::string& text) {
  if (text.empty()) return {};
  // The placeholders are stripped as UTF-16, so the text is converted there and back. Each way the
  // first call only measures, and a failed measurement gives an empty text.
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
  // The row found is taken only if its own source equals the tray, both compared as 16-bit values.
  return row && (SHORT)row->paperSource == (SHORT)tray ? row : nullptr;
}
