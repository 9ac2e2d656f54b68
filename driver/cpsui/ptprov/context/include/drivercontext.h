// CDriverContext: the working memory of the ticket side. Built over a device model, it loads the
// keyword tables into maps and answers, for every private keyword, where its value lives, its
// size, type, UI feature, parameter definition and options. Pointed at a DEVMODE with its
// private block and at a printer, it reads and writes keyword values, converts values to ticket
// option names and back, lists capability options and media-size properties, and writes the
// keywords that the pipeline filters read.
//
// One thread at a time: the owner runs it under the provider's mutex or inside one call of the
// driver core. The context borrows the model, the DEVMODE, the private block and the printer
// handle; the owner deletes the context before the model.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "contexttypes.h"
#include "devicemodel.h"
#include "devmode.h"
#include "privatedevmode.h"
#include "windows.h"

struct DriverDataFile;

// Modes of WriteFilterKeywords and WriteDefaultPaperSize.
enum ContextDocumentMode : LONG {
  CONTEXT_MODE_CAPABILITIES = 0,
  CONTEXT_MODE_TICKET = 1,
};

// Whole, half and quarter forms of a user paper size.
enum UserPaperSizeMode : LONG {
  USER_PAPER_WHOLE = 0,
  USER_PAPER_HALF = 1,
  USER_PAPER_QUARTER = 2,
};

constexpr size_t kPrinterKeyChars = 260;
constexpr size_t kHostProcessNameChars = 64;

class CDriverContext {
 public:
  // `model` may be null (then no keyword has model options and the model-bound checks answer
  // as for an absent setting). It is not owned.
  explicit CDriverContext(CDeviceModel* model);
  virtual ~CDriverContext();
  CDriverContext(const CDriverContext&) = delete;
  CDriverContext& operator=(const CDriverContext&) = delete;

  // ---- Binding -------------------------------------------------------------------------------
  // Each non-null argument replaces the stored pointer. `privateBlock` points at the 11,312-byte
  // private block inside (or beside) the DEVMODE.
  HRESULT SetDevMode(DEVMODEW* devMode, DocDMode* privateBlock);
  // Stores the printer and builds the printer key "<driver>\<printer without leading '\'>".
  HRESULT BindPrinter(HANDLE printer);
  HRESULT Clear();

  HANDLE Printer() const { return printer_; }
  const WCHAR* PrinterKey() const { return printerKey_; }
  const char* VendorName() const { return vendorName_; }
  DEVMODEW* DevMode() const { return devMode_; }
  DocDMode* PrivateBlock() const { return privateBlock_; }
  CDeviceModel* DeviceModel() const { return deviceModel_; }
  LONG FigureType() const { return figureType_; }
  const WCHAR* HostProcessName() const { return hostProcessName_; }

  // ---- Keyword tables ------------------------------------------------------------------------
  HRESULT InitKeywordTables();
  HRESULT RegisterKeywordGroup(const KeywordLocationRow* locations, size_t locationBound,
                               const KeywordOptionRow* options, size_t optionBound, const KeywordTypeRow* types,
                               size_t typeBound, const ParameterDefRow* parameterDefs, size_t parameterDefBound);
  HRESULT BuildDisabledKeywordList();
  HRESULT CopyTabPaperTicketNames();

  HRESULT GetKeywordKind(const char* keyword, LONG* kind) const;
  HRESULT GetKeywordType(const char* keyword, LONG* type) const;
  HRESULT GetKeywordOffset(const char* keyword, LONG* offset) const;
  HRESULT GetKeywordSize(const char* keyword, LONG* size) const;
  // The UI feature name (pointing into the context's maps), or null with a failure.
  HRESULT GetUIFeatureName(const char* keyword, const char** name) const;
  HRESULT GetParameterDef(const char* keyword, ParameterDefinition* definition, LONG* found) const;
  HRESULT GetKeywordOptionList(const char* keyword, std::vector<KeywordOptionRecord>* records, LONG* count) const;
  HRESULT GetPerPageEditLines(LONG* lines) const;
  // out := length (1/100 mm) in dots at `resolution` (truncated) when either margin is 0 or less.
  HRESULT FullSizeDots(LONG* out, LONG firstMargin, LONG secondMargin, LONG length, LONG resolution) const;
  HRESULT CloseDeviceDataFile(DriverDataFile* file) const;

  const KeywordTypeMap& TypeMap() const { return tables_.Types(); }
  const KeywordLocationMap& LocationMap() const { return tables_.Locations(); }
  const OptionPropertyMap& OptionProperties() const { return tables_.OptionProperties(); }
  const std::vector<std::string>& DisabledKeywords() const { return disabledKeywords_; }
  const std::vector<SeparatorPageDefault>& SeparatorPageDefaults() const { return separatorPageDefaults_; }

  // ---- Values and option names ---------------------------------------------------------------
  // Copies the keyword's raw value into `buffer` (*size bytes); a missing or small buffer only
  // gets the size. *size is the keyword's size afterwards. A field holding a secret's
  // ciphertext reads as an empty field: its bytes never go into a ticket.
  HRESULT GetKeywordValue(const char* keyword, void* buffer, LONG* size);
  // Writes the option name for `value` (NUL-terminated, at most *length bytes with the NUL) and
  // its length; `printSchemaName`, when given, receives the option's Print Schema name.
  HRESULT ValueToOptionName(const char* keyword, LONG value, char* buffer, LONG* length,
                            std::string* printSchemaName);
  HRESULT OptionNameToValue(const char* keyword, const char* option, LONG* value);
  // Stores a ticket option of a Feature keyword into the private block; `valueHolder` receives
  // the value stored.
  HRESULT SetKeywordFromOption(LONG* valueHolder, const char* keyword, const char* option);
  // Writes `size` bytes of `value` (the keyword's storage form, changed in place where the
  // companion rules say so) into the private block or the DEVMODE. A ciphertext field is left
  // as stored.
  HRESULT SetKeywordValue(const char* keyword, void* value, LONG size, LONG devModeFlag);
  // The entry points for values taken from a ticket: a number is refused (E_INVALIDARG, nothing
  // written) when it does not fit the keyword's field or lies outside the keyword's parameter
  // range; a text is cut to the field and always terminated (wide fields keep UTF-16, narrow
  // fields get the ANSI code page). A field that holds a secret's ciphertext takes no text
  // (E_ACCESSDENIED).
  HRESULT SetKeywordNumber(const char* keyword, LONG value, LONG devModeFlag);
  HRESULT SetKeywordText(const char* keyword, const WCHAR* text);
  // The capability options of the families that build them in code; `records` gets one record
  // per named entry appended, which refers to the entry's texts: `entries` outlives the records
  // and is not changed while they are used.
  HRESULT ListKeywordOptions(const char* keyword, OptionRecordList* entries,
                             std::vector<KeywordOptionRecord>* records, LONG* count);
  static HRESULT ToOptionRecords(const OptionRecordList& entries, std::vector<KeywordOptionRecord>* records);
  HRESULT IsKeywordAvailable(const char* keyword, LONG* applies);
  static HRESULT SortUniqueOptions(std::vector<KeywordOptionRecord>* records);

  // ---- Paper checks --------------------------------------------------------------------------
  LONG IsLargeCustomPaper(LONG paperValue);
  LONG IsLongLengthPaper(LONG paperValue);
  LONG IsOversizePaper(LONG paperValue);
  LONG ExceedsUserPaperMaximum(const OptionEntryList* properties) const;
  // Holds "PrintableWidthDot" (dots at `resolution`) to the device's printable width.
  HRESULT ClampPrintableWidth(OptionEntryList* properties, LONG resolution) const;
  HRESULT GetDefaultPaperValue(LONG* value) const;

  // ---- Filter keywords -----------------------------------------------------------------------
  // Mode 0: `document` is a CPCDocument; mode 1: a CPTDocument and both blocks are required.
  HRESULT WriteFilterKeywords(LONG mode, CPrintSchemaDocument* document, const DEVMODEW* devMode,
                              const DocDMode* privateBlock);
  // The job's resolution class, 600, 1200 or -1 (another resolution): the horizontal resolution
  // of the model's resolution that the block's number selects, else the class the keyword's
  // table option of that number names; null means the context's own private block.
  int GetResolution(const DocDMode* privateBlock);

  // ---- Media-size properties -----------------------------------------------------------------
  HRESULT GetPaperSizeProperties(const char* keyword, const char* option, OptionEntryList* properties,
                                 MarginQuad* margins);
  // The model's geometry of a paper option at 600 or 1200 dpi; S_FALSE when the model has none.
  HRESULT PaperGeometryAt(const char* keyword, const char* option, int resolution, OptionEntryList* properties,
                          MarginQuad* margins);
  HRESULT GetOptionProperties(const char* keyword, const char* option, LONG value, OptionEntryList* properties,
                              LONG* count, TicketOptionPropertyMap* optionMap);
  HRESULT GetDerivedOptionProperties(const char* keyword, const char* option, OptionEntryList* properties,
                                     LONG* count);
  HRESULT ListOptionProperties(const char* keyword, TicketOptionPropertyMap* optionMap, const char* option,
                               OptionEntryList* properties, TicketOptionPropertyMap* separatePageMap);
  HRESULT GetFullBleedPaperOption(const char* keyword, LONG paperId, char* buffer, LONG* length,
                                  std::string* printSchemaName, LONG* found);
  HRESULT ApplyBorderlessMargins(const char* keyword, const char* option, OptionEntryList* properties,
                                 LONG* applied);
  // The default A4 media size of the separator-page applied paper (mode 0 capabilities, 1
  // ticket); `node` receives the element.
  HRESULT WriteDefaultPaperSize(const char* keyword, LONG mode, CPrintSchemaDocument* document,
                                IXMLDOMElement* parent, IXMLDOMNode* node);

  // ---- Trays ---------------------------------------------------------------------------------
  HRESULT GetTrayEntryOption(const char* keyword, const char* featureSetting, LONG value, char* buffer,
                             LONG* length, std::string* printSchemaName, LONG* found);

  // ---- Caches --------------------------------------------------------------------------------
  // Fills the user paper list when it is empty (with the model's page-description language,
  // "PS" when it has none).
  HRESULT EnsureUserPaperList();
  const UserPaperList& UserPapers() const { return userPaperList_; }
  // A user paper's size by id from the user paper source of the bound printer (with the model's
  // page-description language, "PS" when it has none): width and length in 1/100 mm and their
  // dots at `resolution`, whole (USER_PAPER_WHOLE), half or quarter.
  HRESULT GetUserPaperSizeOf(LONG paperId, LONG mode, LONG resolution, LONG out[4]);
  // Fills the font list when it is empty.
  HRESULT EnsureFontList();
  const OptionRecordList& FontList() const { return fontList_; }
  // The four node caches of the per-page list conversion.
  std::vector<ComRef<IXMLDOMNode>>& PerPageNodes(int index) { return perPageNodes_[index & 3]; }

 private:
  // Private-block access by byte offset, bounded by the block's size.
  bool ReadBlock(size_t offset, void* out, size_t bytes) const;
  bool WriteBlock(size_t offset, const void* in, size_t bytes);
  LONG BlockI16(size_t offset) const;
  LONG BlockU8(size_t offset) const;
  LONG BlockI32(size_t offset) const;
  // The keyword's stored value as a 32-bit number (sign-extended for signed types).
  HRESULT ReadNumber(const char* keyword, LONG* value);
  bool SettingIs(const char* key, const char* value) const;
  // Table lookups of the fallback.
  HRESULT TableValueToName(const char* keyword, LONG value, char* buffer, LONG* length,
                           std::string* printSchemaName) const;
  HRESULT TableNameToValue(const char* keyword, const char* option, LONG* value) const;
  const KeywordEntry* Entry(const char* keyword) const;
  // A keyword's type entry and, for a stored keyword, where it is stored: one lookup serves the
  // kind, type, size and offset of a value read or write.
  struct KeywordPlace {
    const KeywordEntry* entry = nullptr;        // null: no such keyword
    const KeywordLocation* location = nullptr;  // null: no place known
  };
  KeywordPlace PlaceOf(const char* keyword) const;
  static HRESULT OffsetAt(const KeywordPlace& place, LONG* offset);
  static HRESULT SizeAt(const char* keyword, const KeywordPlace& place, LONG* size);
  HRESULT GetDerivedValue(const char* keyword, void* buffer, LONG* size);
  LONG DerivedSizeOf(const char* keyword) const;
  void AdjustReadValue(const char* keyword, void* buffer, LONG size);
  HRESULT StorePaperProfile(const char* keyword, LONG id, size_t recordOffset);
  HRESULT UserPaperProperties(const char* keyword, LONG paperId, OptionEntryList* properties);
  HRESULT SizedUserPaperProperties(const char* keyword, LONG width100, LONG height100, OptionEntryList* properties,
                                   LONG resolution);
  HRESULT SeparatorPageProperties(OptionEntryList* properties, LONG* count, TicketOptionPropertyMap* optionMap);
  HRESULT ListFamilyOptions(const char* keyword, OptionRecordList* entries, const std::vector<KeywordOptionRecord>* records);
  HRESULT ReadPerPageDerived(const char* keyword, void* buffer, LONG* size);
  HRESULT ReadOverlayDerived(const char* keyword, void* buffer, LONG* size);

  std::vector<SeparatorPageDefault> separatorPageDefaults_;
  OptionRecordList fontList_;
  bool fontListRead_ = false;  // enumerated once per binding, even when no font qualifies
  HANDLE printer_ = nullptr;
  WCHAR printerKey_[kPrinterKeyChars] = {};
  UserPaperList userPaperList_;
  std::vector<ComRef<IXMLDOMNode>> perPageNodes_[4];
  const char* vendorName_ = nullptr;
  DEVMODEW* devMode_ = nullptr;
  DocDMode* privateBlock_ = nullptr;
  KeywordLocationMap devModeLocationMap_;
  KeywordTableMaps tables_;
  ParameterDefMap parameterDefMap_;
  // The revision of tables_ that parameterDefMap_ and separatorPageDefaults_ were copied from;
  // a later InitKeywordTables copies them again only when the tables changed.
  bool copiesCurrent_ = false;
  unsigned copiedRevision_ = 0;
  CDeviceModel* deviceModel_ = nullptr;
  LONG figureType_ = 2;
  LONG perPageEditLines_ = 0;
  std::vector<std::string> disabledKeywords_;
  // The same keywords as a sorted set: every availability check asks it.
  std::set<std::string, std::less<>> disabledIndex_;
  WCHAR hostProcessName_[kHostProcessNameChars] = {};
  bool cleared_ = false;
};

// Tenths of a millimetre of a length in thousandths of an inch, rounded, halves away from zero.
LONG InchThousandthsToTenthMM(LONG value);
// Opens QXVDDPRC.QDT in the "3" folder of the printer-driver directory; *file is null when it
// cannot be opened. Always S_OK.
HRESULT OpenDeviceDataFile(DriverDataFile** file);
