// The display name of a colour profile's storage location (a printer-resident profile's
// dwSrcType), from the model's "Prof_Location" option list.
#pragma once

#include "featurerecord.h"
#include "windows.h"

// Writes the name of the option whose value is `location` (at most length - 1 characters);
// FALSE with an empty buffer when the record has no such option.
BOOL GetProfileLocationName(const FeatureRecord* record, DWORD location, LPWSTR buffer, int length);
