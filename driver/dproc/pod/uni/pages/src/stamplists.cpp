/*
 * Fills the overlay form and watermark list boxes of a print settings dialog and keeps the
 * document's choices in step with them. Device reads are stored in the sheet state, turned into
 * display rows there, and read back by the name and summary functions. The document holds forms as
 * positions in linked lists, so the chosen paths are remembered beside them to find the positions
 * again after a list changes. The watermark part tries smaller font sizes per resolution row until
 * the text fits. The device callbacks and the fit check are file-wide state that setters replace.
 */
#include "stamplists.h"

#include <cstring>
#include <new>

#include "attach.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgutils.h"
#include "droplisttips.h"
#include "featurerecord.h"
#include "formstore.h"
#include "hfdevicesettings.h"
#include "mytabservices.h"
#include "optiondisplay.h"
#include "pageframe.h"
#include "sectionaccess.h"
#include "smallutils.h"
#include "stampsamples.h"
#include "userkey.h"
#include "watermarklists.h"
#include "watermarkstore.h"
#include "winformat.h"
#include "wingdi.h"
#include "winnls.h"
#include "winuser.h"

namespace {

const FeatureRecord* Record() { return DialogRecord(); }

// ---- texts ----

LPCWSTR DevOvlText(LPCSTR key) {
  const DispStringRow* row = FindDispStringRow(g_Disp_Dlg_DevOverlayInfo, key);
  return row ? row->text : u"";
}

LPCWSTR PageText(LPCSTR key) {
  const DispStringRow* row = FindDispStringRow(g_Disp_Property_4, key);
  return row ? row->text : u"";
}

// A field of at most `bytes` bytes as a terminated text.
template <size_t N>
void BoundedCopy(char (&to)[N], const char* from, size_t bytes) {
  // One place of the target is kept for the terminator: a 33-byte target and a 32-byte field give
  // n = 32, so a field filled to its last byte still ends in a zero. The source is not read past
  // `bytes`, nor past its first zero.
  const size_t n = bytes < N - 1 ? bytes : N - 1;
  size_t i = 0;
  for (; i < n && from[i]; ++i) to[i] = from[i];
  to[i] = 0;
}

// ---- the device's overlays ----

struct KeyMap {
  LPCSTR device;
  LPCSTR display;
};
// The null row at the end stops the search in DeviceOverlayDisplayKey, so it must stay last here
// and in the tables below. Different device values may share one display key, as "Unknown" and
// "Unidentified" do.
constexpr KeyMap kSizeKeys[] = {
    {"A3", "DevOvlVXLK_A3"}, {"B4", "DevOvlVXLK_B4"}, {"A4", "DevOvlVXLK_A4"}, {"B5", "DevOvlVXLK_B5"},
    {"A5", "DevOvlVXLK_A5"}, {"B6", "DevOvlVXLK_B6"}, {"A6", "DevOvlVXLK_A6"}, {"Fls1", "DevOvlVXLK_8x13"},
    {"Fls2", "DevOvlVXLK_8qtr13"}, {"Fls3", "DevOvlVXLK_8half13"}, {"Fls4", "DevOvlVXLK_220330mm"},
    {"Fls5", "DevOvlVXLK_8half13half"}, {"Fls6", "DevOvlVXLK_8hq13qtr"}, {"In11x17", "DevOvlVXLK_11x17inch"},
    {"In8_1_2x14", "DevOvlVXLK_8half14"}, {"In8_1_2x11", "DevOvlVXLK_8half11"},
    {"In7_1_4x10_1_2", "DevOvlVXLK_7qtr10half"}, {"In5_1_2x8_1_2", "DevOvlVXLK_5half8half"},
    {"JapanesePostCard", "DevOvlVXLK_JpnPostcard"}, {"PostCard4x6", "DevOvlVXLK_4x6Postcard"},
    {"8K_3", "DevOvlVXLK_8K"}, {"16K_3", "DevOvlVXLK_16K"}, {"PhotoE", "DevOvlVXLK_E_Size"},
    {"PhotoL", "DevOvlVXLK_L_Sise"}, {"9x13", "DevOvlVXLK_9cm13cm"}, {"10x15", "DevOvlVXLK_10cm15cm"},
    {"13x18", "DevOvlVXLK_13cm18cm"}, {"In4x6", "DevOvlVXLK_4x6inch"}, {"In3x5", "DevOvlVXLK_3x5inch"},
    {"In225x325", "DevOvlVXLK__2qtr13qtr1"}, {"Custom", "DevOvlVXLK_UserPaper"}, {"Unknown", "DevOvl_Unknown"},
    {"Unidentified", "DevOvl_Unknown"}, {nullptr, nullptr}};
constexpr KeyMap kDirectionKeys[] = {
    {"Sef", "DevOvlVXLK_Landscape"}, {"Lef", "DevOvlVXLK_Portrait"}, {"Unidentified", "DevOvl_Unknown"},
    {nullptr, nullptr}};
constexpr KeyMap kColourKeys[] = {
    {"Black", "DevOvlVXLK_Black"}, {"FullColor", "DevOvlVXLK_FullColor"}, {"Unidentified", "DevOvl_Unknown"},
    {nullptr, nullptr}};
constexpr KeyMap kResolutionKeys[] = {
    {"Dpi600x600", "DevOvlVXLK_600dpi"}, {"Unidentified", "DevOvl_Unknown"}, {nullptr, nullptr}};

// The fields of one 184-byte entry of the device's overlay list.
constexpr size_t kEntryValid = 4, kEntryName = 5, kEntrySize = 37, kEntryDirection = 69, kEntryColour = 101;
// The offsets follow from the field widths: four 32-byte keys or names from 5 to 133, the 16-bit
// page number at 134, two 8-byte texts at 136 and 144, and the last 32-byte key from 152 to 184,
// the end of the entry.
constexpr size_t kEntryPages = 134, kEntryText1 = 136, kEntryText2 = 144, kEntryResolution = 152;
constexpr size_t kEntryKeyBytes = 32, kEntryTextBytes = 8;
constexpr int kOverlayNameChars = 46;  // after the leading '*'

// Looks up the default name in the option table by a two-digit key; number 3 gives
// "DevOvlDevSetting03". The number is 1-based and not checked here, so the caller must keep it
// within the rows. The name stays empty when the table or the row is not found.
void SetDefaultName(SheetUiState* ui, int number) {
  DeviceOverlayDisplayRow& row = ui->deviceOverlayRows[number - 1];
  row.szName[0] = 0;
  char key[32];
  const QxvFormatArg arg = QxvArg(number);
  QxvCheckedFormatA(key, sizeof key, "DevOvlDevSetting%02d", &arg, 1);
  if (const OptionDisplayTable* table = FindOptionDisplayTable("DevOvlSurfaceSelName"))
    if (OptionEntry* option = FindOptionTableRow(*table, key))
      CopyOptionRowName(option, row.szName, kDeviceOverlayTextChars);
}

// Writes the same text into every column of the row, including the pages column.
void SetAllTexts(DeviceOverlayDisplayRow& row, LPCSTR key) {
  for (auto& text : row.szTexts) lstrcpynW(text, DevOvlText(key), kDeviceOverlayTextChars);
}

// ---- the device reads ----

StampDeviceSource g_deviceSource{};

// ---- overlay forms ----

LPCWSTR FileNameOf(LPCWSTR path) {
  LPCWSTR name = path ? path : u"";
  // The name restarts after each separator, so "forms\a\b.x" ends as "b.x". A path without a
  // separator is returned whole, one that ends in a separator gives an empty text, and the result
  // points into the path itself.
  for (LPCWSTR p = name; *p; ++p)
    if (*p == u'\\' || *p == u'/') name = p + 1;
  return name;
}

// pFormList is untyped, and bFormFileList tells which list type it holds. This accessor and
// SheetPrinterForms test the flag in opposite ways, so at most one of them returns a list; casting
// without the flag would read the wrong type.
FormFileList* SheetFormFiles(const SheetUiState* ui) {
  return ui && ui->bFormFileList ? static_cast<FormFileList*>(ui->pFormList) : nullptr;
}
FormList* SheetPrinterForms(const SheetUiState* ui) {
  return ui && !ui->bFormFileList ? static_cast<FormList*>(ui->pFormList) : nullptr;
}

LONG CountEntries(FormFileEntry* entry) {
  LONG n = 0;
  for (; entry; entry = entry->next) ++n;
  return n;
}

// Returns null both for a negative n, where the loop does not run, and for an n past the end. With
// two entries and n = 2, the count reaches 0 just as the entry becomes null.
FormFileEntry* NthEntry(FormFileEntry* entry, LONG n) {
  for (; entry && n > 0; entry = entry->next) --n;
  return n == 0 ? entry : nullptr;
}

LONG CountFormFiles(const FormFileList* list) {
  return list ? CountEntries(GetFormFileListHead(list)) + CountEntries(GetSharedFormFileListHead(list)) : 0;
}

// " %s (%s)" or " %s" of a form file (the leading blank in the first/other-pages view).
void FormRowText(const FormFileEntry& entry, LPCWSTR lead, LPWSTR text, int chars) {
  WCHAR form[65] = {};
  // The display name comes from the form's header; when it is empty the row shows the file name
  // alone, without empty brackets.
  GetFormFileDisplayName(entry.header, form, 65);
  if (form[0])
    QxvCheckedFormat(text, static_cast<size_t>(chars), u"%s%s (%s)", lead, FileNameOf(entry.path), form);
  else
    QxvCheckedFormat(text, static_cast<size_t>(chars), u"%s%s", lead, FileNameOf(entry.path));
}

// The item data is set at the index the list box returns, because a sorted list box may insert the
// row anywhere. A negative result means the row was not added, so no data is set. The row keeps
// the bare pointer, so the entry must outlive the row.
int AddRow(HWND window, int control, LPCWSTR text, const void* data) {
  const LRESULT at = SendDlgItemMessageW(window, control, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (at >= 0) SendDlgItemMessageW(window, control, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(data));
  return static_cast<int>(at);
}

// The position of the entry with that path in the combined list (shared first), or -1.
LONG PositionOfPath(const FormFileList* list, LPCWSTR path) {
  if (!list || !path || !path[0]) return -1;
  // The counter runs on from the shared loop into the own loop. With three shared forms, the
  // second own form is at position 4. Paths are compared without regard to case.
  LONG at = 0;
  for (FormFileEntry* e = GetSharedFormFileListHead(list); e; e = e->next, ++at)
    if (e->path && lstrcmpiW(e->path, path) == 0) return at;
  for (FormFileEntry* e = GetFormFileListHead(list); e; e = e->next, ++at)
    if (e->path && lstrcmpiW(e->path, path) == 0) return at;
  return -1;
}

void MarkChanged(HWND window, const PageContext* context) {
  NotifyPageChanged(window, context);
  MarkEasySetChanged(window, GetDocDMode(context));
}

// The restriction mark of the share option of the overlay mode combo.
void MarkShareOption(const DevOption* dev) {
  const OptionDisplayTable* table = FindOptionDisplayTable("Overlay_Switch");
  OptionEntry* row = table ? FindOptionTableRow(*table, "Ovl_Host_CreateShare") : nullptr;
  if (!row) return;
  // The warning icon goes away only for state 17 with sharing on. SharedFormFolderReadable tests
  // for state 1 instead, so a folder it accepts still carries the mark.
  const bool writable = dev && dev->nOverlayShared && dev->nServerFormFolderState == 17;
  row->iconShown = writable ? 0 : 1;
  row->iconId = writable ? 0 : OPTION_ICON_WARNING;
}

// Stores paths beside the positions, because a position stops naming the same form once files are
// added or removed ahead of it. FillOverlayList looks these paths up again. When there is no form,
// an empty path is stored, which PositionOfPath answers with -1.
void RememberChosenPaths(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  const DocDMode* doc = GetDocDMode(context);
  if (!ui || !doc) return;
  const LONG positions[2] = {doc->nFormListPos, doc->nFormListPos2p};
  for (int i = 0; i < 2; ++i) {
    // OverlayFormAt falls back to another entry for a position past the end, so the path kept here
    // may be that of the fallback form.
    FormFileEntry* entry = OverlayFormAt(context, positions[i]);
    lstrcpynW(ui->chosenFormPaths[i], entry && entry->path ? entry->path : u"", 260);
  }
}

// ---- watermark fitting ----

WatermarkFitCheck g_fitCheck = nullptr;

// Checks tiled text against the whole area without a position, and single text at its own anchor
// point. The size and the resolution row are unused because the extent was already measured with
// the font of that size.
BOOL DefaultFitCheck(HDC dc, const WatermarkRecord& watermark, const ResolutionRow&, int, const RECT& area,
                     SIZE extent) {
  const LONG width = area.right - area.left, height = area.bottom - area.top;
  if (watermark.bMultiStamp) return CheckTiledTextFits(dc, &area, extent, watermark.szWmkStr, watermark.nAngle);
  // The position is a percentage of half the area, counted from the centre. With a width of 4000,
  // a value of 50 gives 2000 + 50 * 2000 / 100 = 3000, and -100 gives the left edge. The vertical
  // term is subtracted because y grows downwards while positive positions go up.
  const int x = static_cast<int>(width / 2 + watermark.ptWmkPosX * (width / 2) / 100);
  const int y = static_cast<int>(height / 2 - watermark.ptWmkPosY * (height / 2) / 100);
  return CheckRotatedTextFits(dc, x, y, &area, extent, watermark.szWmkStr, 0, watermark.nAngle);
}

bool SameOutline(HDC dc, const LOGFONTW& a, const LOGFONTW& b) {
  OUTLINETEXTMETRICW ma{}, mb{};
  HFONT fa = CreateFontIndirectW(&a), fb = CreateFontIndirectW(&b);
  HGDIOBJ old = SelectObject(dc, fa);
  const UINT ra = GetOutlineTextMetricsW(dc, sizeof ma, &ma);
  SelectObject(dc, fb);
  const UINT rb = GetOutlineTextMetricsW(dc, sizeof mb, &mb);
  // The old font goes back into the device context before the two are deleted, since GDI does not
  // free an object that is still selected.
  SelectObject(dc, old);
  DeleteObject(fa);
  DeleteObject(fb);
  // Outline metrics exist only for outline fonts. If either read fails there is nothing to
  // compare, and the two count as the same.
  if (!ra || !rb) return true;
  return ma.otmTextMetrics.tmAveCharWidth == mb.otmTextMetrics.tmAveCharWidth &&
         ma.otmTextMetrics.tmWeight == mb.otmTextMetrics.tmWeight && ma.otmrcFontBox.right == mb.otmrcFontBox.right;
}

// The watermark's face from the sheet's font list; a face the list does not name by itself (on
// Linux "Arial" and "Times New Roman" are other families' aliases) as the display finds it.
void BaseFont(HDC dc, const SheetUiState* ui, const WatermarkRecord& watermark, LOGFONTW* font) {
  *font = LOGFONTW{};
  // This half-filled record with the face name is what the caller gets when neither the sheet's
  // list nor the display knows the face; the font mapper then picks a substitute.
  font->lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(font->lfFaceName, watermark.szFontName, LF_FACESIZE);
  bool found = false;
  if (const auto* list = ui ? static_cast<const CFontNameList*>(ui->pFontList) : nullptr)
    for (const FontNameEntry* e = list->Head(); e && !found; e = e->next)
      if (lstrcmpW(e->name, watermark.szFontName) == 0) {
        *font = e->font;
        found = true;
      }
  if (!found) {
    LOGFONTW listed{};
    if (FindFontByFaceName(dc, nullptr, watermark.szFontName, FALSE, &listed)) *font = listed;
  }
  // A width left over from the listed font would stretch the text at other heights; zero lets the
  // font mapper derive it from the height. Height, angle and weight are left for the caller to
  // set.
  font->lfItalic = 0;
  font->lfWidth = 0;
}

}  // namespace

namespace {

// Collects scalable TrueType faces and passes over device fonts. The return value is 1 on every
// path, since 0 would end the enumeration early.
int CALLBACK AddTrueTypeFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  if (!font || !(type & TRUETYPE_FONTTYPE) || (type & DEVICE_FONTTYPE)) return 1;
  const WCHAR first = font->lfFaceName[0];
  // Faces that begin with '@' are the variants for vertical writing. AddUnique is needed because
  // the enumeration reports a face once per character set it supports.
  if (first != u'$' && first != u'&' && first != u'@')
    reinterpret_cast<CFontNameList*>(param)->AddUnique(font->lfFaceName, *font);
  return 1;
}

}  // namespace

void CreateSheetFontList(HWND window, SheetUiState* ui) {
  // An existing list is kept, so repeated calls do no harm. If the allocation fails, pFontList
  // stays null and BaseFont goes straight to its lookup by face name.
  if (!ui || ui->pFontList) return;
  auto* list = new (std::nothrow) CFontNameList;
  if (!list) return;
  HDC dc = GetDC(window);
  LOGFONTW all{};
  // DEFAULT_CHARSET with an empty face name makes the enumeration cover the faces of all character
  // sets.
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(dc, &all, AddTrueTypeFace, reinterpret_cast<LPARAM>(list), 0);
  ReleaseDC(window, dc);
  ui->pFontList = list;
}

WatermarkRecord* DocWatermark(DocDMode* doc) {
  // Views the document's watermark fields, from WmkInfo_szKey on, as one WatermarkRecord. The two
  // layouts must therefore match field by field. The result is no copy: writing through it changes
  // the document, and it lives only as long as the document does.
  return doc ? reinterpret_cast<WatermarkRecord*>(doc->WmkInfo_szKey) : nullptr;
}
const WatermarkRecord* DocWatermark(const DocDMode* doc) {
  return doc ? reinterpret_cast<const WatermarkRecord*>(doc->WmkInfo_szKey) : nullptr;
}

// ---- the watermark order list ----

const WatermarkRecord* FindOrderedWatermark(const SheetUiState* ui, const WatermarkOrderEntry& entry) {
  if (!ui) return nullptr;
  // bPublic decides which array is searched and which count limits it; the two must be switched
  // together. A missing array gives null, as does an entry without a matching record.
  const WatermarkRecord* records = entry.bPublic ? ui->pPrinterWatermarks : ui->pUserWatermarks;
  const int count = entry.bPublic ? ui->nPrinterWatermarks : ui->nUserWatermarks;
  for (int i = 0; records && i < count; ++i)
    if (IsSameWatermark(entry, records[i])) return &records[i];
  return nullptr;
}

void FillWatermarkList(HWND window, const PageContext* context, int control) {
  const SheetUiState* ui = GetSheetUiState(context);
  SendDlgItemMessageW(window, control, LB_RESETCONTENT, 0, 0);
  for (int i = 0; ui && ui->pWatermarkOrder && i < ui->nWatermarkOrder; ++i) {
    WCHAR name[33] = {};
    lstrcpynW(name, ui->pWatermarkOrder[i].szName, 33);
    // The row's data points into the pWatermarkOrder array, so the list has to be filled again
    // whenever that array is replaced or reordered.
    AddRow(window, control, name, &ui->pWatermarkOrder[i]);
  }
}

// Puts changed built-in records back to their original content and gives the matching public order
// entries the built-in title. The result is TRUE only when a record differed; a renamed order
// entry alone does not count.
BOOL RestoreBuiltInPrinterWatermarks(SheetUiState* ui) {
  if (!ui || !ui->pPrinterWatermarks) return FALSE;
  BOOL changed = FALSE;
  for (int i = 0; i < ui->nPrinterWatermarks; ++i) {
    WatermarkRecord& record = ui->pPrinterWatermarks[i];
    for (const WatermarkRecord* b = BuiltInWatermarks(); b && b->szKey[0]; ++b) {
      // Records are matched by key, and a record with an empty key is never taken for a built-in
      // one. The comparison is limited to the field's size, so a key that fills the field needs no
      // terminator.
      if (!record.szKey[0] || std::strncmp(b->szKey, record.szKey, sizeof b->szKey) != 0) continue;
      if (std::memcmp(&record, b, sizeof record) != 0) {
        record = *b;
        changed = TRUE;
      }
      // This runs even when the record was unchanged, because the order list holds its own copy of
      // the name, which may differ by itself.
      for (int j = 0; ui->pWatermarkOrder && j < ui->nWatermarkOrder; ++j) {
        WatermarkOrderEntry& entry = ui->pWatermarkOrder[j];
        if (entry.bPublic && std::strncmp(entry.szKey, b->szKey, sizeof entry.szKey) == 0)
          feature::CopyWText(entry.szName, 32, b->szWmkTitle);  // b may stand unaligned in its table
      }
    }
  }
  return changed;
}

// ---- the device's overlays ----

LPCSTR DeviceOverlayDisplayKey(int text, const char* value, size_t bytes) {
  // The text kind chooses the table; a kind without a table, such as the pages column, leaves the
  // map null and ends in "DevOvl_Unknown". For the direction, "Sef" gives "DevOvlVXLK_Landscape".
  // The comparison is case-sensitive and needs the whole key to match.
  const KeyMap* map = text == DEVOVL_TEXT_SIZE        ? kSizeKeys
                      : text == DEVOVL_TEXT_DIRECTION ? kDirectionKeys
                      : text == DEVOVL_TEXT_COLOUR    ? kColourKeys
                      : text == DEVOVL_TEXT_RESOLUTION ? kResolutionKeys
                                                       : nullptr;
  char key[kEntryKeyBytes + 1];
  BoundedCopy(key, value ? value : "", value ? bytes : 0);
  for (; map && map->device; ++map)
    if (std::strcmp(map->device, key) == 0) return map->display;
  return "DevOvl_Unknown";
}

void ResetDeviceOverlayDisplayTable(SheetUiState* ui) {
  if (!ui) return;
  // Clearing the rows also clears bValid, so none counts as filled from a device entry. The texts
  // then say "unknown", whereas BuildDeviceOverlayDisplayTable writes the "off" text into rows the
  // device left empty.
  std::memset(ui->deviceOverlayRows, 0, sizeof ui->deviceOverlayRows);
  for (int n = 1; n <= kDeviceOverlayEntries; ++n) {
    SetDefaultName(ui, n);
    SetAllTexts(ui->deviceOverlayRows[n - 1], "DevOvl_Unknown");
  }
}

void BuildDeviceOverlayDisplayTable(SheetUiState* ui) {
  if (!ui) return;
  for (const BYTE* entry : ui->deviceOverlayList.entries) {
    int32_t number = 0;
    // Copied byte by byte because the entry is a plain byte array with no promise of alignment;
    // the page number below is read the same way.
    std::memcpy(&number, entry, sizeof number);
    // The row is chosen by the number inside the entry and not by the entry's place in the list.
    // This test keeps number - 1 within the table; if two entries carry the same number, the later
    // one wins.
    if (number < 1 || number > kDeviceOverlayEntries || !entry[kEntryValid]) continue;
    DeviceOverlayDisplayRow& row = ui->deviceOverlayRows[number - 1];
    row.bValid = 1;
    // The name: 32 bytes of UTF-8, terminated or not.
    const char* name = reinterpret_cast<const char*>(entry + kEntryName);
    int length = 0;
    while (length < static_cast<int>(kEntryKeyBytes) && name[length]) ++length;
    WCHAR wide[kEntryKeyBytes + 1] = {};
    // With an explicit length the conversion writes no terminator, hence the zero stored
    // afterwards. UTF-8 never yields more UTF-16 units than it has bytes, so 32 bytes fit. An
    // empty name skips the call, which fails on length 0, and a failed conversion leaves the name
    // empty.
    const int chars = length ? MultiByteToWideChar(CP_UTF8, 0, name, length, wide, kEntryKeyBytes) : 0;
    wide[chars > 0 ? chars : 0] = 0;
    // The asterisk sets names read from the device apart from the default names, and it keeps
    // szName non-empty even for a nameless overlay, which GetDeviceOverlayName relies on.
    row.szName[0] = u'*';
    lstrcpynW(row.szName + 1, wide, kOverlayNameChars + 1);
    const struct {
      int text;
      size_t at;
    } keyed[] = {{DEVOVL_TEXT_SIZE, kEntrySize},
                 {DEVOVL_TEXT_DIRECTION, kEntryDirection},
                 {DEVOVL_TEXT_COLOUR, kEntryColour},
                 {DEVOVL_TEXT_RESOLUTION, kEntryResolution}};
    for (const auto& k : keyed)
      lstrcpynW(row.szTexts[k.text],
                DevOvlText(DeviceOverlayDisplayKey(k.text, reinterpret_cast<const char*>(entry + k.at), kEntryKeyBytes)),
                kDeviceOverlayTextChars);
    int16_t pages = 0;
    std::memcpy(&pages, entry + kEntryPages, sizeof pages);
    char first[kEntryTextBytes + 1], second[kEntryTextBytes + 1];
    BoundedCopy(first, reinterpret_cast<const char*>(entry + kEntryText1), kEntryTextBytes);
    BoundedCopy(second, reinterpret_cast<const char*>(entry + kEntryText2), kEntryTextBytes);
    // All three parts must be present, otherwise the column shows "unknown". Pages 12 with the
    // texts "a" and "b" gives "12/a/b"; %S takes the narrow strings within the wide format.
    if (pages != 0 && first[0] && second[0])
      QxvCheckedFormat(row.szTexts[DEVOVL_TEXT_PAGES], kDeviceOverlayTextChars, u"%d/%S/%S", static_cast<int>(pages),
                       static_cast<const char*>(first), static_cast<const char*>(second));
    else
      lstrcpynW(row.szTexts[DEVOVL_TEXT_PAGES], DevOvlText("DevOvl_Unknown"), kDeviceOverlayTextChars);
  }
  // Rows that no device entry filled get their default name and the "off" text. This has to follow
  // the loop above, which sets bValid.
  for (int n = 1; n <= kDeviceOverlayEntries; ++n) {
    DeviceOverlayDisplayRow& row = ui->deviceOverlayRows[n - 1];
    if (row.bValid) continue;
    SetDefaultName(ui, n);
    SetAllTexts(row, "DevOvl_OFF");
  }
}

void GetDeviceOverlayName(const SheetUiState* ui, int number, LPWSTR text, int chars) {
  if (!text || chars <= 0) return;
  // The number is 1-based. An out-of-range number, a missing sheet state or an empty name gives
  // the "off" text, so the caller gets a usable text in each case. `chars` includes the
  // terminator.
  if (ui && number >= 1 && number <= kDeviceOverlayEntries && ui->deviceOverlayRows[number - 1].szName[0])
    lstrcpynW(text, ui->deviceOverlayRows[number - 1].szName, chars);
  else
    lstrcpynW(text, DevOvlText("DevOvl_OFF"), chars);
}

// The callbacks are copied, so the caller need not keep its structure. Null clears them, after
// which both refresh functions return 0.
void SetStampDeviceSource(const StampDeviceSource* source) { g_deviceSource = source ? *source : StampDeviceSource{}; }

int RefreshDeviceHeaderFooterList(HWND window, const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  const StampDeviceSource& s = g_deviceSource;
  if (!ui || !s.headerFooterBytes || !s.readHeaderFooter) return 0;
  // The reader gets only a pointer to the record, so a device size above the record's own is
  // refused before the read could write past its end.
  if (s.headerFooterBytes() > sizeof(DeviceHeaderFooterRecord)) return 0;
  // Reading into a local record leaves the sheet's last good data untouched when the read fails.
  // The settings are applied last, after the record and its valid flag are in place.
  DeviceHeaderFooterRecord record{};
  if (!s.readHeaderFooter(context, &record)) return 0;
  ui->deviceHeaderFooter = record;
  ui->bHeaderFooterValid = 1;
  ApplyDeviceHeaderFooterSettings(window, context);
  return 1;
}

int RefreshDeviceOverlayList(HWND, const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  const StampDeviceSource& s = g_deviceSource;
  if (!ui || !s.overlayListBytes || !s.readOverlayList) return 0;
  if (s.overlayListBytes() > sizeof(DeviceOverlayListRecord)) return 0;
  // The list is read into a heap record and copied to the sheet only on success; the record is
  // deleted on both paths. The display table is rebuilt after the copy because it reads the
  // sheet's list, not this record.
  auto* record = new (std::nothrow) DeviceOverlayListRecord{};
  if (!record) return 0;
  const BOOL read = s.readOverlayList(context, record);
  if (read) {
    ui->deviceOverlayList = *record;
    ui->bDeviceOverlayListValid = 1;
    BuildDeviceOverlayDisplayTable(ui);
  }
  delete record;
  return read ? 1 : 0;
}

// ---- the overlay forms ----

LONG OverlayDialogType(const FeatureRecord* record) { return record ? record->Overlay_DlgType : 1; }

BOOL OverlaySharedOn(const FeatureRecord* record) { return record && record->Overlay_Shared ? TRUE : FALSE; }

// The first-page and other-pages view needs bEnable2p as well as an active overlay: host printing
// for type 2, bOverlay for type 1. Other types never show it.
BOOL OverlayTwoFormView(const FeatureRecord* record, const DocDMode* doc) {
  if (!doc || !doc->bEnable2p) return FALSE;
  const LONG type = OverlayDialogType(record);
  if (type == 2) return doc->nOverlay_Switch_op == OVERLAY_HOST_PRINT;
  if (type == 1) return doc->bOverlay ? TRUE : FALSE;
  return FALSE;
}

BOOL SharedFormFolderReadable(const DevOption* dev) {
  if (!dev || !dev->nOverlayShared || dev->nServerFormFolderState != 1) return FALSE;
  WCHAR folder[261] = {};
  // The field is copied into a larger zeroed buffer so that the path is terminated even if the
  // field is full; the buffer must stay larger than the field.
  std::memcpy(folder, dev->szServerFormFolder, sizeof dev->szServerFormFolder);
  const DWORD attributes = folder[0] ? GetFileAttributesW(folder) : INVALID_FILE_ATTRIBUTES;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? TRUE : FALSE;
}

void RescanSharedFormFolder(const PageContext* context) {
  const DevOption* dev = GetDevOption(context);
  FormFileList* list = SheetFormFiles(GetSheetUiState(context));
  // When the folder cannot be read the scan is skipped and the list keeps the entries it already
  // has.
  if (!list || !SharedFormFolderReadable(dev)) return;
  WCHAR folder[261] = {};
  std::memcpy(folder, dev->szServerFormFolder, sizeof dev->szServerFormFolder);
  ScanFormFolder(list, folder);
}

// Turns a document position into a form and, unlike ChooseSheetOverlayForms, falls back to another
// form when the position is past the end. A negative position gives null, as do empty lists.
FormFileEntry* OverlayFormAt(const PageContext* context, LONG position) {
  const FormFileList* list = SheetFormFiles(GetSheetUiState(context));
  if (!list || position < 0) return nullptr;
  FormFileEntry* shared = GetSharedFormFileListHead(list);
  FormFileEntry* own = GetFormFileListHead(list);
  if (OverlaySharedOn(Record())) {
    const LONG sharedCount = CountEntries(shared);
    // With sharing on, positions count through the shared forms first. Given three shared forms,
    // position 4 becomes own form 1, the second one. A position past both lists falls back to the
    // first shared form, or the first own form if none is shared.
    FormFileEntry* at = position < sharedCount ? NthEntry(shared, position) : NthEntry(own, position - sharedCount);
    return at ? at : shared ? shared : own;
  }
  if (FormFileEntry* at = NthEntry(own, position)) return at;
  // With sharing off, only own forms count, and a position past the end gives the last of them, or
  // null for an empty list.
  FormFileEntry* last = own;
  while (last && last->next) last = last->next;
  return last;
}

BOOL CheckStoredOverlayForm(HWND window, const PageContext* context) {
  const FeatureRecord* record = Record();
  DocDMode* doc = GetDocDMode(context);
  SheetUiState* ui = GetSheetUiState(context);
  const DevOption* dev = GetDevOption(context);
  const LONG type = OverlayDialogType(record);
  FormFileList* list = SheetFormFiles(ui);
  if (!doc || !list || (type != 1 && type != 2)) return FALSE;
  // The rescan comes first because the repair below depends on how many forms the list holds.
  RescanSharedFormFolder(context);
  WCHAR printer[MAX_PATH] = {}, driver[MAX_PATH] = {};
  const HANDLE handle = GetSheetPrinterHandle(context);
  GetPrinterNameOfHandle(handle, printer, MAX_PATH);
  GetPrinterDriverName(handle, driver, MAX_PATH);
  // Drops the leading backslashes of a network printer, so "\\server\printer" is looked up as
  // "server\printer".
  LPCWSTR printerName = printer;
  while (*printerName == u'\\') ++printerName;
  const bool serverFolder = dev && dev->nOverlayShared;
  auto valid = [&](LONG position) {
    WCHAR path[2 * MAX_PATH + 1] = {};
    if (!ReadStoredFormPath(CompanyNameText(), printerName, driver, position, path, 2 * MAX_PATH + 1)) return false;
    // A network path is accepted only while the shared folder option is on; the test comes before
    // the header read, so a refused path is not opened.
    if (path[0] == u'\\' && path[1] == u'\\' && !serverFolder) return false;
    FormFileHeader header{};
    return ReadFormFileHeader(path, &header) == 1;
  };
  bool invalid = !valid(doc->nFormListPos);
  // The second position matters only in two-form mode. One invalid form is enough to reset both
  // positions.
  if (!invalid && doc->bEnable2p) invalid = !valid(doc->nFormListPos2p);
  BOOL changed = FALSE;
  if (invalid) {
    const DocDMode before = *doc;
    // If forms are left, the document falls back to the first one. If none is left, the overlay is
    // turned off, the position becomes -1, and host printing, which needs a form, goes back to no
    // setting.
    if (CountFormFiles(list) > 0) {
      doc->nFormListPos = 0;
      if (doc->bEnable2p) doc->nFormListPos2p = 0;
    } else {
      doc->bOverlay = 0;
      doc->nFormListPos = -1;
      if (doc->nOverlay_Switch_op == OVERLAY_HOST_PRINT) doc->nOverlay_Switch_op = OVERLAY_NO_SETTING;
    }
    // Comparing with the copy avoids marking the page as changed when the fallback equals the old
    // values, for example when position 0 was already set.
    changed = std::memcmp(&before, doc, sizeof before) != 0 ? TRUE : FALSE;
    if (changed) MarkChanged(window, context);
  }
  SaveFormFileList(list);
  return changed;
}

// Fills the list in one of three ways: two headings with their chosen forms, the form files, or
// the forms held for the printer. Besides filling, it may change the document, by turning two-form
// mode off or by correcting the positions.
void FillOverlayList(HWND window, const PageContext* context, int control) {
  const FeatureRecord* record = Record();
  DocDMode* doc = GetDocDMode(context);
  SheetUiState* ui = GetSheetUiState(context);
  const DevOption* dev = GetDevOption(context);
  if (!doc || !ui) return;
  const LONG type = OverlayDialogType(record);
  const bool shared = OverlaySharedOn(record);
  SendDlgItemMessageW(window, control, LB_RESETCONTENT, 0, 0);
  WCHAR text[2 * MAX_PATH + 160];
  if ((type == 1 || type == 2) && OverlayTwoFormView(record, doc)) {
    const LONG positions[2] = {doc->nFormListPos, doc->nFormListPos2p};
    if (positions[0] == -1 || positions[1] == -1) {
      // Two-form mode cannot show a missing form, so it is turned off and the list is filled
      // again. The second call cannot come back here, since OverlayTwoFormView is false without
      // bEnable2p.
      doc->bEnable2p = 0;
      FillOverlayList(window, context, control);
      return;
    }
    const LPCSTR headings[2] = {"FirstPage", "OtherPages"};
    for (int i = 0; i < 2; ++i) {
      // Heading rows carry null as their data, which tells them apart from form rows, whose data
      // is the list entry.
      AddRow(window, control, PageText(headings[i]), nullptr);
      if (FormFileEntry* entry = OverlayFormAt(context, positions[i])) {
        FormRowText(*entry, u" ", text, ARRAYSIZE(text));
        AddRow(window, control, text, entry);
      }
    }
  } else if (type == 1 || type == 2) {
    FormFileList* list = SheetFormFiles(ui);
    if (list) {
      if (SharedFormFolderReadable(dev))
        for (FormFileEntry* e = GetSharedFormFileListHead(list); e; e = e->next) {
          FormRowText(*e, u"", text, ARRAYSIZE(text));
          AddRow(window, control, text, e);
        }
      for (FormFileEntry* e = GetFormFileListHead(list); e; e = e->next) {
        FormRowText(*e, u"", text, ARRAYSIZE(text));
        AddRow(window, control, text, e);
      }
      SaveFormFileList(list);
    }
  } else if (FormList* forms = SheetPrinterForms(ui)) {
    for (FormListEntry* e = GetFormListHead(forms); e; e = e->next) {
      if (!e->registered) continue;
      WCHAR name[42] = {}, form[65] = {}, location[64] = {};
      MultiByteToWideChar(CP_ACP, 0, e->fileName, -1, name, 42);
      MultiByteToWideChar(CP_ACP, 0, e->formName, -1, form, 65);
      // The conversion writes no terminator when the source fills the buffer, so the last place is
      // set to zero by hand.
      name[41] = 0;
      form[64] = 0;
      GetOverlayFormLocationName(record, e->location, location, 64);
      if (form[0])
        QxvCheckedFormat(text, ARRAYSIZE(text), u"%s (%s) %s", static_cast<LPCWSTR>(name), static_cast<LPCWSTR>(form),
                         static_cast<LPCWSTR>(location));
      else
        QxvCheckedFormat(text, ARRAYSIZE(text), u"%s %s", static_cast<LPCWSTR>(name), static_cast<LPCWSTR>(location));
      AddRow(window, control, text, e);
    }
  }
  MarkShareOption(dev);
  // The list may have changed since the user chose, so the positions are found again from the
  // remembered paths. If a form moved from 2 to 3 because a shared file was added, its position
  // becomes 3. A path that is empty or gone leaves its position as it was.
  if (shared && !OverlayTwoFormView(record, doc)) {
    const FormFileList* list = SheetFormFiles(ui);
    int16_t* positions[2] = {&doc->nFormListPos, &doc->nFormListPos2p};
    for (int i = 0; i < 2; ++i) {
      const LONG at = PositionOfPath(list, ui->chosenFormPaths[i]);
      if (at >= 0) *positions[i] = static_cast<int16_t>(at);
    }
  }
}

void SelectOverlayListEntry(HWND window, const PageContext* context, int control) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // In this view the rows are headings and chosen forms, so a form position is no row index; -1
  // clears the selection.
  if (doc->bEnable2p && doc->nOverlay_Switch_op == OVERLAY_HOST_PRINT && OverlayDialogType(Record()) == 2) {
    SendDlgItemMessageW(window, control, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return;
  }
  const LONG count = static_cast<LONG>(SendDlgItemMessageW(window, control, LB_GETCOUNT, 0, 0));
  // A position past the last row moves to the first row, or to -1 for an empty list, and the page
  // is told of the change. With -1 the call below clears the selection. The paths are remembered
  // afterwards, so that they match the corrected position.
  if (doc->nFormListPos >= count) {
    doc->nFormListPos = count > 0 ? 0 : -1;
    NotifyPageChanged(window, context);
  }
  SendDlgItemMessageW(window, control, LB_SETCURSEL, static_cast<WPARAM>(doc->nFormListPos), 0);
  if (!OverlayTwoFormView(Record(), doc)) RememberChosenPaths(context);
}

// Resolves the document's positions to entries and leaves them in the sheet state. There is no
// fallback here: a negative position or one past the end stores null. File positions count shared
// forms first, whatever the sharing setting.
void ChooseSheetOverlayForms(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  const DocDMode* doc = GetDocDMode(context);
  if (!ui || !doc) return;
  const LONG positions[2] = {doc->nFormListPos, doc->nFormListPos2p};
  void* chosen[2] = {};
  for (int i = 0; i < 2; ++i) {
    LONG at = positions[i];
    if (at < 0) continue;
    if (const FormFileList* files = SheetFormFiles(ui)) {
      const LONG shared = CountEntries(GetSharedFormFileListHead(files));
      chosen[i] = at < shared ? NthEntry(GetSharedFormFileListHead(files), at)
                              : NthEntry(GetFormFileListHead(files), at - shared);
    } else if (const FormList* forms = SheetPrinterForms(ui); forms && i == 0) {
      // Only registered forms use up a count, because only they have a row in the list. With
      // position 1 the first registered form lowers the count to 0 and the second is chosen.
      // Printer forms fill the first slot only.
      for (FormListEntry* e = GetFormListHead(forms); e && !chosen[0]; e = e->next)
        if (e->registered && at-- == 0) chosen[0] = e;
    }
  }
  ui->pOverlayFirstForm = chosen[0];
  ui->pOverlaySecondForm = chosen[1];
}

// Describes the overlay choice as a text of several lines: front and back for device overlays,
// first and other pages in two-form mode. In other cases the text stays empty.
void ComposeOverlaySummary(const PageContext* context, LPWSTR text, int chars) {
  if (!text || chars <= 0) return;
  text[0] = 0;
  const FeatureRecord* record = Record();
  const DocDMode* doc = GetDocDMode(context);
  const SheetUiState* ui = GetSheetUiState(context);
  if (!doc) return;
  const LONG type = OverlayDialogType(record);
  if (type == 2 && doc->nOverlay_Switch_op == OVERLAY_DEVICE_PRINT) {
    WCHAR front[kDeviceOverlayTextChars] = {}, back[kDeviceOverlayTextChars] = {};
    if (doc->DevOvlInfo_bDevOvlSurfacePrint)
      GetDeviceOverlayName(ui, doc->DevOvlInfo_DevOvlSurface_nDevOvlNo, front, kDeviceOverlayTextChars);
    else
      lstrcpynW(front, DevOvlText("DevOvl_OFF"), kDeviceOverlayTextChars);
    // "Same surface" takes priority over the back settings and repeats the front text, even when
    // that is "off".
    if (doc->DevOvlInfo_bDevOvlSameSurface)
      lstrcpynW(back, front, kDeviceOverlayTextChars);
    else if (doc->DevOvlInfo_bDevOvlBackPrint)
      GetDeviceOverlayName(ui, doc->DevOvlInfo_DevOvlBack_nDevOvlNo, back, kDeviceOverlayTextChars);
    else
      lstrcpynW(back, DevOvlText("DevOvl_OFF"), kDeviceOverlayTextChars);
    QxvCheckedFormat(text, static_cast<size_t>(chars), u"%s\r\n  %s\r\n%s\r\n  %s", DevOvlText("DevOvlSurface"),
                     static_cast<LPCWSTR>(front), DevOvlText("DevOvlBack"), static_cast<LPCWSTR>(back));
    return;
  }
  if (!doc->bEnable2p || !(type == 1 || (type == 2 && doc->nOverlay_Switch_op == OVERLAY_HOST_PRINT))) return;
  const LPCSTR headings[2] = {"FirstPage", "OtherPages"};
  const LONG positions[2] = {doc->nFormListPos, doc->nFormListPos2p};
  for (int i = 0; i < 2; ++i) {
    lstrcatW(text, PageText(headings[i]));  // the texts are at most 47 characters
    lstrcatW(text, u"\r\n");
    // -1 is tested here as \"no form\", and the heading is then followed by an empty line.
    FormFileEntry* entry = positions[i] == -1 ? nullptr : OverlayFormAt(context, positions[i]);
    WCHAR row[2 * MAX_PATH + 160] = {};
    if (entry) {
      FormRowText(*entry, u"  ", row, ARRAYSIZE(row));
      lstrcatW(row, u"\r\n");
    } else {
      lstrcpyW(row, u"\r\n");
    }
    const int used = lstrlenW(text);
    // The row is cut to the room left, terminator included: with 100 characters and 40 used,
    // lstrcpynW gets 60. Nothing is added once the text is full.
    if (used < chars - 1) lstrcpynW(text + used, row, chars - used);
  }
}

// ---- watermark fitting ----

void SetWatermarkFitCheck(WatermarkFitCheck check) { g_fitCheck = check; }

BOOL WatermarkTextFits(HDC dc, const WatermarkRecord& watermark, const ResolutionRow& row, int size, const RECT& area,
                       SIZE extent) {
  return (g_fitCheck ? g_fitCheck : DefaultFitCheck)(dc, watermark, row, size, area, extent);
}

void GetWatermarkFitFont(HDC dc, const SheetUiState* ui, const WatermarkRecord& watermark, LOGFONTW* font) {
  if (font) BaseFont(dc, ui, watermark, font);
}

BOOL IsSameFontOutline(HDC dc, const LOGFONTW& a, const LOGFONTW& b) { return SameOutline(dc, a, b) ? TRUE : FALSE; }

BOOL GetWatermarkFitArea(const FeatureRecord* record, const DocDMode* doc, const ResolutionRow& row, RECT* area) {
  if (!record || !doc || !area) return FALSE;
  LONG paper[2] = {}, margins[4] = {};
  if (!GetPaperSizeAndMarginsOf(record, doc, doc->nPaperSize, FALSE, paper, margins)) return FALSE;
  // Margins 0 and 2 reduce the width, 1 and 3 the height. Width and height are swapped afterwards
  // for landscape, so the margins turn with the paper.
  LONG width = paper[0] - margins[0] - margins[2], height = paper[1] - margins[1] - margins[3];
  if (doc->nOrientation == SHEET_LANDSCAPE) {
    const LONG w = width;
    width = height;
    height = w;
  }
  // A row without a positive resolution counts as 600 dpi. The lengths are in tenths of a
  // millimetre, 254 to the inch: 2100 at 600 dpi gives 2100 * 600 / 254 = 4960 dots.
  const LONG dpiX = row.horizontal > 0 ? row.horizontal : 600, dpiY = row.vertical > 0 ? row.vertical : 600;
  *area = RECT{0, 0, width * dpiX / 254, height * dpiY / 254};
  return TRUE;
}

void FitWatermarkTextSize(const PageContext* context) {
  // The record is read-only for everybody but its two resolution working fields.
  FeatureRecord* record = const_cast<FeatureRecord*>(DialogRecord());
  DocDMode* doc = GetDocDMode(context);
  SheetUiState* ui = GetSheetUiState(context);
  if (record) {
    // Cleared before the early returns below, so that no match from an earlier document stays
    // behind when there is nothing to fit.
    record->ResolutionMatchSetting = 0;
    record->ResolutionMatchValue = 0;
  }
  if (!doc || !ui) return;
  const WatermarkRecord& watermark = *DocWatermark(doc);
  // The wanted size is the starting value for all rows, so rows that are not reached, or a
  // document without a watermark, show no reduction.
  for (uint16_t& size : ui->fittedWatermarkSizes) size = watermark.wSize;
  if (!doc->bWmk || !record || !record->ResolutionList) return;
  LONG paper[2] = {}, margins[4] = {};
  if (!GetPaperSizeAndMarginsOf(record, doc, doc->nPaperSize, FALSE, paper, margins)) return;
  LONG width = paper[0] - margins[0] - margins[2], height = paper[1] - margins[1] - margins[3];
  if (doc->nOrientation == SHEET_LANDSCAPE) {
    const LONG w = width;
    width = height;
    height = w;
  }
  const WatermarkFitCheck check = g_fitCheck ? g_fitCheck : DefaultFitCheck;
  HDC dc = GetDC(nullptr);
  LOGFONTW base{};
  BaseFont(dc, ui, watermark, &base);
  const LONG style = watermark.nStyle;
  int rows = 0;
  // The list ends at a row with an empty key. The step is the size the row states for itself, or
  // the structure's size if it states none, so rows may be longer than ResolutionRow. The limit on
  // rows keeps the index within fittedWatermarkSizes.
  for (const ResolutionRow* row = record->ResolutionList; row->head.key[0] && rows < kSheetWatermarkFitRows;
       row = reinterpret_cast<const ResolutionRow*>(reinterpret_cast<const BYTE*>(row) +
                                                   (row->head.rowSize > 0 ? row->head.rowSize : sizeof *row)),
                           ++rows) {
    const LONG dpiX = row->horizontal > 0 ? row->horizontal : 600, dpiY = row->vertical > 0 ? row->vertical : 600;
    RECT area{0, 0, width * dpiX / 254, height * dpiY / 254};
    int size = watermark.wSize;
    // Sizes are tried downwards in steps of one, and the first that fits is kept. Size 1 is never
    // tested: it is the result when nothing larger fits.
    for (; size > 1; --size) {
      LOGFONTW font = base;
      // Converts points to dots: size 48 at 600 dpi is 48 * 600 / 72 = 400. The negative sign asks
      // GDI for the character height without internal leading. The angle is multiplied by 10
      // because GDI counts in tenths of a degree.
      font.lfHeight = -MulDiv(size, dpiY, 72);
      font.lfEscapement = font.lfOrientation = watermark.nAngle * 10;
      font.lfWeight = (style == 2 || style == 4) ? FW_BOLD : FW_NORMAL;
      // For styles 3 and 4 this replaces the weight set above: normal if bold and normal have the
      // same metrics or these cannot be read, bold otherwise.
      if (style == 3 || style == 4) {
        LOGFONTW bold = font, normal = font;
        bold.lfWeight = FW_BOLD;
        normal.lfWeight = FW_NORMAL;
        font.lfWeight = SameOutline(dc, bold, normal) ? FW_NORMAL : FW_BOLD;
      }
      HFONT handle = CreateFontIndirectW(&font);
      HGDIOBJ old = SelectObject(dc, handle);
      SetTextAlign(dc, TA_BASELINE);
      SIZE extent{};
      GetTextExtentPoint32W(dc, watermark.szWmkStr, lstrlenW(watermark.szWmkStr), &extent);
      // The check runs while the trial font is still selected, so it can measure with it; only
      // then is the font swapped out and deleted.
      const BOOL fits = check(dc, watermark, *row, size, area, extent);
      SelectObject(dc, old);
      DeleteObject(handle);
      if (fits) break;
    }
    ui->fittedWatermarkSizes[rows] = static_cast<uint16_t>(size);
  }
  ReleaseDC(nullptr, dc);
  const ResolutionRow* row = record->ResolutionList;
  // Walks the rows again with the same step, up to the number fitted. The first row at the
  // document's vertical resolution whose size was reduced is recorded: wanted size 72, fitted 60
  // at 600 dpi, gives 600 and 60. If the text fits at full size, both fields stay 0.
  for (int i = 0; i < rows; ++i, row = reinterpret_cast<const ResolutionRow*>(
                                     reinterpret_cast<const BYTE*>(row) +
                                     (row->head.rowSize > 0 ? row->head.rowSize : sizeof *row))) {
    if (ui->fittedWatermarkSizes[i] < watermark.wSize && row->vertical == doc->nResoV) {
      record->ResolutionMatchSetting = row->vertical;
      record->ResolutionMatchValue = ui->fittedWatermarkSizes[i];
      break;
    }
  }
}
