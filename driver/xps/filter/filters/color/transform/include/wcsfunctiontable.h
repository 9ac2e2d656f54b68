// The Windows Color System entry points of "mscms.dll", bound by name once per process and kept
// encoded. On systems older than version 6 (or when the library is missing) the slots stay
// empty and a call through them answers a null handle.
#pragma once

#include "icm.h"

class WcsFunctionTable {
 public:
  enum Slot {
    kAssociateColorProfileWithDevice,
    kDisassociateColorProfileFromDevice,
    kEnumColorProfilesSize,
    kGetDefaultColorProfileSize,
    kGetDefaultColorProfile,
    kSetDefaultColorProfile,
    kSetDefaultRenderingIntent,
    kGetUsePerUserProfiles,
    kSetUsePerUserProfiles,
    kTranslateColors,
    kCheckColors,
    kOpenColorProfileA,
    kOpenColorProfileW,
    kCreateIccProfile,
    kSlotCount
  };
  static const char* const kNames[kSlotCount];

  WcsFunctionTable();
  ~WcsFunctionTable();
  WcsFunctionTable(const WcsFunctionTable&) = delete;
  WcsFunctionTable& operator=(const WcsFunctionTable&) = delete;

  // The process-wide table, built when the library is loaded.
  static const WcsFunctionTable& Instance();

  bool IsBound(Slot s) const { return Decoded(s) != nullptr; }
  // WcsOpenColorProfileW with `profile` as the device-model profile; null through an empty slot.
  HPROFILE OpenColorProfileW(PPROFILE profile, DWORD access, DWORD share, DWORD creation, DWORD flags) const;

 private:
  void* Decoded(Slot s) const;
  HMODULE module_ = nullptr;
  void* slots_[kSlotCount] = {};
};

// True on a system whose version is below 6 (or whose version cannot be read).
bool IsPreVistaSystem();
