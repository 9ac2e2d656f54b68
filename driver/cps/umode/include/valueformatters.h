// The value placeholders of the job-command rows, "%s{HEAD(NAME),LEN,ENC,CIPHER}": the parser, the
// dispatch from NAME to the formatter of the setting, and the formatter families. A formatter
// writes the value text of one setting from the job's private block and the model.
#pragma once

#include <string>

#include "deviceoptions.h"
#include "featurerecord.h"
#include "perpage.h"
#include "prcomoem.h"
#include "privatedevmode.h"
#include "rndmodule.h"
#include "windows.h"

// What one formatter works from.
struct ValueCall {
  PDEVOBJ devobj = nullptr;
  BOOL api = FALSE;         // the API form (head "API"); most formatters serve only the UI form
  BOOL utf8 = FALSE;        // ENC begins "UTF8"
  LPSTR out = nullptr;      // value text, terminated when shorter than capacity
  int capacity = 0;
  LONG extra = 0;           // the looked-up value some names get (tray attribute, side, signed byte)
  const BYTE* interim = nullptr;  // the interim input-screen record, or null
  // Set by a formatter whose stored secret could not be deciphered: the value is not the user's.
  bool secretUnreadable = false;

  const DocDMode* Doc() const;
  const DEVMODEW* PublicDM() const;
  HANDLE Printer() const;
  OemPdev* Pdev() const;
  // The model's switches and lists; all zero without a model.
  const FeatureRecord& Model() const;
  bool HasModel() const;

  // Writes a narrow text through WriteValueText with the call's UTF-8 flag. Answers 1.
  int Text(LPCSTR text) const;
  int Text(const std::string& text) const { return Text(text.c_str()); }
  // Writes a text of the driver's data files (a paper's, tray's or media type's command text),
  // whose namespace placeholders name the ticket's own prefixes, with those prefixes in place.
  // Only such texts are resolved: a value from a user or the spooler is written as it stands.
  int DataText(const std::string& text) const;
  // Writes a wide text converted to UTF-8 or the ANSI code page, cut to the capacity.
  int Wide(LPCWSTR text, int maxChars) const;
  // printf-style number texts through Text.
  int Number(LONG value) const;
};

typedef int (*SettingValueFormatter)(ValueCall& call);

struct FormatterEntry {
  const char* name;
  SettingValueFormatter formatter;
};
// The families, each ended by {nullptr, nullptr}, in the dispatch order.
const FormatterEntry* IdentityFormatters();     // user, job and account values
const FormatterEntry* PaperFormatters();        // copies, paper sizes, offsets, feed direction
const FormatterEntry* TrayFormatters();         // trays and media
const FormatterEntry* FinishingFormatters();    // finishing, binding, image shift, crop marks
const FormatterEntry* StampFormatters();        // stamps, numbering, date, copy protect, header/footer
const FormatterEntry* ColourFormatters();       // colour settings the device applies
const FormatterEntry* InterimFormatters();      // interim input screen of an authentication server
const FormatterEntry* CoverFormatters();        // covers and the perfect-binding cover
const FormatterEntry* PerPageFormatters();      // the entry the per-page writer is expanding

// The override table: {name, formatter} pairs ended by an empty name; the dispatch searches it
// for "OutputTray" and serves "PPSParam2", "PPSMediaPrePrinted" and "PPSInsertPage" from it.
const FormatterEntry* FormatterOverrides();

// While one lives, the calling thread's placeholders of `devobj` read the printer's device
// options (the DevOption printer data and the per-user option id list) once and each start from
// a copy of that reading: within one job-command call neither is written, and every placeholder
// asks for both. The kept reading is wiped when the scope ends.
class PlaceholderDevOptionScope {
 public:
  explicit PlaceholderDevOptionScope(PDEVOBJ devobj);
  ~PlaceholderDevOptionScope();
  PlaceholderDevOptionScope(const PlaceholderDevOptionScope&) = delete;
  PlaceholderDevOptionScope& operator=(const PlaceholderDevOptionScope&) = delete;
  // Copies the kept reading of `devobj` into devOption, reading it first when none is kept yet;
  // false when no scope of this thread keeps `devobj`.
  static bool CopyKept(PDEVOBJ devobj, DevOption* devOption);

 private:
  PDEVOBJ devobj_;
  bool known_ = false;
  DevOption devOption_;
  PlaceholderDevOptionScope* outer_;
};

// Parses and dispatches one placeholder (text from its "%" on); see templateexpand.h for the
// calling form. `context` is the interim-screen record the rule passes with the key, or null. A value that asks
// for a cipher but cannot be enciphered whole within LEN stores the length -1 (the fragment is
// dropped).
int FormatUiPlaceholder(PDEVOBJ devobj, LPCSTR placeholder, LPSTR out, int size, int* length, BYTE* cipherKind,
                        void* context);

// The parse of a placeholder; false for a malformed one.
struct PlaceholderParse {
  bool hasPlaceholder = false;  // the text holds "%s{" at its first "%"
  BOOL api = FALSE;
  std::string name;
  int len = 0;
  BOOL utf8 = FALSE;
  BYTE cipher = 0;  // 1 DES, 2 AES
};
bool ParseUiPlaceholder(LPCSTR text, PlaceholderParse* parse);

// Enciphers a text in place for the device; answers the cipher length (0 refused). Without a
// model cipher (machine encryption neither AES nor DES) it answers -1 and leaves the text.
int EncryptSecretField(HANDLE printer, BYTE cipherKind, const DevOption* devOption, const DeviceOptionTable* options,
                       char* text, int capacity);

// Shared value helpers.
// The stored cipher of a private-block password field, decrypted; empty when the stored length
// is outside the field or the decryption fails. `unreadable` (may be null) is set when a secret
// is stored but what it is cannot be known: a length outside the field or below 0, or a cipher
// that does not decipher and is not the cipher of an empty text (no key, a damaged cipher).
std::string DecryptStoredSecret(HANDLE printer, const BYTE* field, int fieldSize, LONG storedLength,
                                bool* unreadable = nullptr);
// Length of the longest prefix of a UTF-8 text of at most `limit` bytes that ends on a character
// boundary.
size_t Utf8Prefix(const std::string& text, size_t limit);

// The cipher variant (key id, model id) of the connected machine for the AES (1) and DES (2)
// machine ciphers: the template defaults, replaced by the row of the machine's code name.
void SelectCipherVariantMode1(const DevOption* devOption, const DeviceOptionTable* options, int* keyId, int* modelId);
void SelectCipherVariantMode2(const DevOption* devOption, const DeviceOptionTable* options, int* keyId, int* modelId);

// The per-page entry the per-page writer is expanding, or null outside it; its index in the
// sorted list (from 0). The writer's state (perpagewriter.h); process-wide like the rest of an
// expansion.
const PerPageEntry* CurrentPerPageEntry();
LONG CurrentPerPageIndex();
// "PPSInsertPage": the current entry's count of sheets to insert, in the UI form only.
int InsertPageCountFormatter(ValueCall& call);
