// The rules on what a job needs at print start that QXVUIPRC and QXVPSUIP both apply: user
// authentication and account track in force with the device options, and a secure print job
// whose identifier or password is still to be typed.
#pragma once

#include "windows.h"

struct DocDMode;
struct DevOption;
struct FeatureRecord;
struct DeviceOptionRow;

// User authentication in force: the model's "UserAuthentication" switch on and the device option
// "DevUserAuthentication" not "DevUserAuthentic_Dis" (its middle-server value counts only with
// the model's "InterimAuthenticSetting").
BOOL IsUserAuthEnabled(const FeatureRecord* record, const DevOption* dev, const DeviceOptionRow* table);
// Account track in force: "AccountTrackSetting" on and "DevAccountTrack" not "DevAccountTrack_Dis".
BOOL IsAccountTrackEnabled(const FeatureRecord* record, const DevOption* dev, const DeviceOptionRow* table);
// A secure print job (chosen, or forced for the printer) on a printer whose pop-up at print start
// is off, with the identifier the model asks for empty or no secure-print password stored.
BOOL IsSecurePrintEntryMissing(HANDLE printer, const FeatureRecord* record, const DevOption* dev,
                               const DeviceOptionRow* table, const DocDMode* block);
