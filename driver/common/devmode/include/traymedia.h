// The pre-punched state and the weight unit of a tray record: the state is the low byte of
// "PaperPrePunched" (the settings documents carry that 16-bit value), the tray's own weight unit
// its byte at 304.
#pragma once

#include <cstdint>

#include "privatedevmode.h"

inline uint8_t TrayPrePunched(const TrayRecord& tray) { return static_cast<uint8_t>(tray.PaperPrePunched & 0xFF); }
inline uint8_t TrayWeightUnit(const TrayRecord& tray) { return tray.byTrayWeightUnit; }
inline void SetTrayPrePunched(TrayRecord* tray, uint8_t value) {
  tray->PaperPrePunched = static_cast<int16_t>((static_cast<uint16_t>(tray->PaperPrePunched) & 0xFF00) | value);
}
inline void SetTrayWeightUnit(TrayRecord* tray, uint8_t unit) { tray->byTrayWeightUnit = unit; }
