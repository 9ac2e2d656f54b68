// The fixture model of the capability tests (compiled from fixtures/caps_model.txt with the
// data-file writer), its device-option table, and default document blocks.
#pragma once

#include <memory>
#include <string>

#include "deviceoptions.h"
#include "driverdatafile.h"
#include "featurerecord.h"
#include "privatedevmode.h"

struct CapsModel {
  DriverDataFile* file = nullptr;
  FeatureRecord* record = nullptr;
  DeviceOptionTable* options = nullptr;
  DevOption defaultOption{};
  ~CapsModel();
};

// The fixture model, loaded once per test program (the switches of the record may be changed by
// a test and are put back by ResetSwitches).
CapsModel& Model();
void ResetSwitches();
// A document block with the built-in defaults.
std::unique_ptr<DocDMode> DefaultDoc();
// Compiles a model source text into a data file in the test's root folder.
DriverDataFile* CompileToFile(const std::string& name, const std::string& source);
std::string ReadSourceFile(const std::string& relative);
