// The tile of a refined image pattern: the Viewport "x,y,width,height" with width and height
// divided by 8, never letting the smaller side fall below 0.001 units.
#pragma once

#include <string>

#include "winerror.h"

inline constexpr double kSmallestTileSide = 0.001;

// S_OK with the new text; S_FALSE (text unchanged) for a Viewport that is not four numbers or
// whose width or height is not above 0. null: E_POINTER.
HRESULT RefineTileViewport(const std::u16string& viewport, std::u16string* refined);
