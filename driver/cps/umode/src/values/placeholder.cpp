// The value placeholders: parse, dispatch by setting name with its special rules, then the
// cipher, the hex text of the AES machine cipher and the cut at LEN.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "bindingrules.h"
#include "jobcmdfailures.h"
#include "joblookups.h"
#include "templateexpand.h"
#include "uicipher.h"
#include "valueformatters.h"
#include "winprofile.h"

namespace {

// Names served only through the override table.
const char* const kOverrideOnlyNames[] = {"PPSParam2", "PPSMediaPrePrinted", "PPSInsertPage"};

// The extra value a name gets before its formatter runs.
enum ExtraKind { kNoExtra, kFrontTrayType, kFrontTrayWeight, kFrontTrayColor, kFrontTrayPunch, kBackTrayType,
                 kBackTrayWeight, kBackTrayColor, kBackTrayPunch, kMonoBrightness, kMonoContrast, kFrontSide,
                 kBackSide };
struct ExtraRule {
  const char* name;
  ExtraKind kind;
};
const ExtraRule kExtraRules[] = {
    {"FCTrayMediaType", kFrontTrayType},     {"FCTrayMediaWeight", kFrontTrayWeight},
    {"FCTrayMediaColor", kFrontTrayColor},   {"FCTrayMediaPrePunched", kFrontTrayPunch},
    {"BCTrayMediaType", kBackTrayType},      {"BCTrayMediaWeight", kBackTrayWeight},
    {"BCTrayMediaColor", kBackTrayColor},    {"BCTrayMediaPrePunched", kBackTrayPunch},
    {"ColAdj_Brightness", kMonoBrightness},  {"ColAdj_Contrast", kMonoContrast},
    {"FrontCover", kFrontSide},              {"BackCover", kBackSide},
};

// Names that run only while a setting of the private block is on.
enum Condition { kPerfectBinding, kTabImageShift, kFrontInserts, kBackInserts, kPaperProfiles };
struct ConditionRule {
  const char* name;
  Condition condition;
};
const ConditionRule kConditionRules[] = {
    {"PBMode", kPerfectBinding}, {"PBTray", kPerfectBinding}, {"PBDuplex", kPerfectBinding},
    {"PBTrim", kPerfectBinding}, {"PBSpin", kPerfectBinding}, {"TISInfo", kTabImageShift},
    {"PIFrontPage", kFrontInserts}, {"PIBackPage", kBackInserts}, {"PaperProfile", kPaperProfiles},
};

bool ConditionHolds(Condition condition, const ValueCall& call) {
  const DocDMode* d = call.Doc();
  if (!d) return false;
  switch (condition) {
    case kPerfectBinding: return d->bPerfectBinding != 0;
    case kTabImageShift: return d->bTABImageShift != 0;
    case kFrontInserts: return d->CoverMFP_nPIFCoverNum > 1;
    case kBackInserts: return d->CoverMFP_nPIBCoverNum > 1;
    case kPaperProfiles: return call.Model().EntryPaperType == 2;
  }
  return false;
}

LONG ExtraValue(ExtraKind kind, const ValueCall& call) {
  const DocDMode* d = call.Doc();
  const FeatureRecord* record = call.HasModel() ? &call.Model() : nullptr;
  if (!d) return 0;
  LONG front = d->nFrontCoverTray, back = d->nBackCoverTray;
  switch (kind) {
    case kNoExtra: return 0;
    case kFrontTrayType: return GetTrayMediaType(record, front, d);
    case kFrontTrayWeight: return GetTrayPaperWeight(record, front, d);
    case kFrontTrayColor: return GetTrayPaperColor(record, front, d);
    case kFrontTrayPunch: return GetTrayPrePunched(record, front, d);
    case kBackTrayType: return GetTrayMediaType(record, back, d);
    case kBackTrayWeight: return GetTrayPaperWeight(record, back, d);
    case kBackTrayColor: return GetTrayPaperColor(record, back, d);
    case kBackTrayPunch: return GetTrayPrePunched(record, back, d);
    case kMonoBrightness: return (signed char)d->nMonoBrightness;
    case kMonoContrast: return (signed char)d->nMonoContrast;
    case kFrontSide: return 0;
    case kBackSide: return 1;
  }
  return 0;
}

const FormatterEntry* FindIn(const FormatterEntry* table, const std::string& name) {
  for (; table && table->name; ++table)
    if (name == table->name) return table;
  return nullptr;
}

using FamilyFn = const FormatterEntry* (*)();
const FamilyFn kFamilies[] = {IdentityFormatters, PaperFormatters, TrayFormatters, FinishingFormatters, StampFormatters,
                               ColourFormatters, InterimFormatters, CoverFormatters, PerPageFormatters};

const FormatterEntry* FindFormatter(const std::string& name) {
  for (FamilyFn family : kFamilies)
    if (const FormatterEntry* e = FindIn(family(), name)) return e;
  return nullptr;
}

int RunOverrides(const std::string& name, ValueCall& call, bool* found) {
  int result = 1;
  *found = false;
  for (const FormatterEntry* e = FormatterOverrides(); e && e->name && e->name[0]; ++e) {
    if (name != e->name) continue;
    *found = true;
    result = e->formatter(call);
  }
  return result;
}

int Dispatch(const PlaceholderParse& p, ValueCall& call, const DevOption& devOption) {
  const std::string& name = p.name;
  if (name == "SecPassword" && devOption.nHardSecurityMode != 0) return 1;
  for (const char* only : kOverrideOnlyNames) {
    if (name != only) continue;
    bool found = false;
    return RunOverrides(name, call, &found);
  }
  if (name == "OutputTray") {
    bool found = false;
    std::vector<char> keep(call.out, call.out + call.capacity);
    for (const FormatterEntry* e = FormatterOverrides(); e && e->name && e->name[0]; ++e) {
      if (name != e->name) continue;
      if (int r = e->formatter(call)) return r;
      found = true;
    }
    if (found) std::memcpy(call.out, keep.data(), keep.size());
  }
  if (name.compare(0, 8, "PPSIndex") == 0) {
    const FormatterEntry* plain = FindFormatter("PPSIndex");
    const FormatterEntry* offset = FindFormatter("PPSIndexOffset");
    SHORT n = (SHORT)(ParseDecimalDigits(name.c_str() + 8) - 1);
    if (n < 0) return plain ? plain->formatter(call) : 1;
    call.extra = n;
    return offset ? offset->formatter(call) : 1;
  }
  for (const ConditionRule& rule : kConditionRules)
    if (name == rule.name && !ConditionHolds(rule.condition, call)) return 1;
  for (const ExtraRule& rule : kExtraRules)
    if (name == rule.name) call.extra = ExtraValue(rule.kind, call);
  const FormatterEntry* e = FindFormatter(name == "HFE_FootStartNum" ? "HFE_HeadStartNum" : name);
  return e ? e->formatter(call) : 1;
}

}  // namespace

bool ParseUiPlaceholder(LPCSTR text, PlaceholderParse* parse) {
  *parse = PlaceholderParse();
  if (!text) return true;
  const char* percent = std::strchr(text, '%');
  if (!percent || std::strncmp(percent, "%s{", 3) != 0) return true;
  const char* head = percent + 3;
  parse->api = strncasecmp(head, "API", 3) == 0;
  const char* open = std::strchr(head, '(');
  if (!open) return false;
  const char* close = std::strchr(open + 1, ')');
  if (!close) return false;
  if (close - open - 1 >= 32) return false;
  parse->name.assign(open + 1, close);
  const char* c1 = std::strchr(close, ',');
  if (!c1) return false;
  const char* c2 = std::strchr(c1 + 1, ',');
  if (!c2 || c2 - c1 - 1 > 3) return false;
  parse->len = (int)ParseDecimalDigits(std::string(c1 + 1, c2).c_str());
  const char* c3 = std::strchr(c2 + 1, ',');
  if (!c3) return false;
  parse->utf8 = std::strncmp(c2 + 1, "UTF8", 4) == 0;
  if (!std::strchr(c3 + 1, '}')) return false;
  const char* cipher = c3 + 1;
  parse->cipher = std::strncmp(cipher, "DES", 3) == 0 ? 1 : std::strncmp(cipher, "AES", 3) == 0 ? 2 : 0;
  if (parse->cipher == 1) parse->len = 72;
  parse->hasPlaceholder = true;
  return true;
}

namespace {

// Whether the key file the ciphers read (QXVKEYS.INI beside the library) gives its default key.
bool CipherKeyFileReadable() {
  std::u16string path = RenderModuleFolder() + u"QXVKEYS.INI";
  WCHAR key[32] = {};
  return GetPrivateProfileStringW(u"Default", u"Key", u"", key, 32, path.c_str()) > 0;
}

// Why a secret that asks for a cipher could not be sent enciphered; the entry is left out and the
// failure names the setting, so the caller reports it instead of dropping it without a word. An
// empty secret's entry left out loses nothing the user gave, and is told apart.
void ReportSecretLeftOut(const PlaceholderParse& p, const std::string& reason, bool empty = false) {
  if (empty)
    AddJobCommandFailure(kEmptySecretNotEnciphered, kEmptySecretNotEncipheredStatus, p.name,
                         "its empty value is not sent: it cannot be enciphered for the device (" + reason + ")");
  else
    AddJobCommandFailure(kSecretNotEnciphered, kSecretNotEncipheredStatus, p.name,
                         "the secret is not sent: it cannot be enciphered for the device (" + reason + ")");
}

// The cipher step of a value: the plain text (already within capacity, possibly empty) is
// enciphered for the device and, for the AES machine cipher, written as hex. A cipher or hex text
// that would not fit LEN drops the fragment (length -1) instead of being cut into something the
// device cannot read; every such drop is reported.
int EncipherValue(PDEVOBJ devobj, DevOption& devOption, const PlaceholderParse& p, LPSTR out, int size) {
  const FeatureRecord* record = Render().record;
  size_t plain = strnlen(out, (size_t)size);
  const bool empty = plain == 0;
  if (!record) {
    WipeSecret(out, (size_t)size);
    ReportSecretLeftOut(p, "the device data file QXVDDPRC.QDT could not be read, so the machine's cipher is unknown",
                        empty);
    return -1;
  }
  if (record->EncryptionKey) LoadEncryptionKeyIntoDevOption(devobj, &devOption);
  std::vector<char> work((size_t)size + 64, 0);
  std::memcpy(work.data(), out, plain);
  const bool desCarries = CanCarryDes(work.data()) != FALSE;
  int n = EncryptSecretField(devobj ? devobj->hPrinter : nullptr, p.cipher, &devOption, Render().deviceOptions,
                             work.data(), (int)work.size());
  WipeSecret(out, (size_t)size);
  int limit = p.len < size ? p.len : size - 1;
  if (n <= 0) {
    WipeSecret(work.data(), work.size());
    if (n < 0) ReportSecretLeftOut(p, "the model names no machine cipher", empty);
    else if (!CipherKeyFileReadable())
      ReportSecretLeftOut(p, "the key file QXVKEYS.INI beside the driver is missing or unreadable", empty);
    else if (record->MachineEncryption == 2 && !desCarries)
      ReportSecretLeftOut(p, "the device's DES form carries at most 64 bytes without \"+\"", empty);
    else ReportSecretLeftOut(p, "the cipher refused the text", empty);
    return -1;
  }
  std::string value;
  if (record->MachineEncryption == 1) {
    static const char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < n; ++i) {
      value += kHex[(BYTE)work[(size_t)i] >> 4];
      value += kHex[(BYTE)work[(size_t)i] & 15];
    }
  } else {
    value.assign(work.data(), (size_t)n);
  }
  WipeSecret(work.data(), work.size());
  if ((int)value.size() > limit) {
    ReportSecretLeftOut(p,
                        "its enciphered form takes " + std::to_string(value.size()) + " bytes, more than the " +
                            std::to_string(limit) + " its entry allows",
                        empty);
    WipeSecret(value.data(), value.size());
    return -1;
  }
  std::memcpy(out, value.data(), value.size());
  return (int)value.size();
}

// The device options a placeholder formats with: the printer data (zeros when it cannot be
// read), then the user's option id list over it.
void ReadPlaceholderDevOption(PDEVOBJ devobj, DevOption* devOption) {
  std::memset(devOption, 0, sizeof(*devOption));
  HANDLE printer = devobj ? devobj->hPrinter : nullptr;
  if (!ReadDevOptionPrinterData(devOption, printer)) std::memset(devOption, 0, sizeof(*devOption));
  if (devobj) ReadOptionIdList(devobj, devOption);
}

// The innermost scope of this thread (a plain pointer: nothing to destroy at thread exit, so the
// library still unloads when it is freed).
thread_local PlaceholderDevOptionScope* t_devOptionScope = nullptr;

}  // namespace

PlaceholderDevOptionScope::PlaceholderDevOptionScope(PDEVOBJ devobj) : devobj_(devobj), outer_(t_devOptionScope) {
  std::memset(&devOption_, 0, sizeof(devOption_));
  t_devOptionScope = this;
}

PlaceholderDevOptionScope::~PlaceholderDevOptionScope() {
  WipeSecret(&devOption_, sizeof(devOption_));
  t_devOptionScope = outer_;
}

bool PlaceholderDevOptionScope::CopyKept(PDEVOBJ devobj, DevOption* devOption) {
  PlaceholderDevOptionScope* scope = t_devOptionScope;
  if (!scope || !devobj || scope->devobj_ != devobj) return false;
  if (!scope->known_) {
    ReadPlaceholderDevOption(devobj, &scope->devOption_);
    scope->known_ = true;
  }
  std::memcpy(devOption, &scope->devOption_, sizeof(*devOption));
  return true;
}

int FormatUiPlaceholder(PDEVOBJ devobj, LPCSTR placeholder, LPSTR out, int size, int* length, BYTE* cipherKind,
                        void* context) {
  if (!out || size <= 0) return 0;
  DevOption devOption;
  if (!PlaceholderDevOptionScope::CopyKept(devobj, &devOption)) ReadPlaceholderDevOption(devobj, &devOption);

  PlaceholderParse p;
  if (!ParseUiPlaceholder(placeholder, &p)) return 0;
  if (!p.hasPlaceholder) {
    out[0] = 0;
    if (length) *length = 0;
    if (cipherKind) *cipherKind = 0;
    return 1;
  }
  if (cipherKind) *cipherKind = p.cipher;

  ValueCall call;
  call.devobj = devobj;
  call.api = p.api;
  // A value goes into the ticket's text, which is UTF-8: without a cipher it is written in UTF-8
  // whatever ENC says, as a text of the code page would not survive the markup (and characters
  // outside the code page would be lost). ENC decides the bytes a cipher enciphers.
  call.utf8 = p.utf8 || p.cipher == 0;
  call.out = out;
  call.capacity = p.len < size ? p.len : size;
  call.interim = static_cast<const BYTE*>(context);  // the interim-screen record the rule passes
  int result = call.capacity > 0 ? Dispatch(p, call, devOption) : 1;
  if (call.capacity <= 0) out[0] = 0;

  int valueLength = (int)strnlen(out, (size_t)(call.capacity > 0 ? call.capacity : 0));
  if (call.utf8 && valueLength > 0) {
    // A value cut by its writer ends on a character boundary.
    std::string text(out, (size_t)valueLength);
    size_t keep = Utf8Prefix(text, text.size());
    std::memset(out + keep, 0, (size_t)valueLength - keep);
    WipeSecret(text.data(), text.size());
    valueLength = (int)keep;
  }
  if (valueLength < size) out[valueLength] = 0;
  if (call.secretUnreadable) {
    // The user's secret is stored but cannot be read back: neither it nor an empty text is sent.
    WipeSecret(out, (size_t)size);
    ReportSecretLeftOut(p, CipherKeyFileReadable()
                               ? "the stored secret cannot be deciphered: its cipher is damaged or of another key"
                               : "the stored secret cannot be deciphered: the key file QXVKEYS.INI beside the driver "
                                 "is missing or unreadable");
    valueLength = -1;
  } else if (p.cipher != 0) {
    // An empty secret is enciphered too: the device reads an empty text, not a missing entry.
    valueLength = EncipherValue(devobj, devOption, p, out, size);
  }
  WipeSecret(&devOption, sizeof(devOption));
  if (length) *length = valueLength;
  return result;
}

size_t Utf8Prefix(const std::string& text, size_t limit) {
  size_t n = text.size() < limit ? text.size() : limit;
  if (n == text.size()) {
    // A whole text may still end inside a character when the writer cut it.
    size_t start = n;
    while (start > 0 && ((BYTE)text[start - 1] & 0xC0) == 0x80) --start;
    if (start == 0) return n;
    BYTE lead = (BYTE)text[start - 1];
    size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return n - (start - 1) >= need ? n : start - 1;
  }
  while (n > 0 && ((BYTE)text[n] & 0xC0) == 0x80) --n;
  return n;
}
