// Binding the shipped control table's items to a sheet: the fixed offsets against the field
// tables of the two blocks, the model-dependent bindings, printer-side items, the binding-edge
// variants, and indexes that would address outside a block.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "featurebinding.h"
#include "featureconstraintitems.h"
#include "qxvlibws_ids.h"
#include "wstr.h"

namespace {

LONG FieldSize(LONG width) {
  switch (width) {
    case FIELD_WIDTH_U8:
    case FIELD_WIDTH_S8: return 1;
    case FIELD_WIDTH_S16:
    case FIELD_WIDTH_U16: return 2;
    default: return 4;
  }
}

struct TableFree {
  void operator()(FeatureItemTable* t) const { FreeFeatureItemTable(t); }
};

// The shipped table over a zeroed record, a default document and a default device block.
struct Sheet {
  std::unique_ptr<FeatureRecord> record = std::make_unique<FeatureRecord>();
  std::vector<OptionRowS256> trays;
  std::vector<OptionRowS144> fronts;
  std::unique_ptr<FeatureItemTable, TableFree> items;
  std::unique_ptr<DocDMode> doc = std::make_unique<DocDMode>(BuiltinDocDMode());
  std::unique_ptr<DevOption> dev = std::make_unique<DevOption>(BuiltinDevOption());
  FeatureBindingContext context = MakeFeatureBindingContext();

  Sheet() {
    // Trays 7 (automatic), 1, 2, 3, 4, 5 and 20 more input trays.
    const LONG codes[] = {7, 1, 2, 3, 4, 5};
    // Six coded rows, 20 more and one zeroed row make 27; the last stays empty as the end of the
    // list.
    trays.assign(std::size(codes) + 21, OptionRowS256{});
    for (size_t i = 0; i + 1 < trays.size(); ++i) {
      trays[i].head.rowSize = sizeof(OptionRowS256);
      snprintf(trays[i].head.key, sizeof trays[i].head.key, "InTray%zu", i);
      // Rows past the six codes get 100 plus their position, so row 15 has the value 115.
      trays[i].head.value = i < std::size(codes) ? codes[i] : static_cast<LONG>(100 + i);
    }
    // The record keeps a bare pointer, so trays must not be resized after this.
    record->InTrayList = trays.data();
    // Eight front cover trays with the values 1 to 8, and an empty row to end the list.
    fronts.assign(9, OptionRowS144{});
    for (size_t i = 0; i + 1 < fronts.size(); ++i) {
      fronts[i].head.rowSize = sizeof(OptionRowS144);
      snprintf(fronts[i].head.key, sizeof fronts[i].head.key, "FCover%zu", i);
      fronts[i].head.value = static_cast<LONG>(i + 1);
    }
    record->FCoverTrayList = fronts.data();
    Build();
  }
  // The control table is global and binding a binding-edge variant renames its row, so the name is
  // put back here as well as before a build.
  ~Sheet() { RestoreBindingEdgeRow(); }

  static void RestoreBindingEdgeRow() {
    FeatureControlRow& row = FeatureControlTable[FindControlRowIndex(FeatureControlTable, IDC_BindingEdge)];
    memset(row.feature, 0, sizeof row.feature);
    strcpy(row.feature, "BindingEdge");
  }
  // The fatal assertion needs a function returning void, so it cannot stand in the constructor. It
  // leaves only Build; a test then goes on with an empty table pointer.
  void Build() {
    RestoreBindingEdgeRow();
    items.reset(BuildFeatureItemTable({FeatureControlTable, record.get(), nullptr, nullptr}));
    ASSERT_TRUE(items);
    context.record = record.get();
    context.doc = doc.get();
    context.devOption = dev.get();
  }
  // Has to be called again after a change to the record, the document or the context. The block
  // pointers in the context are set by Build, so a test that nulls one keeps it null over later
  // calls.
  void Bind() { BindFeatureItems(items.get(), context); }
  // nth counts down on items of the feature only: with 1 the first match lowers it to 0 and the
  // second is returned. A miss records a failure and hands back an unbound item, so the caller
  // continues.
  const FeatureItem& Item(const char16_t* feature, LONG nth = 0) const {
    for (LONG i = 0; i < items->count; ++i)
      if (std::u16string(items->items[i].feature) == feature && nth-- == 0) return items->items[i];
    static FeatureItem none{};
    ADD_FAILURE() << "no item";
    return none;
  }
  // The distance is meaningful only for an item bound into the document block; -1 means unbound.
  // Check printerSide first when the target is not known.
  LONG DocOffset(const FeatureItem& item) const {
    return item.boundField ? static_cast<LONG>(static_cast<BYTE*>(item.boundField) - reinterpret_cast<BYTE*>(doc.get())) : -1;
  }
  LONG DevOffset(const FeatureItem& item) const {
    return item.boundField ? static_cast<LONG>(static_cast<BYTE*>(item.boundField) - reinterpret_cast<BYTE*>(dev.get())) : -1;
  }
};

}  // namespace

TEST(FeatureBinding, FixedOffsetsLieOnFieldsOfTheirBlocks) {
  // Each offset starts a field of the block's field table; an integer field is bound at its own
  // width (a text field is read through its first unit).
  for (const DocumentBinding* b = FixedDocumentBindings(); b->feature[0]; ++b) {
    SCOPED_TRACE(b->feature);
    const StoredField* f = FindStoredFieldAt(kDocDModeFields, kDocDModeFieldCount, b->offset);
    ASSERT_NE(f, nullptr) << "offset " << b->offset;
    if (f->IsInteger()) {
      EXPECT_EQ(static_cast<LONG>(f->size), FieldSize(b->widthCode)) << f->cname();
    }
    // The last byte has to lie in the block too: offset plus width may reach the block size but
    // not pass it.
    EXPECT_LE(b->offset + FieldSize(b->widthCode), static_cast<LONG>(kDocDModeSize));
  }
  for (const DocumentBinding* b = PrinterSideBindings(); b->feature[0]; ++b) {
    // A negative offset is an entry without a field, so there is nothing to look up.
    if (b->offset < 0) continue;
    SCOPED_TRACE(b->feature);
    const StoredField* f = FindStoredFieldAt(kDevOptionFields, kDevOptionFieldCount, b->offset);
    ASSERT_NE(f, nullptr) << "offset " << b->offset;
    EXPECT_EQ(static_cast<LONG>(f->size), FieldSize(b->widthCode));
  }
}

TEST(FeatureBinding, EveryDocumentBindingHasTheWidthOfItsField) {
  // Bound under the model's variants, every item bound into the document block lies on a field
  // of the field table and, for an integer field, takes the field's width.
  Sheet s;
  BYTE* doc = reinterpret_cast<BYTE*>(s.doc.get());
  // Variants add up: nothing is reset between them, so each one runs with the switches of those
  // before it still set.
  const std::function<void()> variants[] = {
      [] {},
      [&] { s.record->MediaTypeDetail = s.record->MediaWeight = s.record->MediaColor = s.record->MediaPrePunched = 1; },
      [&] { s.doc->nDefaultSource = 1; },
      [&] { s.record->MediaType_WeightUnit = 1; },
      [&] { s.record->CopyProtect = 2; },
      [&] { s.record->ColorAdjustIccProf = 1, doc[5487] = 1, doc[5488] = 1; },
      [&] { doc[3149] = 1, doc[3160] = 1, s.record->ImgShiftMFP_FrontO = s.record->ImgShiftMFP_BackI = s.record->ImgShiftMFP_BackO = 1; },
      [&] { s.record->DateTimePage_DlgType = 3, s.record->SelectColorUI = 1, s.record->TreeDomainName = s.record->ExpenseCode = 1; },
  };
  int checked = 0;
  for (const auto& variant : variants) {
    variant();
    s.Bind();
    for (LONG i = 0; i < s.items->count; ++i) {
      const FeatureItem& item = s.items->items[i];
      const LONG at = s.DocOffset(item);
      // Printer-side items point into other memory, where a distance from the document block says
      // nothing.
      if (at < 0 || item.printerSide) continue;
      SCOPED_TRACE(Utf16ToUtf8(item.feature));
      const StoredField* f = FindStoredFieldAt(kDocDModeFields, kDocDModeFieldCount, static_cast<size_t>(at));
      ASSERT_NE(f, nullptr) << "offset " << at;
      if (f->IsInteger()) {
        EXPECT_EQ(static_cast<LONG>(f->size), FieldSize(item.widthCode)) << f->cname();
      }
      ++checked;
    }
  }
  // Guards against passing with next to nothing bound: eight variants have to give more than 187
  // checked items each on average.
  EXPECT_GT(checked, 1500);
}

TEST(FeatureBinding, DocumentAndPrinterSideBindings) {
  Sheet s;
  s.Bind();
  // Both orientation radio buttons stand for the same byte.
  EXPECT_EQ(s.DocOffset(s.Item(u"Orientation", 0)), 72);
  EXPECT_EQ(s.DocOffset(s.Item(u"Orientation", 1)), 72);
  EXPECT_EQ(s.Item(u"Orientation").widthCode, FIELD_WIDTH_U8);
  EXPECT_EQ(s.DocOffset(s.Item(u"PaperSize")), 74);
  EXPECT_EQ(s.DocOffset(s.Item(u"MediaType")), 130);
  EXPECT_EQ(s.DocOffset(s.Item(u"Copies")), 804);
  EXPECT_EQ(s.Item(u"Copies").widthCode, FIELD_WIDTH_U16);
  EXPECT_EQ(s.DocOffset(s.Item(u"Numbering", 0)), 4216);
  EXPECT_EQ(s.Item(u"Orientation").printerSide, 0);
  // Printer-side items into the device-option block, and those without a field.
  EXPECT_EQ(s.DevOffset(s.Item(u"EMFSpool")), 6112);
  EXPECT_EQ(s.Item(u"EMFSpool").printerSide, 1);
  EXPECT_EQ(s.DevOffset(s.Item(u"Lumidex")), 5718);
  EXPECT_EQ(s.Item(u"RefreshOption").boundField, nullptr);
  EXPECT_EQ(s.Item(u"RefreshOption").printerSide, 1);
  // The watermark colour is read but never written.
  FeatureItem color = s.Item(u"WM_Color");
  EXPECT_EQ(s.DocOffset(color), 4188);
  const LONG before = ReadItemValue(color.boundField, color);
  // The item is a copy, but boundField still points into the sheet's document, so a write that
  // went through would show in the second read.
  WriteItemValue(color, color.boundField, before + 1);
  EXPECT_EQ(ReadItemValue(color.boundField, color), before);
  // A feature no binding knows stays unbound.
  EXPECT_EQ(s.Item(u"SetNupStyle").boundField, nullptr);

  // A sheet without a device block binds no printer-side item; without a document block none of
  // the document items.
  s.context.devOption = nullptr;
  // Rebinding must also clear what the earlier Bind set, both the field pointer and the
  // printer-side flag.
  s.Bind();
  EXPECT_EQ(s.Item(u"EMFSpool").boundField, nullptr);
  EXPECT_EQ(s.Item(u"EMFSpool").printerSide, 0);
  EXPECT_EQ(s.Item(u"RefreshOption").printerSide, 0);
  s.context.doc = nullptr;
  s.Bind();
  EXPECT_EQ(s.Item(u"PaperSize").boundField, nullptr);
}

TEST(FeatureBinding, DetailedMediaFollowTheSelectedTray) {
  Sheet s;
  // These switches turn on the detailed media fields; MediaColor is left at 0 so that its item
  // shows the switched-off case.
  s.record->MediaTypeDetail = 1;
  s.record->MediaWeight = 1;
  s.record->MediaPrePunched = 1;
  // The automatic tray: the automatic record, and the item stands for the media dialogs' combos.
  s.doc->nDefaultSource = 7;
  s.Bind();
  EXPECT_EQ(s.DocOffset(s.Item(u"MediaType")), 173);
  EXPECT_EQ(s.Item(u"MediaType").controlId, 1003);
  EXPECT_EQ(s.DocOffset(s.Item(u"MediaWeight")), 175);
  EXPECT_EQ(s.Item(u"MediaWeight").controlId, 1086);
  EXPECT_EQ(s.DocOffset(s.Item(u"MediaPrePunched")), 181);
  EXPECT_EQ(s.Item(u"MediaPrePunched").widthCode, FIELD_WIDTH_U8);
  EXPECT_EQ(s.Item(u"MediaColor").boundField, nullptr);  // its switch is off

  // Tray 3 is the third tray after the automatic one: record 2.
  s.doc->nDefaultSource = 3;
  s.Bind();
  // Records start at 182 and are 47 bytes apart, with the media type at 38 inside: 182 + 94 + 38 =
  // 314.
  EXPECT_EQ(s.DocOffset(s.Item(u"MediaType")), 182 + 2 * 47 + 38);
  // The bypass dialog keeps the automatic record whatever the tray.
  s.context.mediaDialogMode = MEDIA_DIALOG_AUTO;
  s.Bind();
  EXPECT_EQ(s.DocOffset(s.Item(u"MediaType")), 173);
  s.context.mediaDialogMode = MEDIA_DIALOG_NONE;
  // A tray past the ten tray records, or one not in the list, binds nothing.
  s.doc->nDefaultSource = static_cast<SHORT>(s.trays[15].head.value);
  s.Bind();
  EXPECT_EQ(s.Item(u"MediaType").boundField, nullptr);
  s.doc->nDefaultSource = 999;
  s.Bind();
  EXPECT_EQ(s.Item(u"MediaType").boundField, nullptr);

  // The weight unit of the document block when the unit switch says so.
  s.record->MediaType_WeightUnit = 1;
  s.Bind();
  EXPECT_EQ(s.DocOffset(s.Item(u"MediaType_WeightUnitDoc")), 134);
}

TEST(FeatureBinding, EntryPaperRecordsOfTheChangedSource) {
  Sheet s;
  s.record->MediaTypeDetail = 1;
  s.record->EntryPaperName = 1;
  s.record->MediaWeight = 1;
  s.context.changedControl = 3020;  // the front cover
  BYTE* doc = reinterpret_cast<BYTE*>(s.doc.get());
  // Sets the first byte of the six 268-byte records from 9650 to 10990; a seventh would end at
  // 11526, past 11312.
  for (LONG at = 9650; at + 268 <= 11312; at += 268) doc[at] = 1;  // every record has an entry
  struct Case {
    SHORT frontTray;
    LONG offset;  // of the media type, -1 when the automatic record is taken
  };
  // Front cover records start at 10186, the third of the six, and the media type is at 260 inside.
  // Tray 1 gives 10446 and tray 2 gives 10714; tray 7 would need 10186 + 6 * 268 = 11794, and 50
  // is not in the list.
  const Case cases[] = {{1, 10186 + 260}, {2, 10186 + 268 + 260}, {7, -1}, {50, -1}};
  s.doc->nDefaultSource = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frontTray);
    s.doc->nFrontCoverTray = c.frontTray;
    s.Bind();
    const FeatureItem& media = s.Item(u"MediaType");
    if (c.offset < 0) {
      EXPECT_EQ(s.DocOffset(media), 173);  // the record would lie outside the block
    } else {
      EXPECT_EQ(s.DocOffset(media), c.offset);
      EXPECT_EQ(media.controlId, 3020);
      // The weight lies 2 bytes after the media type, as in the automatic record (173 and 175).
      EXPECT_EQ(s.DocOffset(s.Item(u"MediaWeight")), c.offset + 2);
    }
  }
  // A record without an entry paper: the tray's media.
  s.doc->nFrontCoverTray = 1;
  // A zero first byte marks the record as having no entry paper.
  doc[10186] = 0;
  s.Bind();
  EXPECT_EQ(s.DocOffset(s.Item(u"MediaType")), 173);
}

TEST(FeatureBinding, DeviceOptionSlotsInsideTheBlockOnly) {
  Sheet s;
  // 65 filled rows and an empty one to end the list; index 64 is the first past the slots expected
  // to bind.
  std::vector<DeviceOptionRow> options(66, DeviceOptionRow{});
  for (size_t i = 0; i < 65; ++i) {
    options[i].rowSize = sizeof(DeviceOptionRow);
    snprintf(options[i].key, sizeof options[i].key, "Op%zu", i);
    options[i].index = static_cast<LONG>(i);
  }
  // The table is built anew to get items for the options; the context needs the same rows
  // separately to find their slots.
  s.items.reset(BuildFeatureItemTable({FeatureControlTable, s.record.get(), options.data(), nullptr}));
  s.context.deviceOptions = options.data();
  s.Bind();
  EXPECT_EQ(s.DevOffset(s.Item(u"Op0")), 5856);
  EXPECT_EQ(s.DevOffset(s.Item(u"Op63")), 5856 + 63 * 4);
  EXPECT_EQ(s.Item(u"Op63").printerSide, 1);
  // Slot 64 would fall at 5856 + 256 = 6112, which is the offset of EMFSpool, so it has to stay
  // unbound.
  EXPECT_EQ(s.Item(u"Op64").boundField, nullptr);
  EXPECT_EQ(s.Item(u"Op64").printerSide, 0);
  s.context.deviceOptions = nullptr;  // no table: no slot known
  s.Bind();
  EXPECT_EQ(s.Item(u"Op0").boundField, nullptr);
}

TEST(FeatureBinding, BindingEdgeVariants) {
  Sheet s;
  ASSERT_TRUE(SelectBindingEdgeItem(s.items.get(), s.context));
  // Later Bind calls rename this item in place, so the index stays usable through the test.
  LONG edge = s.items->remembered.bindingEdge;
  ASSERT_GE(edge, 0);
  EXPECT_EQ(std::u16string(s.items->items[edge].feature), u"BindingEdge_MFP");
  s.Bind();
  EXPECT_EQ(s.DocOffset(s.items->items[edge]), 3147);

  s.record->BindingEdge = 1;
  s.doc->nOrientation = 2;
  s.Bind();
  EXPECT_EQ(std::u16string(s.items->items[edge].feature), u"BindingEdge_PRN_Landscape");
  // The variant is written into the global control table as well, which is why Sheet restores the
  // row.
  EXPECT_STREQ(FeatureControlTable[FindControlRowIndex(FeatureControlTable, 1046)].feature, "BindingEdge_PRN_Landscape");
  const OptionEntry* list = s.items->items[edge].optionList;
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->key, "LongEdgeTop");
  EXPECT_EQ(list->value, 2);
  // The orientation in the document is still 2; the callback's 0 overrides it and selects the
  // portrait variant.
  s.context.sheetOrientationClass = [](const DocDMode*) -> LONG { return 0; };
  s.Bind();
  EXPECT_EQ(std::u16string(s.items->items[edge].feature), u"BindingEdge_PRN_Portrait");
  EXPECT_EQ(s.DocOffset(s.items->items[edge]), 3147);

  EXPECT_FALSE(SetBindingEdgeFeature(s.items.get(), s.record.get(), "BindingEdge_PS"));
  FeatureBindingContext none = s.context;
  none.doc = nullptr;
  EXPECT_FALSE(SelectBindingEdgeItem(s.items.get(), none));
}

// Cases run in order on one sheet and keep the settings of those before them. The type-2
// adjustment needs doc[5487] = 1 and doc[5488] = 2 from the case before it, and CP_Pattern is
// unbound only because CopyProtect is still 2, so a reordered or inserted case can change later
// offsets.
TEST(FeatureBinding, ModelDependentGroups) {
  Sheet s;
  BYTE* doc = reinterpret_cast<BYTE*>(s.doc.get());
  struct Case {
    const char* what;
    std::function<void()> set;
    const char16_t* feature;
    LONG offset;  // -1: unbound
  };
  const Case cases[] = {
      {"whole-page colour adjustment", [&] { doc[5487] = 0; }, u"ColAdj_Brightness", 5490},
      {"photo colour adjustment", [&] { doc[5487] = 1, doc[5488] = 1; }, u"ColAdj_Smoothing", 5521},
      {"text colour adjustment", [&] { doc[5487] = 1, doc[5488] = 3; }, u"ColAdj_ColorMatchType", 5500},
      {"type-2 adjustment without its dialog", [&] { doc[5487] = 1, doc[5488] = 2; }, u"ColAdj_Cyan", -1},
      {"type-2 adjustment", [&] { s.record->Dlg_ColorAdjust = 1, s.record->Dlg_ColorAdjust_Type = 2; }, u"ColAdj_Cyan", 5528},
      {"binding shift in millimetres", [&] { doc[3149] = 0; }, u"BindShift_Back", 3152},
      {"binding shift in inches", [&] { doc[3149] = 1; }, u"BindShift_Back", 3156},
      {"image shift in inches", [&] { doc[3160] = 1; }, u"ImgShiftMFP_BackV", 3199},
      {"front outside shift off", [] {}, u"ImgShiftMFP_FrontO", -1},
      {"front outside shift on", [&] { s.record->ImgShiftMFP_FrontO = 1; }, u"ImgShiftMFP_FrontO", 3178},
      {"numbering of the date stamp dialog", [&] { s.record->DateTimePage_DlgType = 3; }, u"Numbering", 4390},
      {"colour mode as radio buttons", [] {}, u"SelectColor_RB", 5481},
      {"colour mode as combo", [&] { s.record->SelectColorUI = 1; }, u"SelectColor", 5481},
      {"driver copy protect", [] {}, u"CP_Pattern", 4335},
      {"copy guard", [&] { s.record->CopyProtect = 2; }, u"CSE_CP_Density", 4350},
      {"copy guard leaves the driver fields", [] {}, u"CP_Pattern", -1},
      {"tree domain off", [] {}, u"TreeDomainName", -1},
      {"tree domain on", [&] { s.record->TreeDomainName = 1; }, u"TreeDomainName", 1838},
      {"profiles without the colour profile switch", [] {}, u"Graph_Destination", 6464},
      {"profiles with it", [&] { s.record->ColorAdjustIccProf = 1, doc[5487] = 1, doc[5488] = 2; }, u"ColAdj_RGBProf", 5942},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    s.Bind();
    EXPECT_EQ(s.DocOffset(s.Item(c.feature)), c.offset);
  }
  // The other colour-mode item is unbound.
  EXPECT_EQ(s.Item(u"SelectColor_RB").boundField, nullptr);
}

TEST(FeatureBinding, CustomPaperSelectionOfTheDialog) {
  Sheet s;
  // Bound items point straight at these locals, so they must outlive the last use of the bindings.
  LONG width = 2100, length = 2970;
  s.context.hasUiState = TRUE;
  s.context.customPaperWidth = &width;
  s.context.customPaperLength = &length;
  s.context.changedControl = 1555;
  s.Bind();
  EXPECT_EQ(s.Item(u"Paper_Width").boundField, &width);
  EXPECT_EQ(s.Item(u"Paper_Length").boundField, &length);
  EXPECT_EQ(s.Item(u"Paper_Width").printerSide, 1);
  s.context.changedControl = 0;  // the dialog's first pass binds no selection
  s.Bind();
  EXPECT_EQ(s.Item(u"Paper_Width").boundField, nullptr);
}

TEST(FeatureItemConstraints, AnswersFromTheBoundItems) {
  Sheet s;
  s.Bind();
  // Knows one list paper, code 600 with 1000 by 1400, and one fixed setting key; other questions
  // get FALSE.
  struct Queries : SheetConstraintQueries {
    BOOL ListPaperSize(LPCWSTR feature, LONG code, LONG* w, LONG* l) const override {
      if (std::u16string(feature) != u"PaperSize" || code != 600) return FALSE;
      *w = 1000, *l = 1400;
      return TRUE;
    }
    BOOL IsFixedSettingKey(LPCWSTR feature) const override { return std::u16string(feature) == u"Staple_op"; }
  } queries;
  // The 2000 by 3000 user paper and the 1000 by 1400 list paper both lie within widths 900 to 3300
  // and lengths 1270 to 4880, and both are expected in class 1.
  s.record->UserPaperMinWidth = 900, s.record->UserPaperMaxWidth = 3300;
  s.record->UserPaperMinLength = 1270, s.record->UserPaperMaxLength = 4880;
  s.record->UserPaper_Width = {900, 3300};
  s.record->UserPaper_Length = {1270, 4880};
  FeatureItemConstraints items(s.items.get(), s.record.get(), s.doc.get(), &queries);
  const LONG paper = FindItemByFeature(s.items.get(), u"PaperSize");
  LONG value = -1;
  ASSERT_TRUE(items.ReadCurrentValue(paper, &value));
  EXPECT_EQ(value, s.doc->nPaperSize);
  EXPECT_FALSE(items.ReadCurrentValue(FindItemByFeature(s.items.get(), u"SetNupStyle"), &value));
  EXPECT_TRUE(items.IsOnPage(paper, 200));
  EXPECT_FALSE(items.IsOnPage(paper, 101));
  EXPECT_EQ(items.ControlId(paper), 1000);
  // An index outside the table gives an empty text instead of a read before the first item.
  EXPECT_EQ(std::u16string(items.ItemFeature(-1)), u"");
  EXPECT_TRUE(items.IsFixedSettingKey(u"Staple_op"));
  EXPECT_EQ(items.BindingEdgeItem(), -1);  // the printer-side binding is off

  // Starts as TRUE so that the FALSE below proves it was written.
  BOOL custom = TRUE;
  s.doc->nPaperSize = 9;
  EXPECT_EQ(items.SelectedPaperClass(u"PaperSize", &custom), 0);
  EXPECT_FALSE(custom);
  s.doc->nPaperSize = 256;
  s.doc->sizInUserDefPaperMM_cx = 2000;
  s.doc->sizInUserDefPaperMM_cy = 3000;
  EXPECT_EQ(items.SelectedPaperClass(u"PaperSize", &custom), 1);
  s.doc->nPaperSize = 600;
  EXPECT_EQ(items.SelectedPaperClass(u"PaperSize", &custom), 1);
  EXPECT_TRUE(custom);
  LONG w = 0, l = 0;
  EXPECT_TRUE(items.SelectedListPaperSize(u"PaperSize", &w, &l));
  EXPECT_EQ(w, 1000);
  s.doc->nPaperSize = 601;  // not in the sheet's list
  EXPECT_FALSE(items.SelectedListPaperSize(u"PaperSize", &w, &l));
}
