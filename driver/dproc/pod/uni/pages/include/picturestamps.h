// The watermark stamps of the page picture: a row of asterisks in each cell of the N-in-1 grid,
// turned by the watermark's angle and in its colour.
#pragma once

#include "featurerecord.h"
#include "privatedevmode.h"
#include "windows.h"

// The grid, font size and parts of the stamps for the layout.
struct StampLayout {
  int columns, rows;
  int points;
  int partCount;  // 1, 2 or 4
  RECT parts[4];
};
StampLayout GetStampLayout(const DocDMode& doc, const RECT& frame, int landscape);
// The stamps' colour: the watermark's, lightened for a background stamp, grey unless the model
// shows watermark colours on a colour document.
COLORREF GetStampColour(const DocDMode& doc, const FeatureRecord* record);

void DrawWatermarkStamps(HDC dc, const DocDMode& doc, const FeatureRecord* record, const RECT& frame, int landscape);
