// The job settings of the colour management filter, read from the job-level ticket in a fixed
// order that stops at the first failure, and the check that the printer profile the ticket names
// is a profile of the colour folder.
#pragma once

#include <string>

#include "printticketaccessor.h"

// An option keyword and its options, in index order; an option not listed (or an absent feature)
// gives the fallback index, the option count.
struct ColorOptionTable {
  const WCHAR* keyword;
  const WCHAR* const* options;
  int count;
};
extern const ColorOptionTable kIcmTargetTable;         // "Pictures" 0 .. "Match" 3, fallback 4
extern const ColorOptionTable kColorMatchingTypeTable; // "Auto" 0 .. "Disable" 9, fallback 10
extern const ColorOptionTable kIcmMethodTable;         // "Host" 0 .. "PrinterCalib" 2, fallback 3
inline constexpr const WCHAR* kIcmProfileNameParameter = u"JobZVdmPrintQualityICMProfileNameRef";
inline constexpr int kMatchingTypeIcm = 7;
inline constexpr int kIcmMethodHost = 0;

// The index of the selected option (case-sensitive); the fallback and 0x80070490 when the
// feature is absent, the fallback and E_FAIL for an option not in the table.
HRESULT ReadColorOption(CPrintTicketAccessor& ticket, const ColorOptionTable& table, int* index);
// The text of the profile-name parameter; 0x80070490 (name unchanged) when absent; an empty
// value gives an empty name.
HRESULT ReadIcmProfileName(CPrintTicketAccessor& ticket, std::u16string* name);
// The intent code of an ICM target index: Pictures 2, Graphics 3, Proof 1, Match 0; another
// index leaves the code.
void IntentCodeForTarget(int target, int* intentCode);

// The printer profile is copied into the job's package, so it must be a profile of the colour
// folder named by a bare file name: no "/", "\", ":" or "..", a file of the folder whose header
// says "acsp" at byte 36 and states the file's size. Anything else is ERROR_PROFILE_NOT_FOUND.
HRESULT CheckPrinterProfile(const std::u16string& name);
