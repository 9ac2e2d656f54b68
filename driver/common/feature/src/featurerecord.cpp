// Loading and freeing the feature record, and the cover option lists.
#include "featurerecord.h"

#include <cstring>

#include "sectionaccess.h"
#include "builtin_option_lists.h"
#include "sectionreaders.h"

namespace {

// The table's own cover lists, kept the first time the table is seen so that a later call can
// put them back.
struct SavedCoverList {
  LPCSTR keyword;
  bool saved;
  void* list;
};
// The order, front then back, must match recordLists and byDriver in SelectCoverOptionLists, which
// share one index with this array.
SavedCoverList g_savedCovers[] = {{"FrontCover_op", false, nullptr}, {"BackCover_op", false, nullptr}};

}  // namespace

FeatureRecord* LoadFeatureRecord(DriverDataFile* file) {
  auto* record = static_cast<FeatureRecord*>(feature::AllocRows(1, sizeof(FeatureRecord)));
  if (!record) return nullptr;
  // The switch passes run before the section readers, so each reader receives a record whose
  // switches are already set.
  ReadFeatureSwitches(record, file);
  ReadFeatureSwitchesEx(record, file);
  ReadMyTabSwitches(record, file);
  DWORD count = 0;
  const SectionReaderRow* readers = SectionReaderTable(&count);
  for (DWORD i = 0; i < count; ++i) RunSectionReader(file, record, readers[i]);
  return record;
}

void GetModelCopiesRange(const FeatureRecord* record, LONG* minimum, LONG* maximum) {
  *minimum = record && record->Copies.minimum > 0 ? record->Copies.minimum : 1;
  *maximum = record && record->Copies.maximum > 0 ? record->Copies.maximum : 9999;
  // A minimum above the maximum gives way to 1: a record with 200 and 99 yields 1 to 99.
  if (*minimum > *maximum) *minimum = 1;
}

void FreeFeatureRecord(FeatureRecord* record) {
  if (!record) return;
  DWORD count = 0;
  const SectionReaderRow* readers = SectionReaderTable(&count);
  for (DWORD i = 0; i < count; ++i) {
    // Each member is set to null once freed, so a list named by two reader rows is released once.
    void** list = SectionReaderListMember(record, readers[i]);
    if (list && *list) {
      feature::FreeRows(*list);
      *list = nullptr;
    }
  }
  feature::FreeRows(record->PBCoverTrayList);
  if (record->Machines) {
    // The items of each machine are freed before the array that points to them.
    for (MachineInfoEntry* m = record->Machines; m < record->Machines + record->MachineCount; ++m)
      feature::FreeRows(m->items);
    feature::FreeRows(record->Machines);
  }
  feature::FreeRows(record);
}

void SelectCoverOptionLists(const FeatureRecord* record, BuiltinOptionListPair* table) {
  if (!record || !table) return;
  void* recordLists[] = {record->FCoverList, record->BCoverList};
  bool byDriver[] = {record->FCoverPrint != 0, record->BCoverPrint != 0};
  int done = 0;
  for (BuiltinOptionListPair* pair = table; pair->keyword && done < 2; ++pair)
    for (int k = 0; k < 2; ++k) {
      SavedCoverList& saved = g_savedCovers[k];
      if (!feature::KeyEqualsNoCase(pair->keyword, saved.keyword)) continue;
      // Saved on the first sight only, because the next line overwrites pair->list. Saving again
      // on a later call could keep a record's list in place of the table's own.
      if (!saved.saved) saved = SavedCoverList{saved.keyword, true, pair->list};
      pair->list = byDriver[k] ? saved.list : recordLists[k];
      // The outer walk ends once two matches have been handled.
      ++done;
    }
}
