// The printer-side sections of settings files: "ExcelJobCtrl", "DeviceOption",
// "SourceTraySetting", "AcquistionSetting", "InitialSetting", "Lumidex" and "CustomPaper".
#include <cstring>
#include <string>

#include "fieldvalues.h"
#include "settingsrecord.h"
#include "winspool.h"

namespace {

#define DEVOPT(member, key, kind) SETTINGS_FIELD(DevOption, member, key, kind)

const SettingsField kOptionCount = DEVOPT(nDeviceOptionCount, "OptionCount", kUInt32);
const SettingsField kAcquisition[] = {
    DEVOPT(nAutoAcquisition, "AutoAcquisition", kInt16),
    DEVOPT(byDestCustomize, "CustomAcquisition", kUInt8),
    DEVOPT(szDestAddress, "IPAddress", kWChar),
};
const SettingsField kInitial[] = {
    DEVOPT(nEMFSpool, "EMFSpool", kInt16),
    DEVOPT(nDisplayConstMsg, "DisplayConstMsg", kInt16),
    DEVOPT(nUseServerForm, "UseServerForm", kInt16),
    DEVOPT(nFirstSheetAll, "FirstSheetAll", kInt16),
    DEVOPT(nHardSecurityMode, "HardSecurityMode", kInt16),
};
const SettingsField kLumidex = DEVOPT(bLumidex, "Lumidex", kUInt8);

#define PAPER(member, key, kind) SETTINGS_FIELD(SettingsCustomPaper, member, key, kind)
const SettingsField kPaperFields[] = {
    PAPER(name, "name%d", kWChar),         PAPER(width, "width%d", kInt32),
    PAPER(length, "length%d", kInt32),     PAPER(left, "image%d.left", kInt32),
    PAPER(top, "image%d.top", kInt32),     PAPER(right, "image%d.right", kInt32),
    PAPER(bottom, "image%d.bottom", kInt32), PAPER(paper, "paper%d", kUInt16),
    PAPER(unit, "unit%d", kUInt16),
};

// The six paper values of a tray, keyed "PaperSize%d" ... with the tray number, found by name
// in the device-option block's field table.
const char* const kTrayKeys[] = {"PaperSize", "PaperDir", "PaperType", "PaperWeight", "PaperColor",
                                 "PaperPrePunched"};

std::string Numbered(const char* pattern, uint32_t n) {
  std::string s = pattern;
  size_t at = s.find("%d");
  return at == std::string::npos ? s + std::to_string(n) : s.replace(at, 2, std::to_string(n));
}

BOOL Move(BOOL write, SettingsDocument* doc, LPCWSTR section, const std::string& key, void* base,
          const StoredField& f) {
  std::u16string k = WideKey(key);
  return write ? WriteFieldValue(doc, section, k.c_str(), base, f) : ReadFieldValue(doc, section, k.c_str(), base, f);
}

}  // namespace

BOOL SerializeExcelJobCtrlSection(BOOL write, SettingsDocument* doc, SettingsRecord* record) {
  // The record is far larger than a field offset holds: the value is its own base.
  const StoredField f{0, sizeof record->excelJobCtrl, StoredField::kInt32, 0, 0};
  return Move(write, doc, u"ExcelJobCtrl", "ExcelJobCtrl", &record->excelJobCtrl, f);
}

BOOL SerializeDeviceOptionSection(BOOL write, SettingsDocument* doc, SettingsRecord* record) {
  const WCHAR* s = u"DeviceOption";
  DevOption& d = record->devOption;
  SectionOutcome out;
  // A record whose own count is beyond the array (a damaged "DevOption" of the printer) is held
  // to the array's 64 values when written.
  uint32_t count = (uint32_t)d.nDeviceOptionCount;
  if (count > kSettingsDeviceOptionSlots) count = write ? kSettingsDeviceOptionSlots : 0;
  if (write) {
    out.Record(SetSettingsInt(doc, s, u"OptionCount", (LONG)count));
  } else {
    // A count beyond the values the block has room for fails the key and reads as absent.
    uint32_t n = 0;
    bool failed = false;
    if (ReadSettingsCount(doc, s, u"OptionCount", kSettingsDeviceOptionSlots, &n, &failed)) {
      d.nDeviceOptionCount = (int32_t)n;
      count = n;
    }
    if (failed) out.Fail(ERROR_INVALID_DATA);
  }
  for (uint32_t n = 1; n <= count; ++n) {
    StoredField f = DEVOPT(nDeviceOptionValue[0], "Option%d", kInt32).field;
    f.offset = (uint16_t)(f.offset + 4 * (n - 1));
    out.Record(Move(write, doc, s, Numbered("Option%d", n), &d, f));
  }
  return out.Result();
}

BOOL SerializeSourceTraySection(BOOL write, SettingsDocument* doc, SettingsRecord* record) {
  SectionOutcome out;
  for (uint32_t t = 1; t <= 10; ++t) {
    for (const char* name : kTrayKeys) {
      std::string key = Numbered(name, t);
      const StoredField* f = FindStoredFieldByKey(kDevOptionFields, kDevOptionFieldCount, key.c_str());
      if (!f) {
        out.Fail(ERROR_INVALID_DATA);
        continue;
      }
      StoredField field = *f;
      // The pre-punched value is one byte in settings documents.
      if (strcmp(name, "PaperPrePunched") == 0) field.size = 1, field.kind = StoredField::kUInt8;
      out.Record(Move(write, doc, u"SourceTraySetting", key, &record->devOption, field));
    }
  }
  return out.Result();
}

BOOL EncodeDriverUserPass(const SettingsDriverUserPass& value, std::u16string* text) {
  int16_t count = value.count;
  if (count < 0 || count > 73) return FALSE;
  static const char kHex[] = "0123456789ABCDEF";
  text->clear();
  for (int i = 0; i < count; ++i) {
    *text += (char16_t)kHex[value.bytes[i] >> 4];
    *text += (char16_t)kHex[value.bytes[i] & 15];
  }
  return TRUE;
}

BOOL DecodeDriverUserPass(const std::u16string& text, SettingsDriverUserPass* value) {
  auto digit = [](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
  };
  if (text.size() % 2 || text.size() / 2 > 73) return FALSE;
  SettingsDriverUserPass decoded{};
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return FALSE;
    reinterpret_cast<BYTE*>(&decoded)[i / 2] = (BYTE)(hi << 4 | lo);
  }
  decoded.count = (int16_t)(text.size() / 2);
  *value = decoded;
  return TRUE;
}

BOOL SerializeAcquisitionSection(BOOL write, SettingsDocument* doc, SettingsRecord* record, HANDLE printer) {
  const WCHAR* s = u"AcquistionSetting";
  SectionOutcome out;
  for (const SettingsField& f : kAcquisition) out.Record(Move(write, doc, s, f.key, &record->devOption, f.field));
  if (write) {
    SettingsDriverUserPass value{};
    if (record->driverUserPassSet) {
      value = record->driverUserPass;
    } else if (printer) {
      DWORD type = 0, needed = 0;
      WCHAR name[] = u"VexlinkDrvUserPass";
      if (GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed) !=
          ERROR_SUCCESS) {
        memset(&value, 0, sizeof value);
      }
    }
    std::u16string text;
    if (EncodeDriverUserPass(value, &text)) {
      out.Record(SetSettingsQuotedString(doc, s, u"VexlinkDrvUserPass", text.c_str()));
    }
  } else if (HasSettingsKey(doc, s, u"VexlinkDrvUserPass")) {
    WCHAR text[147] = {};
    SettingsDriverUserPass value{};
    if (!GetSettingsQuotedString(doc, s, u"VexlinkDrvUserPass", text, 147)) {
      out.Record(FALSE);
    } else if (!DecodeDriverUserPass(text, &value)) {
      // The value stays as it was; the importer stores nothing for this key.
      out.Fail(ERROR_INVALID_DATA);
    } else {
      record->driverUserPass = value;
      record->driverUserPassRead = true;
    }
  }
  return out.Result();
}

BOOL SerializeInitialSettingSection(BOOL write, SettingsDocument* doc, SettingsRecord* record) {
  SectionOutcome out;
  for (const SettingsField& f : kInitial)
    out.Record(Move(write, doc, u"InitialSetting", f.key, &record->devOption, f.field));
  return out.Result();
}

BOOL SerializeLumidexSection(BOOL write, SettingsDocument* doc, SettingsRecord* record) {
  return Move(write, doc, u"Lumidex", kLumidex.key, &record->devOption, kLumidex.field);
}

BOOL SerializeCustomPaperSection(BOOL write, SettingsDocument* doc, SettingsRecord* record) {
  const WCHAR* s = u"CustomPaper";
  SettingsCustomPaperList& list = record->customPapers;
  SectionOutcome out;
  // A record's own count is held to the list's entries when written; a negative one stands for
  // no papers.
  int count = list.count < 0 ? 0 : list.count > (int)kSettingsCustomPaperSlots ? (int)kSettingsCustomPaperSlots : list.count;
  if (write) {
    out.Record(SetSettingsInt(doc, s, u"PaperCount", count));
  } else {
    // A count beyond the list's 509 entries, or a negative one, fails the key and reads as
    // absent.
    uint32_t n = 0;
    bool failed = false;
    if (ReadSettingsCount(doc, s, u"PaperCount", kSettingsCustomPaperSlots, &n, &failed)) {
      list.count = (int16_t)n;
      count = (int)n;
    }
    if (failed) out.Fail(ERROR_INVALID_DATA);
  }
  for (int n = 1; n <= count; ++n) {
    for (const SettingsField& f : kPaperFields) {
      out.Record(Move(write, doc, s, Numbered(f.key, (uint32_t)n), &list.entries[n - 1], f.field));
    }
    // The name is read cut to 67 characters.
    if (!write) list.entries[n - 1].name[67] = 0;
  }
  return out.Result();
}
