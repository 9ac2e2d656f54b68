// The job fields at the start of the job ticket generator's per-device state (DEVOBJ::pdevOEM,
// 704 bytes the caller zero-fills): a caller that knows the job names it there, so the generator
// does not have to guess the job from the queue. In memory only: the hook slots are native
// pointers, so the fields keep the generator's order at their alignment.
#pragma once

#include <cstddef>

#include "windows.h"

constexpr size_t kOemPdevHookSlots = 27;
constexpr size_t kOemPdevDocumentNameChars = 200;

struct OemPdevJobFields {
  void* hooks[kOemPdevHookSlots];
  WCHAR documentName[kOemPdevDocumentNameChars];
  LONG documentPages;
  LONG documentStarted;
  LONG jobId;
};
