// Services of the library's other parts (built in their own folders) that the attach calls.
// They are declared weak: in the library they are there; a program that links only this part
// (its tests, qxvmodel) has none, and the attach then keeps the data file's own defaults.
#pragma once

#include "driverdatafile.h"
#include "windows.h"

struct FeatureRecord;

#define QXV_PART_WEAK __attribute__((weak))

// The key of the user's country default paper (empty when none).
QXV_PART_WEAK void FindDefaultPaperKeyByCountry(const FeatureRecord* record, DriverDataFile* file,
                                                LPSTR key, DWORD capacity);
// Lays the user's country default paper over the process's default document image.
QXV_PART_WEAK void ApplyCountryDefaultPaper();
// The dialog services' copies of the company name and of the download-manager program.
QXV_PART_WEAK void SetCompanyNameText(LPCWSTR name);
QXV_PART_WEAK void SetDLManagerFileName(LPCSTR name);
// The dialog services' attach-time tables: the hint blocks, the info-icon tool tips and the
// property-tab tips.
QXV_PART_WEAK void AllocateHintMessageBlocks();
QXV_PART_WEAK void FreeHintMessageBlocks();
QXV_PART_WEAK void DestroyInfoIconTooltips();
QXV_PART_WEAK void LoadPropertyTabTips(DriverDataFile* file);
// The dialog services' edit-field rules, range values, page-number sample and tab-text face.
QXV_PART_WEAK void LoadEditFieldRules(DriverDataFile* file);
QXV_PART_WEAK void FreeEditFieldRules();
QXV_PART_WEAK void LoadRangeGlobals(DriverDataFile* file);
QXV_PART_WEAK void SetPageNumberSampleTotal(LPCWSTR text);
QXV_PART_WEAK void InitFontAndTabPaperDefaults(LPCSTR defaultKey);
// The stores' result texts of the settings export and import ("DDQEL_ErrMsg").
QXV_PART_WEAK void LoadSprinstErrorMessages(DriverDataFile* file);
QXV_PART_WEAK void FreeSprinstErrorMessages();
