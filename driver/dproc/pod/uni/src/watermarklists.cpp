// The watermark lists read at attach.
#include "watermarklists.h"

#include <cstring>

#include "featurerecord.h"
#include "privatedevmode.h"
#include "sectionaccess.h"
#include "wstr.h"

namespace {

constexpr LONG kCopyProtectDriver = 256;

#pragma pack(push, 1)
// A "Watermark" entry as the data file holds it.
struct WatermarkEntry {
  DWORD key;
  BYTE reserved4[16];
  DWORD title;
  BYTE reserved24[8];
  DWORD text;
  BYTE reserved36[8];
  DWORD font;
  SHORT style;
  BYTE reserved50[2];
  SHORT size;
  BYTE reserved54[6];
  SHORT angle;
  BYTE reserved62[2];
  LONG x;
  LONG y;
  SHORT frame;
  BYTE reserved74[2];
  BYTE background, firstPage, multiStamp;
  BYTE reserved79;
};
#pragma pack(pop)
// Entries are read from the data file as raw bytes, so a field that moves would silently take
// another field's value; these checks stop the build instead.
static_assert(sizeof(WatermarkEntry) == 80);
static_assert(offsetof(WatermarkEntry, title) == 20 && offsetof(WatermarkEntry, text) == 32);
static_assert(offsetof(WatermarkEntry, font) == 44 && offsetof(WatermarkEntry, size) == 52);
static_assert(offsetof(WatermarkEntry, angle) == 60 && offsetof(WatermarkEntry, x) == 64);
static_assert(offsetof(WatermarkEntry, frame) == 72 && offsetof(WatermarkEntry, background) == 76);

struct BuiltinWatermark {
  LPCSTR key;
  LPCWSTR title, text;
  SHORT style;
  WORD size;
  SHORT angle;
  LONG x, y;
  WORD frame;
};
const BuiltinWatermark kBuiltin[] = {
    {"WM_001", u"CONFIDENTIAL", u"Confidential", 1, 200, 0, 0, 0, 2},
    {"WM_002", u"TOP SECRET", u"Top Secret", 3, 48, 0, 28, -36, 3},
    {"WM_003", u"COPY", u"Copy", 3, 48, 0, 28, -36, 3},
    {"WM_004", u"DO NOT COPY", u"Do Not Copy", 3, 48, -45, 50, -50, 3},
    {"WM_005", u"DRAFT", u"Draft", 1, 114, 45, 0, 0, 1},
    {"WM_006", u"FINAL", u"Final", 1, 88, 45, 0, 0, 1},
};

WatermarkLists g_lists;

// The clearing comes first, so the font count is zero and the record slots after the built-in ones
// stay empty. The default font must be set before the last line copies it into the none record.
void SetBuiltinState(WatermarkLists& l) {
  std::memset(&l, 0, sizeof l);
  for (size_t i = 0; i < sizeof kBuiltin / sizeof kBuiltin[0]; ++i) {
    const BuiltinWatermark& b = kBuiltin[i];
    WatermarkRecord& r = l.records[i];
    feature::CopyText(r.szKey, sizeof r.szKey, b.key, static_cast<DWORD>(std::strlen(b.key)));
    feature::CopyWText(r.szWmkTitle, 32, b.title);
    feature::CopyWText(r.szWmkStr, 129, b.text);
    feature::CopyWText(r.szFontName, 32, u"Arial");
    r.nStyle = b.style;
    r.wSize = b.size;
    r.crColor = 0xFF;
    r.nAngle = b.angle;
    r.ptWmkPosX = b.x;
    r.ptWmkPosY = b.y;
    r.wFrame = b.frame;
    r.bBkGrnd = 1;
  }
  feature::CopyWText(l.noneName, 48, u"<None>");
  feature::CopyWText(l.defaultFont, WATERMARK_FONT_CHARS, u"Arial");
  feature::CopyWText(l.none.szFontName, 32, l.defaultFont);
}

// Runs during static initialisation, so the lists already hold the built-in state if no data file
// is ever loaded.
struct Init {
  Init() { SetBuiltinState(g_lists); }
} g_init;

// The default document block's watermark record.
WatermarkRecord& DefaultDocWatermark() {
  // Treats the block's fields from WmkInfo_szKey onwards as one WatermarkRecord, so their order
  // and packing must match that type. The result refers to the block itself, not to a copy.
  return *reinterpret_cast<WatermarkRecord*>(DefaultDocDMode().WmkInfo_szKey);
}

}  // namespace

WatermarkLists& Watermarks() { return g_lists; }
void ResetWatermarkLists() { SetBuiltinState(g_lists); }

// Fills a separate copy on the first call only, so loading the data file into g_lists never alters
// what this returns.
const WatermarkRecord* BuiltInWatermarks() {
  static const WatermarkLists* const builtIn = [] {
    static WatermarkLists lists;
    SetBuiltinState(lists);
    return &lists;
  }();
  return builtIn->records;
}

// Without the section the current fonts and default font stay. Call this before LoadWatermarkList,
// which hands the default font on to the none record.
void LoadWatermarkFonts(DriverDataFile* file) {
  feature::SectionInfo info;
  if (!file || !feature::OpenSection(file, "WM_Font", &info)) return;
  CHAR defaultKey[128] = {};
  ReadSectionDefaultKey(file, "WM_Font", defaultKey, sizeof defaultKey);
  const DWORD entries = feature::EntryCount(file, info);
  const DWORD n = entries < WATERMARK_FONT_COUNT ? entries : WATERMARK_FONT_COUNT;
  g_lists.fontCount = 0;
  for (DWORD i = 0; i < n; ++i) {
    DriverDataListNode node{};
    const DWORD at = feature::EntryOffset(file, info, i);
    CHAR key[128];
    if (at == 0 || !ReadEntryNode(file, at, &node) || !feature::ReadKeyText(file, node.key, key, sizeof key))
      continue;
    LPWSTR name = g_lists.fonts[g_lists.fontCount++];
    feature::ReadNameText(file, node.value, name, WATERMARK_FONT_CHARS);
    // A default key that was not read stays empty and matches nothing, and an entry with an empty
    // name is passed over; in both cases the earlier default font remains.
    if (defaultKey[0] && feature::KeyEqualsNoCase(key, defaultKey) && name[0])
      feature::CopyWText(g_lists.defaultFont, WATERMARK_FONT_CHARS, name);
  }
}

// When the section opens, its entries replace the built-in records entirely; otherwise those stay.
// The none record is updated either way from the default document block, so that block must hold
// its values before this call.
void LoadWatermarkList(DriverDataFile* file, const FeatureRecord& record) {
  WatermarkRecord& doc = DefaultDocWatermark();
  feature::SectionInfo info;
  if (file && feature::OpenSection(file, "Watermark", &info)) {
    std::memset(g_lists.records, 0, sizeof g_lists.records);
    const DWORD entries = feature::BoundedCount(file, feature::EntryCount(file, info), 0, sizeof(WatermarkEntry));
    DWORD filled = 0;
    for (DWORD i = 0; i < entries && filled < WATERMARK_LIST_SIZE; ++i) {
      WatermarkEntry e{};
      const DWORD at = feature::EntryOffset(file, info, i);
      if (at == 0 || !ReadDriverDataBlock(file, at, sizeof e, &e)) continue;
      CHAR key[128];
      if (!feature::ReadKeyText(file, e.key, key, sizeof key)) continue;
      // This entry takes no record slot, so a file listing WM_None and then two other readable
      // entries fills records 0 and 1. If its title cannot be read, the earlier name stays.
      if (feature::KeyEqualsNoCase(key, "WM_None")) {
        // Only the name of the no-watermark choice.
        WCHAR name[48];
        if (feature::ReadNameText(file, e.title, name, 48)) feature::CopyWText(g_lists.noneName, 48, name);
        continue;
      }
      // The index advances only here, after the block and key were read, so skipped entries leave
      // no gaps between records.
      WatermarkRecord& r = g_lists.records[filled++];
      feature::CopyText(r.szKey, sizeof r.szKey, key, sizeof key);
      feature::ReadNameText(file, e.title, r.szWmkTitle, 32);
      feature::ReadNameText(file, e.text, r.szWmkStr, 129);
      feature::ReadNameText(file, e.font, r.szFontName, 32);
      r.nStyle = e.style;
      r.wSize = static_cast<WORD>(e.size);
      r.nAngle = e.angle;
      r.ptWmkPosX = e.x;
      r.ptWmkPosY = e.y;
      r.wFrame = static_cast<WORD>(e.frame);
      r.bBkGrnd = e.background;
      r.bFstPg = e.firstPage;
      r.bMultiStamp = e.multiStamp;
      // No colour is read from the entry, so every loaded watermark starts with the default
      // document's.
      r.crColor = doc.crColor;
    }
  }
  g_lists.none.crColor = doc.crColor;
  g_lists.none.bBkGrnd = doc.bBkGrnd;
  g_lists.none.bFstPg = doc.bFstPg;
  g_lists.none.bMultiStamp = doc.bMultiStamp;
  // Copied again because LoadWatermarkFonts may have changed the default font since the built-in
  // state was set.
  feature::CopyWText(g_lists.none.szFontName, 32, g_lists.defaultFont);
  // The one place where this function writes to the default document block rather than reading
  // from it.
  if (record.CopyProtect == kCopyProtectDriver)
    feature::CopyWText(DefaultDocDMode().szCPFontName, 32, g_lists.defaultFont);
}
