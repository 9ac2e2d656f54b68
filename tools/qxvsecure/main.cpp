// qxvsecure: the driver's secure storage from the command line: the UI cipher, a printer's
// stored personal information (passwords only as cipher sizes), the middle-server input record
// (answers typed into password fields only as cipher sizes),
// the device-information cache and the personal-information file reader.
// Exit status: 0 done, 1 wrong usage, 2 failed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "authstore.h"
#include "controlinfo.h"
#include "driverdatafile.h"
#include "interimui.h"
#include "personalinfoini.h"
#include "privatedevmode.h"
#include "uicipher.h"
#include "winspool.h"
#include "wstr.h"

namespace {

// The registry company name under which the driver keeps its per-user keys.
constexpr char16_t kCompany[] = u"TERVANE";

// Returns status 1 so that a command can end with "return Usage()" and main passes it on as the
// exit status.
int Usage() {
  std::fputs(
      "usage: qxvsecure encrypt [--aes|--des] [--printer P | --key-id K --model-id M] TEXT\n"
      "       qxvsecure decrypt [--aes|--des] [--printer P | --key-id K --model-id M] HEX\n"
      "       qxvsecure store --printer P\n"
      "       qxvsecure interim rebuild --printer P SETTING.bin\n"
      "       qxvsecure interim show --printer P [--tmp]\n"
      "       qxvsecure interim delete --printer P [--tmp]\n"
      "       qxvsecure controlinfo save --printer P SETTING.bin --revision N\n"
      "       qxvsecure controlinfo load --printer P [-o OUT.bin]\n"
      "       qxvsecure ini FILE SECTION KEY [--codepage 1252]\n",
      stderr);
  return 1;
}

// Returns status 2, the failure counterpart of Usage: the command line was right but the work
// could not be done.
int Fail(const std::string& why) {
  std::fprintf(stderr, "qxvsecure: %s\n", why.c_str());
  return 2;
}

// The words after the command, split by Parse. Options are keyed with their dashes, "--printer"
// and not "printer", and a repeated one keeps its last value. Test Has before options.at, which
// throws for an absent key.
struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
  bool Has(const char* name) const { return options.count(name) != 0; }
};

// False means wrong usage: an unknown option or a valued one at the end of the line. Options are
// not matched to the command here, so "encrypt --codepage 1252 x" parses and the code page goes
// unused.
bool Parse(int argc, char** argv, int from, Args* args) {
  static const char* kValued[] = {"--printer", "--key-id", "--model-id", "--revision", "-o", "--codepage"};
  for (int i = from; i < argc; ++i) {
    std::string a = argv[i];
    bool valued = false;
    for (const char* v : kValued) valued = valued || a == v;
    if (valued) {
      if (i + 1 >= argc) return false;
      // The next word is taken as it stands, even with a leading dash, so "--key-id -1" gives the
      // value "-1".
      args->options[a] = argv[++i];
    } else if (a == "--aes" || a == "--des" || a == "--tmp") {
      // A switch has no value; its presence in the map is what Has reports.
      args->options[a] = "";
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      // A text such as "-x" also ends here, since it cannot be told from an unknown option.
      return false;
    } else {
      args->positional.push_back(a);
    }
  }
  return true;
}

// Accepts a decimal number that fills the whole text: "12" passes, "12x" stops strtol at the x and
// fails. *value is written in either case, so use it only after a true result.
bool ParseInt(const std::string& text, long* value) {
  char* end = nullptr;
  *value = std::strtol(text.c_str(), &end, 10);
  // The empty text needs its own test: strtol leaves end on the terminator there, which would look
  // like a full match.
  return !text.empty() && end && *end == 0;
}

// An open printer whose cipher settings come from its own device data file.
struct Printer {
  // Stays null until Open succeeds. Cipher passes it on as null when no --printer is given.
  HANDLE handle = nullptr;
  ~Printer() {
    if (handle) ClosePrinter(handle);
  }
  // False only when the printer cannot be opened. The cipher settings loaded here are not kept in
  // this object but are program-wide, and ChooseCipher fetches them with GetUiEncryptionSettings.
  bool Open(const std::string& name) {
    std::u16string wide = Utf8ToUtf16(name);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(wide.data(), &handle, &defaults)) {
      // An account without full rights on the printer can still open it for use, which lets the
      // commands that read go on.
      PRINTER_DEFAULTSW readOnly{nullptr, nullptr, PRINTER_ACCESS_USE};
      if (!OpenPrinterW(wide.data(), &handle, &readOnly)) return false;
    }
    DWORD needed = 0;
    // The first call passes no buffer and serves to learn the size; the second one below fetches
    // the level 3 record.
    GetPrinterDriverW(handle, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> info(needed ? needed : 1);
    // Comes before the driver lookup, so that this is the load left in effect when the driver
    // record or its data file cannot be had. Swapping the two would overwrite the settings of the
    // printer's own file.
    LoadUiEncryptionSettings(nullptr);
    if (needed && GetPrinterDriverW(handle, nullptr, 3, info.data(), needed, &needed)) {
      // pDataFile points into info, so that buffer has to live until the file is opened.
      LPCWSTR dataFile = reinterpret_cast<DRIVER_INFO_3W*>(info.data())->pDataFile;
      DriverDataFile* file = dataFile ? OpenDriverDataFileW(dataFile) : nullptr;
      if (file) {
        LoadUiEncryptionSettings(file);
        CloseDriverDataFile(file);
      }
    }
    return true;
  }
};

// The cipher settings the command asks for; false on wrong usage.
bool ChooseCipher(const Args& args, Printer* printer, std::string* error) {
  if (args.Has("--aes") && args.Has("--des")) return false;
  // A printer brings its own key and model ids, so naming them as well would be contradictory.
  if (args.Has("--printer") && (args.Has("--key-id") || args.Has("--model-id"))) return false;
  // Without a printer or options the cipher is AES with key id 1 and model id 0.
  UiEncryptionSettings settings{kUiCipherAes, 1, 0};
  if (args.Has("--printer")) {
    if (!printer->Open(args.options.at("--printer"))) {
      *error = "no printer \"" + args.options.at("--printer") + "\"";
      // True with *error set: the usage was right but the printer did not open. Cipher must test
      // both, so that this case ends with status 2 and not with the usage text.
      return true;
    }
    settings = GetUiEncryptionSettings();
  } else {
    long keyId = 1, modelId = 0;
    if (args.Has("--key-id") && !ParseInt(args.options.at("--key-id"), &keyId)) return false;
    if (args.Has("--model-id") && !ParseInt(args.options.at("--model-id"), &modelId)) return false;
    settings.keyId = static_cast<int>(keyId);
    settings.modelId = static_cast<int>(modelId);
  }
  // Applied after the printer's settings, so --aes or --des changes the mode alone and keeps the
  // printer's key and model ids.
  if (args.Has("--aes")) settings.mode = kUiCipherAes;
  if (args.Has("--des")) settings.mode = kUiCipherDes;
  // EncryptUiText and DecryptUiText take no settings argument, so the choice has to be stored
  // program-wide before either runs.
  SetUiEncryptionSettings(settings);
  return true;
}

// Two upper-case digits a byte, high half first: 0xA5 becomes "A5".
std::string Hex(const BYTE* data, int length) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (int i = 0; i < length; ++i) {
    s += digits[data[i] >> 4];
    s += digits[data[i] & 15];
  }
  return s;
}

// Takes digits of either case and appends to *out: "4a" gives 4 * 16 + 10 = 74. After a false
// result *out may hold the bytes before the bad digit. An empty text succeeds with no bytes, so
// Cipher tests for that itself.
bool FromHex(const std::string& text, std::vector<char>* out) {
  if (text.size() % 2) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    int value = 0;
    for (int j = 0; j < 2; ++j) {
      char c = text[i + j];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      value = value * 16 + d;
    }
    out->push_back(static_cast<char>(value));
  }
  return true;
}

// Both directions work in place in one buffer, which must therefore be large enough for the cipher
// as well as for the text.
int Cipher(bool encrypt, const Args& args) {
  if (args.positional.size() != 1) return Usage();
  Printer printer;
  std::string error;
  if (!ChooseCipher(args, &printer, &error)) return Usage();
  if (!error.empty()) return Fail(error);
  bool des = GetUiEncryptionSettings().mode == kUiCipherDes;
  const std::string& input = args.positional[0];
  if (encrypt) {
    if (des && !CanCarryDes(input.c_str())) return Fail("the DES form carries at most 64 bytes without \"+\"");
    // For AES, the next multiple of 16 above the text's size, with a full extra block when it
    // already is one: 5 bytes give 16, 16 bytes give 32. The DES form gets a fixed 73.
    int capacity = des ? 73 : static_cast<int>(input.size() / 16 * 16 + 16);
    // One zero byte beyond the capacity keeps the text terminated.
    std::vector<char> buffer(capacity + 1, 0);
    std::memcpy(buffer.data(), input.data(), input.size());
    int length = EncryptUiText(printer.handle, buffer.data(), capacity);
    if (length <= 0) return Fail("encryption failed (is the key file QXVKEYS.INI beside the program?)");
    std::printf("%s\n", Hex(reinterpret_cast<BYTE*>(buffer.data()), length).c_str());
    WipeSecret(buffer.data(), buffer.size());
    return 0;
  }
  std::vector<char> buffer;
  if (!FromHex(input, &buffer) || buffer.empty()) return Fail("not a cipher in hex digits");
  int length = static_cast<int>(buffer.size());
  // The DES form is given room for 73 bytes even when its cipher is shorter: 24 bytes get 73,
  // while 80 stay 80.
  int capacity = des && length < 73 ? 73 : length;
  buffer.resize(capacity + 1, 0);
  // Decryption overwrites the buffer, so the cipher is copied first for the comparison with the
  // cipher of an empty text below.
  std::vector<char> original(buffer);
  int plain = DecryptUiText(printer.handle, buffer.data(), length, capacity);
  if (plain <= 0) {
    // Both an empty text and a refused cipher answer 0: an empty text is the cipher of "".
    std::vector<char> empty(capacity + 1, 0);
    int emptyLength = EncryptUiText(printer.handle, empty.data(), capacity);
    // Both the length and the bytes must agree. This relies on the same settings giving the same
    // cipher for the same text.
    bool isEmpty = emptyLength == length && std::memcmp(empty.data(), original.data(), length) == 0;
    if (!isEmpty) return Fail("not a cipher of this key");
    plain = 0;
  }
  WipeSecret(original.data(), original.size());
  // The precision bounds the output to the decrypted length, whatever follows it in the buffer.
  std::printf("%.*s\n", plain, buffer.data());
  WipeSecret(buffer.data(), buffer.size());
  return 0;
}

// Converts a fixed-size field up to its first zero or, when it is full and has none, up to its
// size in units.
std::string Utf8(const char16_t* text, size_t units) {
  size_t n = 0;
  while (n < units && text[n]) ++n;
  return Utf16ToUtf8(std::u16string(text, n));
}

// Prints the stored values for one printer. Passwords appear as cipher lengths and are never
// decrypted here.
int Store(const Args& args) {
  if (!args.Has("--printer") || !args.positional.empty()) return Usage();
  Printer printer;
  if (!printer.Open(args.options.at("--printer"))) return Fail("no printer \"" + args.options.at("--printer") + "\"");
  auto block = std::make_unique<DocDMode>(DefaultDocDMode());
  // FALSE is no failure here: it is reported as "complete no", the fields are still printed and
  // the status is 0.
  BOOL complete = LoadPersonalInfo(printer.handle, kCompany, block.get(), FALSE, 0, nullptr, nullptr, nullptr, nullptr);
  std::printf("complete %s\n", complete ? "yes" : "no");
  std::printf("user kind %d\n", block->bRecipientUser);
  std::printf("user name \"%s\"\n", Utf8(block->szRecipientUserName, 81).c_str());
  std::printf("user password (cipher, %d bytes)\n", block->nRecipientPasswordLen);
  std::printf("department name \"%s\"\n", Utf8(block->szDepartmentName, 13).c_str());
  std::printf("department password (cipher, %d bytes)\n", block->nDepartmentPasswordLen);
  std::printf("authentication server %d\n", block->nServerSetting);
  std::printf("secure print id \"%s\"\n", Utf8(block->szSecurePrintId, 17).c_str());
  std::printf("secure print password (cipher, %d bytes)\n", block->nSecPasswordLen);
  std::printf("pass copy password (cipher, %d bytes)\n", block->nCopyPasswordLen);
  std::printf("output method %d\n", block->nOutputMethod);
  std::printf("box file name \"%s\"\n", Utf8(block->szBoxFileName, 31).c_str());
  std::printf("box number \"%s\"\n", Utf8(block->szBoxNum, 17).c_str());
  std::printf("hdd save %d\n", block->bHDDSave);
  std::printf("document name prompt %d\n", block->bPopupDocNameDlg);
  // The block holds the password ciphers and names, so it is wiped whole before it is freed.
  WipeSecret(block.get(), sizeof *block);
  return 0;
}

// Reads a raw image of the record, which must match its size exactly. *setting may be partly
// filled when this returns false.
bool ReadSetting(const std::string& path, MsSettingRecord* setting, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  in.read(reinterpret_cast<char*>(setting), sizeof *setting);
  // A short file shows in gcount, a long one in a byte left for peek.
  if (in.gcount() != static_cast<std::streamsize>(sizeof *setting) || in.peek() != EOF) {
    *error = path + " is no middle-server setting record of " + std::to_string(sizeof *setting) + " bytes";
    return false;
  }
  return true;
}

// Escapes quotes and backslashes so that the end of a value stays recognisable: a"b is printed as
// "a\"b".
std::string Quoted(const std::string& text) {
  std::string s = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') s += '\\';
    s += c;
  }
  return s + "\"";
}

// A slot that cannot be read comes back as an empty text, so the output does not tell the two
// apart.
std::string Slot(HANDLE printer, const InterimUiEntry& e, InterimSlot slot) {
  char text[512];
  if (!ReadInterimText(printer, &e, slot, text, sizeof text)) text[0] = 0;
  std::string s = text;
  WipeSecret(text, sizeof text);
  return s;
}

// The length of a slot's cipher.
int CipherLength(const InterimUiEntry& e, InterimSlot slot) {
  int16_t length = 0;
  // lengthOffset counts bytes from the start of the entry; memcpy reads the number there without
  // relying on its alignment.
  std::memcpy(&length, reinterpret_cast<const BYTE*>(&e) + slot.lengthOffset, sizeof length);
  return length;
}

// Whether an answer is typed into a password edit (entry style 2) and so is shown only as the
// size of its cipher, as the other secrets are. A text or number answer whose field definition
// is not in the device-information cache might be one and is kept hidden as well.
bool IsSecretAnswer(const InterimUiEntry& e, const MsSettingRecord* fields) {
  if (e.kind != 1 && e.kind != 2) return false;
  // The count comes from stored data, so it is held between 0 and kInterimEntries before it
  // indexes the array. Without definitions it is 0, the loop is skipped and the answer stays
  // hidden.
  int count = !fields ? 0 : fields->count < 0 ? 0 : fields->count > kInterimEntries ? kInterimEntries : fields->count;
  for (int i = 0; i < count; ++i) {
    const MsFieldDefinition& d = fields->fields[i];
    // Compares the id over its full size, bytes after a terminator included. Ids that differ only
    // there do not match, and the answer then stays hidden.
    if (d.kind != e.kind || std::memcmp(d.id, e.id, sizeof d.id) != 0) continue;
    return (e.kind == 1 ? d.k1.style : d.k2.style) == 2;
  }
  return true;
}

// Prints one stored answer by its kind. A kind without a case below gets the heading line alone.
void ShowEntry(HANDLE printer, int index, const InterimUiEntry& e, const MsSettingRecord* fields) {
  std::printf("entry %d id %s kind %d\n", index, Quoted(std::string(e.id, strnlen(e.id, 32))).c_str(), e.kind);
  // Has to come before the switch, whose cases read the answer as plain text through Slot.
  if (IsSecretAnswer(e, fields)) {
    std::printf("  %s (cipher, %d bytes)\n", e.kind == 1 ? "text" : "number", CipherLength(e, InterimTextSlot(e.kind)));
    return;
  }
  switch (e.kind) {
    case 1:
    case 5:
    case 9:
    case 10: std::printf("  text %s\n", Quoted(Slot(printer, e, InterimTextSlot(e.kind))).c_str()); break;
    case 2: std::printf("  number %s\n", Slot(printer, e, InterimTextSlot(2)).c_str()); break;
    case 3: std::printf("  choice %s\n", Slot(printer, e, InterimTextSlot(3)).c_str()); break;
    case 4: {
      // In the order of InterimDateSlot's index; a change to kInterimDateParts needs a matching
      // change here.
      static const char* names[] = {"year", "month", "day", "hour", "minute", "tzhour", "tzminute"};
      std::printf("  layout %d", e.value[0]);
      for (int i = 0; i < kInterimDateParts; ++i)
        std::printf(" %s %s", names[i], Slot(printer, e, InterimDateSlot(i)).c_str());
      std::printf("\n");
      break;
    }
    case 6:
      std::printf("  item %s matched %d\n", Quoted(Slot(printer, e, InterimTextSlot(6))).c_str(), e.value[72 - 36]);
      break;
    default: break;
  }
}

// The first positional word picks the action. The printer is opened before that word is checked,
// so an unknown action on a missing printer reports the printer.
int Interim(const Args& args) {
  if (args.positional.empty() || !args.Has("--printer")) return Usage();
  Printer printer;
  if (!printer.Open(args.options.at("--printer"))) return Fail("no printer \"" + args.options.at("--printer") + "\"");
  const std::string& what = args.positional[0];
  if (what == "rebuild") {
    if (args.positional.size() != 2) return Usage();
    auto setting = std::make_unique<MsSettingRecord>();
    std::string error;
    if (!ReadSetting(args.positional[1], setting.get(), &error)) return Fail(error);
    if (!RebuildInterimUi(printer.handle, kCompany, setting.get())) return Fail("the input record was not written");
    std::printf("fields %d\n", MsSettingFieldCount(setting.get()));
    return 0;
  }
  if (what == "delete" && args.positional.size() == 1) {
    if (args.Has("--tmp")) DeleteInterimUiTmp(printer.handle, kCompany);
    else DeleteInterimUi(printer.handle, kCompany);
    return 0;
  }
  if (what != "show" || args.positional.size() != 1) return Usage();
  InterimUiRecord record;
  BOOL read = args.Has("--tmp") ? ReadInterimUiTmp(printer.handle, kCompany, &record)
                                : ReadInterimUi(printer.handle, kCompany, &record);
  if (!read) return Fail("no input record of 4,472 bytes is stored");
  // The field definitions of the device-information cache tell which answers are passwords.
  auto fields = std::make_unique<MsSettingRecord>();
  std::memset(fields.get(), 0, sizeof *fields);
  // A missing cache does not stop the listing: ShowEntry then gets null and shows text and number
  // answers of kinds 1 and 2 as cipher sizes.
  bool cached = LoadControlInfo(printer.handle, kCompany, fields.get());
  // Limits the loop to the entries the record can hold; the heading still prints the count as
  // stored.
  int count = record.count > kInterimEntries ? kInterimEntries : record.count;
  std::printf("revision %u\nheader %s\nentries %d\n", record.revision,
              Quoted(std::string(record.header, strnlen(record.header, 32))).c_str(), record.count);
  for (int i = 0; i < count; ++i) ShowEntry(printer.handle, i, record.entries[i], cached ? fields.get() : nullptr);
  return 0;
}

int ControlInfo(const Args& args) {
  if (args.positional.empty() || !args.Has("--printer")) return Usage();
  Printer printer;
  if (!printer.Open(args.options.at("--printer"))) return Fail("no printer \"" + args.options.at("--printer") + "\"");
  const std::string& what = args.positional[0];
  if (what == "save") {
    long revision = 0;
    if (args.positional.size() != 2 || !args.Has("--revision") || !ParseInt(args.options.at("--revision"), &revision))
      return Usage();
    auto setting = std::make_unique<MsSettingRecord>();
    std::string error;
    if (!ReadSetting(args.positional[1], setting.get(), &error)) return Fail(error);
    // The renewal flag is set only after the cache has been saved. In the other order a failed
    // save would leave the new revision recorded for a cache that was not written.
    if (!SaveControlInfo(printer.handle, kCompany, static_cast<DWORD>(revision), setting.get()) ||
        !SetRenewalFlag(printer.handle, kCompany, static_cast<DWORD>(revision)))
      return Fail("the cache was not written");
    // Reports the count held between 0 and 10: -1 prints 0 and 12 prints 10.
    std::printf("saved %d fields, revision %ld\n", setting->count < 0 ? 0 : setting->count > 10 ? 10 : setting->count,
                revision);
    return 0;
  }
  if (what != "load" || args.positional.size() != 1) return Usage();
  auto setting = std::make_unique<MsSettingRecord>();
  std::memset(setting.get(), 0, sizeof *setting);
  if (!LoadControlInfo(printer.handle, kCompany, setting.get())) return Fail("no valid cache is stored");
  // Starts at 0 because the result of GetRenewalFlag is not tested; the cache is listed either
  // way.
  DWORD revision = 0;
  GetRenewalFlag(printer.handle, kCompany, &revision);
  std::printf("model %s\ncount %d\nrevision %u\n", Quoted(std::string(setting->header, strnlen(setting->header, 32))).c_str(),
              setting->count, revision);
  int count = setting->count < 0 ? 0 : setting->count > 10 ? 10 : setting->count;
  for (int i = 0; i < count; ++i) {
    const MsFieldDefinition& d = setting->fields[i];
    std::printf("field %d id %s kind %d label %s\n", i, Quoted(std::string(d.id, strnlen(d.id, 32))).c_str(), d.kind,
                Quoted(std::string(d.label, strnlen(d.label, 64))).c_str());
  }
  if (args.Has("-o")) {
    std::ofstream out(args.options.at("-o"), std::ios::binary);
    // Writes the whole record as raw bytes, the layout ReadSetting takes, so the file can be given
    // to "controlinfo save" or "interim rebuild" again.
    out.write(reinterpret_cast<const char*>(setting.get()), sizeof *setting);
    if (!out) return Fail("cannot write " + args.options.at("-o"));
  }
  return 0;
}

// Prints one value of a personal-information file. Needs no printer.
int Ini(const Args& args) {
  if (args.positional.size() != 3) return Usage();
  long codePage = 1252;
  if (args.Has("--codepage") && !ParseInt(args.options.at("--codepage"), &codePage)) return Usage();
  PersonalInfoIniReader reader;
  std::u16string file = Utf8ToUtf16(args.positional[0]);
  if (!reader.LoadFile(file.c_str(), static_cast<UINT>(codePage))) return Fail("cannot read " + args.positional[0]);
  std::u16string section = Utf8ToUtf16(args.positional[1]), key = Utf8ToUtf16(args.positional[2]);
  // Two marks tell the outcomes apart: 0x2 is in the buffer beforehand and 0x1 is the default
  // handed to GetString. An untouched buffer is reported as a missing section, a returned default
  // as a missing key. A key with an empty value matches neither and prints an empty line.
  WCHAR value[260] = {0x2, 0};
  static const WCHAR kMissing[] = {0x1, 0};
  int n = reader.GetString(section.c_str(), key.c_str(), kMissing, value, 260);
  if (n == 0 && value[0] == 0x2) return Fail("no section [" + args.positional[1] + "]");
  if (n == 1 && value[0] == 0x1) return Fail("no key \"" + args.positional[2] + "\" in [" + args.positional[1] + "]");
  std::printf("%s\n", Utf16ToUtf8(std::u16string(value, n)).c_str());
  WipeSecret(value, sizeof value);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  Args args;
  // Options are parsed before the command is looked at, so a bad option gives the usage text
  // whatever the command is.
  if (!Parse(argc, argv, 2, &args)) return Usage();
  if (command == "encrypt") return Cipher(true, args);
  if (command == "decrypt") return Cipher(false, args);
  if (command == "store") return Store(args);
  if (command == "interim") return Interim(args);
  if (command == "controlinfo") return ControlInfo(args);
  if (command == "ini") return Ini(args);
  return Usage();
}
