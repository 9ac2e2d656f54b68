// The process's feature record as the ticket side sees it: the plug-in's start-up reads the
// device data file into a FeatureRecord and registers it here; the user paper sources, the
// paper-size resolver, the country's default paper and the effective binding edge read it.
#pragma once

#include <string>
#include <vector>

#include "driverdatafile.h"
#include "privatedevmode.h"

// Only declared here: code that sees the ticket documents reads the record through the plain
// views below.
struct FeatureRecord;

// A row of the model's paper table (sizes and margins in 0.1 mm).
struct TicketModelPaper {
  LONG id = 0;
  std::u16string name;
  LONG width = 0, length = 0;
  LONG left = 0, top = 0, right = 0, bottom = 0;
};

// The custom-size ranges and margins of the model (0.1 mm).
struct TicketPaperRanges {
  LONG userMinWidth = 0, userMaxWidth = 0, userMinLength = 0, userMaxLength = 0;
  bool longLengthOn = false;
  LONG longMinWidth = 0, longMaxWidth = 0, longMinLength = 0, longMaxLength = 0;
  bool largeOn = false;
  LONG largeMinWidth = 0, largeMaxWidth = 0, largeMinLength = 0, largeMaxLength = 0;
  LONG marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
};

// E_FAIL without a record (or without its paper table).
HRESULT GetTicketModelPapers(const FeatureRecord* record, std::vector<TicketModelPaper>* papers);
HRESULT GetTicketPaperRanges(const FeatureRecord* record, TicketPaperRanges* ranges);

// Null until registered (or after it was unregistered with null). Not owned.
FeatureRecord* GetTicketFeatureRecord();
void SetTicketFeatureRecord(FeatureRecord* record);

// The key of the first paper of the record's paper list whose country list holds the user's
// country, else the paper of the data file's "PaperSize" default; empty when there is none.
std::string FindDefaultPaperKeyByCountry(const FeatureRecord* record, DriverDataFile* file);

// The binding-edge code of the printed sheet: the block's nBinding, or for 14 (automatic) the
// edge (15 left, 17 top) that the effective output paper and sheet orientation give; without a
// registered record the model switches count as off.
BYTE GetEffectiveBindingEdge(const FeatureRecord* record, BYTE orientation, const DocDMode* block);
