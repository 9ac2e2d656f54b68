// Custom paper sizes that the device itself stores and reports: up to 20 papers, each with its
// own paper id from 521 upward and the input trays that hold it. Kept in a process-wide block
// and in printer data "M-CustomPaperData".
#pragma once

#include "windows.h"

#pragma pack(push, 1)

// One paper as the device reports it (an array of 20 of them).
struct DeviceCustomPaperItem {
  CHAR name[128];  // an empty name marks an empty item
  LONG length;     // 0.1 mm
  LONG width;      // 0.1 mm
  LONG order;      // place in the device's list
};
static_assert(sizeof(DeviceCustomPaperItem) == 140);

#define DEVICE_CUSTOM_PAPER_COUNT 20
#define DEVICE_CUSTOM_PAPER_TRAYS 10
#define DEVICE_CUSTOM_PAPER_FIRST_ID 521

struct DeviceCustomPaperEntry {
  LONG used;
  CHAR name[48];
  LONG reserved;
  LONG width;
  LONG length;
  LONG trays[DEVICE_CUSTOM_PAPER_TRAYS];  // tray numbers 1 to 20; 0 is a free slot
  WORD paperId;
  BYTE reserved2[6];
};
static_assert(sizeof(DeviceCustomPaperEntry) == 112);
static_assert(offsetof(DeviceCustomPaperEntry, width) == 56);
static_assert(offsetof(DeviceCustomPaperEntry, trays) == 64);
static_assert(offsetof(DeviceCustomPaperEntry, paperId) == 104);

struct DeviceCustomPaperData {
  DWORD reserved;
  DWORD count;
  DWORD count2;
  DeviceCustomPaperEntry entries[DEVICE_CUSTOM_PAPER_COUNT];
};
static_assert(sizeof(DeviceCustomPaperData) == 2252);

#pragma pack(pop)

// The process-wide block.
DeviceCustomPaperData* GetDeviceCustomPaperData();

// Clears the block and, given the device's 20 items, rebuilds it in the order of the items'
// order values, one entry per distinct name.
void BuildDeviceCustomPaperData(const DeviceCustomPaperItem* items);
// Records a tray (1..20) in the first free slot of the first entry with that name (compared
// exactly) that has one; 0 when refused.
BOOL AddTrayToDeviceCustomPaper(LONG trayNumber, LPCSTR paperName);
// 1 and the 48 name bytes of the first entry listing the tray; 0 when none does.
BOOL GetDeviceCustomPaperForTray(LONG trayNumber, LPSTR name48);

// Printer data "M-CustomPaperData" (REG_BINARY, the 2,252-byte block).
BOOL SaveDeviceCustomPaperData(HANDLE printer);
// 0 when the value was read (at exactly its size) into `block`, -1 otherwise.
LONG LoadDeviceCustomPaperData(HANDLE printer, DeviceCustomPaperData* block);
