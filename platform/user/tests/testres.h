// The compiled test resources, registered as the resources of a stand-in module.
#pragma once

#include "qxvui.h"

extern "C" const unsigned char QxvResourceData[];
extern "C" const unsigned long long QxvResourceSize;

inline HINSTANCE TestModule() {
  static HINSTANCE m = [] {
    HINSTANCE h = reinterpret_cast<HINSTANCE>(0x7e570000);
    qxvui::RegisterModuleResources(h, QxvResourceData, (size_t)QxvResourceSize);
    return h;
  }();
  return m;
}
