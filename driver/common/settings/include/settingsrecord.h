// The settings record: everything a settings file or a preset carries (a header naming the
// driver and the settings, the private document block, the user's lists, the device options,
// the custom papers and "ExcelJobCtrl"), and the serialisers that move it to or from a settings
// document in one direction.
#pragma once

#include <cstddef>
#include <cstdint>

#include "oemdevsection.h"
#include "perpage.h"
#include "settingsdocument.h"
#include "watermarkrecord.h"

#pragma pack(push, 1)
// Stored byte for byte in preset records (printer data and registry).
struct SettingsRecordHeader {
  CHAR tag[4];               // "ZVES"
  int32_t versionNum;        // "versionnum", 1
  WCHAR name[32];            // "name"
  WCHAR comment[256];        // "comment"
  WCHAR model[37];           // "model": the driver's name, 36 characters kept
  WCHAR version[16];         // "version", "1.2.6"
  WCHAR system[32];          // "system": the driver environment
  WCHAR language[8];         // "language": upper-case code, 7 characters kept
  BYTE flags[8];             // section flags (kSection...)
  uint16_t protect;          // kept for the preset store
  uint16_t iconShown;
  uint16_t iconNumber;
  uint32_t reserved;
  uint32_t textLength;       // preset records: bytes of the preset's document text
};
static_assert(sizeof(SettingsRecordHeader) == 792);
static_assert(offsetof(SettingsRecordHeader, versionNum) == 4);
static_assert(offsetof(SettingsRecordHeader, name) == 8);
static_assert(offsetof(SettingsRecordHeader, comment) == 72);
static_assert(offsetof(SettingsRecordHeader, model) == 584);
static_assert(offsetof(SettingsRecordHeader, version) == 658);
static_assert(offsetof(SettingsRecordHeader, system) == 690);
static_assert(offsetof(SettingsRecordHeader, language) == 754);
static_assert(offsetof(SettingsRecordHeader, flags) == 770);
static_assert(offsetof(SettingsRecordHeader, protect) == 778);
static_assert(offsetof(SettingsRecordHeader, iconShown) == 780);
static_assert(offsetof(SettingsRecordHeader, iconNumber) == 782);
static_assert(offsetof(SettingsRecordHeader, reserved) == 784);
static_assert(offsetof(SettingsRecordHeader, textLength) == 788);

// One overlay form of a settings record: a form file's path on software-overlay models, the
// registered printer form's file name, name and location otherwise.
struct SettingsFormEntry {
  union {
    WCHAR szPath[520];
    struct {
      CHAR szFname[41];
      CHAR szFormName[64];
      BYTE reserved[3];
      int32_t dwSrcType;
    } printer;
  };
};
static_assert(sizeof(SettingsFormEntry) == 1040);
static_assert(offsetof(SettingsFormEntry, printer.szFormName) == 41);
static_assert(offsetof(SettingsFormEntry, printer.dwSrcType) == 108);

// One paper of the printer's custom paper list ("CustomPaperData").
struct SettingsCustomPaper {
  WCHAR name[68];
  int32_t width, length;
  int32_t left, top, right, bottom;
  uint16_t paper;
  uint16_t unit;
};
static_assert(sizeof(SettingsCustomPaper) == 164);
static_assert(offsetof(SettingsCustomPaper, width) == 136 && offsetof(SettingsCustomPaper, paper) == 160);

constexpr size_t kSettingsCustomPaperSlots = 509;
struct SettingsCustomPaperList {
  int16_t count;
  int16_t deviceCount;  // kept as it is
  SettingsCustomPaper entries[kSettingsCustomPaperSlots];
};
static_assert(sizeof(SettingsCustomPaperList) == 83480);

// The printer-data value "VexlinkDrvUserPass": already enciphered bytes and their number.
struct SettingsDriverUserPass {
  BYTE bytes[74];
  int16_t count;
};
static_assert(sizeof(SettingsDriverUserPass) == 76);
static_assert(offsetof(SettingsDriverUserPass, count) == 74);
#pragma pack(pop)

// The section flags of the header.
enum : size_t {
  kSectionPaper = 0,
  kSectionCopies = 1,
  kSectionPaperTypes = 2,
  kSectionForms = 3,
  kSectionInterSheet = 4,
  kSectionWatermarks = 5,
  kSectionSharedWatermarks = 6,
  kSectionPrinterProfiles = 7,
};

constexpr size_t kInterSheetLists = 10;
// Bounds on counts read from documents: beyond them the section fails with ERROR_INVALID_DATA.
constexpr uint32_t kMaxInterSheetEntries = 1000;  // as the inter-sheet store clamps
constexpr uint32_t kMaxSettingsForms = 1000;
constexpr uint32_t kMaxSettingsWatermarks = 1000;
constexpr uint32_t kMaxSettingsWatermarkOrder = 2000;  // both lists
constexpr uint32_t kSettingsDeviceOptionSlots = 64;

// In memory only: holds native pointers, in the documented member order.
struct SettingsRecord {
  SettingsRecordHeader header;
  DocDMode* docDMode;  // owned by the caller
  PerPageEntryList* interSheet[kInterSheetLists];
  SettingsFormEntry* forms;
  uint32_t formCount;
  WatermarkRecord* sharedWatermarks;
  uint32_t sharedWatermarkCount;
  WatermarkRecord* userWatermarks;
  uint32_t userWatermarkCount;
  WatermarkOrderEntry* watermarkOrder;
  uint32_t watermarkOrderCount;
  void* profiles[3];  // printer-resident colour profiles: never carried by documents
  uint32_t profileCounts[3];
  DevOption devOption;
  SettingsCustomPaperList customPapers;
  uint32_t excelJobCtrl;
  // The printer's "VexlinkDrvUserPass" as the "AcquistionSetting" section wrote or read it.
  // Writing takes it from here when the caller filled it (driverUserPassSet), else from the
  // printer; reading leaves it here for the importer to store once the file is accepted.
  SettingsDriverUserPass driverUserPass;
  bool driverUserPassSet;
  bool driverUserPassRead;
};

// What the serialisers need of the model besides the document and the record.
struct SettingsModel {
  OEMDevModel oemDev;
  HANDLE printer = nullptr;  // for "VexlinkDrvUserPass" when writing
};

// Default name and comment for a header read without them.
struct SettingsHeaderDefaults {
  LPCWSTR name;
  LPCWSTR comment;
};

BOOL SerializeSettingsHeader(BOOL write, SettingsDocument* doc, const SettingsHeaderDefaults* defaults,
                             SettingsRecordHeader* header, BOOL* tookDefault);
// Sections in the full order, each run whatever the ones before it did; FALSE with the last
// failing section's error when any failed. report (optional) receives each section's outcome.
typedef void (*SettingsSectionReport)(void* context, const char* section, BOOL ok, DWORD error);
BOOL SerializeSettingsRecord(BOOL write, SettingsDocument* doc, const SettingsModel& model, SettingsRecord* record,
                             SettingsSectionReport report = nullptr, void* reportContext = nullptr);
BOOL SerializePresetRecord(BOOL write, SettingsDocument* doc, const SettingsModel& model, SettingsRecord* record,
                           SettingsSectionReport report = nullptr, void* reportContext = nullptr);
BOOL WritePresetRecord(SettingsDocument* doc, const SettingsModel& model, SettingsRecord* record);
BOOL ReadPresetHeader(SettingsDocument* doc, const SettingsHeaderDefaults* defaults, SettingsRecordHeader* header,
                      BOOL* tookDefault);
BOOL WritePresetHeader(SettingsDocument* doc, SettingsRecordHeader* header);
BOOL ReadPresetOemDev(SettingsDocument* doc, DocDMode* block, const BYTE* flags, const FixSettingList* fixSettings,
                      const OEMDevModel& model);
BOOL WritePresetOemDev(SettingsDocument* doc, DocDMode* block, const OEMDevModel& model);
void FreeSettingsRecordLists(SettingsRecord* record);
void FreeSettingsRecord(SettingsRecord* record);

// The single sections, for the callers that need one (and the tests).
BOOL SerializeInterSheetSections(BOOL write, SettingsDocument* doc, SettingsRecord* record, const BYTE* flags);
BOOL SerializeOverlaySection(BOOL write, SettingsDocument* doc, SettingsRecord* record, const BYTE* flags,
                             LONG overlayDlgType);
BOOL SerializeWatermarkSection(BOOL write, SettingsDocument* doc, SettingsRecord* record, const BYTE* flags,
                               BOOL shared);
BOOL SerializeWatermarkOrderSection(BOOL write, SettingsDocument* doc, SettingsRecord* record, const BYTE* flags);
BOOL SerializeExcelJobCtrlSection(BOOL write, SettingsDocument* doc, SettingsRecord* record);
BOOL SerializeDeviceOptionSection(BOOL write, SettingsDocument* doc, SettingsRecord* record);
BOOL SerializeSourceTraySection(BOOL write, SettingsDocument* doc, SettingsRecord* record);
BOOL SerializeAcquisitionSection(BOOL write, SettingsDocument* doc, SettingsRecord* record, HANDLE printer);
BOOL SerializeInitialSettingSection(BOOL write, SettingsDocument* doc, SettingsRecord* record);
BOOL SerializeLumidexSection(BOOL write, SettingsDocument* doc, SettingsRecord* record);
BOOL SerializeCustomPaperSection(BOOL write, SettingsDocument* doc, SettingsRecord* record);

// Hexadecimal text of the driver-user bytes and back; the decoder refuses odd lengths, other
// characters and more than 73 bytes, leaving the value as it was.
BOOL EncodeDriverUserPass(const SettingsDriverUserPass& value, std::u16string* text);
BOOL DecodeDriverUserPass(const std::u16string& text, SettingsDriverUserPass* value);
