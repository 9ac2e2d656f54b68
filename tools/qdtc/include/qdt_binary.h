// Writing the model as a .QDT image and reading an image back into the model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qdt_model.h"

namespace qdt {

// Lays the file out and answers its bytes. Fails (with a reason) when something does not fit
// its field.
bool WriteDataFile(const DataFile& file, std::vector<uint8_t>* out, std::string* error);

// Reads an image written by WriteDataFile (or any well-formed file of the three formats) back
// into the model. Every offset is checked against the image; a damaged file is an error.
bool ReadDataFile(const std::vector<uint8_t>& image, DataFile* out, std::string* error);

// Convenience for tests and the build: compile source texts straight to bytes.
bool CompileSources(const std::vector<std::string>& texts, std::vector<uint8_t>* out,
                    std::string* error);

}  // namespace qdt
