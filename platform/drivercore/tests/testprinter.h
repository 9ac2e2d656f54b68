// A printer of the shipped model for the driver-core suites: a fresh system root, the plug-in and
// the model copied into a driver folder of their own, the printer added with qxvadmin.
#pragma once

#include <string>

// True when the printer `name` stands; `why` says what failed otherwise.
bool InstallShippedModelPrinter(const std::string& name, std::string* why);
