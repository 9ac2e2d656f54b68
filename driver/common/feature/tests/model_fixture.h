// Fixture models for the feature tests: source texts compiled with the data-file writer, and
// the loaded record freed at the end of the test.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driverdatafile.h"
#include "featurerecord.h"

struct FileCloser {
  void operator()(DriverDataFile* f) const {
    if (f) CloseDriverDataFile(f);
  }
};
struct RecordFreer {
  void operator()(FeatureRecord* r) const { FreeFeatureRecord(r); }
};
using FilePtr = std::unique_ptr<DriverDataFile, FileCloser>;
using RecordPtr = std::unique_ptr<FeatureRecord, RecordFreer>;

// Compiles a source text; fails the test on a compile error.
std::vector<uint8_t> CompileModel(const std::string& source);
// Writes the image to the test root and opens it.
FilePtr OpenModel(const std::string& name, const std::vector<uint8_t>& image);
FilePtr OpenModelSource(const std::string& name, const std::string& source);
// Loads the feature record of a source text.
RecordPtr LoadModel(const std::string& source);

// A setting section "FeatureSetting" made of key/value pairs.
std::string FeatureSettings(const std::vector<std::pair<std::string, std::string>>& entries);

std::string Narrow(const WCHAR* text);
