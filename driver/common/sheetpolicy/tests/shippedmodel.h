// The shipped model's feature record, read once from the built device data file.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "driverdatafile.h"
#include "featurerecord.h"
#include "wstr.h"

// Loads the feature record on the first call and hands out the same pointer from then on. A
// failure, such as QXV_BIN_DIR being unset or the file not opening, is kept as null and not
// retried.
inline const FeatureRecord* ShippedRecord() {
  static FeatureRecord* record = [] {
    const char* bin = std::getenv("QXV_BIN_DIR");
    if (!bin) return static_cast<FeatureRecord*>(nullptr);
    const std::u16string path = Utf8ToUtf16((std::filesystem::path(bin) / "QXVDDPRC.QDT").string());
    DriverDataFile* file = OpenDriverDataFileW(path.c_str());
    if (!file) return static_cast<FeatureRecord*>(nullptr);
    FeatureRecord* loaded = LoadFeatureRecord(file);
    CloseDriverDataFile(file);
    return loaded;
  }();
  return record;
}
