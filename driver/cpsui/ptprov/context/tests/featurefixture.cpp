/*
 * Loads a feature record through a briefly opened data file, which is closed again whether or not
 * a record came back.
 */
#include "featurefixture.h"

#include "driverdatafile.h"
#include "featurerecord.h"

FeatureRecord* LoadTestFeatureRecord(const std::string& path) {
  std::u16string wide(path.begin(), path.end());
  DriverDataFile* file = OpenDriverDataFileW(wide.c_str());
  if (!file) return nullptr;
  FeatureRecord* record = LoadFeatureRecord(file);
  CloseDriverDataFile(file);
  return record;
}

void FreeTestFeatureRecord(FeatureRecord* record) { FreeFeatureRecord(record); }
