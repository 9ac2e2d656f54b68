// Test fixtures: data files compiled from source text with the qdtc writer library, written to
// the test's own root folder.
#pragma once

#include <string>
#include <vector>

#include "driverdatafile.h"

std::vector<uint8_t> CompileFixture(const std::string& source);
// Writes the bytes to a file of the test root and answers its path.
std::u16string WriteFixture(const std::string& name, const std::vector<uint8_t>& bytes);
// Opens a fixture; with `throughHandle` the whole-file buffer is dropped so that every read
// goes through the file handle.
DriverDataFile* OpenFixture(const std::string& name, const std::vector<uint8_t>& bytes, bool throughHandle = false);
std::u16string Wide(const std::string& ascii);
