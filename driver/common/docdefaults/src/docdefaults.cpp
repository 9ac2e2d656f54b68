/*
 * Copies a printer model's default settings out of the data file into a document image held in
 * memory, plus a default per-page entry and one field of the feature record. LoadDocDModeDefaults
 * gathers the context and ApplyDocDModeDefaults runs a Loader over it. The steps read a section's
 * default as a number, a key or a range, turn keys into values through the record's lists, the
 * built-in lists or small fixed tables, and write fields by name through Image. Run fixes the
 * order of the steps, because several of them read back fields that earlier ones wrote.
 */
#include "docdefaults.h"

#include <cstring>
#include <string>

#include "builtin_option_lists.h"
#include "sectionreaders.h"

namespace {

// ---- Reading the data file ------------------------------------------------------------------

bool OpenSection(DriverDataFile* file, LPCSTR name, DriverDataSectionDescriptor* desc) {
  DWORD at = FindDriverDataSection(file, name);
  if (!at) return false;
  DriverDataSectionHeader header;
  if (!ReadSectionHeader(file, at, &header)) return false;
  return ReadSectionDescriptor(file, at + sizeof(DriverDataSectionHeader), desc) != FALSE;
}

// The section's default option: its 16-bit value and its key.
bool DefaultOption(DriverDataFile* file, LPCSTR section, LONG* value, std::string* key = nullptr) {
  DriverDataSectionDescriptor desc;
  if (!OpenSection(file, section, &desc) || !desc.defaultEntry) return false;
  DriverDataOptionRecord rec;
  if (!ReadOptionRecord(file, desc.defaultEntry, &rec)) return false;
  // The cast to SHORT keeps the sign: a stored 0xFFFF becomes -1, not 65535.
  if (value) *value = (SHORT)rec.value;
  if (key) {
    CHAR text[DRIVERDATA_MAX_STRING] = {};
    // A key that is missing or unreadable becomes an empty string and the call still succeeds,
    // because the value has been read already.
    if (!rec.key || !ReadDriverDataString(file, rec.key, text, sizeof(text))) text[0] = 0;
    *key = text;
  }
  return true;
}

bool DefaultKey(DriverDataFile* file, LPCSTR section, std::string* key) {
  CHAR text[128] = {};
  // An empty default key counts as no default, so no lookup is started with an empty string.
  if (!ReadSectionDefaultKey(file, section, text, sizeof(text)) || !text[0]) return false;
  *key = text;
  return true;
}

bool RangeDefault(DriverDataFile* file, LPCSTR section, LONG* value) {
  RangeLimits limits;
  if (!ReadRangeSection(section, &limits, file)) return false;
  *value = limits.defaultValue;
  return true;
}

// ---- Looking keys up ------------------------------------------------------------------------

// Key lookup in a list of the feature record (whole key, without regard to case).
bool LookupRows(const void* list, DWORD rowSize, const std::string& key, LONG* value) {
  // FindOptionRowByKey is told the row size, so rowSize must be the size of the list's real row
  // type. A null list counts as no match, and the value is left alone on failure.
  const OptionEntry* row = list ? FindOptionRowByKey(list, rowSize, key.c_str()) : nullptr;
  if (row) *value = row->value;
  return row != nullptr;
}

bool LookupBuiltin(LPCSTR feature, const std::string& key, LONG* value) {
  OptionEntry* list = FindBuiltinOptionList(feature);
  if (!list) return false;
  for (int i = 0, n = CountBuiltinOptionRows(list); i < n; ++i) {
    OptionEntry* row = BuiltinOptionRow(list, i);
    if (_stricmp(row->key, key.c_str()) == 0) {
      *value = row->value;
      return true;
    }
  }
  return false;
}

struct FixedKey {
  const char* key;
  LONG value;
};
template <size_t N>
bool LookupFixed(const FixedKey (&rows)[N], const std::string& key, bool exact, LONG* value) {
  for (const FixedKey& r : rows) {
    if (exact ? key == r.key : _stricmp(key.c_str(), r.key) == 0) {
      *value = r.value;
      return true;
    }
  }
  return false;
}

const FixedKey kWeightUnitDoc[] = {
    {"WeightUnit_g_m2", 0},         {"WeightUnit_kg_46x1000", 1},   {"WeightUnit_kg_Ax1000", 2},
    {"WeightUnit_kg_Bx1000", 3},    {"WeightUnit_kg_kikux1000", 4}, {"WeightUnit_Lb_Bondx500", 5},
    {"WeightUnit_Lb_Bookx500", 6},  {"WeightUnit_Lb_Brstlx500", 7}, {"WeightUnit_Lb_Cvrxl500", 8},
    {"WeightUnit_Lb_Indexx500", 9}, {"WeightUnit_Lb_Tagx500", 10},
};
// The portrait and landscape tables share the range 0 to 7 without overlap, and the MFP table
// holds 14 to 17. Loader::Binding relies on these ranges: its range check and its fallbacks 0, 2
// and 14 must change along with the tables.
const FixedKey kBindingPortrait[] = {{"LongEdgeLeft", 0}, {"LongEdgeRight", 1}, {"ShortEdgeTop", 6}, {"ShortEdgeBottom", 7}};
const FixedKey kBindingLandscape[] = {{"LongEdgeTop", 2}, {"LongEdgeBottom", 3}, {"ShortEdgeLeft", 4}, {"ShortEdgeRight", 5}};
const FixedKey kBindingMfp[] = {{"AutoBinding", 14}, {"LeftBinding", 15}, {"RightBinding", 16}, {"TopBinding", 17}};
const FixedKey kPrintPosition[] = {{"PrnPos_TopEdge", 0}, {"PrnPos_Center", 1}, {"PrnPos_BackEdge", 2}};

// ---- Writing the image ----------------------------------------------------------------------

// Every document field the defaults write, by settings key (or member path for the fields no
// key carries). A test checks each resolves in the block's field table. Rows of characters
// rather than pointers: the table needs no relocation when the library is loaded.
const DocDefaultFieldKey kFieldKeys[] = {
    "nPaperSize", "sizPaper.cx", "sizPaper.cy", "rcMargin.left", "rcMargin.top", "rcMargin.right",
    "rcMargin.bottom", "nOutPaperSize", "sizOutPaper.cx", "sizOutPaper.cy", "nMediaType", "PTInfoAuto.nPaperType2",
    "byWeightUnitDoc", "PTInfoAuto.nPaperWeight", "PTInfoAuto.nPaperColor", "PTInfoAuto.nPaperPrePunched",
    "nDefaultSource", "nCopies", "bCollate", "nScale", "bScaleAuto", "sizInUserDefPaperMM.cx",
    "sizInUserDefPaperMM.cy", "sizOutUserDefPaperMM.cx", "sizOutUserDefPaperMM.cy", "sizInUserDefPaperIN.cx",
    "sizInUserDefPaperIN.cy", "sizOutUserDefPaperIN.cx", "sizOutUserDefPaperIN.cy", "bPaperOption1",
    "bPaperOption2", "nStapleMode", "nPunchNum", "nFoldingMode", "nLayoutMode", "nOutBin", "nOutputMode",
    "nBindingUp", "nBindingDown", "nBindingUp_Inch", "nBindingDown_Inch", "nDuplex", "nPageLoopNum", "nOHPMode",
    "nFrontCoverTray", "nBackCoverTray", "CoverMFP.nPIFCoverTray", "CoverMFP.nPIBCoverTray", "nOHPTray",
    "CoverMFP.nPIFCoverNum", "CoverMFP.nPIBCoverNum", "dwOvlSrcType", "wWmkListPos", "WmkInfo.szWmkTitle",
    "WmkInfo.szWmkStr", "WmkInfo.szFontName", "WmkInfo.nStyle", "WmkInfo.wSize", "WmkInfo.crColor",
    "WmkInfo.nAngle", "WmkInfo.ptWmkPos.x", "WmkInfo.ptWmkPos.y", "WmkInfo.wFrame", "nNumberingStartNum",
    "nCPE_CP_Density", "nCPE_SS_Density", "DateTimePageNo.nPN_PrintCover", "nColorMode", "nColorMatch",
    "ColorChar.nColorChg", "ColorChar.nScreen", "ColorChar.nMkBlack", "ColorImage.nColorChg", "ColorImage.nScreen",
    "ColorImage.nMkBlack", "ColorGraphics.nColorChg", "ColorGraphics.nScreen", "ColorGraphics.nMkBlack",
    "nColorGraphics", "byResolution", "nResoH", "nResoV", "nResoHV", "nBitsPixel", "nCommonRGBColor",
    "nCharRGBColor", "nImageRGBColor", "nGraphicsRGBColor", "nCharDestColor", "nImageDestColor", "nGraphDestColor",
    "dwProfSrcType", "SimProfile.dwSrcType", "DestProfile.dwSrcType", "CharRGBSc.dwSrcType", "ImageRGBSc.dwSrcType",
    "GraphRGBSc.dwSrcType", "nSimProfileMode", "nDestProfileMode", "bMatchPaperColor", "nSimCMYKGray",
    "nNumberingDensity", "nSmoothing", "nThinning", "nThinningArea", "bSmoothing", "bThinning", "nEdgeType",
    "nFixedStamp", "nBackPattern", "nStampType", "nRecordStamp", "nCSE_CopyProtectOp", "nMonoDensity",
    "nMonoBrightness", "nMonoContrast", "bImageEdgeEnhance", "bCharEdgeEnhance", "bGraphEdgeEnhance", "bEdgeType",
    "bAutoTrapping", "bBlackOverPrint", "nPrintBlack", "nBlackOverPrint", "ColorAdjustMFP.MatchAll.nType",
    "SubFontEntryNum", "bRectOutMode", "bChkBlankRatio", "nChkBlankRatio", "nBinding", "bBindingSame",
    "sizServerPaper.cx", "sizServerPaper.cy", "nFrontCoverMode", "nBackCoverMode", "bPaperArrangement",
    "nCoverTray", "nOutlineArea", "PBCoverPPFValue.nPPFIndex", "byPB_UserPaperUnit", "sizPB_UserPaperMM.cx",
    "sizPB_UserPaperMM.cy", "sizPB_UserPaperIN.cx", "sizPB_UserPaperIN.cy", "nCM_CornerLength", "nCM_OffsetX",
    "nCM_OffsetY", "nPrintPosition", "nFeedDirection", "PTInfoAuto.nFeedDirection", "nTabPaperEjection",
    "bHDDSave", "bPopupDocNameDlg", "ColAdj_ColConfInfo.nIndex", "nCCD_RGBConv", "nCCD_RGBRender_Img",
    "nCCD_RGBRender_Graph", "nCCD_RGBRender_Text", "nColAdj_ScrImage", "nColAdj_ScrTextGraph", "bCCD_AltCol",
};

// The field of a key, or of a member path for the fields no key carries, from the generated
// name table of the block.
const StoredField* Field(const char* key) {
  return FindStoredFieldByName(kDocDModeFieldNames, kDocDModeFieldNameCount, kDocDModeFields, key);
}

// Writes and reads document fields by name, so the steps below need no knowledge of offsets or
// widths. A name the table does not hold makes Set do nothing and Get return 0, with no error, so
// a misspelt field name goes unnoticed at run time.
class Image {
 public:
  explicit Image(DocDMode* d) : d_(d) {}
  void Set(const char* key, int64_t v) {
    if (const StoredField* f = Field(key)) WriteStoredInt(d_, *f, v);
  }
  int64_t Get(const char* key) const {
    const StoredField* f = Field(key);
    return f ? ReadStoredInt(d_, *f) : 0;
  }
  void SetWide(const char* key, LPCWSTR text) {
    const StoredField* f = Field(key);
    if (!f || f->kind != StoredField::kWChar) return;
    WCHAR* dst = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(d_) + f->offset);
    memset(dst, 0, f->size);
    // The field's size counts bytes and lstrcpynW wants characters including the terminator: a
    // 64-byte field takes at most 31 characters plus the null.
    lstrcpynW(dst, text, f->size / 2);
  }
  void SetNarrow(const char* key, LPCSTR text) {
    const StoredField* f = Field(key);
    if (!f || f->kind != StoredField::kChar) return;
    char* dst = reinterpret_cast<char*>(d_) + f->offset;
    memset(dst, 0, f->size);
    lstrcpynA(dst, text, f->size);
  }
  DocDMode* d_;
};

// Holds what the steps share: the context, the image writer and the two sources. ctx is a
// reference, so the context must outlive the loader. The sources were checked for null before the
// loader was built, and the steps rely on that.
struct Loader {
  const DocDefaultsContext& ctx;
  Image img;
  DriverDataFile* file;
  FeatureRecord* rec;

  // Inch value of a length in tenths of a millimetre by the model's paper-size unit.
  LONG PaperInch(LONG mm10) const {
    // Models with MfpFigure store thousandths of an inch, the others hundredths. Adding 127, half
    // of 254, rounds positive lengths to the nearest unit: 2100 (210 mm) gives 2100127 / 254 =
    // 8268 or 210127 / 254 = 827. The 64-bit step keeps the product from overflowing a LONG.
    return rec->MfpFigure ? (LONG)(((int64_t)mm10 * 1000 + 127) / 254) : (LONG)(((int64_t)mm10 * 100 + 127) / 254);
  }
  // Shifts are in thousandths of an inch on every model, unlike paper sizes: 100 (10 mm) gives
  // 100127 / 254 = 394.
  static LONG BindingInch(LONG mm10) { return (LONG)(((int64_t)mm10 * 1000 + 127) / 254); }

  void Option(LPCSTR section, const char* field) {
    LONG v;
    if (DefaultOption(file, section, &v)) img.Set(field, v);
  }
  void Range(LPCSTR section, const char* field) {
    LONG v;
    if (RangeDefault(file, section, &v)) img.Set(field, v);
  }
  // Key lookup in a list of the feature record; the built-in list of the same keyword when the
  // record has none.
  template <class Row>
  void KeyInRecord(LPCSTR section, const Row* list, const char* field) {
    std::string key;
    LONG v;
    if (!DefaultKey(file, section, &key)) return;
    // The built-in list serves only when the record has no list at all. If the record's list
    // exists but lacks the key, the field is left unchanged.
    if (list ? LookupRows(list, sizeof(Row), key, &v) : LookupBuiltin(section, key, &v)) img.Set(field, v);
  }
  void KeyInBuiltin(LPCSTR section, const char* field) {
    std::string key;
    LONG v;
    if (DefaultKey(file, section, &key) && LookupBuiltin(section, key, &v)) img.Set(field, v);
  }
  template <size_t N>
  bool KeyInFixed(LPCSTR section, const FixedKey (&rows)[N], bool exact, LONG* v) {
    std::string key;
    return DefaultKey(file, section, &key) && LookupFixed(rows, key, exact, v);
  }

  void Paper();
  void OutPaper();
  void Media();
  void UserSizes();
  void PerPageDefaults();
  void ImageShift();
  void Watermark();
  void Colour();
  void Resolution();
  void Profiles();
  void CopyProtect();
  void Fonts();
  void Binding();
  void InputTrays();
  void Covers();
  void BookletCoverSize();
  void Run();
};

void Loader::Paper() {
  const PaperSizeRow* row = nullptr;
  // The country's paper wins over the data file's; the data file is asked only when that key is
  // absent or not in the model's list.
  if (ctx.defaultPaperKey && *ctx.defaultPaperKey) row = FindRowByKey(rec->PaperSizeList, ctx.defaultPaperKey);
  std::string key;
  if (!row && DefaultKey(file, "PaperSize", &key)) row = FindRowByKey(rec->PaperSizeList, key.c_str());
  if (!row) return;
  img.Set("nPaperSize", row->head.value);
  img.Set("sizPaper.cx", row->width);
  img.Set("sizPaper.cy", row->length);
  img.Set("rcMargin.left", row->marginLeft);
  img.Set("rcMargin.top", row->marginTop);
  img.Set("rcMargin.right", row->marginRight);
  img.Set("rcMargin.bottom", row->marginBottom);
}

void Loader::OutPaper() {
  // Output-size records keep their value where the option records keep another field: take it
  // from the loaded output-size list.
  std::string key;
  if (!DefaultKey(file, "OutPaperSize", &key)) return;
  const OutPaperSizeRow* row = FindRowByKey(rec->OutPaperSizeList, key.c_str());
  if (!row) return;
  img.Set("nOutPaperSize", row->head.value);
  // For value 357 the size is copied from the document's paper, which Paper must already have set.
  // Other rows bring their own size in values[0] and values[1].
  if (row->head.value == 357) {
    img.Set("sizOutPaper.cx", img.Get("sizPaper.cx"));
    img.Set("sizOutPaper.cy", img.Get("sizPaper.cy"));
  } else {
    img.Set("sizOutPaper.cx", row->values[0]);
    img.Set("sizOutPaper.cy", row->values[1]);
  }
}

void Loader::Media() {
  LONG v;
  if (DefaultOption(file, "MediaType", &v)) {
    img.Set("nMediaType", v);
    img.Set("PTInfoAuto.nPaperType2", v);
  }
  if (KeyInFixed("MediaType_WeightUnitDoc", kWeightUnitDoc, true, &v)) img.Set("byWeightUnitDoc", v);
  Option("MediaWeight", "PTInfoAuto.nPaperWeight");
  Option("MediaColor", "PTInfoAuto.nPaperColor");
  Option("MediaPrePunched", "PTInfoAuto.nPaperPrePunched");
  Option("InTray", "nDefaultSource");
  Range("Copies", "nCopies");
  Option("Collate", "bCollate");
  Range("Zoom", "nScale");
  Option("ZoomAuto", "bScaleAuto");
}

void Loader::UserSizes() {
  // Starts from the size Paper stored or, if it found no row, the one already in the image, and
  // gives the input and output custom sizes the same start. For A4, 2100 by 2970 becomes 827 by
  // 1169 where the model uses hundredths of an inch.
  LONG cx = (LONG)img.Get("sizPaper.cx"), cy = (LONG)img.Get("sizPaper.cy");
  img.Set("sizInUserDefPaperMM.cx", cx);
  img.Set("sizInUserDefPaperMM.cy", cy);
  img.Set("sizOutUserDefPaperMM.cx", cx);
  img.Set("sizOutUserDefPaperMM.cy", cy);
  img.Set("sizInUserDefPaperIN.cx", PaperInch(cx));
  img.Set("sizInUserDefPaperIN.cy", PaperInch(cy));
  img.Set("sizOutUserDefPaperIN.cx", PaperInch(cx));
  img.Set("sizOutUserDefPaperIN.cy", PaperInch(cy));
}

void Loader::PerPageDefaults() {
  PerPageEntry* e = ctx.perPageEntry;
  if (!e) return;
  LONG v;
  std::string key;
  if (DefaultOption(file, "PerPageListStaple", &v)) e->nStaple = (int16_t)v;
  // This lookup and the output-size one below use the record's lists only, with no fall back to
  // the built-in lists. The row size passed must match the row type of the list.
  if (DefaultKey(file, "PerPageListPaperSrc", &key) && LookupRows(rec->PerPageListPaperSrcList, sizeof(OptionRowS144), key, &v))
    e->nPaperSource = v;
  if (DefaultOption(file, "PerPageListPrintType", &v)) e->nPrintType = v;
  if (RangeDefault(file, "PPSInsertPage", &v)) e->nInsertPageNumber = (int16_t)v;
  if (DefaultOption(file, "PerPageListGlossyMode", &v)) e->nGlossyMode = v;
  if (DefaultOption(file, "PerPageListFeedDirection", &v)) e->nFeedDirection = v;
  if (DefaultKey(file, "PerPageListOutPaperSize", &key) &&
      LookupRows(rec->PerPageListOutPaperSizeList, sizeof(OptionRowS240), key, &v))
    e->nTabOutPaperSize = (int16_t)v;
}

void Loader::ImageShift() {
  struct Shift {
    const char* section;
    const char* side;
    const char* member;
  } shifts[] = {
      {"ImgShiftPOD_FrontH", "ImgShiftFronSide", "nX"},       {"ImgShiftPOD_FrontV", "ImgShiftFronSide", "nY"},
      {"ImgShiftPOD_FrontI", "ImgShiftFronSide", "nInterval2"}, {"ImgShiftMFP_FrontI", "ImgShiftFronSide", "nInterval"},
      {"ImgShiftMFP_FrontO", "ImgShiftFronSide", "nOffset"},  {"ImgShiftPOD_BackH", "ImgShiftBackSide", "nX"},
      {"ImgShiftPOD_BackV", "ImgShiftBackSide", "nY"},        {"ImgShiftPOD_BackI", "ImgShiftBackSide", "nInterval2"},
      {"ImgShiftMFP_BackI", "ImgShiftBackSide", "nInterval"}, {"ImgShiftMFP_BackO", "ImgShiftBackSide", "nOffset"},
  };
  for (const Shift& s : shifts) {
    LONG d;
    if (!RangeDefault(file, s.section, &d)) continue;
    // The section counts whole millimetres and the image tenths: a default of 5 is stored as 50,
    // and the matching _Inch field gets 50127 / 254 = 197 thousandths of an inch.
    LONG mm10 = d * 10;
    std::string base = std::string(s.side) + "." + s.member;
    img.Set(base.c_str(), mm10);
    img.Set((base + "_Inch").c_str(), BindingInch(mm10));
  }
}

// A "Watermark" entry: 80 bytes reached through the section's entry-offset array.
struct WatermarkEntry {
  // The key, title, text and font members are file offsets of strings, where 0 means there is
  // none.
  DWORD key;
  BYTE reserved4[16];
  DWORD title;  // +20
  BYTE reserved24[8];
  DWORD text;  // +32
  BYTE reserved36[8];
  DWORD font;  // +44
  SHORT style;  // +48
  SHORT pad50;
  SHORT size;  // +52
  BYTE reserved54[6];
  SHORT angle;  // +60
  SHORT pad62;
  LONG x;  // +64
  LONG y;  // +68
  SHORT frame;  // +72
  BYTE reserved74[6];
};
// The entry is read from the file as raw bytes, so the layout must match to the byte.
static_assert(sizeof(WatermarkEntry) == 80, "watermark entry");

// Writes the watermark in two stages. The first finds the entry the default key names and copies
// its position, texts and style. The second sets a grey on devices that call for one, from the
// density section if present, and runs even when no entry matched.
void Loader::Watermark() {
  std::string key;
  DriverDataSectionDescriptor desc;
  if (DefaultKey(file, "Watermark", &key) && OpenSection(file, "Watermark", &desc)) {
    DWORD size = GetDriverDataFileSize(file);
    // Each offset takes 4 bytes, so a file of size bytes cannot hold more than size / 4 of them; a
    // damaged count is cut to that. When the size is reported as 0 the count is taken as it
    // stands.
    DWORD count = (size && desc.count > size / 4) ? size / 4 : desc.count;
    // The position counts the watermarks only, as the printer's watermark list holds them: the
    // "WM_None" entry names the no-watermark choice and is no watermark of the list.
    LONG position = 0;
    for (DWORD i = 0; i < count; ++i) {
      LONG at = 0;
      if (!ReadDriverDataInt(file, desc.entryOffsets + 4 * i, &at) || !at) break;
      WatermarkEntry e;
      if (!ReadDriverDataBlock(file, (DWORD)at, sizeof(e), &e)) break;
      CHAR k[DRIVERDATA_MAX_STRING] = {};
      const bool named = e.key && ReadDriverDataString(file, e.key, k, sizeof(k));
      const bool none = named && _stricmp(k, "WM_None") == 0;
      // Entries passed over raise the position unless they are WM_None. With the list WM_None, A,
      // B and the default B, WM_None adds nothing and A adds one, so B is stored at position 1.
      if (!named || _stricmp(k, key.c_str()) != 0) {
        if (!none) ++position;
        continue;
      }
      img.Set("wWmkListPos", none ? 0 : position);
      if (!none) {
        struct {
          DWORD offset;
          const char* field;
        } texts[] = {{e.title, "WmkInfo.szWmkTitle"}, {e.text, "WmkInfo.szWmkStr"}, {e.font, "WmkInfo.szFontName"}};
        for (const auto& t : texts) {
          WCHAR w[DRIVERDATA_MAX_WSTRING] = {};
          if (t.offset) ReadDriverDataWString(file, t.offset, w, DRIVERDATA_MAX_WSTRING);
          img.SetWide(t.field, w);
        }
        img.Set("WmkInfo.nStyle", e.style);
        img.Set("WmkInfo.wSize", e.size);
        img.Set("WmkInfo.nAngle", e.angle);
        img.Set("WmkInfo.ptWmkPos.x", e.x);
        img.Set("WmkInfo.ptWmkPos.y", e.y);
        img.Set("WmkInfo.wFrame", e.frame);
        // The entry has no colour: the record keeps the default block's.
        if (!rec->ColorDevice) img.Set("WmkInfo.crColor", 8421504);
      }
      break;
    }
  }
  // Overrides the colour set above. Monochrome devices, and colour devices whose WatermarkColor is
  // 2, get a grey; without a density section it is 8421504, which is 128 in each of the three
  // channels.
  if (!rec->ColorDevice || rec->WatermarkColor == 2) {
    LONG density;
    LONG colour = 8421504;
    if (RangeDefault(file, "WM_TextDensity", &density)) {
      if (density < 0) density = 0;
      if (density > 255) density = 255;
      // Density runs against brightness: 0 gives 255 (white) and 255 gives 0 (black). A density of
      // 55 gives g = 200 and the colour 200 * 65793 = 13158600, the same level in all three bytes.
      LONG g = 255 - density;
      colour = g + 256 * g + 65536 * g;
    }
    img.Set("WmkInfo.crColor", colour);
  }
}

void Loader::Colour() {
  Option("SelectColor", "nColorMode");
  KeyInBuiltin("ColorSetting", "nColorMatch");
  struct Lookup {
    const char* section;
    const char* field;
  } lookups[] = {
      {"Text_RGBColorMatch", "ColorChar.nColorChg"},  {"Text_Halftone", "ColorChar.nScreen"},
      {"Text_RGBGray", "ColorChar.nMkBlack"},         {"Img_RGBColorMatch", "ColorImage.nColorChg"},
      {"Img_Halftone", "ColorImage.nScreen"},         {"Img_RGBGray", "ColorImage.nMkBlack"},
      {"Graph_RGBColorMatch", "ColorGraphics.nColorChg"}, {"Graph_Halftone", "ColorGraphics.nScreen"},
      {"Graph_RGBGray", "ColorGraphics.nMkBlack"},
  };
  for (const Lookup& l : lookups) KeyInBuiltin(l.section, l.field);
  std::string key;
  if (DefaultKey(file, "Graphics", &key)) img.Set("nColorGraphics", _stricmp(key.c_str(), "Graph_MatchImage") == 0 ? 1 : 0);
}

void Loader::Resolution() {
  std::string key;
  if (!DefaultKey(file, "Resolution", &key) || !rec->ResolutionList) return;
  for (DWORD i = 0;; ++i) {
    const ResolutionRow& r = rec->ResolutionList[i];
    // A row with an empty key ends the list; if it is reached, no resolution field has been
    // changed.
    if (!r.head.key[0]) return;
    if (_stricmp(r.head.key, key.c_str()) != 0) continue;
    // The field holds the row's index in the list, not its value, so reordering the list changes
    // what is stored.
    img.Set("byResolution", i);
    img.Set("nResoH", r.horizontal);
    img.Set("nResoV", r.vertical);
    img.Set("nResoHV", r.third);
    // Only depths 1 and 24 are stored as they are; 8, for instance, becomes 24.
    img.Set("nBitsPixel", (r.colorDepth == 1 || r.colorDepth == 24) ? r.colorDepth : 24);
    return;
  }
}

void Loader::Profiles() {
  struct Lookup {
    const char* section;
    const char* field;
    bool fromSRGB;
  } lookups[] = {
      {"RGBProf", "nCommonRGBColor", true},          {"Text_RGBProf", "nCharRGBColor", true},
      {"Img_RGBProf", "nImageRGBColor", true},        {"Graph_RGBProf", "nGraphicsRGBColor", true},
      {"Text_Destination", "nCharDestColor", false},  {"Img_Destination", "nImageDestColor", false},
      {"Graph_Destination", "nGraphDestColor", false},
  };
  for (const Lookup& l : lookups) {
    // The RGB profile lookups start from the sRGB profile: its value stands when the data file
    // names nothing that matches.
    LONG v;
    if (l.fromSRGB) {
      OptionEntry* list = FindBuiltinOptionList(l.section);
      for (int i = 0, n = CountBuiltinOptionRows(list); i < n; ++i) {
        OptionEntry* row = BuiltinOptionRow(list, i);
        // Takes the first key that contains sRGB but not sRGB_, with case respected, so variants
        // with an underscore suffix are passed over.
        if (strstr(row->key, "sRGB") && !strstr(row->key, "sRGB_")) {
          img.Set(l.field, row->value);
          break;
        }
      }
    }
    std::string key;
    // A match here replaces the sRGB start value. The three destination fields have no such start
    // and keep the image's value when nothing matches.
    if (DefaultKey(file, l.section, &key) && LookupBuiltin(l.section, key, &v)) img.Set(l.field, v);
  }
  std::string key;
  LONG v;
  if (DefaultKey(file, "Prof_Location", &key) && LookupRows(rec->Prof_LocationList, sizeof(OptionRowS272), key, &v)) {
    for (const char* f : {"dwProfSrcType", "SimProfile.dwSrcType", "DestProfile.dwSrcType", "CharRGBSc.dwSrcType",
                          "ImageRGBSc.dwSrcType", "GraphRGBSc.dwSrcType"})
      img.Set(f, v);
  }
  Option("SimulationProf", "nSimProfileMode");
  Option("DestinationProf", "nDestProfileMode");
  if (DefaultKey(file, "MatchPaperColor", &key)) {
    if (_stricmp(key.c_str(), "MatchPaperColorOFF") == 0) img.Set("bMatchPaperColor", 0);
    else if (_stricmp(key.c_str(), "MatchPaperColorON") == 0) img.Set("bMatchPaperColor", 1);
  }
  Option("Simu_CMYKGray", "nSimCMYKGray");
}

// The record chooses the sources. A CopyProtect value of 256 uses the CPDE lists and ends there.
// Otherwise the TYPE3 stamp is read if the record asks for it, and then the CPE and CSE patterns;
// both write nBackPattern, so the CSE one wins when both are found.
void Loader::CopyProtect() {
  if (rec->CopyProtect == 256) {  // "Driver"
    KeyInBuiltin("CPDE_String", "nFixedStamp");
    KeyInBuiltin("CPDE_Pattern", "nBackPattern");
    return;
  }
  if (rec->CopyProtect_ByDriver && rec->CopyProtect_DlgType == 3) {
    // The TYPE3 stamp list holds fixed stamps (values below 100) and registered stamps (the
    // device's machine settings, 101 and above).
    std::string key;
    LONG v;
    if (DefaultKey(file, "CPE_StringTYPE3_op", &key) && LookupBuiltin("CPE_StringTYPE3_op", key, &v)) {
      // A list value of 103 becomes registered stamp 3 with type 1, while 7 stays fixed stamp 7
      // with type 0.
      if (v > 100) {
        img.Set("nStampType", 1);
        img.Set("nRecordStamp", v - 100);
      } else {
        img.Set("nStampType", 0);
        img.Set("nFixedStamp", v);
      }
    }
  }
  KeyInBuiltin("CPE_CP_Pattern", "nBackPattern");
  KeyInBuiltin("CopyProtect_op", "nCSE_CopyProtectOp");
  KeyInBuiltin("CSE_CP_Pattern", "nBackPattern");
}

void Loader::Fonts() {
  // The nine default substitution entries, as in the built-in image; each face name's number is
  // the sum of its 32 bytes.
  const DocDMode& builtin = BuiltinDocDMode();
  DocDMode* d = img.d_;
  memcpy(d->SubTTFontName, builtin.SubTTFontName, sizeof(d->SubTTFontName));
  memcpy(d->bySubPrnFontIndex, builtin.bySubPrnFontIndex, sizeof(d->bySubPrnFontIndex));
  memcpy(d->SubPrnFontName, builtin.SubPrnFontName, sizeof(d->SubPrnFontName));
  d->SubFontEntryNum = 9;
  for (int i = 0; i < 27; ++i) {
    int32_t sum = 0;
    // All 32 bytes count, also those after the terminator, and unsigned char keeps bytes from 128
    // up positive. A name AB followed by zeros gives 65 + 66 = 131. The sums must be formed after
    // the copy above.
    for (int b = 0; b < 32; ++b) sum += (unsigned char)d->SubTTFontName[i][b];
    d->SubTTFontNameNumber[i] = sum;
  }
}

void Loader::Binding() {
  LONG v;
  if (rec->BindingEdge == 1) {  // "4Bind"
    // Start values for each orientation, used when the section is missing or names an edge that is
    // not in its table; an image with nOrientation 1 takes the portrait one.
    LONG portrait = 0, landscape = 2;
    if (KeyInFixed("BindingEdge_PRN_Portrait", kBindingPortrait, false, &v)) portrait = v;
    if (KeyInFixed("BindingEdge_PRN_Landscape", kBindingLandscape, false, &v)) landscape = v;
    img.Set("nBinding", img.Get("nOrientation") == 1 ? portrait : landscape);
  } else {
    int64_t b = img.Get("nBinding");
    // An image value outside the MFP range, such as 0, is first moved to 14, so that a missing
    // section still leaves an edge from the MFP table; 15 to 17 are kept.
    if (b < 14 || b > 17) img.Set("nBinding", 14);
    if (KeyInFixed("BindingEdge_MFP", kBindingMfp, false, &v)) img.Set("nBinding", v);
  }
  // Compares the two shifts read in step 8, not the binding edges, so it has to follow the
  // BindShift ranges.
  img.Set("bBindingSame", img.Get("nBindingUp") == img.Get("nBindingDown") ? 1 : 0);
}

void Loader::InputTrays() {
  if (!rec->InTrayList) return;
  DocDMode* d = img.d_;
  int element = 0;
  // The counter element follows the trays stored and i the rows read; the two part when the
  // automatic row is skipped. The loop ends at the list's empty key or after ten trays, and
  // elements beyond the last tray keep their content.
  for (DWORD i = 0; element < 10 && rec->InTrayList[i].head.key[0]; ++i) {
    const OptionEntry& row = rec->InTrayList[i].head;
    if (row.value == 7) continue;  // automatic selection
    PTInfo& p = d->PTInfoEach[element++];
    memset(p.szKey, 0, sizeof(p.szKey));
    lstrcpynA(p.szKey, row.key, sizeof(p.szKey));
    p.nValue = row.value;
    // Trays start with the document's media settings, so Media must have run. The feed direction
    // is the one the image holds now: step 30 changes nFeedDirection later and does not touch the
    // trays.
    p.nFeedDirection = d->nFeedDirection;
    p.nPaperType2 = d->nMediaType;
    p.nPaperWeight = d->PTInfoAuto.nPaperWeight;
    p.nPaperColor = d->PTInfoAuto.nPaperColor;
    p.nPaperPrePunched = d->PTInfoAuto.nPaperPrePunched;
  }
}

void Loader::Covers() {
  // A start value for both covers, taken from the front-cover feature; the FCover and BCover
  // sections can replace it in step 31, which must therefore come later.
  LONG mode = rec->FCoverPrint ? 1 : 4;
  img.Set("nFrontCoverMode", mode);
  img.Set("nBackCoverMode", mode);
  LONG v;
  // A default of 0 is not written, so the image's own arrangement stays.
  if (rec->PaperArrangement && rec->PaperArrangementList && DefaultOption(file, "PaperArrangement", &v) && v != 0)
    img.Set("bPaperArrangement", v);
  KeyInRecord("PBCoverTray", rec->PBCoverTrayList, "nCoverTray");
  KeyInRecord("OutlineArea", rec->OutlineAreaList, "nOutlineArea");
  KeyInRecord("PBCoverSize", rec->PBCoverSizeList, "PBCoverPPFValue.nPPFIndex");
}

void Loader::BookletCoverSize() {
  img.Set("byPB_UserPaperUnit", ctx.localeInches ? 1 : 0);
  Range("PB_UserPaper_Width", "sizPB_UserPaperMM.cx");
  Range("PB_UserPaper_Length", "sizPB_UserPaperMM.cy");
  // The inch sizes are derived from what the image holds after the two reads, so both units agree
  // even if a section is missing.
  img.Set("sizPB_UserPaperIN.cx", PaperInch((LONG)img.Get("sizPB_UserPaperMM.cx")));
  img.Set("sizPB_UserPaperIN.cy", PaperInch((LONG)img.Get("sizPB_UserPaperMM.cy")));
}

// The order matters. OutPaper and UserSizes read the size Paper stored, Binding compares the
// shifts of step 8, the server paper copies the custom size of step 5, InputTrays copies the media
// of steps 3 and 4, and the cover modes of step 31 replace those Covers sets.
void Loader::Run() {
  Paper();                                                          // 1
  OutPaper();                                                       // 2
  Media();                                                          // 3, 4
  UserSizes();                                                      // 5
  Option("PaperOption1", "bPaperOption1");                          // 6
  Option("PaperOption2", "bPaperOption2");
  Option("Staple", "nStapleMode");
  Option("HolePunch", "nPunchNum");
  Option("Folding", "nFoldingMode");
  Option("Combination", "nLayoutMode");
  Option("OutputTray", "nOutBin");
  Option("OutputOrder", "nOutputMode");
  PerPageDefaults();                                                // 7
  Range("BindShift_Front", "nBindingUp");                          // 8
  Range("BindShift_Back", "nBindingDown");
  img.Set("nBindingUp_Inch", BindingInch((LONG)img.Get("nBindingUp")));
  img.Set("nBindingDown_Inch", BindingInch((LONG)img.Get("nBindingDown")));
  Option("DoubleSides", "nDuplex");                                 // 9
  ImageShift();                                                     // 10
  Range("DivideFinish", "nPageLoopNum");                            // 11
  Option("OHP_Interleave", "nOHPMode");
  KeyInRecord("FCoverTray", rec->FCoverTrayList, "nFrontCoverTray");
  KeyInRecord("BCoverTray", rec->BCoverTrayList, "nBackCoverTray");
  KeyInRecord("PIFrontCover", rec->PIFrontCoverList, "CoverMFP.nPIFCoverTray");
  KeyInRecord("PIBackCover", rec->PIBackCoverList, "CoverMFP.nPIBCoverTray");
  KeyInRecord("OHPIntTray", rec->OHPIntTrayList, "nOHPTray");
  Range("PIFInsertPage", "CoverMFP.nPIFCoverNum");
  Range("PIBInsertPage", "CoverMFP.nPIBCoverNum");
  KeyInRecord("OvlForm_Location", rec->OvlForm_LocationList, "dwOvlSrcType");  // 12
  Watermark();                                                      // 13
  Range("NME_StartNumber", "nNumberingStartNum");                  // 14
  Range("CPE_CP_Density", "nCPE_CP_Density");
  Range("CPE_SS_Density", "nCPE_SS_Density");
  img.Set("DateTimePageNo.nPN_PrintCover", rec->DateTimePage_DlgType == 1 ? 1 : 0);
  Colour();                                                         // 15
  Resolution();                                                     // 16
  Profiles();                                                       // 17
  KeyInRecord("NME_Density", rec->NME_DensityList, "nNumberingDensity");  // 18
  KeyInRecord("Smoothing_op", rec->Smoothing_opList, "nSmoothing");
  KeyInRecord("Thinning_op", rec->Thinning_opList, "nThinning");
  KeyInRecord("ThinningArea", rec->ThinningAreaList, "nThinningArea");
  Option("Smoothing", "bSmoothing");
  Option("Thinning", "bThinning");
  KeyInBuiltin("EdgeType_op", "nEdgeType");
  CopyProtect();                                                    // 19
  Range("Dnst_Density", "nMonoDensity");                            // 20
  Range("ColAdj_Brightness", "nMonoBrightness");
  Range("ColAdj_Contrast", "nMonoContrast");
  Option("Img_Edge", "bImageEdgeEnhance");
  Option("Text_Edge", "bCharEdgeEnhance");
  Option("Graph_Edge", "bGraphEdgeEnhance");
  Option("EdgeType", "bEdgeType");
  Option("AutoTrapping", "bAutoTrapping");
  Option("BlackOverPrint", "bBlackOverPrint");
  Option("PrintWithBlack_op", "nPrintBlack");
  Option("BlackOverPrint_op", "nBlackOverPrint");
  LONG v;
  if (DefaultOption(file, "ColAdj_PureBlack", &v)) {
    for (const char* f : {"ColorAdjustMFP.OthersAll.nPureBlack", "ColorAdjustMFP.EachText.Others.nPureBlack",
                          "ColorAdjustMFP.EachPhoto.Others.nPureBlack", "ColorAdjustMFP.EachEtcType2.Others.nPureBlack"})
      img.Set(f, v);
  }
  Fonts();                                                          // 21
  // Goes into the feature record, not the image, and becomes 1 if the data file gives no default
  // for it.
  rec->ExcelJobCtrlDefault = DefaultOption(file, "ExcelJobCtrl", &v) ? v : 1;  // 22
  Option("RectOutMode", "bRectOutMode");
  Option("ChkBlankRatio", "bChkBlankRatio");
  Option("ChkBlankRatio_op", "nChkBlankRatio");
  Binding();                                                        // 23
  img.Set("sizServerPaper.cx", img.Get("sizInUserDefPaperMM.cx"));  // 24
  img.Set("sizServerPaper.cy", img.Get("sizInUserDefPaperMM.cy"));
  InputTrays();                                                     // 25
  Covers();                                                         // 26, 27
  BookletCoverSize();                                               // 28
  Range("CM_CornerLength", "nCM_CornerLength");                     // 29
  Range("CM_OffsetX", "nCM_OffsetX");
  Range("CM_OffsetY", "nCM_OffsetY");
  Range("PIFInsertPage", "CoverMFP.nPIFCoverNum");
  Range("PIBInsertPage", "CoverMFP.nPIBCoverNum");
  if (KeyInFixed("PrintPosition", kPrintPosition, true, &v)) img.Set("nPrintPosition", v);
  if (DefaultOption(file, "FeedDirection", &v)) {                   // 30
    // nFeedDirection receives only the low byte while PTInfoAuto is handed the full value: a
    // default of -1 is passed on as 255 and as -1.
    img.Set("nFeedDirection", v & 0xFF);
    img.Set("PTInfoAuto.nFeedDirection", v);
  }
  KeyInRecord("FCover", rec->FCoverList, "nFrontCoverMode");        // 31
  KeyInRecord("BCover", rec->BCoverList, "nBackCoverMode");
  Option("TabPaperEjection", "nTabPaperEjection");
  Option("HDDSave", "bHDDSave");
  Option("PopupDocNameDlg", "bPopupDocNameDlg");
  KeyInRecord("ColAdj_ColConf", rec->ColAdj_ColConfList, "ColAdj_ColConfInfo.nIndex");  // 32
  KeyInRecord("RGBConversion", rec->RGBConversionList, "nCCD_RGBConv");
  KeyInRecord("RGBRender_Image", rec->RGBRender_ImageList, "nCCD_RGBRender_Img");
  KeyInRecord("RGBRender_Graph", rec->RGBRender_GraphList, "nCCD_RGBRender_Graph");
  KeyInRecord("RGBRender_Text", rec->RGBRender_TextList, "nCCD_RGBRender_Text");
  KeyInRecord("ColAdj_ScrImage", rec->ColAdj_ScrImageList, "nColAdj_ScrImage");
  KeyInRecord("ColAdj_ScrTextGraph", rec->ColAdj_ScrTextGraphList, "nColAdj_ScrTextGraph");
  Option("AlternativeColor", "bCCD_AltCol");
}

}  // namespace

void ApplyDocDModeDefaults(const DocDefaultsContext& ctx) {
  // Without a file, record or image nothing is written; a null perPageEntry is allowed and skips
  // only that step.
  if (!ctx.file || !ctx.record || !ctx.image) return;
  Loader loader{ctx, Image(ctx.image), ctx.file, ctx.record};
  loader.Run();
}

void InitBuiltInPerPageEntry(PerPageEntry* e) {
  if (!e) return;
  std::memset(e, 0, sizeof *e);
  e->nPaperSource = 32767;  // the document's tray
  e->nStaple = 255;         // as the document
  e->nHolePunch = 255;
  e->nTabTextPositionV = 1;
  e->nTabTextPositionH = 1;
  e->nTabTextFontSize = 12;
  e->nRealTabPos = 1;
  const char16_t face[] = u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF";
  // The escapes keep the name independent of the source file's encoding, and sizeof includes the
  // terminator. The field must be at least that large, as memcpy does not check it.
  std::memcpy(e->szTabTextFontName, face, sizeof face);
  e->nIndex = 1;
  e->nInsertPageNumber = 1;
  // The same size in two units: 2100 tenths of a millimetre is 210127 / 254 = 827 hundredths of an
  // inch, and 2970 is 297127 / 254 = 1169, as PaperInch computes for models without MfpFigure.
  e->nTabUserPaperWidthMM = 2100;
  e->nTabUserPaperHeightMM = 2970;
  e->nTabUserPaperWidthInch = 827;
  e->nTabUserPaperHeightInch = 1169;
  e->nGlossyMode = 255;
}

PerPageEntry& DefaultPerPageEntry() {
  // Built on the first call and shared from then on by reference. The built-in values are set just
  // once, so what LoadDocDModeDefaults writes later stays for all callers.
  static PerPageEntry entry = [] {
    PerPageEntry built;
    InitBuiltInPerPageEntry(&built);
    return built;
  }();
  return entry;
}

void LoadDocDModeDefaults(DriverDataFile* file, FeatureRecord* record, int fontFlag, LPCSTR defaultPaperKey) {
  (void)fontFlag;  // the font-download defaults a non-zero flag would add are not used
  WCHAR measure[4] = {};
  // Windows reports 1 for the U.S. system and 0 for metric. If the query fails, metric is assumed.
  BOOL inches = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 4) > 0 && measure[0] == u'1';
  DocDefaultsContext ctx{file, record, &DefaultDocDMode(), &DefaultPerPageEntry(), defaultPaperKey, inches};
  ApplyDocDModeDefaults(ctx);
}

const DocDefaultFieldKey* DocDefaultFieldKeys(size_t* count) {
  // The table is a static array, so the caller must not free it; the count may be left out by
  // passing null.
  if (count) *count = sizeof(kFieldKeys) / sizeof(kFieldKeys[0]);
  return kFieldKeys;
}
