// The test libraries record their DllMain calls in the environment variable QXVB_EVENTS, which
// outlives the libraries themselves.
#pragma once

#include "windows.h"

inline void LogEvent(const char16_t* event) {
  WCHAR buf[512] = {};
  GetEnvironmentVariableW(u"QXVB_EVENTS", buf, 512);
  std::u16string s = buf;
  s += event;
  s += u" ";
  SetEnvironmentVariableW(u"QXVB_EVENTS", s.c_str());
}
