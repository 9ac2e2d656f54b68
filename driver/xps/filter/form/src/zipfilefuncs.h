// minizip's file functions over CreateFileW and its kin, so that an archive is opened by its
// UTF-16 path under the calling thread's identity.
#pragma once

#include <minizip/ioapi.h>

void FillWin32ZipFileFuncs(zlib_filefunc64_def* funcs);
