// What every value formatter shares: the call's blocks, the text writers, the stored secrets and
// the override table.
#include <cstdio>
#include <cstring>
#include <vector>

#include "templateexpand.h"
#include "perpagewriter.h"
#include "uicipher.h"
#include "valueformatters.h"

namespace {

const FeatureRecord& NoModel() {
  static const FeatureRecord empty{};
  return empty;
}

// Writes nothing and answers 1: the names the per-page writer serves itself.
int NoValueFormatter(ValueCall&) { return 1; }

}  // namespace

const DocDMode* ValueCall::Doc() const { return devobj ? static_cast<const DocDMode*>(devobj->pOEMDM) : nullptr; }
const DEVMODEW* ValueCall::PublicDM() const { return devobj ? devobj->pPublicDM : nullptr; }
HANDLE ValueCall::Printer() const { return devobj ? devobj->hPrinter : nullptr; }
OemPdev* ValueCall::Pdev() const { return devobj ? static_cast<OemPdev*>(devobj->pdevOEM) : nullptr; }
const FeatureRecord& ValueCall::Model() const { return Render().record ? *Render().record : NoModel(); }
bool ValueCall::HasModel() const { return Render().record != nullptr; }

int ValueCall::Text(LPCSTR text) const { return WriteValueText(text, utf8, out, capacity); }

int ValueCall::DataText(const std::string& text) const {
  if (text.find("%s{NS(") == std::string::npos) return Text(text);
  std::u16string wide = FromCodePage(CP_ACP, text.data(), text.size());
  ReplaceNamespacePlaceholders(wide);
  return Text(ToCodePage(CP_ACP, wide));
}

int ValueCall::Wide(LPCWSTR text, int maxChars) const {
  if (!out || capacity <= 0) return 1;
  int n = text ? (int)wcsnlen(text, (size_t)maxChars) : 0;
  if (n == 0) {
    std::memset(out, 0, (size_t)capacity);
    return 1;
  }
  return utf8 ? WideToUtf8(text, n, out, capacity) : WideToCodePage(text, n, out, capacity, CP_ACP);
}

int ValueCall::Number(LONG value) const {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", (long)value);
  return Text(text);
}

std::string DecryptStoredSecret(HANDLE printer, const BYTE* field, int fieldSize, LONG storedLength,
                                bool* unreadable) {
  // A stored length above the field would make the decryption read past it: no value. A length
  // outside the field (or below 0) is a damaged field that was meant to hold a secret.
  if (!field || storedLength == 0) return {};
  if (storedLength < 0 || storedLength > fieldSize) {
    if (unreadable) *unreadable = true;
    return {};
  }
  std::vector<char> buffer((size_t)fieldSize + 1, 0);
  std::memcpy(buffer.data(), field, (size_t)fieldSize);
  int n = DecryptUiText(printer, buffer.data(), (int)storedLength, fieldSize);
  std::string plain;
  if (n > 0) plain.assign(buffer.data(), strnlen(buffer.data(), (size_t)n));
  WipeSecret(buffer.data(), buffer.size());
  if (n <= 0 && unreadable) {
    // Nothing read back: an empty text enciphered, or a failure. The cipher is the same for the
    // same key, so the cipher of an empty text tells the two apart.
    std::vector<char> empty((size_t)fieldSize + 1, 0);
    int m = EncryptUiText(printer, empty.data(), fieldSize);
    *unreadable = !(m == storedLength && std::memcmp(empty.data(), field, (size_t)m) == 0);
  }
  return plain;
}

const FormatterEntry* FormatterOverrides() {
  static const FormatterEntry table[] = {
      {"PPSParam2", NoValueFormatter},
      {"PPSMediaPrePrinted", NoValueFormatter},
      {"PPSInsertPage", InsertPageCountFormatter},
      {"", nullptr},
  };
  return table;
}

const PerPageEntry* CurrentPerPageEntry() { return CurrentPerPage().Entry(); }
LONG CurrentPerPageIndex() { return CurrentPerPage().index; }
