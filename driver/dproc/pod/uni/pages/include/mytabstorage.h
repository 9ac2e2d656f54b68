// Where the My Tab arrangement and the guide flag are kept, and who may see and edit My Tab.
//
// The arrangement ("MyTabData", REG_BINARY) is a run of little-endian int32 values: the leaders of
// the left column, -1, the leaders of the right column, 0; its stored length counts the 0. The
// guide flag ("MyTabInfo") is one int32, 1 when the guide is hidden. Both live per user under
// the printer's user key, and the arrangement also as printer data while the administrator
// shares it ("MT_MngShare").
#pragma once

#include <cstdint>
#include <vector>

#include "pagecontext.h"
#include "windows.h"

struct DriverDataFile;

enum MyTabStoredValue : int { MYTAB_VALUE_DATA = 0, MYTAB_VALUE_INFO = 1 };

// The per-user value in a new zero-filled LocalAlloc'd block (FreeMyTabValue); null when the key
// or value is missing. `length` (may be null) gets its stored length.
BYTE* ReadMyTabUserValue(HANDLE printer, DWORD* length, int which);
// Writes the per-user value, creating the key; nothing for null data. Answers whether it was written.
BOOL WriteMyTabUserValue(HANDLE printer, const void* data, DWORD length, int which);
// The printer data value in a new block, null when absent.
BYTE* ReadMyTabPrinterValue(HANDLE printer, int which, DWORD* length);
// Writes the printer data value on `printer` and, with a page context, again through a handle
// opened for administration by the sheet printer's name. Nothing without data, length or handle.
void WriteMyTabPrinterValue(const PageContext* context, HANDLE printer, const void* data, DWORD length, int which);
void FreeMyTabValue(void* block);

// Copies a stored arrangement of `length` bytes into `out` (room for `room` values, at least 2):
// the left leaders, -1, the right leaders, 0. Whatever the stored value holds, the copy stays in
// the array: leaders the available list does not offer are dropped (an arrangement from another
// user, an older model or an imported file), a leader placed again, a second -1 or values past `room` are dropped, a
// trailing part of fewer than 4 bytes is ignored and a missing 0 or -1 is supplied. With no
// available list every positive value counts as offered. Answers the values written, 0 included.
int CopyStoredArrangement(const BYTE* stored, DWORD length, const int32_t* available, int32_t* out, int room);

// The data file's default arrangement ("MyTab_Left<n>" and "MyTab_Right<n>" of "FeatureSetting"
// in their stored order, each going to position n of its column when that is among the entries
// taken so far, else to the end): left, -1, right, 0. False, with `out` untouched, when the file
// holds no such entry.
bool ReadDefaultMyTabArrangement(DriverDataFile* file, std::vector<int32_t>* out);
// The same from QXVDDPRC.QDT beside the library.
bool LoadModelDefaultMyTabArrangement(std::vector<int32_t>* out);

// The sheet's My Tab context with its available list and arrangement array made when missing.
MyTabContext* EnsureMyTabArrangement(const PageContext* context);
// Fills the context's arrangement: the shared one (printer data) while the printer manages My
// Tab and shares it, else the user's own, else the data file's default.
void LoadMyTabArrangement(const PageContext* context);
// Writes the context's arrangement as the user's "MyTabData", then shares it without apply.
void SaveMyTabArrangement(const PageContext* context);
// Nothing unless "MT_MngOpen" is 1. With apply (the printer Settings page's apply): merges the
// management flags, and when not shared writes the user's "MyTabInfo" as the opposite of
// "MT_MngGuide" and stops. When shared: the user's "MyTabData" (or the default arrangement)
// becomes the printer's "MyTabData".
void ShareMyTabArrangement(const PageContext* context, BOOL apply);
// With apply 1: merges the management flags and, when not shared, sets the sheet's "MT_MngGuide"
// from the user's "MyTabInfo"; answers null. With apply 0: the shared arrangement from printer
// data while the printer manages and shares it (FreeMyTabValue), else null.
BYTE* PrepareMyTabManagement(const PageContext* context, BOOL apply);
// The user's guide flag: copies at most `size` bytes; answers the bytes copied.
DWORD ReadMyTabGuideFlag(const PageContext* context, void* buffer, DWORD size);
void WriteMyTabGuideFlag(const PageContext* context, const void* data, DWORD length);
// The sheet's flags {open, edit, user class} (user class 0 administrator, 1 user, 2 connection),
// worked out once per context; copies at most `size` (3) bytes; answers the bytes copied.
DWORD GetMyTabManagementFlags(const PageContext* context, BYTE* out, DWORD size);
// The shared arrangement may be edited here: management enabled by the model, sharing and editing
// on, the user administers the printer and the printer is reached through a connection.
BOOL CanEditSharedMyTab(const PageContext* context);
