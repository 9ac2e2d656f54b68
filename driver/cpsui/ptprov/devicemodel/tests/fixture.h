// Test models: data files compiled from source text with the qdtc writer library into the
// test's own root folder, and the shipped model of the build.
#pragma once

#include <memory>
#include <string>

#include "devicemodel.h"

// Compiles `source` to a data file named `name` and loads a model over it.
std::unique_ptr<CDeviceModel> ModelFrom(const std::string& name, const std::string& source);
// The model over the shipped QXVDDPRC.QDT of the build.
std::unique_ptr<CDeviceModel> ShippedModel();
