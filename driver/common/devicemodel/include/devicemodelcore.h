// The model of the printer both the ticket side and the job ticket generator read from the device
// data file QXVDDPRC.QDT: feature settings, option lists of the features with the ticket names
// the file gives them, paper geometry at 600 and 1200 dpi, user paper limits, parameter ranges,
// tray lists and the per-page and cover size lists. It knows no keyword or ticket types; the
// ticket side's model (CDeviceModel) builds its keyword maps on top of it.
//
// A plain in-memory object without a lock; each owner makes its own. The data file is either the
// model's own (opened by path) or one its owner keeps open for the whole process and lends it
// (the plug-in's, from which the feature record was read), so the file is opened and indexed
// once per process. Every text pointer handed out points into the model and stays valid until
// the model is destroyed. Texts are narrow;
// display texts that the data file gives only as UTF-16 are kept as UTF-8.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "driverdatafile.h"
#include "featuresettings.h"
#include "sectionaccess.h"
#include "windows.h"

struct ModelOption {
  std::string key;
  std::string ticketName;
  std::string ticketName2;  // the full-bleed name; equal to ticketName when only one is given
  std::string displayName;
  LONG value = 0;
  LONG valueSet = 0;
};
using ModelOptionList = std::vector<ModelOption>;

struct PaperGeometry {
  std::string name;
  LONG width = 0;   // 1/100 mm
  LONG length = 0;  // 1/100 mm
  LONG widthDot = 0;
  LONG heightDot = 0;
  LONG marginLeft = 0;
  LONG marginTop = 0;
  LONG marginRight = 0;
  LONG marginBottom = 0;
  LONG printableWidthDot = 0;
  LONG printableHeightDot = 0;
  LONG valid = 0;
};
using PaperGeometryList = std::vector<PaperGeometry>;

// Indexes of the four geometry lists of one resolution.
enum PaperGeometryIndex { GEOMETRY_PAPER, GEOMETRY_OUTPUT, GEOMETRY_HALF, GEOMETRY_QUARTER, GEOMETRY_LISTS };

struct ValueKey {
  LONG value = 0;
  std::string key;
};

struct LimitPair {
  LONG minimum = 0;
  LONG maximum = 0;
};

struct ParameterRange {
  LONG defaultValue = 0;
  LONG minimum = 0;
  LONG maximum = 0;
};

class CDeviceModelCore {
 public:
  // Opens QXVDDPRC.QDT in the "3" folder of the printer-driver directory and loads the model.
  CDeviceModelCore();
  // The same over the data file at `path` (the query exports and tests name the file).
  explicit CDeviceModelCore(LPCWSTR path);
  // The same over a data file lent by the caller, which keeps it open and unchanged for the
  // model's lifetime; the model never closes it.
  explicit CDeviceModelCore(DriverDataFile* lent);
  virtual ~CDeviceModelCore();
  CDeviceModelCore(const CDeviceModelCore&) = delete;
  CDeviceModelCore& operator=(const CDeviceModelCore&) = delete;

  // The path the default constructor opens; false when it cannot be formed.
  static bool DefaultDataFilePath(WCHAR* path, DWORD capacity);

  // Lets go of the data file: closes it when it is the model's own, forgets it when it was lent.
  HRESULT CloseDataFile();
  bool HasDataFile() const { return dataFile_ != nullptr; }

  // Feature settings (the lookups of CDeviceFeatureSettings).
  HRESULT GetFeatureSetting(LPCSTR key, LPCSTR* value) const;
  HRESULT IsFeatureEnabled(LPCSTR key, LONG* enabled) const;
  int FeatureSettingEquals(LPCSTR key, LPCSTR value) const;
  HRESULT GetPerPageListEditLines(LONG* lines) const;
  const std::vector<std::pair<std::string, std::string>>& FeatureSettings() const { return settings_.Entries(); }

  // Single values.
  HRESULT GetFigureType(LONG* type) const;
  HRESULT GetTrayCount(LONG* count) const;
  HRESULT GetPdlType(LPCSTR* type) const;
  HRESULT GetPrintableWidth(LONG* width) const;
  HRESULT GetVendorName(LPCSTR* name) const;
  HRESULT GetUserLargePaperLimits(LimitPair* width, LimitPair* length) const;
  HRESULT GetUserLongPaperLimits(LimitPair* width, LimitPair* length) const;
  HRESULT GetResolutionTables(const PaperGeometryList** paper, const PaperGeometryList** output,
                              const PaperGeometryList** half, const PaperGeometryList** quarter,
                              LONG resolution) const;
  HRESULT GetHalfPaperValue(LONG paper, LONG* half) const;
  HRESULT GetQuarterPaperValue(LONG paper, LONG* quarter) const;
  HRESULT GetPerPageOutPaperList(const std::vector<ValueKey>** list) const;
  HRESULT GetCoverSizeList(const std::vector<ValueKey>** list) const;
  LONG Has1200Dpi() const { return has1200Dpi_; }
  // The horizontal resolution of the model's resolution at `index` (its position in the
  // "Resolution" section, which the private block's resolution number counts); S_FALSE when the
  // model has none there.
  HRESULT GetResolutionDpi(LONG index, LONG* horizontal) const;

  // Option lists.
  HRESULT GetOptionList(LPCSTR name, ModelOptionList* out);
  // The same list without a copy: `*list` points at the model's kept list when the model keeps
  // it (valid until the model changes that list or goes), otherwise at `scratch`, which then
  // holds it. The keyword tables read every feature's list once this way.
  HRESULT ViewOptionList(LPCSTR name, ModelOptionList* scratch, const ModelOptionList** list);
  HRESULT ReadKeyTextSection(DWORD firstNode, DWORD count, DWORD nodeSize, ModelOptionList* out, LPCSTR pageName);
  HRESULT FindOptionTicketName(LPCSTR feature, LPCSTR key, LPCSTR* ticketName) const;
  HRESULT GetOptionTicketNameByValue(LONG value, LPCSTR feature, BOOL second, LPCSTR* ticketName) const;
  HRESULT HasSecondTicketName(LONG value, LPCSTR feature, LONG* has) const;
  HRESULT GetCopyProtectAlias(LPCSTR feature, LPCSTR* alias) const;
  HRESULT ApplyCopySecurityNames(LPCSTR feature, int group, ModelOptionList* list) const;
  static HRESULT GetMediaWeightCode(LPCSTR unit, LONG* code);
  // Found by any text form of the name without making a string of it.
  using OptionListMap = std::map<std::string, ModelOptionList, std::less<>>;
  const OptionListMap& OptionLists() const { return optionLists_; }
  // The key and display texts of the pages read for features without a section of their own,
  // by page name, as read (before any adjustment of the first reader's list).
  using DisplayNameTableMap = std::map<std::string, ModelOptionList, std::less<>>;
  const DisplayNameTableMap& DisplayNameTables() const { return displayNameTables_; }

  // The paper and output-size record readers: the array of record positions, the record count
  // and size, the list.
  HRESULT ReadPaperSizeOptions(DWORD positions, DWORD count, DWORD size, ModelOptionList* out);
  HRESULT ReadOutPaperSizeSection(DWORD positions, DWORD count, DWORD size, ModelOptionList* out);

  // Half and quarter output sizes.
  HRESULT GetHalfOutPaperSizes(ModelOptionList* out);
  HRESULT GetQuarterOutPaperSizes(ModelOptionList* out);

  // Parameter ranges.
  HRESULT GetParameterRange(LPCSTR section, LONG type, ParameterRange* range, LONG* found, LPCSTR keyword) const;

  // Tray lists, per-page and cover size lists.
  HRESULT LoadTrayOptionLists();
  HRESULT LoadPerPageOutPaperSizes();
  HRESULT LoadCoverSizes();

 protected:
  DriverDataFile* DataFile() const { return dataFile_; }
  // The geometry list `index` (a PaperGeometryIndex) at 600 dpi, empty or not.
  const PaperGeometryList& GeometryList600(int index) const { return paperGeometry600_[index]; }
  // Reads a narrow text at `position` (empty when 0 or unreadable).
  std::string ReadText(DWORD position) const;

 private:
  void Load(LPCWSTR path);
  void LoadFromFile();
  void LoadFeatureSettings();
  void LoadFigureType();
  void Load1200DpiFlag();
  void LoadDeviceInformation();
  void LoadVendorName();
  void LoadLimitPair(LPCSTR widthSection, LPCSTR lengthSection, LimitPair* width, LimitPair* length);
  // The display text of a record or node: the narrow text at +4, else the UTF-16 text at +8.
  std::string ReadDisplayText(DWORD narrowPosition, DWORD widePosition) const;
  // The record kinds of the option sections the feature library's entry readers read, and the
  // reader of such a section.
  enum RecordKind { kCollate, kFeature, kSimple, kMediaTray, kResolution, kShort, kWatermark };
  HRESULT ReadOptionRecords(const feature::SectionInfo& section, RecordKind kind, ModelOptionList* out);
  HRESULT ReadHalfOrQuarter(bool quarter, ModelOptionList* out);
  HRESULT ReadOptionSection(int kind, const DriverDataSectionHeader& header,
                            const DriverDataSectionDescriptor& descriptor, ModelOptionList* out);
  // `section` views a terminated text.
  void AdjustOptionList(std::string_view section, ModelOptionList* out, HRESULT* result);
  HRESULT LoadValueKeyList(LPCSTR section, std::vector<ValueKey>* list, bool coverSizes);

  DriverDataFile* dataFile_ = nullptr;
  bool ownsDataFile_ = true;
  CDeviceFeatureSettings settings_;
  LONG figureType_ = 2;
  PaperGeometryList paperGeometry600_[GEOMETRY_LISTS];
  DisplayNameTableMap displayNameTables_;
  OptionListMap optionLists_;
  // The key-and-text lists read straight from their own sections, with the result of the read,
  // so that the many keywords sharing one list (the trays' media lists) read it once.
  std::map<std::string, std::pair<HRESULT, ModelOptionList>, std::less<>> keyTextLists_;
  LONG trayCount_ = 0;
  std::string pdlType_;
  std::string printableWidth_;
  std::vector<std::pair<LONG, LONG>> halfPaperCodes_;
  std::vector<std::pair<LONG, LONG>> quarterPaperCodes_;
  std::string vendorName_;
  LONG has1200Dpi_ = 0;
  std::vector<LONG> resolutionDpi_;  // per "Resolution" record, 0 for one that cannot be read
  LimitPair userLargePaperLength_, userLargePaperWidth_;
  LimitPair userLongPaperLength_, userLongPaperWidth_;
  PaperGeometryList paperGeometry1200_[GEOMETRY_LISTS];
  std::vector<ValueKey> perPageOutPaperSizes_;
  std::vector<ValueKey> coverSizes_;
};

// 1/100 mm to dots at `dpi`, rounded half up; 0 when either is below 1.
LONG ModelMm100ToDots(LONG x, LONG dpi);
// Removes the accelerator mark of a display text: "(&X)" as a whole, else the first "&".
std::string StripAccelerator(const std::string& text);
