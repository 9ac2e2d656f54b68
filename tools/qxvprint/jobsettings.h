// The --set assignments of a job brought into its DEVMODE as the driver's own two sides write
// them, so that the public fields and the private block say the same thing:
// 1. the private fields as the driver's user interface writes them, then published into the
//    public fields by the user-interface library of the printer's driver (QXVUIPRC's
//    Prc_UpdateCmnDModeArea), as its pages publish what the user chose;
// 2. the public fields as an application writes them;
// 3. the plug-in's DEVMODE merge, as the driver core calls it for an application's DEVMODE,
//    which carries the public fields into the private block.
// A public field from which nothing of the job follows (neither the private block nor the core's
// own ticket features change with it) is refused, so that a setting is never dropped in silence.
#pragma once

#include <string>
#include <vector>

#include "qxvdrivercore.h"

class JobSettings {
 public:
  // The driver folder is that of the printer's plug-in (a Windows path).
  JobSettings(QxvDriverCore& core, std::u16string driverFolder, std::u16string printerName)
      : core_(core), driverFolder_(std::move(driverFolder)), printerName_(std::move(printerName)) {}
  ~JobSettings();

  // Applies the assignments to the DEVMODE (unchanged when there are none). False with the
  // reason: a wrong assignment (usage) or a failed driver call (*usage false).
  bool Apply(const std::vector<std::string>& sets, std::vector<BYTE>* devMode, std::string* error, bool* usage);
  // After the driver's conversion of the DEVMODE to the job ticket (which puts values outside the
  // model back to the defaults): every assigned field must still hold its value. False with the
  // reason for a value the driver did not take; one its merge adjusted is said on stderr.
  bool Check(const std::vector<BYTE>& converted, std::string* error) const;

 private:
  bool Publish(std::vector<BYTE>* devMode, std::string* error);
  bool Run(const std::vector<std::string>& sets, const std::vector<BYTE>& start, std::vector<BYTE>* out,
           std::string* error, bool* usage);
  bool TakesAnything(const std::vector<BYTE>& with, const std::vector<BYTE>& without) const;

  QxvDriverCore& core_;
  std::u16string driverFolder_, printerName_;
  void* uiLibrary_ = nullptr;  // HMODULE
  std::vector<std::string> sets_;  // the last assignment of each field, in order
  std::vector<BYTE> merged_;
};
