// The texts of the shipped model's key/text sections, read from the model's source files (not
// from the compiled data file), so the tables are checked against what the model says.
#pragma once

#include <map>
#include <string>

// section (lower case) -> key (lower case) -> text, first occurrence of a key in a section.
using ModelTexts = std::map<std::string, std::map<std::string, std::u16string>>;
const ModelTexts& ShippedModelTexts();
// The same for the display names of the option sections.
const ModelTexts& ShippedModelOptionTexts();
std::string Lower(std::string s);
std::string ShippedDataFilePath();
