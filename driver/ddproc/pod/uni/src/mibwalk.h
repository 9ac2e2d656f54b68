// The walks of the device's overlay-form and colour-profile tables, bounded in rows and in time:
// a device whose table never ends, or that answers every GET just inside a try's wait, cannot
// keep a caller waiting for hours.
#pragma once

#include "devicerecords.h"
#include "windows.h"

struct TableWalkLimits {
  LONG maxRows;       // the rows asked at most
  DWORD deadlineMs;   // the time the whole walk may take
};
// What the exports walk with: every row the table's index numbers, and half a minute (a table of
// a few hundred forms on a slow network fits in it; GETs due after it fail).
constexpr TableWalkLimits kTableWalkLimits{kDeviceTableMaxRows, kDeviceTableWalkMs};

// The overlay forms of storage list 0 or 1 (the walk of MIB_OverlayRequest). Null on a failed
// GET, after the deadline (last error ERROR_TIMEOUT), for a wrong argument (ERROR_INVALID_PARAMETER)
// or without memory. Otherwise the block, with last error ERROR_MORE_DATA when the table had not
// ended at the row bound (the rows up to it are listed) and 0 when it ended.
DeviceOverlayList* WalkOverlayTable(LPCSTR address, LONG storageKind, const TableWalkLimits& limits);
// The colour profiles in their three lists (the walk of MIB_ProfileRequest), with the same ends.
DeviceProfileLists* WalkProfileTable(LPCSTR address, const TableWalkLimits& limits);
