// The summary list view's lines, the definition table of captions and value words, and the
// option sources the lines are named from.
#include "summarylines.h"

#include <cstring>

#include "commctrl.h"
#include "devicedata.h"
#include "dialogmodel.h"
#include "modules.h"
#include "optiondisplay.h"
#include "presetsummary.h"
#include "sectionreaders.h"
#include "units.h"
#include "winuser.h"
#include "wstr.h"

namespace {

// The definition table and the colour flag below are shared state. LoadEasyShowSettingTableFrom
// fills both from one data file, and GetEasyShowSettingText serves captions and value words from
// the rows. Count 0 with null rows is the empty state. The rows block belongs to this file and
// lives on the process heap, so a rows pointer taken through GetEasyShowSettingTable is stale
// after the next load or free.
EasyShowSettingTable g_table{0, nullptr};
bool g_objectColourSettings = false;

bool KeyEquals(LPCSTR a, LPCSTR b) { return lstrcmpiA(a, b) == 0; }

// Copies wide characters byte by byte: rows of odd strides keep their texts unaligned.
void CopyWide(LPWSTR out, int size, const BYTE* from, DWORD chars) {
  // `size` bounds the target including its terminator, `chars` bounds the source, so a source
  // field filled to its last character needs no terminator of its own.
  if (!out || size <= 0) return;
  int n = 0;
  for (; n < size - 1 && static_cast<DWORD>(n) < chars; ++n) {
    WCHAR c;
    std::memcpy(&c, from + 2 * n, 2);
    if (!c) break;
    out[n] = c;
  }
  out[n] = 0;
}

}  // namespace

const EasyShowSettingTable& GetEasyShowSettingTable() { return g_table; }

// Resetting the table after the free makes a second call do nothing and lets a later lookup find
// no rows instead of a freed block. The colour flag is not touched here.
void FreeEasyShowSettingTable() {
  if (g_table.rows) HeapFree(GetProcessHeap(), 0, g_table.rows);
  g_table = EasyShowSettingTable{0, nullptr};
}

// The section's node chain is walked by its next offsets, no further than the descriptor's
// count and never through an offset outside the file, so a damaged file gives a shorter table
// instead of reads past the rows or an endless walk.
void LoadEasyShowSettingTableFrom(DriverDataFile* file) {
  FreeEasyShowSettingTable();
  // Cleared before the null test, so a load without a file does not keep the previous model's
  // answer.
  g_objectColourSettings = false;
  if (!file) return;
  // Read ahead of the section lookup, so the flag holds even when the file has no Easy_ShowSetting
  // section and the function returns early.
  g_objectColourSettings = FeatureSettingIs(file, "Dlg_ColorSetting", "TYPE7") != 0;
  const DWORD at = FindDriverDataSection(file, "Easy_ShowSetting");
  DriverDataSectionHeader header{};
  if (!at || !ReadSectionHeader(file, at, &header)) return;
  DriverDataSectionDescriptor descriptor{};
  if (!ReadSectionDescriptor(file, at + sizeof header, &descriptor)) return;
  const DWORD fileSize = GetDriverDataFileSize(file);
  // No chain can hold more nodes than the file has room for.
  if (!descriptor.count || descriptor.count > fileSize / sizeof(DriverDataListNode)) return;
  auto* rows = static_cast<EasyShowSettingRow*>(
      HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, static_cast<SIZE_T>(descriptor.count) * sizeof(EasyShowSettingRow)));
  if (!rows) return;
  DWORD count = 0;
  // Offset 0 ends the chain. A break skips the increment, so `count` covers only the rows that
  // were filled completely.
  for (DWORD node = header.firstNode; node && count < descriptor.count; ++count) {
    // The first test must come first: both values are unsigned, and with a node past the end the
    // subtraction would wrap to a huge number and pass.
    if (node >= fileSize || fileSize - node < sizeof(DriverDataListNode)) break;
    DriverDataListNode entry{};
    if (!ReadEntryNode(file, node, &entry)) break;
    EasyShowSettingRow& row = rows[count];
    CHAR key[DRIVERDATA_MAX_STRING] = {};
    WCHAR text[DRIVERDATA_MAX_WSTRING] = {};
    // A zero offset leaves the key or text empty. A row with an empty key still takes a place in
    // the table, but no lookup finds it, because GetEasyShowSettingText turns empty keys away.
    if (entry.key) ReadDriverDataString(file, entry.key, key, sizeof key);
    if (entry.value) ReadDriverDataWString(file, entry.value, text, DRIVERDATA_MAX_WSTRING);
    lstrcpynA(row.key, key, 260);
    lstrcpynW(row.text, text, 260);
    node = entry.next;
  }
  // The block is handed over even when no node could be read. FreeEasyShowSettingTable therefore
  // tests the pointer and not the count.
  g_table = EasyShowSettingTable{count, rows};
}

// The rows hold copies of the texts, which is why the data file can be closed as soon as they are
// loaded. When the path cannot be built or the file cannot be opened, the table stays empty and
// captions come out blank.
void LoadEasyShowSettingTable() {
  FreeEasyShowSettingTable();
  WCHAR path[MAX_PATH] = {};
  if (!BuildCompanionPath(GetOwnModuleInst(), u"QXVDDPRC.QDT", path, MAX_PATH)) return;
  DriverDataFile* file = OpenDriverDataFileW(path);
  if (!file) return;
  LoadEasyShowSettingTableFrom(file);
  CloseDriverDataFile(file);
}

// The buffer is cleared over its full size first, so an unknown key yields an empty text. With
// duplicate keys the first row in file order wins, and a text longer than size - 1 characters is
// cut.
void GetEasyShowSettingText(LPCSTR key, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return;
  std::memset(buffer, 0, static_cast<size_t>(size) * sizeof(WCHAR));
  if (!key || !key[0]) return;
  for (DWORD i = 0; i < g_table.count; ++i) {
    if (!KeyEquals(g_table.rows[i].key, key)) continue;
    lstrcpynW(buffer, g_table.rows[i].text, size);
    return;
  }
}

void InsertSummaryRow(HWND list, LPCSTR key, int indent, int hasSwitch, int switchOn, int line) {
  WCHAR caption[summary::kTextChars] = {};
  if (key && key[0]) GetEasyShowSettingText(key, caption, summary::kTextChars);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_INDENT | LVIF_PARAM;
  item.iItem = line;
  item.pszText = caption;
  // Image 0 stands for a line without a switch, 1 for a switch that is off and 2 for one that is
  // on; `switchOn` has no effect without `hasSwitch`.
  item.iImage = !hasSwitch ? 0 : switchOn ? 2 : 1;
  item.iIndent = indent;
  // Item data 0 marks an ordinary line; SeparatorMark looks for the 1 that InsertSummarySeparator
  // stores.
  item.lParam = 0;
  SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// The line goes in with an empty text. Its dashes are written later by FillSummarySeparators,
// which recognises it by the item data.
void InsertSummarySeparator(HWND list, int line) {
  WCHAR empty[1] = {};
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_INDENT | LVIF_PARAM;
  item.iItem = line;
  item.pszText = empty;
  item.lParam = 1;
  SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

namespace {
int ColumnCount(HWND list) {
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  LRESULT n = header ? SendMessageW(header, HDM_GETITEMCOUNT, 0, 0) : 0;
  if (n > 0) return static_cast<int>(n);
  // Without a header control, count the columns the list answers for.
  int columns = 0;
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  while (columns < 16 && SendMessageW(list, LVM_GETCOLUMNW, columns, reinterpret_cast<LPARAM>(&column))) ++columns;
  // The loop above ends at the first column the list does not know, and at 16 at the latest.
  return columns;
}
// The line's item data: 1 for a separator line.
bool SeparatorMark(HWND list, int line) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = line;
  return SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) && item.lParam == 1;
}
}  // namespace

void AutoSizeSummaryColumns(HWND list) {
  const int columns = ColumnCount(list);
  // This width mode fits the wider of header and contents, and stretches the last column over the
  // width that is left.
  for (int i = 0; i < columns; ++i) SendMessageW(list, LVM_SETCOLUMNWIDTH, i, LVSCW_AUTOSIZE_USEHEADER);
}

void FillSummarySeparators(HWND list) {
  const int columns = ColumnCount(list);
  const int lines = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  WCHAR dashes[61];
  for (int i = 0; i < 60; ++i) dashes[i] = u'-';
  dashes[60] = 0;
  // A column gets dashes only if it holds some text and the list has a separator line, so a value
  // column that stayed blank on this tab remains blank throughout. The first inner loop stops as
  // soon as both are seen; the second writes the dashes.
  for (int column = 0; column < columns; ++column) {
    bool sawText = false, sawSeparator = false;
    for (int line = 0; line < lines && !(sawText && sawSeparator); ++line) {
      WCHAR text[summary::kTextChars] = {};
      LVITEMW sub{};
      sub.iSubItem = column;
      sub.pszText = text;
      sub.cchTextMax = summary::kTextChars;
      SendMessageW(list, LVM_GETITEMTEXTW, line, reinterpret_cast<LPARAM>(&sub));
      if (text[0]) sawText = true;
      if (SeparatorMark(list, line)) sawSeparator = true;
    }
    if (!sawText || !sawSeparator) continue;
    for (int line = 0; line < lines; ++line) {
      if (!SeparatorMark(list, line)) continue;
      LVITEMW sub{};
      sub.iSubItem = column;
      sub.pszText = dashes;
      SendMessageW(list, LVM_SETITEMTEXTW, line, reinterpret_cast<LPARAM>(&sub));
    }
  }
}

namespace summary {

// Bytes are put together one at a time, lowest first, so a field may stand at an odd offset. A
// null block, a width of 0 or above 4, or a field reaching past the block reads as 0, which
// callers cannot tell from a stored 0.
LONG ReadField(const DocDMode* doc, Field field) {
  if (!doc || !field.width || field.width > 4 || field.offset + field.width > sizeof(DocDMode)) return 0;
  const BYTE* at = reinterpret_cast<const BYTE*>(doc) + field.offset;
  uint32_t raw = 0;
  for (int i = 0; i < field.width; ++i) raw |= static_cast<uint32_t>(at[i]) << (8 * i);
  // Sign extension by hand: a signed 2-byte field with bytes FE FF gives raw 0xFFFE, bit 15 is
  // set, and filling the upper 16 bits makes it -2. Unsigned it stays 65534. Width 4 is left out
  // because it needs no filling and a shift by 32 bits is undefined.
  if (field.isSigned && field.width < 4 && (raw & (1u << (8 * field.width - 1)))) raw |= ~0u << (8 * field.width);
  return static_cast<LONG>(raw);
}

void ReadTextField(const DocDMode* doc, Field field, LPWSTR out, int size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  if (!doc || field.offset + field.width > sizeof(DocDMode)) return;
  // The width is in bytes and is halved to characters: an 82-byte field gives at most 41.
  CopyWide(out, size, reinterpret_cast<const BYTE*>(doc) + field.offset, field.width / 2);
}

// Each failure returns null rows, which RowAt treats as an empty list, so callers need no check of
// their own. A Table source works without a feature record; a List source needs one.
Rows RowsOf(const FeatureRecord* record, const Source& source) {
  Rows none{nullptr, 0, 0, 0};
  if (!source.name) return none;
  if (source.kind == SourceKind::Table) {
    const OptionDisplayTable* table = FindOptionDisplayTable(source.name);
    if (!table || !table->rows) return none;
    return Rows{table->rows, table->rowSize, OPTION_NAME_OFFSET, OPTION_NAME_CHARS};
  }
  if (source.kind != SourceKind::List || !record) return none;
  // The cast only serves the signature of SectionReaderListMember; the record is not written here.
  auto* model = const_cast<FeatureRecord*>(record);
  // This list is taken straight from its record member with the S272 layout, before the reader
  // table is searched.
  if (KeyEquals(source.name, "PBCoverTray")) {
    const RowShapeLayout& layout = GetRowShapeLayout(RowShape::S272);
    return Rows{reinterpret_cast<const BYTE*>(record->PBCoverTrayList), layout.rowSize, layout.nameOffset,
                layout.nameChars};
  }
  DWORD count = 0;
  const SectionReaderRow* readers = SectionReaderTable(&count);
  for (DWORD i = 0; i < count; ++i) {
    if (!KeyEquals(readers[i].section, source.name)) continue;
    void** member = SectionReaderListMember(model, readers[i]);
    if (!member || !*member) return none;
    const RowShapeLayout& layout = GetRowShapeLayout(readers[i].shape);
    return Rows{static_cast<const BYTE*>(*member), layout.rowSize, layout.nameOffset, layout.nameChars};
  }
  return none;
}

// The end of a list is a row with an empty key, and the row count is not known. That is why the
// rows are walked from the start: jumping straight to `index` could read beyond the end row.
const OptionEntry* RowAt(const Rows& rows, DWORD index) {
  if (!rows.rows || !rows.stride) return nullptr;
  for (DWORD i = 0;; ++i) {
    const auto* row = reinterpret_cast<const OptionEntry*>(rows.rows + static_cast<size_t>(rows.stride) * i);
    if (!row->key[0]) return nullptr;
    if (i == index) return row;
  }
}

const OptionEntry* RowByValue(const Rows& rows, LONG value) {
  for (DWORD i = 0;; ++i) {
    const OptionEntry* row = RowAt(rows, i);
    if (!row) return nullptr;
    LONG v;
    // Copied rather than read through the pointer, since a row of odd stride may leave the value
    // unaligned.
    std::memcpy(&v, reinterpret_cast<const BYTE*>(row) + offsetof(OptionEntry, value), sizeof v);
    if (v == value) return row;
  }
}

const OptionEntry* RowByKey(const Rows& rows, LPCSTR key) {
  for (DWORD i = 0;; ++i) {
    const OptionEntry* row = RowAt(rows, i);
    if (!row) return nullptr;
    // One byte more than the 32 copied, and zeroed, so a key that fills all 32 still ends.
    CHAR k[33] = {};
    std::memcpy(k, row->key, 32);
    if (KeyEquals(k, key)) return row;
  }
}

void RowName(const Rows& rows, const OptionEntry* row, LPWSTR out, int size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  // A name offset of 0 means a row layout without a display name; the text then stays empty.
  if (!row || !rows.nameOffset) return;
  CopyWide(out, size, reinterpret_cast<const BYTE*>(row) + rows.nameOffset, rows.nameChars);
}

// A value that no row carries passes through as a null row and an empty name, so the option cell
// is left blank.
void OptionText(const FeatureRecord* record, const Source& source, LONG value, LPWSTR out, int size) {
  const Rows rows = RowsOf(record, source);
  RowName(rows, RowByValue(rows, value), out, size);
}

// `next` serves as insert position and as the returned index, which the caller passes on to Value,
// Word, Option or Number to fill that line's cells.
int Lines::Add(LPCSTR key, int indent, int hasSwitch, int switchOn) {
  InsertSummaryRow(list, key, indent, hasSwitch, switchOn, next);
  return next++;
}

int Lines::AddNamed(LPCWSTR caption, int indent) {
  // The null key inserts a blank caption, which the next call overwrites in column 0.
  InsertSummaryRow(list, nullptr, indent, 0, 0, next);
  Value(next, 0, caption);
  return next++;
}

void Lines::Separator() { InsertSummarySeparator(list, next++); }

void Lines::Value(int line, int column, LPCWSTR text) const {
  if (!text || !text[0]) return;
  // The list item wants a writable pointer, so the text goes through a copy, which also cuts
  // composed texts to 259 characters.
  WCHAR cut[kTextChars] = {};
  lstrcpynW(cut, text, kTextChars);
  LVITEMW sub{};
  sub.iSubItem = column;
  sub.pszText = cut;
  SendMessageW(list, LVM_SETITEMTEXTW, line, reinterpret_cast<LPARAM>(&sub));
}

void Lines::Word(int line, int column, LPCSTR key) const {
  WCHAR text[kTextChars] = {};
  GetEasyShowSettingText(key, text, kTextChars);
  Value(line, column, text);
}

void Lines::Option(int line, const Source& source, LONG value) const {
  WCHAR text[kTextChars] = {};
  OptionText(model, source, value, text, kTextChars);
  Value(line, 1, text);
}

void Lines::Number(int line, LONG value) const {
  WCHAR text[16] = {};
  wsprintfW(text, u"%d", value);
  Value(line, 1, text);
}

// The switch image comes from the row's own field for a Switch, and from `switchField` for other
// kinds if its width is not 0. An Option row whose switch field reads 0 therefore shows the "off"
// image and still names its value in column 1.
int AddRow(Lines& lines, const Row& row) {
  const bool switchLine = row.kind == Kind::Switch;
  const bool hasSwitch = switchLine || row.switchField.width;
  const LONG on = switchLine ? lines.Get(row.field) : row.switchField.width ? lines.Get(row.switchField) : 0;
  const int line = lines.Add(row.key, row.indent, hasSwitch ? 1 : 0, on ? 1 : 0);
  WCHAR text[kTextChars] = {};
  switch (row.kind) {
    case Kind::Heading:
    case Kind::Switch: break;
    case Kind::Option: lines.Option(line, row.source, lines.Get(row.field)); break;
    case Kind::Number: lines.Number(line, lines.Get(row.field)); break;
    case Kind::Text:
      ReadTextField(lines.doc, row.field, text, kTextChars);
      lines.Value(line, 1, text);
      break;
    case Kind::Tenths: FormatTenths(lines.Get(row.field), text, kTextChars); lines.Value(line, 1, text); break;
    case Kind::Hundredths: FormatHundredths(lines.Get(row.field), text, kTextChars); lines.Value(line, 1, text); break;
    case Kind::Thousandths:
      FormatThousandths(lines.Get(row.field), text, kTextChars);
      lines.Value(line, 1, text);
      break;
    case Kind::Choice: lines.Word(line, 1, row.words[lines.Get(row.field) ? 1 : 0]); break;
  }
  return line;
}

void AddRows(Lines& lines, const Row* rows, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (!rows[i].shown || rows[i].shown(lines)) AddRow(lines, rows[i]);
}

// Without a record, private block or dialog record the list ends up empty instead of keeping the
// previous tab's lines. A null list returns before redraw is turned off, so turning it off is
// always matched by turning it on.
void BuildTab(const PageContext* context, HWND list, const SettingsRecord* record, bool separators,
              void (*add)(Lines& lines)) {
  if (!list) return;
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  if (record && record->docDMode) {
    Lines lines{list, context, record, record->docDMode, DialogRecord()};
    // Builders run only with `doc` and `model` set, and may use both without a test.
    if (lines.model) add(lines);
  }
  AutoSizeSummaryColumns(list);
  // Must follow the sizing: otherwise the 60 dashes would count as contents and widen the columns.
  if (separators) FillSummarySeparators(list);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
}

void EntryPaperText(const DocDMode* doc, size_t offset, LPWSTR out, int size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  // The record starts with a 2-byte index, followed by 256 bytes of name, that is up to 128
  // characters.
  const Field index{static_cast<WORD>(offset), 2, true};
  if (!ReadField(doc, index)) return;
  ReadTextField(doc, Field{static_cast<WORD>(offset + 2), 256, false}, out, size);
}

void FormatInchFigure(LONG value, bool mfp, LPWSTR out, int size) {
  const LONG divisor = mfp ? 1000 : 100;
  const bool negative = value < 0;
  // The sign is taken off first and written as text, because -50 / 100 is 0 and would lose it; the
  // result is "-0.5".
  const LONG magnitude = negative ? -value : value;
  WCHAR fraction[8] = {};
  LONG rest = magnitude % divisor;
  int digits = mfp ? 3 : 2;
  if (rest) {
    // Dropping a trailing zero also drops a digit of the width, which keeps leading zeros right.
    // 1050 thousandths leave 50, then 5 with two digits, so the format "%02d" gives "05" and the
    // text is "1.05". 850 hundredths give "8.5", and 1100 give "11".
    while (rest % 10 == 0) {
      rest /= 10;
      --digits;
    }
    WCHAR format[8];
    wsprintfW(format, u"%%0%dd", digits);
    wsprintfW(fraction, format, rest);
  }
  WCHAR text[48];
  if (fraction[0]) wsprintfW(text, u"%s%d.%s", negative ? u"-" : u"", magnitude / divisor, fraction);
  else wsprintfW(text, u"%s%d", negative ? u"-" : u"", magnitude / divisor);
  if (out && size > 0) lstrcpynW(out, text, size);
}

void FormatMmTenths(LONG tenths, LPWSTR out, int size) {
  WCHAR text[32];
  const bool negative = tenths < 0;
  const LONG magnitude = negative ? -tenths : tenths;
  // 2159 gives "215.9", 2100 gives "210" and -5 gives "-0.5".
  if (magnitude % 10) wsprintfW(text, u"%s%d.%d", negative ? u"-" : u"", magnitude / 10, magnitude % 10);
  else wsprintfW(text, u"%s%d", negative ? u"-" : u"", magnitude / 10);
  lstrcpynW(out, text, size);
}

bool ModelFigureIsMfp(const FeatureRecord* record) { return record && record->MfpFigure; }

bool SummaryObjectColourSettings() { return g_objectColourSettings; }

// A caption used as a format of numbers: each "%d" takes the next number, "%%" is a percent
// sign, anything else stands as it is (the text comes from a data file).
void FormatNumbers(LPCWSTR format, const LONG* numbers, int count, LPWSTR out, int size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  if (!format) return;
  // With the single number 50, "%d%% of %d" becomes "50% of %d": a "%d" left over once the numbers
  // are used up is copied as it stands.
  int n = 0, used = 0;
  for (const WCHAR* c = format; *c && n < size - 1; ++c) {
    // Tested ahead of "%d", so "%%d" yields a literal "%d" and takes no number. Looking at c[1] is
    // in bounds, as it is at worst the terminator.
    if (c[0] == u'%' && c[1] == u'%') {
      out[n++] = u'%';
      ++c;
    } else if (c[0] == u'%' && c[1] == u'd' && used < count) {
      WCHAR number[16];
      wsprintfW(number, u"%d", numbers[used++]);
      for (const WCHAR* d = number; *d && n < size - 1; ++d) out[n++] = *d;
      ++c;
    } else {
      out[n++] = *c;
    }
  }
  out[n] = 0;
}


}  // namespace summary

BOOL ShowPresetSummary(int tab, const PageContext* context, HWND list, const SettingsRecord* record) {
  typedef void (*Builder)(const PageContext*, HWND, const SettingsRecord*);
  static const Builder kBuilders[] = {ShowBasicSummary,   ShowLayoutSummary,  ShowFinishingSummary, ShowCoverSummary,
                                      ShowStampSummary,   ShowQualitySummary, ShowOtherSummary};
  // Tabs count from 1, so tab 6 runs kBuilders[5], the Quality tab. Another number leaves the list
  // untouched. TRUE says only that the tab exists, not that lines were added.
  if (tab < 1 || tab > 7) return FALSE;
  kBuilders[tab - 1](context, list, record);
  return TRUE;
}
