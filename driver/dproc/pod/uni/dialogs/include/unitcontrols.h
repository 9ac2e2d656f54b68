// The controls that show lengths and media weights: an edit cut to its number, and the caption
// of the chosen weight unit.
#pragma once

#include "featurerecord.h"
#include "optionrows.h"
#include "windows.h"

// Cuts the control's text at its first character that is not a digit (nor "-" / "." when
// allowed), writes it back and puts the caret at the cut; a valid text is left alone.
void TrimEditToNumber(HWND dialog, int controlId, LPCWSTR text, BOOL allowMinus, BOOL allowPoint);

// Sets the control's text to the display text of the weight unit whose row in the weight-unit
// option list has value `unitValue`; only while "MediaType_WeightUnit" is on.
void SetWeightUnitLabel(const FeatureRecord* record, HWND dialog, LONG unitValue, int controlId,
                        const OptionRowS144* unitList, DWORD rowSize);
