// What the text layer needs to know of the font selected into a DC: the face file it realises
// to and its device size. The layer's own interface, not a Windows one.
#pragma once

#include "wingdi.h"

#include <string>

struct QxvDCFont {
  std::string path;        // font file
  int index = 0;           // face inside a collection
  double ppem = 0;         // device pixels per em
  double hscale = 1;       // horizontal stretch of the LOGFONT width
  bool simulateBold = false;
  bool simulateItalic = false;
  double xToLogical = 1;   // device pixel -> logical unit factors of the DC's mapping
  double yToLogical = 1;
};

// FALSE (last error set) when the handle is not a DC or its font cannot be realised.
BOOL QxvGetDCFont(HDC dc, QxvDCFont* out);
