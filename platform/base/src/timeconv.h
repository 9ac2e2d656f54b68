// FILETIME <-> Unix time, for the file functions. Internal to the base family.
#pragma once

#include "wintypes.h"

namespace qxv {
FILETIME UnixToFileTime(int64_t seconds, long nanoseconds);
void FileTimeToUnix(const FILETIME& f, int64_t* seconds, long* nanoseconds);
}  // namespace qxv
