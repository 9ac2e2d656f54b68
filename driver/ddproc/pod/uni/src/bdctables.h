// The tables that turn the bidirectional library's answers into the driver's keywords.
#pragma once

#include "statustables.h"
#include "windows.h"

struct ModelRow {
  LPCSTR oid;  // dotted, without a leading dot
  DWORD bit;
};
struct OptionUnitRow {
  LONG type, unitClass;
  LPCSTR name;
  LONG expectedCount;
  DWORD bit;
};
struct BdcOptionRule {
  DWORD modelMask, optionValue, finisherMask, memoryMask, mediaPathMask;  // 0: any
  LPCSTR keyword;
};
struct BdcOptionRow {
  LPCSTR feature;
  const BdcOptionRule* rules;
  size_t ruleCount;
};
struct BdcCodeRow {
  LONG code;
  LPCSTR keyword;
};

TableView<ModelRow> BdcModelRows();
TableView<OptionUnitRow> BdcOptionUnits();
TableView<BdcOptionRow> BdcOptionRules();
TableView<BdcCodeRow> BdcTrayCodes();
TableView<BdcCodeRow> BdcPaperSizeCodes();
TableView<BdcCodeRow> BdcOrientationCodes();
TableView<BdcCodeRow> BdcWeightCodes();
TableView<BdcCodeRow> BdcColourCodes();
TableView<BdcCodeRow> BdcHoleCodes();
TableView<BdcCodeRow> BdcMediaTypeCodes();
TableView<BdcCodeRow> BdcWeightUnitCodes();

// The keyword of a code, or null when the table has no row for it.
LPCSTR LookUpBdcCode(TableView<BdcCodeRow> table, LONG code);
