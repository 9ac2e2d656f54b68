// The tables that turn the print-path status reply into the driver's keywords: option rules,
// the trays' reply keys and the code tables of the tray media.
#pragma once

#include "windows.h"

struct StatusCondition {
  LPCSTR key;
  LPCSTR value;
};
struct StatusOptionRule {
  StatusCondition conditions[4];  // null keys are unused; a rule without a condition always holds
  LPCSTR keyword;
};
struct StatusOptionRow {
  LPCSTR feature;
  const StatusOptionRule* rules;
  size_t ruleCount;
};
struct StatusTrayRow {
  LPCSTR tray;
  LPCSTR sizeKey, directionKey, typeKey, weightKey, colourKey, holeKey, secondSideKey;
};
// A code row; an empty value is a default that matches always.
struct StatusCodeRow {
  LPCSTR value;
  LPCSTR keyword;
};
struct StatusTypeRow {
  LPCSTR type, colour, secondSide;  // empty colour or second side: not compared
  LPCSTR keyword;
};
template <typename T>
struct TableView {
  const T* rows;
  size_t count;
};

TableView<StatusOptionRow> StatusOptionNameTable();
TableView<StatusTrayRow> StatusTrayTable();
TableView<StatusCodeRow> StatusSizeCodes();
TableView<StatusCodeRow> StatusDirectionCodes();
TableView<StatusTypeRow> StatusTypeCodes();
TableView<StatusCodeRow> StatusWeightCodes();
TableView<StatusCodeRow> StatusColourCodes();
TableView<StatusCodeRow> StatusHoleCodes();

// The model names the status reply's "MODEL" key gives for the supported models.
extern const LPCSTR kStatusModels[2];
