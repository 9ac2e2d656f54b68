// The watermark stores of a printer: the printer's watermarks (printer data, shared by every
// user), the user's own watermarks and the display order of both (per-user key), the six
// built-in watermarks and their registration at printer initialisation.
//
// Values: "WMInfoCnt" (REG_DWORD) and "WaterMark1".."WaterMark<n>" (449-byte REG_BINARY) in
// printer data and under the user's key; "WMOrder00".. (100-byte REG_BINARY) under the user's
// sub-key "WMOrder". Saves write the values first, then the count, then remove what lies beyond
// it, so an interrupted save never leaves a count over missing values.
#pragma once

#include "settingsrecord.h"
#include "watermarklists.h"
#include "windows.h"

// Counts read back from a store above this are refused before anything is allocated.
constexpr DWORD kMaxStoredWatermarks = 1000;

// The number of built-in watermarks (BuiltInWatermarks of watermarklists.h).
DWORD BuiltInWatermarkCount();
// The record a new watermark starts from.
void NewWatermarkTemplate(WatermarkRecord* record);

// Loads answer the count and hand over a zero-filled LocalAlloc array of count + 1 records (the
// last all zero); 0 with the out parameter unchanged on any failure.
DWORD LoadPrinterWatermarks(HANDLE printer, WatermarkRecord** records);
BOOL SavePrinterWatermarks(LPCWSTR printerName, const WatermarkRecord* records, DWORD count);
// The same on an already open printer handle (opened with PRINTER_ACCESS_ADMINISTER).
BOOL SavePrinterWatermarksByHandle(HANDLE printer, const WatermarkRecord* records, DWORD count);
DWORD LoadUserWatermarks(LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName, WatermarkRecord** records);
BOOL SaveUserWatermarks(LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName, const WatermarkRecord* records,
                        DWORD count);

// Whether an order entry and a record stand for the same watermark: equal non-empty keys, or
// both keys empty and the entry's name equal to the record's title (exact compares).
BOOL IsSameWatermark(const WatermarkOrderEntry& entry, const WatermarkRecord& record);
// The stored order merged with the records present: stored entries whose watermark exists, then
// the printer watermarks not yet listed, then the user's. A new LocalAlloc array when above 0.
DWORD LoadWatermarkOrder(LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName, DWORD printerCount,
                         const WatermarkRecord* printerRecords, DWORD userCount, const WatermarkRecord* userRecords,
                         WatermarkOrderEntry** entries);
BOOL SaveWatermarkOrder(LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName, const WatermarkOrderEntry* entries,
                        DWORD count);

// Writes the built-in watermarks unless the printer already holds at least as many; the number
// of printer watermarks after the call.
DWORD RegisterDefaultWatermarks(HANDLE printer);
