// The printer's custom papers: the stored list "CustomPaperData" (user papers, then the papers
// the device reported), and the test that admits a spooler form as a paper.
#pragma once

#include "devicecustompaper.h"
#include "featurerecord.h"
#include "windows.h"
#include "winspool.h"

#pragma pack(push, 1)

// One paper of the list. Name and the five size fields form the spooler's level-1 form record.
struct CustomPaperEntry {
  WCHAR name[68];
  LONG width;   // 0.001 mm
  LONG length;  // 0.001 mm
  LONG areaLeft;
  LONG areaTop;
  LONG areaRight;  // for device papers: the width again
  LONG areaBottom; // for device papers: the length again
  WORD paperId;    // 512..520 user papers, 521..1021 device papers
  BYTE unit;       // unit shown to the user: 0 mm, 1 inch
  BYTE zero;
};
static_assert(sizeof(CustomPaperEntry) == 164);
static_assert(offsetof(CustomPaperEntry, width) == 136);
static_assert(offsetof(CustomPaperEntry, paperId) == 160);

#define CUSTOM_PAPER_ENTRIES 509

struct CustomPaperData {
  SHORT userCount;
  SHORT deviceCount;
  CustomPaperEntry entries[CUSTOM_PAPER_ENTRIES];
};
static_assert(sizeof(CustomPaperData) == 83480);

#pragma pack(pop)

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
// Cuts the two counts of a list read from `bytes` bytes of stored data to the papers the data
// holds: whole entries inside those bytes, up to the first slot that was never written (all
// zero). ReadCustomPaperData applies it; the entries themselves are left as they are.
void KeepWholeCustomPapers(CustomPaperData* list, DWORD bytes);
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
