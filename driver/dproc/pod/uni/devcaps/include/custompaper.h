// The printer's custom papers: the stored list "CustomPaperData" (user papers, then the papers
// the device reported), and the test that admits a spooler form as a paper.
#pragma once

#include "custompaperdata.h"
#include "devicecustompaper.h"
#include "featurerecord.h"
#include "windows.h"
#include "winspool.h"

// The number of user and device papers a list may be trusted with: each count is cut to what
// the 509 entries hold (negative counts are 0; device papers come after the user papers).
DWORD CustomPaperUserCount(const CustomPaperData* list);
DWORD CustomPaperDeviceCount(const CustomPaperData* list);
// The entry of device paper i (after the user papers).
const CustomPaperEntry* CustomPaperDeviceEntry(const CustomPaperData* list, DWORD i);

// Whether the device papers inside "CustomPaperData" are the ones the sheets use: the
// "SetCustomPaper_Device" switch on and "DeviceCustomPaperDlgOpen" type 2.
BOOL UsesStoredDevicePapers(const FeatureRecord* record);

// 1 when printer data "CustomPaperData" was read into the list (zero-filled first; a value
// longer than the list is refused; the counts are cut to the papers the value holds); 0
// otherwise and for a null list.
BOOL ReadCustomPaperData(HANDLE printer, CustomPaperData* list);
BOOL WriteCustomPaperData(HANDLE printer, const CustomPaperData* list);
// Writes the device's papers behind the user papers (unless "DeviceCustomPaperDlgOpen" is 2).
void MergeDeviceCustomPapers(const FeatureRecord* record, CustomPaperData* list,
                             const DeviceCustomPaperData* device);

// 1 when the form may appear as a paper; the fits flag (may be null) is 1 when the form lies in
// the user-paper or the long-length range.
BOOL IsCustomPaperAcceptable(const FeatureRecord* record, const CustomPaperData* list,
                             const FORM_INFO_1W* form, LONG* fits);

// The spooler's forms of a printer (level 1) in one block; empty when enumeration fails.
struct FormList {
  BYTE* block = nullptr;
  DWORD count = 0;
  const FORM_INFO_1W* form(DWORD i) const { return reinterpret_cast<const FORM_INFO_1W*>(block) + i; }
  ~FormList();
};
BOOL EnumPrinterForms(HANDLE printer, FormList* forms);
