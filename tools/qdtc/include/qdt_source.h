// The readable source form of the data files: parsing it into the model and printing the
// model back as source.
#pragma once

#include <string>
#include <vector>

#include "qdt_model.h"

namespace qdt {

struct SourceText {
  std::string path;  // for messages
  std::string text;  // UTF-8
};

// Parses one or more source texts into one data file; sections of all texts are taken in
// order. All texts must be of one format. On failure answers false with "path:line: reason".
bool ParseSource(const std::vector<SourceText>& sources, DataFile* out, std::string* error);

// Prints a data file as source; parsing the result gives the same model.
std::string PrintSource(const DataFile& file);

}  // namespace qdt
