// CPTValidator: makes a ticket's private keywords follow its standard Print Schema features
// (orientation, media size, input bin, media type, copies, collation, duplex, output colour,
// resolution). The mapping between standard and private options is read on every run from the
// "PJL_EndCommand" section of the job-command data file.
#pragma once

#include <string>
#include <memory>
#include <vector>

#include "drivercontext.h"
#include "ptdocument.h"

struct EndCommandEntry {
  std::string key;   // at most 31 characters
  std::string text;  // at most 1,023 bytes
};
struct EndCommandGroup {
  std::string name;  // at most 31 characters
  std::vector<EndCommandEntry> entries;
};

// Reads the groups of "PJL_EndCommand" from the job-command data file at `path`; empty when the
// file or section is missing. Every count and offset is checked against the file.
std::vector<EndCommandGroup> ReadEndCommandGroups(LPCWSTR path);

class CPTValidator {
 public:
  virtual ~CPTValidator() = default;
  // Always S_OK; failures end only the group they happen in.
  HRESULT Run(IXMLDOMDocument2* ticket, CDriverContext* context);
  // The same with the groups given (tests and the benchmark).
  HRESULT RunWith(IXMLDOMDocument2* ticket, CDriverContext* context, const std::vector<EndCommandGroup>& groups);

 private:
  // The model read from the printer's data file when the context's model has closed its file
  // (the provider's does after set-up): read at the first run, kept for the validator's life.
  std::unique_ptr<CDeviceModel> ownModel_;
};

// The media-size property list of a custom size (micrometres in, 600-dpi dots out), whole or
// halved, for figure type 0 (printer) or another (multifunction device).
OptionEntryList CustomSizeProperties(LONG widthMicrons, LONG heightMicrons, bool halved, LONG figureType);
