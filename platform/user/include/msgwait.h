// The wait for kernel objects or input to the calling thread's message queue, for the threads
// that pump a window of their own while they wait.
#pragma once

#include "winuser.h"

// WAIT_OBJECT_0 + i for object i, WAIT_OBJECT_0 + nCount when input came to the thread's queue
// (or was already waiting), WAIT_TIMEOUT or WAIT_FAILED as WaitForMultipleObjects answers.
DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask);
