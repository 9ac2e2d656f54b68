// The shipped model data file: it states every switch the record knows, and the whole record,
// device-option table and media lists load from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "deviceoptions.h"
#include "featureswitches.h"
#include "inputtrays.h"
#include "mediatypes.h"
#include "model_fixture.h"
#include "privatedevmode.h"
#include "sectionaccess.h"
#include "sectionreaders.h"

namespace {

// The directory comes from QXV_BIN_DIR, or is the current one when that is unset. A failed open is
// recorded here with its path, but null is still returned, so each caller has to assert the result
// before using it.
FilePtr OpenShipped() {
  const char* bin = std::getenv("QXV_BIN_DIR");
  std::string path = std::string(bin ? bin : ".") + "/QXVDDPRC.QDT";
  // Each byte becomes one UTF-16 unit without any decoding, so the path has to be plain ASCII.
  std::u16string wide(path.begin(), path.end());
  FilePtr file(OpenDriverDataFileW(wide.c_str()));
  EXPECT_TRUE(file) << path;
  return file;
}

TEST(ShippedModel, SetsEverySwitchTheRecordKnows) {
  FilePtr file = OpenShipped();
  ASSERT_TRUE(file);
  // A set collapses keys that the file repeats, and its lookup is case-sensitive: the file has to
  // spell a switch exactly as the table does.
  std::set<std::string> keys;
  ASSERT_TRUE(feature::ForEachSetting(file.get(), "FeatureSetting", [&](LPCSTR key, LPCSTR) {
    keys.insert(key);
  }));
  DWORD count = 0;
  const SwitchRow* rows = FeatureSwitchTable(&count);
  // The check runs one way, from the table to the file. A setting that the file holds and the
  // table lacks goes unreported.
  for (DWORD i = 0; i < count; ++i) EXPECT_TRUE(keys.count(rows[i].key)) << rows[i].key;
}

TEST(ShippedModel, LoadsTheWholeRecord) {
  FilePtr file = OpenShipped();
  ASSERT_TRUE(file);
  RecordPtr record(LoadFeatureRecord(file.get()));
  ASSERT_TRUE(record);
  // Switches whose values depend on rules beyond Enable and Disable.
  EXPECT_EQ(record->Overlay_Shared, 1);
  EXPECT_EQ(record->CopyProtect, 2);
  EXPECT_EQ(record->ChapterMaxCnt, 50);
  EXPECT_EQ(record->MyTab_Edit_User, 2);
  EXPECT_EQ(record->TwoColor, 1);
  // Every list reader finds its section.
  DWORD count = 0;
  const SectionReaderRow* readers = SectionReaderTable(&count);
  for (DWORD i = 0; i < count; ++i) {
    // This yields the address of the record's list pointer, or null for a reader that fills no
    // list. Hence the two null tests: the first skips such a reader, the second checks that a list
    // was built.
    void** list = SectionReaderListMember(record.get(), readers[i]);
    if (list) {
      EXPECT_NE(*list, nullptr) << readers[i].section;
    }
  }
  EXPECT_GT(record->UserPaperMaxWidth, record->UserPaperMinWidth);
  EXPECT_EQ(record->ColorKind, 1);
  EXPECT_EQ(record->MfpFigure, 1);  // "PaperSizeFigure" "FigureType" "MFP"
  // This has to be an ASSERT, because the next line indexes Machines[2] and a shorter list would
  // be read past its end.
  ASSERT_EQ(record->MachineCount, 6);  // three machines of the series, the two the "OpMachine" option names, the end entry
  EXPECT_STREQ(record->Machines[2].name, "QX-C9545");
  // The lower-case spelling shows that the machine name is matched without regard to case. The
  // call changes the record, so the width is read after it.
  EXPECT_TRUE(ApplyMachinePrintableWidth(record.get(), "qx-c9545"));
  EXPECT_EQ(record->PrintableWidth, 3150);

  // The loader writes the option count into this structure as well as returning a table. Both are
  // then needed together: IsHddInstalled takes the table and the defaults that were loaded with
  // it.
  DevOption defaults = BuiltinDevOption();
  DeviceOptionTable* table = LoadDeviceOptionTable(file.get(), record.get(), &defaults);
  ASSERT_NE(table, nullptr);
  EXPECT_GT(defaults.nDeviceOptionCount, 0);
  EXPECT_TRUE(IsHddInstalled(table, &defaults));
  FreeDeviceOptionTable(table);

  // The default output size follows the document paper (357); the media-type size list, which
  // names real sizes only, leaves it out.
  CHAR outKey[128] = {};
  // The section names its default by key, so the value has to be looked up in the loaded list.
  ASSERT_TRUE(ReadSectionDefaultKey(file.get(), "OutPaperSize", outKey, sizeof(outKey)));
  const OutPaperSizeRow* sameAsPaper = record->OutPaperSizeList;
  while (sameAsPaper->head.key[0] && std::string(sameAsPaper->head.key) != outKey) ++sameAsPaper;
  // If the walk found no match it stopped on the end row, whose empty key differs from the default
  // key and fails here, before the value is compared.
  ASSERT_STREQ(sameAsPaper->head.key, outKey);
  EXPECT_EQ(sameAsPaper->head.value, 357);

  MediaTypeLists* lists = BuildMediaTypeLists(file.get(), record.get());
  ASSERT_NE(lists, nullptr);
  // The list has no count; a row with an empty key ends it.
  for (const MediaTypeListEntry* e = lists->lists[MEDIA_LIST_SIZE]; e->head.key[0]; ++e)
    EXPECT_NE(e->head.value, 357) << e->head.key;
  EXPECT_NE(lists->lists[MEDIA_LIST_TYPE][0].head.key[0], 0);
  EXPECT_EQ(lists->lists[MEDIA_LIST_ORIENTATION][0].head.value, 1);
  FreeMediaTypeLists(lists);
  // Loading a model can override the tray table, which all tests in the process share. It is put
  // back so that later tests start from the built-in sources.
  RestoreBuiltinInputTrays();
}

TEST(ShippedModel, NamesEveryWeightUnit) {
  FilePtr file = OpenShipped();
  ASSERT_TRUE(file);
  // The loader returns nothing. It fills the shared unit table, which is then read through
  // WeightUnitTable.
  LoadWeightUnitNames(file.get(), "MediaType_WeightUnit");
  const WeightUnitRow* units = WeightUnitTable();
  for (LONG i = 0; i < WEIGHT_UNIT_COUNT; ++i) EXPECT_NE(units[i].displayText[0], 0) << units[i].displayKey;
  // Checking the first unit and the one at index 8 pins the order of the table as well as the
  // texts.
  EXPECT_EQ(Narrow(units[0].displayText), "g/m2");
  EXPECT_EQ(Narrow(units[8].displayText), "lb Cover");
}

// The value the shipped model gives an option of a list, or -1000 when the list lacks it.
template <typename Row>
LONG ValueOfOption(const Row* rows, const char* key) {
  // A null list counts as an empty one, so a section that failed to load gives -1000 instead of a
  // crash. The first row with the key wins, and case matters.
  for (LONG i = 0; rows && rows[i].head.key[0]; ++i)
    if (std::string(rows[i].head.key) == key) return rows[i].head.value;
  return -1000;
}

// The named values of the private block's fields are the numbers the shipped model's option
// lists store for the same options.
TEST(ShippedModel, StoresTheFieldsNamedValuesForItsOptions) {
  FilePtr file = OpenShipped();
  ASSERT_TRUE(file);
  RecordPtr record(LoadFeatureRecord(file.get()));
  ASSERT_TRUE(record);
  // "stored" is read from the data file and "named" is the constant the code uses. Both have to
  // change together, or a chosen option would be taken for another.
  struct Case {
    const char* key;
    LONG stored;
    LONG named;
  };
  const FeatureRecord& r = *record;
  const Case cases[] = {
      {"Simplex", ValueOfOption(r.DoubleSidesList, "Simplex"), DUPLEX_ONE_SIDED},
      {"Duplex", ValueOfOption(r.DoubleSidesList, "Duplex"), DUPLEX_TWO_SIDED},
      {"Booklet", ValueOfOption(r.DoubleSidesList, "Booklet"), DUPLEX_BOOKLET},
      {"Booklet_Noreduction", ValueOfOption(r.DoubleSidesList, "Booklet_Noreduction"), DUPLEX_BOOKLET_NO_REDUCTION},
      {"FullColor", ValueOfOption(r.SelectColorList, "FullColor"), COLOR_MODE_FULL_COLOR},
      {"Grayscale", ValueOfOption(r.SelectColorList, "Grayscale"), COLOR_MODE_GRAYSCALE},
      {"2Color", ValueOfOption(r.SelectColorList, "2Color"), COLOR_MODE_TWO_COLOR},
      {"ForcedFullColor", ValueOfOption(r.SelectColorList, "ForcedFullColor"), COLOR_MODE_FORCED_FULL_COLOR},
      {"NormalPrint", ValueOfOption(r.OutputMethodList, "NormalPrint"), OUTPUT_NORMAL_PRINT},
      {"SecurePrint", ValueOfOption(r.OutputMethodList, "SecurePrint"), OUTPUT_SECURE_PRINT},
      {"SaveBox", ValueOfOption(r.OutputMethodList, "SaveBox"), OUTPUT_SAVE_BOX},
      {"SaveBoxAndPrint", ValueOfOption(r.OutputMethodList, "SaveBoxAndPrint"), OUTPUT_SAVE_BOX_AND_PRINT},
      {"ProofAndPrint", ValueOfOption(r.OutputMethodList, "ProofAndPrint"), OUTPUT_PROOF_AND_PRINT},
      {"HoldPrint", ValueOfOption(r.OutputMethodList, "HoldPrint"), OUTPUT_HOLD_PRINT},
  };
  // EXPECT lets the loop go on after a mismatch, so one run lists all options that disagree, each
  // by its key.
  for (const Case& c : cases) EXPECT_EQ(c.stored, c.named) << c.key;
}

TEST(MissingData, NoFileGivesTheBuiltinRecord) {
  // A null file is valid input here: the record is still created, with built-in numbers in its
  // scalar fields and null list pointers. Code that walks a list has to allow for that null.
  RecordPtr record(LoadFeatureRecord(nullptr));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->PPS_LVEditLines, 20);
  EXPECT_EQ(record->SelectColorUI, 2);
  EXPECT_EQ(record->ZoomRange.maximum, 400);
  EXPECT_EQ(record->ZoomRange.minimum, 25);
  EXPECT_EQ(record->PaperSizeList, nullptr);
  EXPECT_EQ(record->Machines, nullptr);
  EXPECT_EQ(record->MachineCount, 0);
  DevOption defaults = BuiltinDevOption();
  // Unlike the record, the option table and the media lists have no built-in form, so without a
  // file both calls give null. The option count stays 0, in step with the missing table.
  EXPECT_EQ(LoadDeviceOptionTable(nullptr, record.get(), &defaults), nullptr);
  EXPECT_EQ(defaults.nDeviceOptionCount, 0);
  EXPECT_EQ(BuildMediaTypeLists(nullptr, record.get()), nullptr);
}

}  // namespace
