// The signatures of the device-dependent library's entry points that several callers use, cast
// from the addresses bound in ddprocbind.h.
#pragma once

#include "devicecustompaper.h"
#include "devicerecords.h"
#include "windows.h"

using EnableBdcFn = BOOL (*)();
using GetStatusUsbFn = PrinterStatusBlock* (*)(HANDLE printer);
using DeleteStatusUsbFn = void (*)(PrinterStatusBlock* block);
using SupportModelUsbFn = BOOL (*)(LPVOID printer, const PrinterStatusBlock* block);
using OptionRequestUsbFn = BOOL (*)(LPVOID printer, const PrinterStatusBlock* block, LONG count,
                                    OptionRequestEntry* entries);
using TrayStatusUsbFn = BOOL (*)(LPVOID printer, const PrinterStatusBlock* block, LONG count, InputTrayRecord* trays);
using PrinterInfoFn = BOOL (*)(LPCSTR address, DWORD* found, LONG optionCount, OptionRequestEntry* options,
                               LONG trayCount, InputTrayRecord* trays);
using InfoMib2Fn = BOOL (*)(LONG mask, LONG skipModelCheck, LPCSTR address, DWORD* found, LONG optionCount,
                            OptionRequestEntry* options, LONG trayCount, InputTrayRecord* trays);
using EntryPaperStatusFn = BOOL (*)(LPCSTR address, LONG* count, EntryPaperNameRecord* out);
using PaperProfileStatusFn = BOOL (*)(LPCSTR address, LONG* count, PaperProfileRecord* out);
using InfinitePaperFn = BOOL (*)(LPCSTR address, LONG* count, DeviceCustomPaperItem* out);
