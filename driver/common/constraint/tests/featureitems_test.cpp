// Building the item table: device options at the place of their row, skipped rows, icon
// switches, re-check pages, option lists and remembered items; option codes; reading and writing
// bound fields by width code.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "builtin_option_lists.h"
#include "featureitems.h"
#include "privatedevmode.h"
#include "ruleevaluation.h"

namespace {

// Builds one control row for a test. The row starts zeroed and strncpy stops one byte short, so
// the texts stay terminated and unused page and partner slots stay 0. The lists passed must be
// shorter than the row's arrays, so that a 0 is left to end them.
FeatureControlRow Row(std::vector<LONG> pages, LONG control, LONG type, const char* feature, const char* option = "",
                      LONG icon = 0, std::vector<LONG> partners = {}) {
  FeatureControlRow r{};
  for (size_t i = 0; i < pages.size(); ++i) r.pageIds[i] = pages[i];
  r.controlId = control;
  r.controlType = type;
  strncpy(r.feature, feature, sizeof r.feature - 1);
  strncpy(r.option, option, sizeof r.option - 1);
  r.infoIconControl = icon;
  for (size_t i = 0; i < partners.size(); ++i) r.partners[i] = partners[i];
  return r;
}

// Lets unique_ptr release a table through FreeFeatureItemTable instead of delete, also when an
// ASSERT leaves the test early.
struct TableFree {
  void operator()(FeatureItemTable* t) const { FreeFeatureItemTable(t); }
};
using TablePtr = std::unique_ptr<FeatureItemTable, TableFree>;

// Turns the text into a string object so that EXPECT_EQ compares characters and not pointers. It
// compiles only where WCHAR is char16_t.
std::u16string W(const WCHAR* s) { return s; }

// Three device options, each with a two-value list.
struct DeviceOptions {
  std::vector<DeviceOptionRow> rows;
  std::vector<std::vector<OptionRowS144>> values;
  explicit DeviceOptions(std::vector<const char*> keys) {
    // Both outer vectors get their final size before the loop, because each row keeps a pointer
    // into its own value list. Resizing a value list later would leave that pointer dangling.
    values.resize(keys.size());
    // One row more than there are keys, for the end row.
    rows.resize(keys.size() + 1);
    for (size_t i = 0; i < keys.size(); ++i) {
      // Two values and a zeroed third entry that ends the list. The values come out as "Value0"
      // with 0 and "Value1" with 1.
      values[i].assign(3, OptionRowS144{});
      for (int v = 0; v < 2; ++v) {
        values[i][v].head.rowSize = sizeof(OptionRowS144);
        snprintf(values[i][v].head.key, sizeof values[i][v].head.key, "Value%d", v);
        values[i][v].head.value = v;
      }
      rows[i].rowSize = sizeof(DeviceOptionRow);
      strncpy(rows[i].key, keys[i], sizeof rows[i].key - 1);
      rows[i].index = static_cast<LONG>(i);
      rows[i].values = values[i].data();
    }
    // The end row has its size filled in, but its key is empty and it has no values.
    rows.back().rowSize = sizeof(DeviceOptionRow);
  }
};

}  // namespace

TEST(FeatureItemTable, DeviceOptionsTakeThePlaceOfTheirRow) {
  std::vector<FeatureControlRow> controls = {
      Row({100}, 1000, CONTROL_TYPE_COMBO, "PaperSize"),
      Row({156, 207}, 1081, CONTROL_TYPE_COMBO, "OptionSetting", "", 2502, {1079}),
      Row({156}, 1062, CONTROL_TYPE_BUTTON, "RefreshOption"),
      FeatureControlRow{}};
  DeviceOptions options({"OpHDD", "OpDuplex", "OpPunchKit"});
  // The inputs are the control rows, the feature record and the device option rows, in that order,
  // with a fourth left null throughout these tests. The record is null here as well, so the table
  // is built from control rows and options alone.
  TablePtr table(BuildFeatureItemTable({controls.data(), nullptr, options.rows.data(), nullptr}));
  ASSERT_TRUE(table);
  // "OptionSetting" gives one item per device option and the other two rows one each: 1 + 3 + 1 =
  // 5.
  ASSERT_EQ(table->count, 5);
  // Items 1 to 3 stand for options 0 to 2, hence the i - 1 below. Each repeats the control,
  // partner, icon and pages of the one row it came from; only the feature name and the option list
  // are its own.
  for (LONG i = 1; i <= 3; ++i) {
    const FeatureItem& it = table->items[i];
    EXPECT_EQ(it.controlId, 1081);
    EXPECT_EQ(it.partners[0], 1079);
    EXPECT_EQ(it.infoIconControl, 2502);
    EXPECT_EQ(it.pageIds[0], 156);
    EXPECT_EQ(it.pageIds[1], 207);
    EXPECT_EQ(it.deviceOption, 1);
    EXPECT_EQ(it.pendingValue, -1);
    // The same address, not equal contents: the item points into options.values, which must
    // outlive the table. options is declared first and is therefore destroyed after it.
    EXPECT_EQ(it.optionList, &options.values[i - 1][0].head);
  }
  EXPECT_EQ(W(table->items[2].feature), u"OpDuplex");
  EXPECT_EQ(W(table->items[4].feature), u"RefreshOption");  // moved down by two
  // The items array has room for count + 1 entries, the last being this end item.
  EXPECT_EQ(table->items[5].feature[0], 0);                 // the zeroed end item
  // Remembered items are kept as indexes into items. Index 0 is a valid hit, and a feature without
  // an item gives -1, as the next test shows.
  EXPECT_EQ(table->remembered.paperSize, 0);

  // Without device options the row gives no item.
  TablePtr none(BuildFeatureItemTable({controls.data(), nullptr, nullptr, nullptr}));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->count, 2);
}

TEST(FeatureItemTable, SkippedRowsIconSwitchesRecheckAndRemembered) {
  auto record = std::make_unique<FeatureRecord>();
  *record = FeatureRecord{};
  // Only the second switch is set. PaperOption1 stays 0 from the zeroed record, so the first two
  // rows show both outcomes for the info icon.
  record->PaperOption2 = 1;
  record->HeaderFooterNumber_Number = 0;
  record->DateTimePageColor = 1;
  std::vector<FeatureControlRow> controls = {
      Row({100}, 1193, CONTROL_TYPE_CHECK, "PaperOption1", "", 1195),
      Row({100}, 1194, CONTROL_TYPE_CHECK, "PaperOption2", "", 1196),
      Row({193}, 1718, CONTROL_TYPE_COMBO, "NME_Color"),
      Row({193}, 1706, CONTROL_TYPE_COMBO, "NME_Type"),
      Row({191}, 2571, CONTROL_TYPE_COMBO, "DPE_DateTimeColor"),
      Row({137}, 1610, CONTROL_TYPE_PER_PAGE_COLUMN, "PerPageListStaple"),
      Row({2297}, 1610, CONTROL_TYPE_PER_PAGE_COLUMN, "PerPageListHolePunch"),
      Row({110}, 1047, CONTROL_TYPE_COMBO, "Staple_op"),
      Row({101}, 1046, CONTROL_TYPE_COMBO, "BindingEdge"),
      Row({204}, 1202, CONTROL_TYPE_CHECK, "HeaderFooter"),
      Row({205}, 1202, CONTROL_TYPE_CHECK, "HeaderFooter"),
      FeatureControlRow{}};
  TablePtr table(BuildFeatureItemTable({controls.data(), record.get(), nullptr, nullptr}));
  ASSERT_TRUE(table);
  // NME_Color always skipped, NME_Type with the numbering feature off; the date colour row stays.
  ASSERT_EQ(table->count, 9);
  EXPECT_EQ(table->items[0].infoIconControl, 0);     // switch off
  EXPECT_EQ(table->items[1].infoIconControl, 1196);  // switch on
  EXPECT_EQ(W(table->items[2].feature), u"DPE_DateTimeColor");
  EXPECT_EQ(table->items[2].recheck, 0);
  // The two per-page list columns, on pages 137 and 2297, are marked for a re-check, while the
  // date colour item on page 191 is not.
  EXPECT_EQ(table->items[3].recheck, 1);
  EXPECT_EQ(table->items[4].recheck, 1);
  // An item index, not a row index: the staple column is row 5, but the two skipped rows before it
  // move it to item 3.
  EXPECT_EQ(table->remembered.perPageListStaple, 3);
  EXPECT_EQ(table->remembered.perPageListHolePunch, 4);
  EXPECT_EQ(table->remembered.stapleOp, 5);
  EXPECT_EQ(table->remembered.bindingEdge, 6);
  EXPECT_EQ(table->remembered.headerFooter, 8);  // the last of the name wins
  EXPECT_EQ(table->remembered.paperSize, -1);
  // Built-in lists for features the data file does not describe; the record's lists for others.
  EXPECT_EQ(table->items[0].optionList, FindBuiltinOptionList("PaperOption1"));
  EXPECT_EQ(table->items[5].optionList, nullptr);  // the record has no staple list

  record->DateTimePageColor = 0;
  record->HeaderFooterNumber_Number = 1;
  TablePtr other(BuildFeatureItemTable({controls.data(), record.get(), nullptr, nullptr}));
  ASSERT_TRUE(other);
  // The count is nine both times, since one row returns as another goes. Only the name at index 2
  // shows that the right one was swapped in.
  EXPECT_EQ(other->count, 9);  // NME_Type back, the date colour row gone
  EXPECT_EQ(W(other->items[2].feature), u"NME_Type");
}

TEST(FeatureItemTable, RecordListsAndThePaperSizeTwiceFlag) {
  auto record = std::make_unique<FeatureRecord>();
  *record = FeatureRecord{};
  // Two filled entries and a zeroed one that ends the list.
  std::vector<OutPaperSizeRow> out(3, OutPaperSizeRow{});
  for (int i = 0; i < 2; ++i) {
    out[i].head.rowSize = sizeof(OutPaperSizeRow);
    out[i].head.value = 356 + i * 2;
  }
  strcpy(out[0].head.key, "UsePaperSize");
  strcpy(out[1].head.key, "PaperSizeTwice");
  record->OutPaperSizeList = out.data();
  std::vector<FeatureControlRow> controls = {Row({100}, 1040, CONTROL_TYPE_COMBO, "OutPaperSize"), FeatureControlRow{}};
  TablePtr table(BuildFeatureItemTable({controls.data(), record.get(), nullptr, nullptr}));
  ASSERT_TRUE(table);
  // The item points at the record's own list rather than at a copy, so out has to stay alive and
  // unmoved while the table is in use.
  EXPECT_EQ(table->items[0].optionList, &out[0].head);
  EXPECT_TRUE(table->remembered.outPaperSizeTwice);
  // Changes the list in place, so the first table's item now leads to "OutA4" too. Its flag is a
  // stored field that does not follow, which is why a second table is built to see the result.
  strcpy(out[1].head.key, "OutA4");
  TablePtr plain(BuildFeatureItemTable({controls.data(), record.get(), nullptr, nullptr}));
  EXPECT_FALSE(plain->remembered.outPaperSizeTwice);

  // Lookups.
  EXPECT_EQ(FindItemByFeature(table.get(), u"OutPaperSize"), 0);
  // Each lookup reports a miss in its own way: 0xFFFF by feature name, -1 from
  // FindFeatureItemByControl and 0 from FindItemIndexOfControl. The result of one must not be
  // tested against the miss value of another.
  EXPECT_EQ(FindItemByFeature(table.get(), u"PaperSize"), 0xFFFF);
  EXPECT_EQ(FindFeatureItemByControl(table.get(), 1040), 0);
  EXPECT_EQ(FindFeatureItemByControl(table.get(), 1041), -1);
  // 0 is also the index of the one item present, so this result alone does not say whether the
  // control was found.
  EXPECT_EQ(FindItemIndexOfControl(table.get(), 1041), 0);
  // The option key is matched without regard to case, "usepapersize" finding "UsePaperSize", and
  // the entry returned is the one in the record's list.
  EXPECT_EQ(FindOptionEntry(table.get(), u"OutPaperSize", "usepapersize"), &out[0].head);
  EXPECT_EQ(FindOptionEntry(table.get(), u"OutPaperSize", "OutA3"), nullptr);
}

TEST(FeatureItemTable, OptionCodes) {
  std::vector<FeatureControlRow> controls = {Row({100}, 1011, CONTROL_TYPE_EDIT, "Copies"),
                                             Row({101}, 1779, CONTROL_TYPE_CHECK, "Nup"),
                                             Row({100}, 9999, CONTROL_TYPE_COMBO, "NoSuchFeature"),
                                             FeatureControlRow{}};
  TablePtr table(BuildFeatureItemTable({controls.data(), nullptr, nullptr, nullptr}));
  ASSERT_TRUE(table);
  // DefaultDocDMode gives access to shared state, so the paper size is put back at the end for the
  // tests that run later in the process. The checks in between are EXPECTs, which carry on after a
  // failure, so the restoring line is still reached.
  const LONG saved = DefaultDocDMode().nPaperSize;
  DefaultDocDMode().nPaperSize = 9;
  struct Case {
    // item is an index into the table, whose three rows give items 0 to 2, so 7 lies outside it.
    // For an item with a list, number is the position of the entry, apart from the special
    // OPTION_NUMBER_ values.
    LONG item, number, code;
  };
  const Case cases[] = {
      {0, 120, 120},                                   // a numeric edit stores the number
      {1, 0, 0},                                       // "NupOFF"
      {1, 1, 1},                                       // "NupON"
      {1, 2, OPTION_CODE_NO_LIST},                     // past the list's end
      {1, -3, OPTION_CODE_NO_LIST},
      {1, OPTION_NUMBER_USER, OPTION_CODE_USER_OR_EMPTY},
      {1, OPTION_NUMBER_USER_LONG, OPTION_CODE_USER_OR_EMPTY},
      {1, OPTION_NUMBER_USER_LARGE, OPTION_CODE_USER_OR_EMPTY},
      {1, OPTION_NUMBER_EMPTY, OPTION_CODE_USER_OR_EMPTY},
      {1, OPTION_NUMBER_DEFAULT_PAPER, 9},
      {2, 0, OPTION_CODE_NO_LIST},                     // no list
      {7, 0, OPTION_CODE_NO_LIST},                     // no item
  };
  for (const Case& c : cases) EXPECT_EQ(GetOptionCode(table.get(), c.item, c.number), c.code) << c.item << " " << c.number;
  DefaultDocDMode().nPaperSize = saved;
}

TEST(FeatureItemValue, ReadAndWriteByWidthCode) {
  struct Case {
    LONG width;
    uint32_t stored;  // the field's four bytes before
    LONG read;
    LONG written;     // the value written
    uint32_t after;   // the field's bytes after the write
  };
  // The signed codes extend the sign: 0xF0 reads as 240 - 256 = -16 and 0x8001 as 32769 - 65536 =
  // -32767. A write keeps just the low bits that fit, so 0x1FF is stored as 0xFF and 0x12345 as
  // 0x2345. 70000 does not fit in 16 bits and so proves a full 32-bit write. The unknown codes 0
  // and 11 read as 0 and write nothing.
  const Case cases[] = {
      {FIELD_WIDTH_U8, 0xAABBCCF0, 0xF0, 0x1FF, 0xAABBCCFF},
      {FIELD_WIDTH_S8, 0xAABBCCF0, -16, -1, 0xAABBCCFF},
      {FIELD_WIDTH_S16, 0xAABB8001, -32767, 0x12345, 0xAABB2345},
      {FIELD_WIDTH_U16, 0xAABB8001, 0x8001, 7, 0xAABB0007},
      {FIELD_WIDTH_32, 0xFFFFFFFE, -2, 70000, 70000},
      {FIELD_WIDTH_32_A, 5, 5, 6, 6},
      {FIELD_WIDTH_32_D, 5, 5, 6, 6},
      {FIELD_WIDTH_32_READ_ONLY, 0x00FF00FF, 0x00FF00FF, 1, 0x00FF00FF},  // never written
      {0, 5, 0, 6, 5},
      {11, 5, 0, 6, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    FeatureItem item{};
    item.widthCode = c.width;
    // Four bytes even for the narrow widths, so that a write reaching past its field shows up in
    // the neighbouring bytes, such as the 0xAABBCC that must survive a one-byte write. The
    // expected values assume a little-endian machine, where the field's first byte is the lowest.
    uint32_t field = c.stored;
    // The read comes first, since the write below replaces the stored value. The two functions
    // take the item and the field in opposite order.
    EXPECT_EQ(ReadItemValue(&field, item), c.read);
    WriteItemValue(item, &field, c.written);
    EXPECT_EQ(field, c.after);
  }
  FeatureItem item{};
  // A valid width is set so that the 0 read below comes from the null pointer and not from an
  // unknown width code.
  item.widthCode = FIELD_WIDTH_32;
  EXPECT_EQ(ReadItemValue(nullptr, item), 0);
  WriteItemValue(item, nullptr, 1);  // nothing happens
}
