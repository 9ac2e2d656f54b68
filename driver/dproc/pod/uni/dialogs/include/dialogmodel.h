// Where the dialog services find the model and the resource companions: the feature record,
// QXVUIRES (bitmaps and strings) and QXVLIBWS (dialog templates) that the library loaded at
// attach, unless a host (a tool or a test) names others.
#pragma once

#include "featurerecord.h"
#include "windows.h"

const FeatureRecord* DialogRecord();
HINSTANCE DialogImageModule();
HINSTANCE DialogTemplateModule();
// Null arguments fall back to the library's own.
void UseDialogModel(const FeatureRecord* record, HINSTANCE images, HINSTANCE templates);
