// The feature record of a data file, loaded in a file of its own: the record's header and the
// ticket documents' header cannot meet in one file.
#pragma once

#include <string>

struct FeatureRecord;

// Loads the record of the data file at `path` (null when it cannot be opened); the caller frees
// it with FreeTestFeatureRecord.
FeatureRecord* LoadTestFeatureRecord(const std::string& path);
void FreeTestFeatureRecord(FeatureRecord* record);
