// The two bytes of a tray record's "PaperPrePunched" value: the pre-punched state in the low
// byte and the tray's own weight unit in the high byte. The settings documents carry both as
// the one value; the tray dialogs and the defaults read and write them apart.
#pragma once

#include <cstdint>

#include "privatedevmode.h"

inline uint8_t TrayPrePunched(const TrayRecord& tray) { return static_cast<uint8_t>(tray.PaperPrePunched & 0xFF); }
inline uint8_t TrayWeightUnit(const TrayRecord& tray) {
  return static_cast<uint8_t>((static_cast<uint16_t>(tray.PaperPrePunched) >> 8) & 0xFF);
}
inline void SetTrayPrePunched(TrayRecord* tray, uint8_t value) {
  tray->PaperPrePunched = static_cast<int16_t>((static_cast<uint16_t>(tray->PaperPrePunched) & 0xFF00) | value);
}
inline void SetTrayWeightUnit(TrayRecord* tray, uint8_t unit) {
  tray->PaperPrePunched =
      static_cast<int16_t>((static_cast<uint16_t>(tray->PaperPrePunched) & 0x00FF) | (static_cast<uint16_t>(unit) << 8));
}
